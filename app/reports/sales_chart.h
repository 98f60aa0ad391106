// The bar chart of a report's sales, by hour or by day, drawn with QPainter: bars on a common
// baseline in a box 170 logical pixels high, each bar's label under it, a tooltip with the bar's
// amount. Colours are read from the theme when painting, so light and dark need no rebuild; the
// bars run from the right in a right-to-left layout.
#pragma once

#include <QWidget>
#include <vector>

#include "model/records.h"
#include "reports/report_view.h"

namespace varnel {

class SalesBarChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBoxHeight = 170;
  static constexpr int kLabelGap = 6;
  static constexpr int kBarMargin = 2;

  SalesBarChart(std::vector<ChartBar> bars, const Currency& currency, QWidget* parent = nullptr);

  const std::vector<ChartBar>& bars() const { return bars_; }
  // The bar under a point of the widget, or -1.
  int barAt(const QPoint& point) const;
  // The rectangle a bar is drawn in (logical pixels), for tests and tooltips.
  QRectF barRect(int index) const;
  QString toolTipFor(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double slotWidth() const;
  double slotStart(int index) const;

  std::vector<ChartBar> bars_;
  Currency currency_;
  int64_t max_ = 0;
};

}  // namespace varnel
