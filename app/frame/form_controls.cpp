/*
 * Draws and lays out the app's form controls: chips, radio rows, segmented controls, switches,
 * labelled fields, start-aligned buttons and a wrapping layout. The painted controls take their
 * colours from the current theme as they paint, compute places in left-to-right terms and mirror
 * them for right-to-left layouts. Size hints and paint code do the same sums separately from
 * shared constants, so a change to one side needs the same change on the other. Where text wraps,
 * the height is worked out from the width and passed on as a minimum height.
 */
#include "frame/form_controls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "frame/icons.h"
#include "frame/theme.h"

namespace varnel {

namespace {


// Looked up again on each call and not kept, so a repaint after a theme change takes the new
// colours.
const ColorScheme& schemeOf(const QWidget* widget) { return currentTheme(widget).scheme; }

// The style is a pointer to a member of TypeScale: the caller names the style and the widget's
// current theme supplies its values. Without a weight, themeFont gets an empty optional.
QFont fontOf(const QWidget* widget, const TextStyle TypeScale::*style,
             std::optional<int> weight = {}) {
  const Theme& theme = currentTheme(widget);
  return themeFont(theme, theme.type.*style, weight);
}

// A rectangle of `size` at the start edge of `area`, centred vertically.
QRect startRect(const QWidget* widget, const QRect& area, int offset, QSize size) {
  QRect r(area.x() + offset, area.y() + (area.height() - size.height()) / 2, size.width(),
          size.height());
  // The rectangle above is in left-to-right terms and is mirrored inside the area. In an area 100
  // wide from 0, an offset of 8 and a width of 18 start at 8, or at 74 (100 - 8 - 18) from right
  // to left.
  return QStyle::visualRect(widget->layoutDirection(), area, r);
}

// The hover layer over the control's shape and, with the keyboard focus, the focus ring: 2
// logical pixels in the primary colour along the inside of the same shape.
void paintHoverLayer(QPainter& p, const QWidget* widget, bool hovered, const QPainterPath& shape,
                     const QColor& ink) {
  if (hovered) p.fillPath(shape, withAlpha(ink, 0.08));
  if (widget->hasFocus()) {
    p.save();
    // The pen is centred on the outline, so half of its 4 pixels falls outside the shape. The clip
    // cuts that half off and leaves 2 inside; the restore below lifts the clip for what the caller
    // paints next.
    p.setClipPath(shape);
    p.strokePath(shape, QPen(schemeOf(widget).primary, 4));
    p.restore();
  }
}

}  // namespace

// Reads the buttonStyle property, so the button's style must be set before this call, and a later
// change of style needs another call. The sheet set here replaces one set earlier on the same
// button.
void setButtonHeight(QPushButton* button, int height) {
  // The border counts towards the height: 2 on each side (where the focus ring is drawn), but 1
  // for the outlined look while it has no focus.
  const bool outlined =
      button->property("buttonStyle").toString() == QLatin1String("outlined");
  // For an outlined button of height 40 the content is 38 plus a border of 1 on each side, and
  // with the focus 36 plus 2 on each side. Both make 40, so taking the focus does not change the
  // size.
  const int border = outlined ? 2 : 4;
  button->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }"
                                       " QPushButton:focus { min-height: %2px; max-height: %2px; }")
                            .arg(height - border)
                            .arg(height - 4));
  button->setFixedHeight(height);
}

// ---- FlowLayout -------------------------------------------------------------------------------

