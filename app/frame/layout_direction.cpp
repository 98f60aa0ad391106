/*
 * Applies start and end margins at once, then leaves a filter on the owner that applies them again
 * when its layout direction changes.
 */
#include "frame/layout_direction.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace varnel {

namespace {

void apply(QWidget* owner, QLayout* layout, const QMargins& m) {
  // Start 16 and end 8 become left 8 and right 16 in a right-to-left layout.
  if (owner->layoutDirection() == Qt::RightToLeft) {
    layout->setContentsMargins(m.right(), m.top(), m.left(), m.bottom());
  } else {
    layout->setContentsMargins(m.left(), m.top(), m.right(), m.bottom());
  }
}

// Re-applies the margins whenever the owner's direction changes; lives as the owner's child.
class MarginMirror : public QObject {
 public:
  MarginMirror(QWidget* owner, QLayout* layout, const QMargins& margins)
      : QObject(owner), owner_(owner), layout_(layout), margins_(margins) {
    owner->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_ && event->type() == QEvent::LayoutDirectionChange && layout_) {
      apply(owner_, layout_, margins_);
    }
    return false;
  }

 private:
  // A plain pointer is enough for the owner, which outlives this child; the layout can be deleted
  // earlier, so it is tracked.
  QWidget* owner_;
  QPointer<QLayout> layout_;
  QMargins margins_;
};

}  // namespace

void setStartEndMargins(QWidget* owner, QLayout* layout, const QMargins& margins) {
  apply(owner, layout, margins);
  new MarginMirror(owner, layout, margins);
}

}  // namespace varnel
