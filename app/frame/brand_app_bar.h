// The title bar of the loading screen and of the home shell: the brand at the start (a tile with
// the till icon, "Varnel" and "by Halvorn" under it, never translated) and the update button for
// the product "varnel" at the end. The first bar built (the loading screen's) starts the update
// check; every later bar shows the same result.
#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace varnel {

struct UiContext;
class UpdateButton;

// The brand tile: 32 x 32 in the fixed brand colour, corners of radius 8, a white till icon of 20.
class BrandTile : public QWidget {
  Q_OBJECT
 public:
  explicit BrandTile(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {32, 32}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The two brand lines: "Varnel" in the bold medium title style, cut with an ellipsis when there
// is no room, and "by Halvorn" in the small label style in the scheme's outline colour.
class BrandTitle : public QWidget {
  Q_OBJECT
 public:
  explicit BrandTitle(QWidget* parent = nullptr);

  static QString title() { return QStringLiteral("Varnel"); }
  static QString subtitle() { return QStringLiteral("by Halvorn"); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

class BrandAppBar : public QFrame {
  Q_OBJECT
 public:
  // Flat, in the page background, as every title bar.
  static constexpr int kHeight = 64;

  explicit BrandAppBar(UiContext& context, QWidget* parent = nullptr);

  BrandTitle* brandTitle() const { return title_; }
  // The place at the end, before the closing gap of 8, that holds the update button.
  QHBoxLayout* trailingSlot() const { return trailing_; }
  UpdateButton* updateButton() const { return updateButton_; }

 private:
  BrandTitle* title_ = nullptr;
  UpdateButton* updateButton_ = nullptr;
  QHBoxLayout* trailing_ = nullptr;
};

}  // namespace varnel
