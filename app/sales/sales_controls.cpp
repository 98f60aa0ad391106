#include "sales/sales_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWidget>

#include "frame/theme.h"

namespace varnel {

// ---- SalesWrapRow ----------------------------------------------------------------------------------

SalesWrapRow::SalesWrapRow(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

SalesWrapRow::~SalesWrapRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void SalesWrapRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* SalesWrapRow::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize SalesWrapRow::sizeHint() const {
  int width = 0, height = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    width += hint.width() + (width ? spacing_ : 0);
    height = std::max(height, hint.height());
  }
  return {width, height};
}

QSize SalesWrapRow::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

void SalesWrapRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int SalesWrapRow::arrange(const QRect& rect, bool apply) const {
  const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
  int x = 0, y = 0, rowHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    if (x > 0 && x + hint.width() > rect.width()) {
      x = 0;
      y += rowHeight + spacing_;
      rowHeight = 0;
    }
    if (apply) {
      const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.left() + x;
      item->setGeometry(QRect(QPoint(left, rect.top() + y), hint));
    }
    x += hint.width() + spacing_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight;
}

// ---- SalesChip -------------------------------------------------------------------------------

namespace {
constexpr int kChipHeight = 32;
constexpr int kChipPad = 16;
constexpr int kCheckWidth = 18;
}  // namespace

SalesChip::SalesChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Taller than the pill, so it is easy to tap.
  setMinimumHeight(40);
}

QSize SalesChip::sizeHint() const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics metrics(themeFont(theme, theme.type.labelLarge));
  return {metrics.horizontalAdvance(text()) + 2 * kChipPad + kCheckWidth + 4, 40};
}

void SalesChip::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(0.5, (height() - kChipHeight) / 2.0 + 0.5, width() - 1.0, kChipHeight - 1.0);
  const qreal radius = 8;
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.secondaryContainer);
  } else {
    p.setPen(QPen(s.outline, 1));
    p.setBrush(Qt::NoBrush);
  }
  p.drawRoundedRect(pill, radius, radius);
  if (underMouse() || hasFocus()) {
    p.setPen(hasFocus() ? QPen(s.primary, 2) : Qt::NoPen);
    p.setBrush(withAlpha(s.onSurface, 0.06));
    p.drawRoundedRect(pill, radius, radius);
  }
  const QColor ink = isChecked() ? s.onSecondaryContainer : s.onSurfaceVariant;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QRectF textBox = pill.adjusted(kChipPad, 0, -kChipPad, 0);
  if (isChecked()) {
    // A check mark at the start edge.
    const qreal x0 = rtl ? pill.right() - 10 - 14 : pill.left() + 10;
    QPainterPath check;
    check.moveTo(x0 + 1, pill.center().y());
    check.lineTo(x0 + 5, pill.center().y() + 4);
    check.lineTo(x0 + 13, pill.center().y() - 4);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    textBox = rtl ? textBox.adjusted(0, 0, -kCheckWidth + 8, 0) : textBox.adjusted(kCheckWidth - 8, 0, 0, 0);
  }
  p.setPen(ink);
  p.setFont(themeFont(theme, theme.type.labelLarge));
  p.drawText(textBox, Qt::AlignCenter, text());
}

// ---- SalesSwitchRow --------------------------------------------------------------------------------

namespace {
constexpr int kTrackW = 52, kTrackH = 32, kSwitchGap = 16;
}  // namespace

SalesSwitchRow::SalesSwitchRow(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int SalesSwitchRow::heightForWidth(int width) const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics metrics(themeFont(theme, theme.type.bodyLarge));
  const int textW = std::max(40, width - kTrackW - kSwitchGap);
  const int textH = metrics.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, text()).height();
  return std::max(48, textH + 16);
}

QSize SalesSwitchRow::sizeHint() const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics metrics(themeFont(theme, theme.type.bodyLarge));
  return {metrics.horizontalAdvance(text()) + kSwitchGap + kTrackW, 48};
}

