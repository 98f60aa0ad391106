// Reports: the totals of the sales and refunds whose time falls in one date range.
//
// A report is made on demand by one pass over the sales (counts, money totals, payment totals by
// method, totals by hour and by day, sales and profit per product) and is never stored or changed
// afterwards; when the sales change, the screen asks for a new one. Refunds count against the
// figures of their own range, whatever the range of the sale they refund. Costs are those stored
// on each line at the time of the sale, never a product's current cost.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/local_time.h"
#include "model/records.h"

namespace varnel {

class AppState;

// The ranges a report is asked for, in the order the screen offers them.
enum class ReportRange { today, yesterday, week, month, thisMonth };
inline constexpr ReportRange kAllReportRanges[] = {ReportRange::today, ReportRange::yesterday,
                                                    ReportRange::week, ReportRange::month,
                                                    ReportRange::thisMonth};

// "_Range.today": the range's text form.
std::string reportRangeName(ReportRange range);

// One product's part of a report. Refunds are subtracted, so each figure may be negative.
struct ProductSales {
  std::string productId;
  std::string name;  // of the first line of this product met in the pass
  double qty = 0;    // sold less refunded
  int64_t net = 0;   // line totals less line tax
  int64_t profit = 0;  // net less the cost of those quantities
};

struct ReportData {
  LocalTime start{};  // first instant of the range (included)
  LocalTime end{};    // first instant after the range (excluded)
  int64_t saleCount = 0;
  int64_t refundCount = 0;
  int64_t gross = 0;      // of the sales' lines
  int64_t discounts = 0;  // of the sales' lines
  int64_t refunded = 0;   // the refunds' totals, as a positive amount
  int64_t net = 0;        // sales less refunds, after discounts, before tax
  int64_t tax = 0;        // of the sales less that of the refunds
  int64_t takings = 0;    // totals of the sales less totals of the refunds
  int64_t cost = 0;       // cost of goods of the sales less that of the refunds
  double itemsSold = 0;   // quantities of the sales' lines
  // Always the five methods, in the order of kAllPayMethods, each from 0.
  std::vector<std::pair<PayMethod, int64_t>> methodTotals;
  // In order of first appearance; `productIndex` finds an entry by product id.
  std::vector<ProductSales> productSales;
  std::unordered_map<std::string, size_t> productIndex;
  std::array<int64_t, 24> hourlyTotals{};  // by local hour of the document's time
  std::map<std::string, int64_t> dailyTotals;  // day key -> total; only days with a document

  int64_t methodTotal(PayMethod method) const;
  const ProductSales* product(const std::string& id) const;
};

// The local midnight of t's calendar day.
LocalTime startOfDay(LocalTime t);

// The bounds (start, end) of the range around `now`. Every bound is a calendar date at 00:00, so a
// day with a change of daylight saving still counts whole.
std::pair<LocalTime, LocalTime> reportRangeBounds(ReportRange range, LocalTime now);

// A report of the bounds with every figure 0 and the five methods present.
ReportData initReportData(LocalTime start, LocalTime end);

// True when start <= the sale's time < end.
bool saleInRange(const Sale& sale, LocalTime start, LocalTime end);

// The one pass over `sales` (in list order): every sale or refund with start <= time < end counts.
ReportData computeReport(const std::vector<Sale>& sales, LocalTime start, LocalTime end);

// (net - cost) / net; 0 when net is 0.
double marginOf(const ReportData& report);

// The first n products by net sales, largest first; products of equal net keep the order in which
// the pass met them.
std::vector<ProductSales> topProducts(const ReportData& report, size_t n);

// Loads the days of the range that are not in memory yet, then computes the report over every
// sale in memory. A failure of the loading comes out as the exception it raised (no report); the
// days read before it stay in memory.
ReportData computeReportForRange(AppState& state, LocalTime start, LocalTime end);

}  // namespace varnel
