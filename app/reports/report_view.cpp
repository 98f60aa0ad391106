/*
 * Turns computed figures, shop data and typed text into values ready to lay out. summaryCards
 * formats a ReportData, leaning on averageSale and marginPercentText, while chartBars turns the
 * same report into bars whose pixel heights barHeight works out. lowStockList reads the catalogue,
 * and the two drawer functions read a sheet's amount and word since when the drawer has been open.
 * No state is kept between calls, so they need no order.
 */
#include "reports/report_view.h"

#include <algorithm>

#include "io/money_text.h"
#include "io/text_util.h"
#include "model/rounding.h"
#include "model/money_math.h"
#include "ops/product_search.h"

namespace varnel {

namespace {

std::string money(int64_t amount, const Currency& currency) { return formatMoney(amount, currency); }

}  // namespace

std::string marginPercentText(const ReportData& report) {
  if (report.net <= 0) return "0.0";
  // Tenths of a percent, rounded half away from zero, written by hand.
  const std::optional<int64_t> tenths = tryRoundHalfAway(marginOf(report) * 1000.0);
  if (!tenths) return "0.0";
  // Sign and digits are split because -1 tenth divided by 10 is 0, which would lose the minus, and
  // its remainder of -1 gives no digit. So -1 becomes "-0.1" and 396 becomes "39.6".
  const int64_t magnitude = *tenths < 0 ? -*tenths : *tenths;
  std::string out = *tenths < 0 ? "-" : "";
  out += std::to_string(magnitude / 10);
  out += '.';
  out += static_cast<char>('0' + magnitude % 10);
  return out;
}

int64_t averageSale(const ReportData& report) {
  if (report.saleCount <= 0) return 0;
  return addMoney(report.takings, report.refunded) / report.saleCount;
}

std::vector<SummaryCardData> summaryCards(const ReportData& report, const Currency& currency,
                                          const Translator& tr) {
  std::vector<SummaryCardData> cards;
  {
    SummaryCardData c{tr.translate("Takings"), money(report.takings, currency), {}, CardTone::normal};
    std::string sub = tr.translate("Sales: {n}", {{"n", std::to_string(report.saleCount)}});
    // Goes by the number of refunds, so a refund of nothing is still mentioned; the tax card below
    // goes by the refunded amount instead.
    if (report.refundCount > 0) {
      sub += " · " + tr.translate("Refunds: {n}", {{"n", std::to_string(report.refundCount)}});
    }
    c.subtitle = sub;
    cards.push_back(std::move(c));
  }
  cards.push_back({tr.translate("Net sales"), money(report.net, currency),
                   tr.translate("after discounts and refunds, before tax"), CardTone::normal});
  const int64_t profit = subMoney(report.net, report.cost);
  cards.push_back({tr.translate("Gross profit"), money(profit, currency),
                   tr.translate("{n}% margin", {{"n", marginPercentText(report)}}),
                   profit < 0 ? CardTone::negative : CardTone::positive});
  cards.push_back({tr.translate("Average sale"), money(averageSale(report), currency),
                   tr.translate("{n} items sold", {{"n", formatQty(report.itemsSold)}}),
                   CardTone::normal});
  cards.push_back({tr.translate("Discounts"), money(report.discounts, currency), std::nullopt,
                   CardTone::normal});
  std::optional<std::string> taxSub;
  if (report.refunded >= 1) {
    taxSub = tr.translate("refunds {n}", {{"n", money(report.refunded, currency)}});
  }
  cards.push_back({tr.translate("Tax"), money(report.tax, currency), taxSub, CardTone::normal});
  return cards;
}

int summaryColumns(int width, int cardCount) {
  if (width > 700) return cardCount % 4 == 0 ? 4 : 3;
  return 2;
}

std::vector<ChartBar> chartBars(const ReportData& report, bool hourly) {
  std::vector<ChartBar> bars;
  if (hourly) {
    int first = 8, last = 20;
    for (int h = 0; h < 24; ++h) {
      // Tests for non-zero rather than above zero, so an hour with a negative total widens the
      // range too.
      if (report.hourlyTotals[static_cast<size_t>(h)] != 0) {
        first = std::min(first, h);
        last = std::max(last, h);
      }
    }
    for (int h = first; h <= last; ++h) {
      bars.push_back({padTwo(h) + "h", report.hourlyTotals[static_cast<size_t>(h)], true});
    }
  } else {
    // Calendar days, never steps of 24 hours, so a change of daylight saving cannot skip a day.
    // A range of more than a few years is not a report a screen can draw: stop at 400 bars.
    const TimeParts s = timeParts(report.start);
    // s.day + d may run past the month's end and relies on makeLocalTime to carry it over: from 4
    // February 2025, d = 25 asks for day 29 and gets 1 March. That is why the label is taken from
    // p.day.
    for (int d = 0; bars.size() < 400; ++d) {
      const LocalTime day = makeLocalTime(s.year, s.month, s.day + d);
      // The end is exclusive: a range ending at midnight gets no bar for the day that starts then.
      if (!(day < report.end)) break;
      const TimeParts p = timeParts(day);
      auto it = report.dailyTotals.find(dayKey(day));
      bars.push_back({std::to_string(p.day), it == report.dailyTotals.end() ? 0 : it->second, true});
    }
  }
  if (bars.size() > 16) {
    for (size_t i = 0; i < bars.size(); ++i) bars[i].labelShown = i % 3 == 0;
  }
  return bars;
}

// A negative value counts as 0 and keeps the 2-pixel stub; 250 of 500 gives 2 + 65 = 67. A value
// above maxValue is not capped and would draw taller than 132.
double barHeight(int64_t value, int64_t maxValue) {
  if (maxValue <= 0) return 2;
  return 2 + 130.0 * static_cast<double>(std::max<int64_t>(value, 0)) / static_cast<double>(maxValue);
}

LowStockList lowStockList(const ShopData& data, size_t limit) {
  LowStockList list;
  std::vector<std::shared_ptr<Product>> low;
  for (const auto& p : data.products) {
    if (isLowStock(*p, data.settings)) low.push_back(p);
  }
  std::stable_sort(low.begin(), low.end(),
                   [](const auto& a, const auto& b) { return a->stock < b->stock; });
  // Counted before the cut, so the count can exceed the rows returned.
  list.count = low.size();
  if (low.size() > limit) low.resize(limit);
  list.rows = std::move(low);
  return list;
}

// Callers have to look at kind before value, which is 0 for empty and unreadable text as well as
// for a typed 0.
DrawerAmount readDrawerAmount(std::string_view text, const Currency& currency) {
  if (trimText(text).empty()) return {};
  if (auto v = parseMoney(text, currency)) return {DrawerAmount::Kind::amount, *v};
  return {DrawerAmount::Kind::unreadable, 0};
}

std::string drawerOpenSinceText(LocalTime openedAt, LocalTime now, const Translator& tr) {
  const std::string when =
      dayKey(openedAt) == dayKey(now) ? formatTime(openedAt) : formatDateTime(openedAt, tr);
  return tr.translate("Drawer open since {n}", {{"n", when}});
}

}  // namespace varnel
