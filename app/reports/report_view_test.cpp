// What the Reports page shows, worked out without a window: the cards' texts and colours, the
// chart's bars, the grid's columns, the low-stock list and the drawer sheets' amounts.
#include "reports/report_view.h"

#include <gtest/gtest.h>

#include <chrono>

#include "io/money_text.h"

namespace varnel {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// With two decimals the amounts in these tests are cents: 2700 is shown as "$27.00".
const Currency kUsd{"USD", "$", 2, false};

// Builds a document with a single line, paid in full in cash. `cost` is for the whole line and is
// stored per unit, so a cost of 600 with qty 3 becomes a unit cost of 200; pick costs that divide
// evenly, as the cast drops fractions of a cent.
Sale doc(SaleKind kind, LocalTime time, int64_t total, int64_t tax, int64_t cost, double qty = 1) {
  Sale s = Sale::create();
  s.kind = kind;
  s.time = time;
  SaleLine l;
  l.productId = "p";
  l.name = "Tea";
  l.qty = qty;
  l.total = total;
  l.gross = total;
  l.tax = tax;
  l.unitCost = qty != 0 ? static_cast<int64_t>(cost / qty) : 0;
  s.lines.push_back(l);
  s.payments.push_back({PayMethod::cash, total});
  return s;
}

// The start of the day, so kDay + hours(9) is a document made at 09:00.
const LocalTime kDay = makeLocalTime(2025, 3, 5);

// The discounts and tax cards carry no subtitle here, while the others still show their zero
// counts and margin.
TEST(SummaryCards, EmptyPeriodShowsZerosWithoutOptionalParts) {
  const Translator en;
  const auto cards = summaryCards(initReportData(kDay, kDay + hours(24)), kUsd, en);
  ASSERT_EQ(cards.size(), 6u);
  const char* titles[] = {"Takings", "Net sales", "Gross profit", "Average sale", "Discounts", "Tax"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cards[i].title, titles[i]);
    EXPECT_EQ(cards[i].value, "$0.00");
  }
  EXPECT_EQ(cards[0].subtitle, "Sales: 0");
  EXPECT_EQ(cards[2].subtitle, "0.0% margin");
  EXPECT_EQ(cards[2].tone, CardTone::positive);  // a profit of exactly 0
  EXPECT_EQ(cards[3].subtitle, "0 items sold");
  EXPECT_FALSE(cards[4].subtitle);
  EXPECT_FALSE(cards[5].subtitle);
}

TEST(SummaryCards, FiguresOfARangeWithSalesAndRefunds) {
  const Translator en;
  const std::vector<Sale> sales = {
      doc(SaleKind::sale, kDay + hours(9), 1050, 50, 600, 3),
      doc(SaleKind::sale, kDay + hours(10), 2000, 0, 1000, 2),
      doc(SaleKind::refund, kDay + hours(11), 0, 0, 0),   // a refund of nothing
      doc(SaleKind::refund, kDay + hours(12), 350, 0, 0),
  };
  // Takings are 1050 + 2000 - 350 = 2700, and taking off the tax of 50 leaves net sales of 2650.
  // The cost is 3 x 200 + 2 x 500 = 1600, so the profit is 1050.
  const ReportData r = computeReport(sales, kDay, kDay + hours(24));
  const auto cards = summaryCards(r, kUsd, en);
  EXPECT_EQ(cards[0].value, "$27.00");
  // The refund of nothing is counted as well, although it moves no money.
  EXPECT_EQ(cards[0].subtitle, "Sales: 2 · Refunds: 2");
  EXPECT_EQ(cards[1].value, "$26.50");
  // (2650 - 1600) / 2650 = 39.62...%
  EXPECT_EQ(cards[2].value, "$10.50");
  EXPECT_EQ(cards[2].subtitle, "39.6% margin");
  // The sales' own average: (2700 + 350) / 2, refunds added back.
  EXPECT_EQ(cards[3].value, "$15.25");
  // Only the sales' 3 + 2 items count; the refund lines have a quantity of 1 each, which is not
  // taken off.
  EXPECT_EQ(cards[3].subtitle, "5 items sold");
  EXPECT_EQ(cards[5].subtitle, "refunds $3.50");
}

