// The receipt drawn as paper: dark text on white whatever the app's theme.
//
// One painter routine draws every receipt of the app: the preview card on screen, the picture in
// the PDF and so what is printed. `ReceiptLayout` lays the rows of a receipt out at a width and
// paints them; `ReceiptView` is that layout as a widget and `ReceiptCard` the preview card
// around it.
#pragma once

#include <QFrame>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "receipt/receipt_rows.h"

class QPainter;
class QTextLayout;

namespace varnel {

// Paper colours and the receipt's type: 13 logical pixels at a line height of 1.35, bold 700 and
// large bold at 16.
inline constexpr QRgb kReceiptInk = 0xFF111827;
inline constexpr QRgb kReceiptRule = 0xFF9CA3AF;
inline constexpr int kReceiptBaseSize = 13;
inline constexpr int kReceiptLargeSize = 16;
inline constexpr double kReceiptLineHeight = 1.35;

// What the layout takes from the app: its fonts (the app font first, then the fallbacks for the
// other scripts) and the text direction of the language.
struct ReceiptLook {
  QStringList fontFamilies;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The fonts of the current theme and the direction of the translator's language.
ReceiptLook receiptLookFor(const Translator& translator);

// The rows of one receipt laid out at one width (logical pixels); paints at any pixel ratio.
class ReceiptLayout {
 public:
  ReceiptLayout(const std::vector<ReceiptRow>& rows, const ReceiptLook& look, qreal width);
  ~ReceiptLayout();
  ReceiptLayout(ReceiptLayout&&) noexcept;
  ReceiptLayout& operator=(ReceiptLayout&&) noexcept;

  qreal width() const { return width_; }
  qreal height() const { return height_; }
  // Where each row begins, and the height at the end: the places where the receipt may be cut
  // into slices without cutting through text.
  std::vector<qreal> rowEdges() const;

  // Paints every row with its top-left corner at `origin` (the painter's clip limits the work).
  void paint(QPainter& painter, const QPointF& origin) const;

  // Every text of the receipt with the glyphs its fonts give it: for checking that no character
  // is left without a glyph.
  std::vector<const QTextLayout*> textLayouts() const;

 private:
  struct Block;
  std::vector<std::unique_ptr<Block>> blocks_;
  qreal width_ = 0;
  qreal height_ = 0;
};

// The receipt as a picture: white, the layout's width plus `padding` on each side, the layout
// framed by `padding` above and below. `top` and `bottom` (logical pixels of that whole framed
// picture) choose the band to render, so a long receipt can be rendered in slices; the image is
// (bottom - top) x ratio pixels tall and its device pixel ratio is `ratio`.
QImage renderReceiptImage(const ReceiptLayout& layout, qreal padding, qreal top, qreal bottom,
                          qreal ratio);

// The receipt body as a widget: as tall as its rows at its width.
class ReceiptView : public QWidget {
  Q_OBJECT
 public:
  ReceiptView(const ReceiptData& receipt, const Translator& translator, QWidget* parent = nullptr);
  ~ReceiptView() override;

  const std::vector<ReceiptRow>& rows() const { return rows_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  const ReceiptLayout& layoutAt(int width) const;

  std::vector<ReceiptRow> rows_;
  QStringList fonts_;
  mutable std::unique_ptr<ReceiptLayout> layout_;
};

// The preview card: 340 logical pixels wide, white with a thin light-grey border, slightly
// rounded corners and a soft shadow, 20 inside at the sides and 18 at top and bottom.
class ReceiptCard : public QFrame {
  Q_OBJECT
 public:
  ReceiptCard(const ReceiptData& receipt, const Translator& translator, QWidget* parent = nullptr);
  ReceiptView* view() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ReceiptView* view_ = nullptr;
};

}  // namespace varnel