namespace {
// The mark is a dynamic property on the widget. Spacers and nested layouts have no widget and so
// never take a full line.
bool takesFullLine(const QLayoutItem* item) {
  return item->widget() && item->widget()->property("fullLine").toBool();
}
}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing,
                       Qt::Alignment alignment)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing), alignment_(alignment) {
  // Without this the layout would take the style's default margins around its items.
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// The layout owns the item from here on, until takeAt hands it out or the destructor deletes it.
void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return static_cast<int>(items_.size()); }
// Gives null outside the range, which is how Qt code that walks a layout finds its end; the
// destructor's loop relies on the same answer from takeAt.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Runs the same arrangement as setGeometry without moving anything, so the height asked for is the
// height later used. The margins are taken off first because arrange works on the inner rectangle.
int FlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
  if (preferred_ == Preferred::oneRow) {
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize s = item->sizeHint();
      // The gap comes before each item but the first: widths 50, 60 and 70 with a spacing of 8 add
      // up to 50, 118 and 196. Hidden items are skipped and add no gap.
      w += (w > 0 ? hSpacing_ : 0) + s.width();
      h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
  }
  // As wide as the widest item; the height follows the width it is given.
  QSize size = minimumSize();
  // The minimum width already includes the margins, as heightForWidth expects of the width it is
  // given.
  return {size.width(), heightForWidth(size.width())};
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) {
    QSize s = item->minimumSize();
    if (itemMinimumWidth_ > 0 && !takesFullLine(item)) {
      // An item asks for its preferred width up to the set limit. With a limit of 120, an item
      // that prefers 90 asks for 90 and one that prefers 300 asks for 120; a larger minimum of its
      // own still wins.
      s = s.expandedTo(QSize(std::min(item->sizeHint().width(), itemMinimumWidth_), 0));
    }
    size = size.expandedTo(s);
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Places the items row by row and returns the height they take; with apply false it only measures.
// A row is collected before it is placed, because aligning it to the end and centring its items
// need the finished row's width and height.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const Qt::LayoutDirection direction =
      parentWidget() ? parentWidget()->layoutDirection() : QApplication::layoutDirection();
  const bool atEnd = (alignment_ & (Qt::AlignTrailing | Qt::AlignRight)) != 0;
  const bool centred = (alignment_ & Qt::AlignVCenter) != 0;
  struct Placed {
    QLayoutItem* item;
    QRect box;  // in left-to-right terms
  };
  std::vector<Placed> row;
  bool rowFull = false;
  int x = rect.x();
  int y = rect.y();
  int rowHeight = 0;
  auto place = [&] {
    if (!apply || row.empty()) return;
    // QRect::right() is the last pixel inside the box, hence the 1. In a rectangle from 0 with
    // width 300, a row whose last box ends at pixel 219 moves by 300 - 220 = 80, and the gaps stay
    // as they are.
    const int shift = atEnd ? rect.x() + rect.width() - (row.back().box.right() + 1) : 0;
    for (const Placed& p : row) {
      QRect box = p.box.translated(shift, 0);
      if (centred) box.moveTop(y + (rowHeight - box.height()) / 2);
      // Mirroring comes last, so the end edge above becomes the left one in a right-to-left
      // layout.
      p.item->setGeometry(QStyle::visualRect(direction, rect, box));
    }
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const bool full = takesFullLine(item);
    QSize s = item->sizeHint();
    if (full) s.setWidth(rect.width());
    // An item wider than the rectangle is narrowed to it. It then fills a row alone and can wrap
    // its own content.
    s.setWidth(std::min(s.width(), rect.width()));
    // A row ends before a full-line item, after one, or when the next item would pass the right
    // edge. With width 300 and spacing 8, items of 100 and 120 reach 228; an item of 80 would
    // start at 236 and end at 316, so it wraps. The check for an empty row keeps blank rows from
    // appearing.
    if (!row.empty() && (full || rowFull || x + s.width() > rect.x() + rect.width())) {
      place();
      row.clear();
      y += rowHeight + vSpacing_;
      x = rect.x();
      rowHeight = 0;
    }
    row.push_back({item, QRect(QPoint(x, y), s)});
    rowFull = full;
    rowHeight = std::max(rowHeight, s.height());
    x += s.width() + hSpacing_;
  }
  place();
  // Here y is the top of the last row, so the spacing counts between rows but not after the last
  // one. Without items the result is 0.
  return y + rowHeight - rect.y();
}

// ---- ChoiceChip -------------------------------------------------------------------------------

namespace {
// The height of the painted pill; the widget itself may be taller, see setTouchHeight.
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 16;
constexpr int kChipIcon = 18;
}  // namespace

ChoiceChip::ChoiceChip(const QString& text, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), height_(kChipHeight) {
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
  // Turned on or off, the check mark widens the chip.
  connect(this, &QAbstractButton::toggled, this, [this] {
    updateGeometry();
    update();
  });
}