// The margin text and the colour are decided separately. A sale of 1000 that cost 1001 has a
// margin of -0.1%, but once refunds bring net sales to 1000 - 1500 = -500 the text falls back to
// "0.0" while the colour stays negative. Selling at cost is the edge where the tone is still
// positive.
TEST(SummaryCards, ALossShowsNoMarginAndTheNegativeColour) {
  const Translator en;
  struct Case {
    const char* what;
    std::vector<Sale> sales;
    const char* margin;
    CardTone tone;
  };
  const Case cases[] = {
      {"a sale below cost", {doc(SaleKind::sale, kDay + hours(9), 1000, 0, 1001)}, "-0.1",
       CardTone::negative},
      {"a refund larger than the sales",
       {doc(SaleKind::sale, kDay + hours(9), 1000, 0, 200),
        doc(SaleKind::refund, kDay + hours(10), 1500, 0, 300)},
       "0.0", CardTone::negative},
      {"refunds only", {doc(SaleKind::refund, kDay + hours(9), 1000, 0, 400)}, "0.0",
       CardTone::negative},
      {"at cost", {doc(SaleKind::sale, kDay + hours(9), 1000, 0, 1000)}, "0.0", CardTone::positive},
      {"a small profit", {doc(SaleKind::sale, kDay + hours(9), 1000, 0, 999)}, "0.1",
       CardTone::positive},
  };
  for (const auto& c : cases) {
    const ReportData r = computeReport(c.sales, kDay, kDay + hours(24));
    EXPECT_EQ(marginPercentText(r), c.margin) << c.what;
    EXPECT_EQ(summaryCards(r, kUsd, en)[2].tone, c.tone) << c.what;
  }
}

// The change comes just above 700. Six cards do not divide by 4 and get three columns, where eight
// get four.
TEST(SummaryGrid, ColumnsByWidth) {
  EXPECT_EQ(summaryColumns(700, 6), 2);
  EXPECT_EQ(summaryColumns(701, 6), 3);
  EXPECT_EQ(summaryColumns(1200, 8), 4);
  EXPECT_EQ(summaryColumns(360, 6), 2);
}

// Joins the visible labels with spaces, so one comparison checks both which bars are labelled and
// their order.
std::string shownLabels(const std::vector<ChartBar>& bars) {
  std::string out;
  for (const auto& b : bars) {
    if (!b.labelShown) continue;
    if (!out.empty()) out += ' ';
    out += b.label;
  }
  return out;
}

TEST(ChartBars, HourlyWidensPastEightToTwentyAndThinsLabels) {
  ReportData empty = initReportData(kDay, kDay + hours(24));
  auto bars = chartBars(empty, true);
  // Without sales the chart still runs from 08h to 20h, both included, which makes 13 bars.
  ASSERT_EQ(bars.size(), 13u);
  EXPECT_EQ(bars.front().label, "08h");
  EXPECT_EQ(bars.back().label, "20h");
  EXPECT_EQ(shownLabels(bars).size(), 13u * 4 - 1);  // every label

  const ReportData early = computeReport({doc(SaleKind::sale, kDay + hours(6) + minutes(30), 100, 0, 0)},
                                         kDay, kDay + hours(24));
  EXPECT_EQ(chartBars(early, true).front().label, "06h");
  const ReportData both = computeReport({doc(SaleKind::sale, kDay + hours(6) + minutes(30), 100, 0, 0),
                                         doc(SaleKind::sale, kDay + hours(22) + minutes(10), 50, 0, 0)},
                                        kDay, kDay + hours(24));
  bars = chartBars(both, true);
  // 06h to 22h is 17 bars, one more than may all be labelled. Labels stay on indexes 0, 3 and so
  // on up to 15, so the last bar, at index 16, has a label text but does not show it.
  ASSERT_EQ(bars.size(), 17u);
  EXPECT_EQ(bars.back().label, "22h");
  EXPECT_EQ(shownLabels(bars), "06h 09h 12h 15h 18h 21h");
  EXPECT_EQ(bars[0].value, 100);
}

