/*
 * Draws a rounded warning box around an icon and a wrapped message. The row layout places the two
 * labels, paintEvent() paints the box behind them, and heightForWidth() tells the parent layout
 * how tall the wrapped text makes it. The icon and the box both take the theme's warning colour.
 */
#include "frame/load_error_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "frame/icons.h"
#include "frame/theme.h"

namespace varnel {

namespace {
constexpr int kIconSize = 24;
constexpr int kMargin = 12;
constexpr int kGap = 10;
constexpr qreal kRadius = 10;
}  // namespace

LoadErrorBanner::LoadErrorBanner(const QString& message, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("loadErrorBanner"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(kGap);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("loadErrorIcon"));
  icon_->setFixedSize(kIconSize, kIconSize);
  row->addWidget(icon_, 0, Qt::AlignTop);
  text_ = new QLabel(message, this);
  text_->setObjectName(QStringLiteral("loadErrorText"));
  text_->setWordWrap(true);
  // Plain text keeps a message that holds markup characters from being read as rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(text_, 1);
  refreshIcon();
}

QString LoadErrorBanner::message() const { return text_->text(); }

void LoadErrorBanner::setMessage(const QString& message) {
  if (text_->text() != message) text_->setText(message);
}

bool LoadErrorBanner::hasHeightForWidth() const { return true; }

int LoadErrorBanner::heightForWidth(int width) const {
  // Mirrors the constructor's margins and spacing: at width 400 the text gets 400 - 24 - 24 - 10 =
  // 342. The floor of 1 keeps a very narrow width from going negative.
  const int textWidth = qMax(1, width - 2 * kMargin - kIconSize - kGap);
  return 2 * kMargin + qMax(kIconSize, text_->heightForWidth(textWidth));
}

void LoadErrorBanner::paintEvent(QPaintEvent*) {
  const QColor warning = statusColorsOf(this).warning;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(withAlpha(warning, 0.40), 1));
  painter.setBrush(withAlpha(warning, 0.08));
  // Set half a pixel in on each side, the 1-pixel border falls inside the widget instead of being
  // cut at its edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void LoadErrorBanner::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
    // The icon's pixmap has its colour baked in, so a repaint alone would keep the old one.
    refreshIcon();
    update();
  }
  QFrame::changeEvent(event);
}

void LoadErrorBanner::refreshIcon() {
  icon_->setPixmap(iconPixmap(IconKind::info, false, statusColorsOf(this).warning, kIconSize,
                              devicePixelRatioF()));
}

}  // namespace varnel