QSize SalesSwitchRow::minimumSizeHint() const { return {kTrackW + kSwitchGap + 40, 48}; }

void SalesSwitchRow::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect track(rtl ? 0 : width() - kTrackW, (height() - kTrackH) / 2, kTrackW, kTrackH);
  QRect textBox(0, 0, width() - kTrackW - kSwitchGap, height());
  if (rtl) textBox.moveLeft(kTrackW + kSwitchGap);
  p.setFont(themeFont(theme, theme.type.bodyLarge));
  p.setPen(s.onSurface);
  p.drawText(textBox, int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) |
                          Qt::AlignVCenter | Qt::TextWordWrap,
             text());

  const bool on = isChecked();
  p.setPen(on ? Qt::NoPen : QPen(s.outline, 2));
  p.setBrush(on ? s.primary : s.surfaceContainerHighest);
  p.drawRoundedRect(QRectF(track).adjusted(1, 1, -1, -1), kTrackH / 2.0 - 1, kTrackH / 2.0 - 1);
  const qreal thumb = on ? 24 : 16;
  // On puts the thumb at the end edge.
  const bool atRight = on != rtl;
  const qreal cx = atRight ? track.right() - kTrackH / 2.0 + 1 : track.left() + kTrackH / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? s.onPrimary : s.outline);
  p.drawEllipse(QPointF(cx, track.center().y() + 0.5), thumb / 2, thumb / 2);
  if (hasFocus()) {
    p.setPen(QPen(s.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(track).adjusted(-3, -3, 3, 3), kTrackH / 2.0 + 3, kTrackH / 2.0 + 3);
  }
}

// ---- RefundQtyField ---------------------------------------------------------------------------------

RefundQtyField::RefundQtyField(const QString& text, const QString& suffix, QWidget* parent) : QFrame(parent) {
  setProperty("fieldFrame", true);
  // "2 / 3" is read left to right in every language.
  setLayoutDirection(Qt::LeftToRight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  edit_ = new QLineEdit(text, this);
  // A keypad with digits and a decimal point.
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
  suffix_ = new QLabel(suffix, this);
  row->addWidget(edit_, 1);
  row->addWidget(suffix_);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  // 90 wide, or as wide as the remaining quantity typed in full needs beside the fixed text.
  const Theme& theme = currentTheme(this);
  const QFontMetrics metrics(themeFont(theme, theme.type.bodyLarge));
  const int editWidth = std::max(metrics.horizontalAdvance(QStringLiteral("0.00")), metrics.horizontalAdvance(text)) + 6;
  edit_->setFixedWidth(editWidth);
  setFixedWidth(std::max(90, 2 * 15 + editWidth + 4 + metrics.horizontalAdvance(suffix) + 2));
}

bool RefundQtyField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    setStyleProperty(this, "focused", event->type() == QEvent::FocusIn);
  }
  return QFrame::eventFilter(watched, event);
}

void RefundQtyField::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    // The fixed text fades with the field.
    suffix_->setEnabled(isEnabled());
  }
  if (event->type() == QEvent::PaletteChange && invalid_) applyOutline();  // light <-> dark
}

void RefundQtyField::setInvalid(bool invalid) {
  if (invalid == invalid_) return;
  invalid_ = invalid;
  applyOutline();
}

void RefundQtyField::applyOutline() {
  // Only this frame's outline: the line edit and the suffix inside keep the theme's look.
  const QString sheet =
      invalid_ ? QStringLiteral("QFrame[fieldFrame=\"true\"] { border: 2px solid %1; padding: 0px 14px; }")
                     .arg(statusColorsOf(this).negative.name())
               : QString();
  // Setting a style sheet changes the palette, which comes back here: set it only when it differs.
  if (sheet != styleSheet()) setStyleSheet(sheet);
}

}  // namespace varnel