TEST(ChartBars, DailyOneBarPerCalendarDay) {
  auto [start, end] = reportRangeBounds(ReportRange::month, makeLocalTime(2025, 3, 5, 12));
  const ReportData r = computeReport({doc(SaleKind::sale, makeLocalTime(2025, 3, 1, 9), 700, 0, 0),
                                      doc(SaleKind::refund, makeLocalTime(2025, 3, 2, 9), 300, 0, 0)},
                                     start, end);
  auto bars = chartBars(r, false);
  // 4 to 28 February is 25 bars and 1 to 5 March another 5. Index 25 is therefore 1 March, where
  // the label starts again at "1".
  ASSERT_EQ(bars.size(), 30u);
  EXPECT_EQ(bars.front().label, "4");
  EXPECT_EQ(bars.back().label, "5");
  EXPECT_EQ(shownLabels(bars), "4 7 10 13 16 19 22 25 28 3");
  EXPECT_EQ(bars[25].label, "1");
  EXPECT_EQ(bars[25].value, 700);
  // A day with only a refund keeps its negative total in the bar; barHeight is what turns it into
  // a stub.
  EXPECT_EQ(bars[26].value, -300);

  // The night the clocks go back (26 October 2025 in Berlin) is still one day.
  auto [s2, e2] = reportRangeBounds(ReportRange::week, makeLocalTime(2025, 10, 28, 12));
  bars = chartBars(initReportData(s2, e2), false);
  // Where the clocks change that night, 26 October lasts 25 hours. Steps of 24 hours from midnight
  // on the 22nd would reach 23:00 on the 26th and draw that day twice.
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_EQ(bars.front().label, "22");

  auto [s3, e3] = reportRangeBounds(ReportRange::thisMonth, makeLocalTime(2025, 3, 1, 8));
  // On the first of the month the range holds just that day.
  EXPECT_EQ(chartBars(initReportData(s3, e3), false).size(), 1u);
}

TEST(ChartBars, HeightsScaleToTheHighestWithStubs) {
  EXPECT_EQ(barHeight(500, 500), 132);
  EXPECT_EQ(barHeight(250, 500), 67);
  EXPECT_EQ(barHeight(0, 500), 2);
  EXPECT_EQ(barHeight(-300, 500), 2);
  // A highest value of 0 must be caught before the division, since 0 / 0 would give no usable
  // height.
  EXPECT_EQ(barHeight(0, 0), 2);
  EXPECT_EQ(barHeight(-5, -1), 2);
}

TEST(LowStockList, LowestFirstCountsAllShowsThirty) {
  ShopData data;
  data.settings.lowStockDefault = 5;
  for (int i = 0; i < 40; ++i) {
    Product p("P" + std::to_string(i), 100);
    // Stock runs 4, 3, 2, 1, 0, -1, -2 and repeats, so -2 first appears at P6. With 31 low
    // products and a limit of 30, the one row cut has a stock of 4.
    p.stock = i < 31 ? 4 - i % 7 : 50;  // 31 low ones, some at or below zero
    data.products.put(p);
  }
  // A product whose stock is not tracked must stay out of the list, which keeps the count at 31.
  Product untracked("Service", 100);
  untracked.trackStock = false;
  data.products.put(untracked);
  const LowStockList low = lowStockList(data, 30);
  EXPECT_EQ(low.count, 31u);
  ASSERT_EQ(low.rows.size(), 30u);
  EXPECT_EQ(low.rows.front()->stock, -2);
  EXPECT_EQ(low.rows.front()->name, "P6");  // equal stock keeps the catalogue's order
  for (size_t i = 1; i < low.rows.size(); ++i) EXPECT_LE(low.rows[i - 1]->stock, low.rows[i]->stock);
}

TEST(DrawerAmounts, EmptyReadOrRefusedNeverZeroByAccident) {
  struct Case {
    const char* text;
    DrawerAmount::Kind kind;
    int64_t value;
  };
  // "0" and "abc" both end with a value of 0 and differ only in kind. The currency sign, a space,
  // a thousands comma and a single decimal are accepted, so "$ 1,200.5" reads as 120050; digits of
  // another script are refused.
  const Case cases[] = {
      {"", DrawerAmount::Kind::empty, 0},        {"   ", DrawerAmount::Kind::empty, 0},
      {"150.00", DrawerAmount::Kind::amount, 15000}, {"$ 1,200.5", DrawerAmount::Kind::amount, 120050},
      {"0", DrawerAmount::Kind::amount, 0},      {"abc", DrawerAmount::Kind::unreadable, 0},
      {"12..5", DrawerAmount::Kind::unreadable, 0}, {"١٢", DrawerAmount::Kind::unreadable, 0},
  };
  for (const auto& c : cases) {
    const DrawerAmount a = readDrawerAmount(c.text, kUsd);
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(a.value, c.value) << c.text;
  }
}

TEST(DrawerTitle, ShowsTheDateWhenTheShiftBeganOnAnotherDay) {
  const Translator en;
  const LocalTime now = makeLocalTime(2025, 3, 5, 10, 30);
  EXPECT_EQ(drawerOpenSinceText(makeLocalTime(2025, 3, 5, 8, 5), now, en), "Drawer open since 08:05");
  // Only 16 and a half hours have passed, yet the date appears because the calendar day differs.
  EXPECT_EQ(drawerOpenSinceText(makeLocalTime(2025, 3, 4, 18, 0), now, en),
            "Drawer open since 4 Mar 2025, 18:00");
}

}  // namespace
}  // namespace varnel