// Enlarges the area that takes clicks and leaves the pill as it is: paintEvent centres a pill of
// 32 in whatever height results. Smaller values are raised to 32.
void ChoiceChip::setTouchHeight(int height) {
  height_ = std::max(height, kChipHeight);
  updateGeometry();
}

QSize ChoiceChip::sizeHint() const {
  const QFontMetrics fm(fontOf(this, &TypeScale::labelLarge));
  int w = kChipPadding * 2 + fm.horizontalAdvance(text());
  // Selected, the start padding is 8, the check and a gap of 8.
  if (selected()) w += 8 + kChipIcon + 8 - kChipPadding;
  return {w, height_};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const ColorScheme& s = schemeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect pill(0, (height() - kChipHeight) / 2, width(), kChipHeight);
  // Moved in by half a pixel so that the outline, 1 wide, covers whole pixels and stays inside the
  // widget.
  const QRectF box = QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  QColor ink = s.onSurfaceVariant;
  const bool on = selected();
  if (on) {
    p.fillPath(shape, s.secondaryContainer);
    ink = s.onSecondaryContainer;
  } else {
    p.setPen(QPen(s.outline, 1));
    p.drawPath(shape);
  }
  // Painted after the fill and before the check mark and label, so that the tint does not lie over
  // them.
  paintHoverLayer(p, this, hovered_, shape, ink);

  int start = kChipPadding;
  if (on) {
    const QRect iconRect = startRect(this, pill, 8, QSize(kChipIcon, kChipIcon));
    makeIcon(IconKind::check, ink, kChipIcon, {1.0, 2.0}).paint(&p, iconRect);
    start = 8 + kChipIcon + 8;
  }
  p.setPen(ink);
  p.setFont(fontOf(this, &TypeScale::labelLarge));
  const QRect textArea(start, pill.y(), width() - start - kChipPadding, pill.height());
  // The label reads in its own direction whatever the layout's: "CAD CA$" left to right in Arabic,
  // an Arabic label with its count, "(2)", right to left everywhere.
  p.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  // The place of the label follows the widget's layout direction; the painter's direction set
  // above governs only how the text itself is laid out.
  p.drawText(QStyle::visualRect(layoutDirection(), rect(), textArea),
             Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, text());
}

void ChoiceChip::enterEvent(QEnterEvent* event) {
  // paintEvent reads this flag, so each change of it needs a repaint.
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ChoiceChip::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- RadioRow ---------------------------------------------------------------------------------

namespace {

// The radio's round indicator.
class RadioDot : public QWidget {
 public:
  // The state is fixed when the dot is made; there is no setter, so a different state needs a new
  // dot.
  RadioDot(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
    setFixedSize(24, 24);
    // Clicks pass through to the row beneath, which is the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = selected_ ? s.primary : s.onSurfaceVariant;
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    // With a pen of 2 the ring covers radius 8 to 10, which leaves 2 free pixels to the edge of
    // the 24 box. The inner dot of radius 5 leaves a gap of 3 to the ring.
    p.drawEllipse(QPointF(12, 12), 9, 9);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(12, 12), 5, 5);
    }
  }

 private:
  bool selected_;
};

}  // namespace

