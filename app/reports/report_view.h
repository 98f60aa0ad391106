// What the Reports tab shows, worked out without a window: the six summary cards, the bars of the
// sales chart, the low-stock list, the grid's column count, and the reading of the cash-drawer
// sheets' amounts. The widgets only lay these out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/translation.h"
#include "model/records.h"
#include "ops/report.h"

namespace varnel {

// The colour a card's value is drawn in.
enum class CardTone { normal, positive, negative };

struct SummaryCardData {
  std::string title;
  std::string value;
  std::optional<std::string> subtitle;
  CardTone tone = CardTone::normal;
};

// Takings, Net sales, Gross profit, Average sale, Discounts, Tax; texts translated.
std::vector<SummaryCardData> summaryCards(const ReportData& report, const Currency& currency,
                                          const Translator& translator);

// The margin in percent with one decimal ("40.0", "-12.5"). A range whose net sales are 0 or
// below has no meaningful margin and shows "0.0" (never a percentage beside a loss).
std::string marginPercentText(const ReportData& report);

// (takings + refunded) / saleCount truncated toward zero: the sales' own average, refunds added
// back; 0 without sales.
int64_t averageSale(const ReportData& report);

// Grid columns for the width available: 4 or 3 (4 only when the cards divide by 4) above 700,
// else 2.
int summaryColumns(int width, int cardCount);
// Payments and the chart stand side by side from this width up.
inline constexpr int kSideBySideWidth = 820;

struct ChartBar {
  std::string label;  // "08h" or the day of the month
  int64_t value = 0;
  bool labelShown = true;
};

// Hourly: from the earlier of 08h and the first hour with a total to the later of 20h and the last.
// Daily: one bar per calendar day from the report's start up to its end.
// Beyond 16 bars only every third label is shown.
std::vector<ChartBar> chartBars(const ReportData& report, bool hourly);
// 2 + 130 x max(value, 0) / max, in logical pixels; 2 for every bar when max is 0.
double barHeight(int64_t value, int64_t maxValue);
// The hourly chart for today and yesterday, the daily one for longer ranges.
inline bool hourlyChartFor(ReportRange range) {
  return range == ReportRange::today || range == ReportRange::yesterday;
}

// The products at or below their alert level, lowest stock first (ties in catalogue order); the
// count is of all of them, `rows` holds at most `limit`.
struct LowStockList {
  size_t count = 0;
  std::vector<std::shared_ptr<Product>> rows;
};
LowStockList lowStockList(const ShopData& data, size_t limit = 30);

// An amount typed into a cash-drawer sheet: empty, read, or text that is not an amount.
struct DrawerAmount {
  enum class Kind { empty, amount, unreadable };
  Kind kind = Kind::empty;
  int64_t value = 0;
};
DrawerAmount readDrawerAmount(std::string_view text, const Currency& currency);

// "Drawer open since 09:05", or with the date when the shift began on another day than `now`.
std::string drawerOpenSinceText(LocalTime openedAt, LocalTime now, const Translator& translator);

}  // namespace varnel
