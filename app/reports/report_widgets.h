// The building blocks of the Reports page: a text cut with an ellipsis, a value shrunk as a whole
// to fit its width, a label-and-value row, the summary card, the grid that lays the cards out in
// equal columns, and the row that puts Payments beside the chart on wide pages.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;

namespace varnel {

struct SummaryCardData;

// One line of text, cut with an ellipsis at the end when it does not fit.
class ElidedText : public QWidget {
  Q_OBJECT
 public:
  ElidedText(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  // Colour of the text; none: the palette's text colour.
  void setColor(std::optional<QColor> color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::optional<QColor> color_;
};

// One line of text drawn at its font, or smaller as a whole when the width is short.
class FitText : public QWidget {
  Q_OBJECT
 public:
  FitText(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setColor(std::optional<QColor> color);
  std::optional<QColor> color() const { return color_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::optional<QColor> color_;
};

// The label takes the free width and is cut with an ellipsis; the value follows in weight 600 in
// the colour (default: the text colour); 5 logical pixels above and below.
QWidget* labelValueRow(const QString& label, const QString& value,
                       std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

// A raised card with the title (at most two lines), the value and the optional subtitle.
class SummaryCardWidget : public QFrame {
  Q_OBJECT
 public:
  SummaryCardWidget(const SummaryCardData& data, QWidget* parent = nullptr);
  FitText* valueText() const { return value_; }

 private:
  FitText* value_ = nullptr;
};

// Lays equal-width items out in rows of `columnsFor(width)` columns, with the spacing between
// them both ways; each row is as high as its highest item.
class EqualColumnsLayout : public QLayout {
 public:
  EqualColumnsLayout(QWidget* parent, int spacing, std::function<int(int width)> columnsFor);
  ~EqualColumnsLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  int columnsAt(int width) const;

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int spacing_;
  std::function<int(int)> columnsFor_;
};

// Two cards side by side from `sideBySideWidth` up (the first one share, the second two, top
// aligned, 16 between), stacked below it (first on top, 16 between).
class SideBySideRow : public QWidget {
  Q_OBJECT
 public:
  SideBySideRow(QWidget* first, QWidget* second, int sideBySideWidth, QWidget* parent = nullptr);
  bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply(bool sideBySide);
  QBoxLayout* layout_ = nullptr;
  QWidget* first_;
  QWidget* second_;
  int threshold_;
  bool sideBySide_ = false;
};

}  // namespace varnel