RadioRow::RadioRow(const QString& title, const QString& subtitle, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
  setText(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(title);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 24, 8);
  row->setSpacing(16);
  row->addWidget(new RadioDot(selected, this), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  title_ = new QLabel(title, this);
  // Plain text, so that a title with characters such as < or & shows as it is and is not read as
  // markup.
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(fontOf(this, &TypeScale::bodyLarge));
  title_->setWordWrap(true);
  // As with the dot, a click on the label must reach the row.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(title_);
  subtitle_ = new MutedLabel(subtitle, this);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setFont(fontOf(this, &TypeScale::bodyMedium));
  subtitle_->setWordWrap(true);
  subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // An empty subtitle is hidden so that it takes no room. The height methods below ask for the
  // same hidden state to choose between 56 and 72.
  subtitle_->setVisible(!subtitle.isEmpty());
  column->addWidget(subtitle_);
  row->addLayout(column, 1);
  alignLabels();
  // Rows keep their height in any list (a list's layout may measure rows by their minimum).
  setMinimumHeight(subtitle.isEmpty() ? 56 : 72);
}

void RadioRow::alignLabels() {
  // A title in another script than the layout's (an Arabic name in an English list) still
  // starts at the row's start edge, beside the indicator.
  const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter |
                              (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
  title_->setAlignment(start);
  subtitle_->setAlignment(start);
}

void RadioRow::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // The alignment is absolute and does not turn with the layout, so it is set again when the
  // direction changes.
  if (event->type() == QEvent::LayoutDirectionChange) alignLabels();
}

QString RadioRow::title() const { return title_->text(); }
QString RadioRow::subtitle() const { return subtitle_->text(); }

int RadioRow::heightForWidth(int width) const {
  // Asks isHidden and not isVisible: a label in a window not yet shown is not visible either, and
  // a row with a subtitle would then be measured as 56. A title that wraps can make the row taller
  // than either floor.
  return std::max(layout()->heightForWidth(width), subtitle_->isHidden() ? 56 : 72);
}

QSize RadioRow::sizeHint() const {
  QSize s = layout()->sizeHint();
  return {s.width(), std::max(s.height(), subtitle_->isHidden() ? 56 : 72)};
}

QSize RadioRow::minimumSizeHint() const {
  QSize s = layout()->minimumSize();
  return {s.width(), std::max(s.height(), subtitle_->isHidden() ? 56 : 72)};
}

// Paints only the hover layer and the focus ring; the dot and the labels are child widgets that
// draw themselves on top.
void RadioRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  paintHoverLayer(p, this, hovered_, shape, schemeOf(this).onSurface);
}

void RadioRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void RadioRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- SegmentedControl -------------------------------------------------------------------------

