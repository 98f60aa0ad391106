// Small widgets of the Products tab: the toolbar's wrapping layout and the low-stock filter chip.
#pragma once

#include <QAbstractButton>
#include <QLayout>
#include <QList>

namespace varnel {

// Lays its items out in lines from the start edge, wrapping when the width runs out; each item is
// centred vertically within its line. An item whose widget has the property "fullLine" set takes
// a whole line of its own.
class ToolbarFlow : public QLayout {
 public:
  ToolbarFlow(QWidget* parent, int hSpacing, int vSpacing);
  ~ToolbarFlow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

// A filter chip that is on or off: a pill with its label, filled with a check mark while on.
class FilterChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FilterChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel
