/*
 * Provides a layout that wraps toolbar items onto as many lines as the width needs, and a
 * checkable pill button. In the layout, measuring and placing share arrange(), so the height
 * reported for a width is the height the items then take up. The button's size and painting rely
 * on the same padding and check mark constants, which have to change together.
 */
#include "products/products_widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "frame/theme.h"

namespace varnel {

// ---- ToolbarFlow ------------------------------------------------------------------------------

ToolbarFlow::ToolbarFlow(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt() returns null once the list is empty, which ends the loop. Deleting an item does not
// delete the widget it wraps.
ToolbarFlow::~ToolbarFlow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ToolbarFlow::addItem(QLayoutItem* item) { items_.append(item); }

// An index out of range gives null, as QLayout expects of callers that walk the items. A taken
// item belongs to the caller.
QLayoutItem* ToolbarFlow::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int ToolbarFlow::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize ToolbarFlow::sizeHint() const {
  const QSize min = minimumSize();
  return {min.width(), heightForWidth(min.width())};
}

// Takes the largest item, not the sum, because items can wrap until each has its own line.
QSize ToolbarFlow::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) {
    const bool full = item->widget() && item->widget()->property("fullLine").toBool();
    QSize s = item->minimumSize();
    // An item with a minimum of 90 and a hint of 220 asks for 160 here; with a hint of 100 it asks
    // for 100. Full line items count with their own minimum only.
    if (!full) s = s.expandedTo(QSize(std::min(item->sizeHint().width(), 160), 0));
    size = size.expandedTo(s);
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ToolbarFlow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Returns the height used and moves items only when apply is true. With width 300, spacing 8 and
// items 120, 150 and 100 wide, the second ends at 278 and fits, while the third would end at 386
// and wraps.
int ToolbarFlow::arrange(const QRect& rect, bool apply) const {
  const Qt::LayoutDirection direction =
      parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
  struct Placed {
    QLayoutItem* item;
    QRect box;
  };
  std::vector<Placed> line;
  int x = rect.x();
  int y = rect.y();
  int lineHeight = 0;
  auto flush = [&] {
    if (apply) {
      for (const Placed& p : line) {
        QRect box = p.box;
        // Centring needs the height of the finished line, so boxes are collected first and placed
        // on flush.
        box.moveTop(y + (lineHeight - box.height()) / 2);
        p.item->setGeometry(QStyle::visualRect(direction, rect, box));
      }
    }
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const bool full = item->widget() && item->widget()->property("fullLine").toBool();
    QSize s = item->sizeHint();
    if (full) s.setWidth(rect.width());
    s.setWidth(std::min(s.width(), rect.width()));
    // The check for an empty line keeps a wide first item from leaving a blank line above it.
    if (!line.empty() && (full || x + s.width() > rect.x() + rect.width())) {
      flush();
      y += lineHeight + vSpacing_;
      x = rect.x();
      lineHeight = 0;
    }
    line.push_back({item, QRect(QPoint(x, y), s)});
    lineHeight = std::max(lineHeight, s.height());
    x += s.width() + hSpacing_;
    if (full) x = rect.x() + rect.width() + 1;  // nothing else on this line
  }
  // The loop flushes only when a further item wraps, so the last line is still waiting here.
  flush();
  return y + lineHeight - rect.y();
}

// ---- FilterChip -------------------------------------------------------------------------------

namespace {
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 16;
constexpr int kCheck = 18;
}  // namespace

FilterChip::FilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  // The check mark widens the chip.
  connect(this, &QAbstractButton::toggled, this, [this] {
    updateGeometry();
    update();
  });
}

QSize FilterChip::sizeHint() const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics fm(themeFont(theme, theme.type.labelLarge));
  int w = 2 * kChipPadding + fm.horizontalAdvance(text());
  // The check mark with its gaps takes 34 in place of the left padding of 16, so a text 50 wide
  // gives 82 unchecked and 100 checked.
  if (isChecked()) w += 8 + kCheck + 8 - kChipPadding;
  // The 32 high pill sits in a 48 high touch area.
  return {w, 48};
}

void FilterChip::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts the 1 wide outline on whole pixels. At height 48 the pill runs from
  // 8.5 to 39.5.
  const QRectF pill(0.5, (height() - kChipHeight) / 2.0 + 0.5, width() - 1, kChipHeight - 1);
  QPainterPath shape;
  shape.addRoundedRect(pill, 8, 8);
  QColor ink = s.onSurfaceVariant;
  if (isChecked()) {
    p.fillPath(shape, s.secondaryContainer);
    ink = s.onSecondaryContainer;
  } else {
    p.setPen(QPen(s.outline, 1));
    p.drawPath(shape);
  }
  if (underMouse()) p.fillPath(shape, withAlpha(ink, 0.08));
  if (hasFocus()) {
    p.setPen(QPen(s.primary, 2));
    p.drawPath(shape);
  }
  int start = kChipPadding;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (isChecked()) {
    QRect check(8, (height() - kCheck) / 2, kCheck, kCheck);
    check = QStyle::visualRect(layoutDirection(), rect(), check);
    QPainterPath mark;
    mark.moveTo(check.left() + kCheck * 0.18, check.top() + kCheck * 0.52);
    mark.lineTo(check.left() + kCheck * 0.42, check.top() + kCheck * 0.75);
    mark.lineTo(check.left() + kCheck * 0.84, check.top() + kCheck * 0.28);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    start = 8 + kCheck + 8;
  }
  p.setPen(ink);
  p.setFont(themeFont(theme, theme.type.labelLarge));
  QRect area(start, 0, width() - start - kChipPadding, height());
  area = QStyle::visualRect(layoutDirection(), rect(), area);
  // The side is already chosen from the direction, and AlignAbsolute stops Qt from swapping it
  // again in right-to-left layouts.
  p.drawText(area, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
             text());
}

}  // namespace varnel