namespace {

// The least height of a segment. Half of it also limits the corner radius of the outline, so a
// control that grew taller keeps its rounding of 20.
constexpr int kSegmentHeight = 40;

// The room a segment's label leaves: padding at both sides, and the check mark when selected.
constexpr int kSegmentPadding = 12;
constexpr int kSegmentIcon = 18;
constexpr int kSegmentGap = 8;

// One segment: it paints its share of the control's pill-shaped outline. A label too long for
// its share wraps over more lines, and the whole control grows to the tallest segment.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
  }

  // The selection is kept here and not as Qt's checked state, so the accessible description has to
  // carry it. The size does not change, because naturalWidth and neededHeight count the check mark
  // in both states.
  void setSelected(bool selected) {
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
  }

  // The label's width on one line, with its padding and the check mark.
  int naturalWidth() const {
    const QFontMetrics fm(fontOf(this, &TypeScale::labelLarge));
    return 2 * kSegmentPadding + kSegmentIcon + kSegmentGap + fm.horizontalAdvance(text());
  }

  // The height the label needs at the width, wrapped.
  int neededHeight(int width) const {
    const QFontMetrics fm(fontOf(this, &TypeScale::labelLarge));
    // At width 150 the label gets 150 - 24 - 18 - 8 = 100. The floor of 1 keeps the rectangle
    // valid when the segment is narrower than its padding.
    const int room = std::max(1, width - 2 * kSegmentPadding - kSegmentIcon - kSegmentGap);
    const QRect text =
        fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap | Qt::AlignHCenter, this->text());
    // The 16 is room above and below the text together; a label of one line usually stays at the
    // floor of 40.
    return std::max(kSegmentHeight, text.height() + 16);
  }

  QSize sizeHint() const override { return {naturalWidth(), kSegmentHeight}; }
  // Does not depend on the label, so the control can shrink and its labels wrap instead of forcing
  // the window wider.
  QSize minimumSizeHint() const override { return {48, kSegmentHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The control's whole outline, in this segment's coordinates.
    const QWidget* control = parentWidget();
    // Starts at the control's left edge as seen from this segment. For a segment at 100 in a
    // control 300 wide, the outline runs from -99.5 with a width of 299.
    const QRectF whole(-x() + 0.5, 0.5, control->width() - 1.0, height() - 1.0);
    const qreal radius = std::min<qreal>(whole.height() / 2, kSegmentHeight / 2);
    QPainterPath outline;
    outline.addRoundedRect(whole, radius, radius);
    QPainterPath mine;
    mine.addRect(QRectF(rect()));
    // Cutting the whole outline down to this segment rounds the outer corners of the end segments
    // and leaves the inner edges straight, with no need to know which segment this is.
    const QPainterPath shape = outline.intersected(mine);

    QColor ink = s.onSurface;
    if (selected_) {
      p.fillPath(shape, s.secondaryContainer);
      ink = s.onSecondaryContainer;
    }
    paintHoverLayer(p, this, underMouse(), shape, ink);
    p.setPen(QPen(s.outline, 1));
    p.setBrush(Qt::NoBrush);
    // The whole outline is drawn, but a widget paints only within its own bounds, so each segment
    // shows its part and the parts join up.
    p.drawPath(outline);
    // The divider at the right edge of every segment but the rightmost.
    if (x() + width() < control->width()) {
      // Decided by position and not by index, since in a right-to-left layout the first segment is
      // the rightmost.
      p.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
    }

    const QFont font = fontOf(this, &TypeScale::labelLarge);
    const QFontMetrics fm(font);
    const int iconSize = selected_ ? kSegmentIcon : 0;
    const int gap = selected_ ? kSegmentGap : 0;
    // The label wraps within the room left beside the check mark's place (kept free in both
    // states, so the label does not move when selected).
    const int room = std::max(1, width() - 2 * kSegmentPadding - kSegmentIcon - kSegmentGap);
    // Measured with the same room and flags as in neededHeight, so the lines break here as they
    // did when the height was worked out.
    const QRect block = fm.boundingRect(QRect(0, 0, room, 100000),
                                        Qt::TextWordWrap | Qt::AlignHCenter, text());
    const int textWidth = std::min(room, block.width());
    const int contentWidth = iconSize + gap + textWidth;
    // Check mark, gap and label are centred as one group. At width 150 a label of 60 starts at 45;
    // selected, the group is 86 wide, starts at 32 and puts the label at 58.
    const int left = (width() - contentWidth) / 2;
    const QRect content(left, 0, contentWidth, height());
    if (selected_) {
      // Mirrored within the group, while the label is mirrored within the whole segment. Both
      // agree because the group is centred in the segment.
      const QRect iconRect = startRect(this, content, 0, QSize(iconSize, iconSize));
      makeIcon(IconKind::check, ink, iconSize, {1.0, 2.0}).paint(&p, iconRect);
    }
    p.setPen(ink);
    p.setFont(font);
    const QRect textArea(left + iconSize + gap, 0, textWidth + 1, height());
    p.drawText(QStyle::visualRect(layoutDirection(), rect(), textArea),
               Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextWordWrap, text());
    // For the layout checks: a label that does not fit its place.
    const bool cut = block.height() > height() || block.width() > room + 1;
    // Written only when it changes, since setting a dynamic property sends the widget an event and
    // this runs on each paint. A property never set reads as false.
    if (property("textCut").toBool() != cut) setProperty("textCut", cut);
  }

  void enterEvent(QEnterEvent* event) override {
    // paintEvent asks underMouse itself, so a repaint is enough and no flag is kept.
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QAbstractButton::leaveEvent(event);
  }

 private:
  bool selected_ = false;
};

}  // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, int selected, QWidget* parent)
    : QWidget(parent) {
  for (int i = 0; i < labels.size(); ++i) {
    auto* segment = new Segment(labels[i], this);
    // The list holds the base class, but only Segments are put into it, which is what the static
    // casts in the methods below rely on.
    segments_.push_back(segment);
    connect(segment, &QAbstractButton::clicked, this, [this, i] { choose(i); });
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Tells the parent layout that the height depends on the width, so that it asks heightForWidth.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setSelected(selected);
}

int SegmentedControl::heightForWidth(int width) const {
  if (segments_.empty()) return kSegmentHeight;
  // Rounded down: the last segment may be a few pixels wider, so measuring each label at this
  // share covers it too.
  const int share = width / count();
  int h = kSegmentHeight;
  for (QAbstractButton* segment : segments_) {
    h = std::max(h, static_cast<Segment*>(segment)->neededHeight(share));
  }
  return h;
}

QSize SegmentedControl::sizeHint() const {
  int w = 0;
  for (QAbstractButton* segment : segments_) {
    w = std::max(w, static_cast<Segment*>(segment)->naturalWidth());
  }
  // The shares are equal, so each segment needs the width of the widest: natural widths of 90 and
  // 120 ask for 240, not 210.
  w *= std::max(1, count());
  return {w, heightForWidth(w)};
}

QSize SegmentedControl::minimumSizeHint() const {
  return {48 * std::max(1, count()), kSegmentHeight};
}

void SegmentedControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The height follows the width (labels wrap): a minimum the parent layout always honours.
  const int needed = heightForWidth(width());
  // A new minimum makes the parent lay out again and may bring another resize. At an unchanged
  // width the needed height is the same, so the comparison ends the round.
  if (minimumHeight() != needed) setMinimumHeight(needed);
  placeSegments();
}

void SegmentedControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
    placeSegments();
  }
}

void SegmentedControl::placeSegments() {
  const int n = count();
  if (n == 0) return;
  // Equal shares, the first segment at the start edge; the last takes what rounding left over.
  int x = 0;
  for (int i = 0; i < n; ++i) {
    // A width of 100 over three segments gives 33, 33 and 34, so no strip stays bare at the end.
    const int w = i == n - 1 ? width() - x : width() / n;
    const QRect r(x, 0, w, height());
    segments_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), r));
    x += w;
  }
}

// Selects without a signal, for use from code; choose adds the signal for a click. An index out of
// range leaves the selection as it was.
void SegmentedControl::setSelected(int index) {
  if (index < 0 || index >= count()) return;
  selected_ = index;
  for (int i = 0; i < count(); ++i) static_cast<Segment*>(segments_[i])->setSelected(i == index);
}

// Renames the segments that exist and neither adds nor removes any: surplus labels are ignored,
// and segments without a new label keep theirs.
void SegmentedControl::setLabels(const QStringList& labels) {
  for (int i = 0; i < count() && i < labels.size(); ++i) {
    segments_[i]->setText(labels[i]);
    segments_[i]->setAccessibleName(labels[i]);
    segments_[i]->update();
  }
  // A longer label may wrap over more lines at the present width, so the height is worked out
  // again without waiting for a resize.
  const int needed = heightForWidth(width());
  if (minimumHeight() != needed) setMinimumHeight(needed);
  updateGeometry();
}

QAbstractButton* SegmentedControl::segment(int index) const {
  return index >= 0 && index < count() ? segments_[index] : nullptr;
}

void SegmentedControl::choose(int index) {
  // Exactly one segment stays selected: choosing the selected one changes nothing.
  if (index == selected_) return;
  // The new selection is in place before the signal goes out, so a listener that asks for it gets
  // the new index.
  setSelected(index);
  Q_EMIT selectedChanged(index);
}

// ---- Switch -----------------------------------------------------------------------------------

Switch::Switch(bool on, QWidget* parent) : QAbstractButton(parent) {
  // Must come before setChecked, which does nothing on a button that is not checkable.
  setCheckable(true);
  setChecked(on);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent*) {
  const ColorScheme& s = schemeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(QPointF((width() - 52) / 2.0, (height() - 32) / 2.0), QSizeF(52, 32));
  const bool on = isChecked();
  const double opacity = isEnabled() ? 1.0 : 0.38;
  if (on) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.primary, opacity));
    p.drawRoundedRect(track, 16, 16);
  } else {
    p.setPen(QPen(withAlpha(s.outline, opacity), 2));
    p.setBrush(s.surfaceContainerHighest);
    // Moved in by half the pen's width, with the radius reduced to match, so the border's outer
    // edge is the same 52 by 32 pill as in the on state.
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
  }
  // The thumb stands at the end edge when on, at the start edge when off.
  const bool atRight = on != isRightToLeft();
  // On in a left-to-right layout and off in a right-to-left one both put the thumb on the right.
  // Its centre is 16, half the track's height, from the edge, so it shares its centre with the
  // rounded end.
  const double cx = atRight ? track.right() - 16 : track.left() + 16;
  const double radius = on ? 12 : 8;
  if (hasFocus()) {
    // The focus ring follows the track's pill just outside it.
    p.setPen(QPen(s.primary, 2));
    p.setBrush(Qt::NoBrush);
    // The ring's middle line is 3 outside the track and the pen adds 1 more, so the widget must be
    // at least 60 by 40 to show it whole.
    p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), 19, 19);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(on ? s.onPrimary : withAlpha(s.outline, opacity));
  p.drawEllipse(QPointF(cx, track.center().y()), radius, radius);
}

