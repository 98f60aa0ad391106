// The bar chart as drawn: where bars stand in both directions, their heights on the common
// baseline, sharp edges at a fractional pixel ratio, and the tooltip of the bar pointed at.
#include "reports/sales_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace varnel {
namespace {

const Currency kUsd{"USD", "$", 2, false};

std::vector<ChartBar> fourBars() {
  return {{"08h", 10000, true}, {"09h", 0, true}, {"10h", 5000, true}, {"11h", -1000, true}};
}

TEST(SalesBarChart, BarsStartAtTheStartEdgeInBothDirections) {
  SalesBarChart chart(fourBars(), kUsd);
  chart.resize(400, chart.sizeHint().height());
  EXPECT_DOUBLE_EQ(chart.barRect(0).left(), 2);
  EXPECT_DOUBLE_EQ(chart.barRect(0).width(), 96);
  EXPECT_DOUBLE_EQ(chart.barRect(0).top(), SalesBarChart::kBoxHeight - 132);
  EXPECT_DOUBLE_EQ(chart.barRect(2).height(), 67);
  EXPECT_DOUBLE_EQ(chart.barRect(3).height(), 2);  // a negative hour is a stub
  EXPECT_EQ(chart.barAt(QPoint(10, 100)), 0);
  EXPECT_EQ(chart.barAt(QPoint(399, 100)), 3);

  chart.setLayoutDirection(Qt::RightToLeft);
  EXPECT_DOUBLE_EQ(chart.barRect(0).right(), 398);
  EXPECT_EQ(chart.barAt(QPoint(10, 100)), 3);
  EXPECT_EQ(chart.barAt(QPoint(399, 100)), 0);
  EXPECT_EQ(chart.toolTipFor(0), "08h: $100.00");
  EXPECT_EQ(chart.toolTipFor(3), "11h: -$10.00");
}

TEST(SalesBarChart, EdgesStaySharpAtAnyPixelRatio) {
  std::vector<ChartBar> bars = fourBars();
  bars.push_back({"12h", 10000, true});
  SalesBarChart chart(bars, kUsd);
  // 401 / 5 puts the bars' edges between logical pixels.
  chart.resize(401, chart.sizeHint().height());
  const QColor fill = QColor::fromRgb(0xFF0681AE);
  for (qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
    QImage image(chart.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    chart.render(&image);
    const int y = static_cast<int>((chart.barRect(0).top() + 60) * dpr);
    const QColor background = image.pixelColor(0, y);
    ASSERT_NE(background, fill);
    // Across the row through the two highest bars every device pixel is either the fill or the
    // background: no edge is smeared over a blended pixel.
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      EXPECT_TRUE(c == fill || c == background) << "dpr " << dpr << " x " << x;
      filled += c == fill;
    }
    EXPECT_NEAR(filled, 2 * chart.barRect(0).width() * dpr, 2 * dpr + 1) << dpr;
    // The empty hour is a stub in the neutral colour, standing on the baseline.
    const QColor stub = image.pixelColor(static_cast<int>(chart.barRect(1).center().x() * dpr),
                                         static_cast<int>((SalesBarChart::kBoxHeight - 1) * dpr));
    EXPECT_NE(stub, fill) << dpr;
    EXPECT_NE(stub, background) << dpr;
  }
}

}  // namespace
}  // namespace varnel
