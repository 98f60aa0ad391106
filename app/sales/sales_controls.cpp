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