SwitchRow::SwitchRow(const QString& text, bool on, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(16);
  label_ = new QLabel(text, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setFont(fontOf(this, &TypeScale::bodyLarge));
  row->addWidget(label_, 1);
  switch_ = new Switch(on, this);
  // The switch takes the focus, not the row, so it carries the name a screen reader speaks.
  switch_->setAccessibleName(text);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  setCursor(Qt::PointingHandCursor);
}

void SwitchRow::setText(const QString& text) {
  label_->setText(text);
  switch_->setAccessibleName(text);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the row does nothing, so a press can be called off by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // Goes through the switch's own click, so its usual signals are sent, and a disabled switch
    // stays as it is.
    switch_->click();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- LabeledField -----------------------------------------------------------------------------

LabeledField::LabeledField(const QString& label, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  label_ = new QLabel(label, this);
  label_->setProperty("fieldLabel", true);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  column->addWidget(label_);
  edit_ = new QLineEdit(this);
  // The filter watches the edit's focus so that the label above it can be marked.
  edit_->installEventFilter(this);
  // Focus given to the whole field goes on to the edit, so callers need not know of it.
  setFocusProxy(edit_);
  column->addWidget(edit_);
  note_ = new QLabel(this);
  note_->setProperty("fieldNote", true);
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);
  note_->hide();
  column->addWidget(note_);
}

void LabeledField::setLabel(const QString& label) {
  label_->setText(label);
  edit_->setAccessibleName(label);
}

void LabeledField::setNote(const QString& note) {
  note_->setText(note);
  // An empty note is hidden and takes no room in the column; a new one makes the field taller.
  note_->setVisible(!note.isEmpty());
}

void LabeledField::setPlaceholder(const QString& text) { edit_->setPlaceholderText(text); }

bool LabeledField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    setStyleProperty(label_, "focused", event->type() == QEvent::FocusIn);
  }
  // The event is only observed: the base class's answer is passed on, so the edit still handles
  // its focus change.
  return QWidget::eventFilter(watched, event);
}

// ---- MutedLabel -------------------------------------------------------------------------------

MutedLabel::MutedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  applyTone();
}

void MutedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A theme change can reset the colour through either event. The palette event also follows from
  // applyTone's own change, which its comparison stops.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) applyTone();
}

void MutedLabel::applyTone() {
  const QColor tone = schemeOf(this).onSurfaceVariant;
  // Setting the palette sends a palette change: stop once the colour is in place.
  if (palette().color(QPalette::Active, QPalette::WindowText) == tone &&
      palette().color(QPalette::Inactive, QPalette::WindowText) == tone) {
    return;
  }
  // Starts from the present palette and replaces the text colour for active and inactive windows
  // only, so disabled labels keep their own.
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::WindowText, tone);
  p.setColor(QPalette::Inactive, QPalette::WindowText, tone);
  setPalette(p);
}

// ---- StartAlignedButton -----------------------------------------------------------------------

namespace {
constexpr int kStartPadding = 16;
constexpr int kStartIcon = 24;
constexpr int kStartGap = 12;
}  // namespace

