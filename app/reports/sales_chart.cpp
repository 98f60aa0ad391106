#include "reports/sales_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "frame/qt_text.h"
#include "frame/theme.h"
#include "io/money_text.h"

namespace varnel {

namespace {

// The fill of a bar with sales; a day without sales is drawn in the neutral container colour.
constexpr QRgb kBarColor = 0xFF0681AE;
constexpr double kRadius = 4;

// A logical coordinate moved onto the device's pixel grid (scale and offset of the painter's
// device transform), so the edges of bars stay sharp at any pixel ratio.
double snap(double v, double scale, double offset) {
  if (scale <= 0) return v;
  return (std::round(v * scale + offset) - offset) / scale;
}

}  // namespace

SalesBarChart::SalesBarChart(std::vector<ChartBar> bars, const Currency& currency, QWidget* parent)
    : QWidget(parent), bars_(std::move(bars)), currency_(currency) {
  for (const ChartBar& bar : bars_) max_ = std::max(max_, bar.value);
  const Theme& theme = currentTheme(this);
  setFont(themeFont(theme, theme.type.labelSmall));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
}

QSize SalesBarChart::sizeHint() const {
  return {std::max<int>(200, static_cast<int>(bars_.size()) * 12),
          kBoxHeight + kLabelGap + fontMetrics().height()};
}

QSize SalesBarChart::minimumSizeHint() const {
  return {60, kBoxHeight + kLabelGap + fontMetrics().height()};
}

double SalesBarChart::slotWidth() const {
  return bars_.empty() ? 0.0 : static_cast<double>(width()) / static_cast<double>(bars_.size());
}

double SalesBarChart::slotStart(int index) const {
  const double w = slotWidth();
  // The first bar stands at the start edge: the left, or the right in a right-to-left layout.
  return isRightToLeft() ? width() - (index + 1) * w : index * w;
}

QRectF SalesBarChart::barRect(int index) const {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return {};
  const double h = barHeight(bars_[static_cast<size_t>(index)].value, max_);
  const double x = slotStart(index) + kBarMargin;
  const double w = std::max(1.0, slotWidth() - 2 * kBarMargin);
  return QRectF(x, kBoxHeight - h, w, h);
}

int SalesBarChart::barAt(const QPoint& point) const {
  if (bars_.empty() || point.x() < 0 || point.x() >= width()) return -1;
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const double x = slotStart(i);
    if (point.x() >= x && point.x() < x + slotWidth()) return i;
  }
  return -1;
}

QString SalesBarChart::toolTipFor(int index) const {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return {};
  const ChartBar& bar = bars_[static_cast<size_t>(index)];
  return qs(bar.label) + QStringLiteral(": ") + qs(formatMoney(bar.value, currency_));
}

bool SalesBarChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = barAt(help->pos());
    if (index >= 0) {
      QToolTip::showText(help->globalPos(), toolTipFor(index), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void SalesBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = currentTheme(this);
  // The painter's own transform knows the target's pixel ratio (a screen, or an image when the
  // chart is rendered off screen).
  const QTransform device = p.deviceTransform();
  const QColor filled = QColor::fromRgb(kBarColor);
  const QColor empty = theme.scheme.surfaceContainerHighest;
  const QColor labelColor = theme.scheme.onSurfaceVariant;
  const QFontMetrics fm(font());

  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const ChartBar& bar = bars_[static_cast<size_t>(i)];
    QRectF r = barRect(i);
    const double sx = device.m11(), sy = device.m22();
    const double left = snap(r.left(), sx, device.dx()), right = snap(r.right(), sx, device.dx());
    const double top = snap(r.top(), sy, device.dy());
    const double bottom = snap(kBoxHeight, sy, device.dy());
    r = QRectF(QPointF(left, top), QPointF(std::max(right, left + 1.0 / std::max(sx, 1.0)), bottom));
    const double radius = std::min({kRadius, r.width() / 2, r.height()});
    // Rounded at the top, square at the baseline.
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, bar.value > 0 ? filled : empty);

    if (!bar.labelShown) continue;
    const QRectF labelBox(slotStart(i), kBoxHeight + kLabelGap, slotWidth(), fm.height());
    p.save();
    p.setClipRect(labelBox);
    p.setPen(labelColor);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, qs(bar.label));
    p.restore();
  }
}

}  // namespace varnel