StartAlignedButton::StartAlignedButton(QWidget* parent) : QPushButton(parent) {
  setButtonStyle(this, ButtonStyle::outlined);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StartAlignedButton::setLabel(const QString& text) {
  // Kept here and not given to QPushButton, whose own painting would otherwise draw the text as
  // well.
  label_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void StartAlignedButton::setIconPainter(std::function<QIcon(const QColor&)> makeIcon) {
  // Called on each paint with the current ink, so the icon follows the theme and the enabled
  // state. An empty function means no icon and no room for one.
  makeIcon_ = std::move(makeIcon);
  update();
}

QSize StartAlignedButton::sizeHint() const {
  const QFontMetrics fm(font());
  const int iconPart = makeIcon_ ? kStartIcon + kStartGap : 0;
  // A label 100 wide with an icon asks for 32 + 36 + 100 = 168.
  return {kStartPadding * 2 + iconPart + fm.horizontalAdvance(label_), 52};
}

// Leaves the label out, because paintEvent shortens it with an ellipsis when the button is
// narrower.
QSize StartAlignedButton::minimumSizeHint() const { return {kStartPadding * 2, 52}; }

void StartAlignedButton::paintEvent(QPaintEvent* event) {
  // The frame and its states come from the style sheet's outlined look; the content is ours.
  QPushButton::paintEvent(event);
  const ColorScheme& s = schemeOf(this);
  const QColor ink = isEnabled() ? s.primary : withAlpha(s.onSurface, 0.38);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  int start = kStartPadding;
  if (makeIcon_) {
    const QRect iconRect = startRect(this, rect(), start, QSize(kStartIcon, kStartIcon));
    makeIcon_(ink).paint(&p, iconRect);
    start += kStartIcon + kStartGap;
  }
  p.setPen(ink);
  p.setFont(font());
  const QFontMetrics fm(font());
  const QRect textArea(start, 0, std::max(0, width() - start - kStartPadding), height());
  p.drawText(QStyle::visualRect(layoutDirection(), rect(), textArea),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fm.elidedText(label_, Qt::ElideRight, textArea.width()));
}

// ---- Hints that fit ----------------------------------------------------------------------------

int placeholderRoom(const QLineEdit* edit) {
  // As the field itself measures the line it draws its hint on.
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  // The 2 on each side is the margin QLineEdit itself keeps between its contents and its text.
  room = room.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
  for (QWidget* side : edit->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Asks whether the child would show once the edit does, so the measure also holds before the
    // window is open.
    if (!side->isVisibleTo(edit)) continue;
    // A child 24 wide takes 24 + 18 / 4 = 28, the division rounding down. The side it is charged
    // to depends on which half of the field holds its centre.
    const int taken = side->width() + std::max(0, side->width() - 6) / 4;
    if (side->geometry().center().x() < edit->width() / 2) {
      room.setLeft(room.left() + taken);
    } else {
      room.setRight(room.right() - taken);
    }
  }
  return room.width();
}

namespace {

class PlaceholderFitter : public QObject {
 public:
  // The edit is both parent and watched object, so the fitter is deleted with it and its pointer
  // stays valid for as long as it lives.
  explicit PlaceholderFitter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    setObjectName(QStringLiteral("placeholderFitter"));
    edit->installEventFilter(this);
  }
  void setTexts(const QString& full, const QString& shorter) {
    full_ = full;
    shorter_ = shorter;
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // These events can change the room or the width of the text, so the choice is made again after
    // each of them.
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::LayoutDirectionChange:
      case QEvent::LayoutRequest:
        apply();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void apply() {
    // Only the full hint is measured. With room for 150, a hint of 180 gives way to the shorter
    // one, which is shown even if it is too long itself; without a shorter one the full hint
    // stays.
    const bool fits = QFontMetrics(edit_->font()).horizontalAdvance(full_) <= placeholderRoom(edit_);
    const QString& shown = fits || shorter_.isEmpty() ? full_ : shorter_;
    // Set only when it differs, so that repeated events do not touch the field again.
    if (edit_->placeholderText() != shown) edit_->setPlaceholderText(shown);
  }

  QLineEdit* edit_;
  QString full_;
  QString shorter_;
};

}  // namespace

void setFittingPlaceholder(QLineEdit* edit, const QString& full, const QString& shorter) {
  // The class has no Q_OBJECT, so the search cannot tell it from other child objects by type; the
  // name set in its constructor makes the match. A second call finds the same fitter and replaces
  // its texts, so filters do not pile up on one edit.
  auto* fitter = edit->findChild<PlaceholderFitter*>(QStringLiteral("placeholderFitter"),
                                                     Qt::FindDirectChildrenOnly);
  if (!fitter) fitter = new PlaceholderFitter(edit);
  fitter->setTexts(full, shorter);
}

}  // namespace varnel
