#include "ops/report.h"

#include <algorithm>
#include <chrono>

#include "model/rounding.h"
#include "ops/app_state.h"
#include "model/money_math.h"

namespace varnel {

using namespace std::chrono;

namespace {

// s x amount for s = +1 or -1, without overflowing on the most negative amount.
int64_t signedMoney(bool refund, int64_t amount) {
  if (!refund) return amount;
  return amount == INT64_MIN ? INT64_MAX : -amount;
}

// A line's cost of goods: unit cost times quantity, rounded half away from zero.
int64_t lineCost(const SaleLine& line) {
  return roundHalfAway(static_cast<double>(line.unitCost) * line.qty);
}

}  // namespace

std::string reportRangeName(ReportRange range) {
  switch (range) {
    case ReportRange::today: return "_Range.today";
    case ReportRange::yesterday: return "_Range.yesterday";
    case ReportRange::week: return "_Range.week";
    case ReportRange::month: return "_Range.month";
    case ReportRange::thisMonth: return "_Range.thisMonth";
  }
  return "_Range.today";
}

int64_t ReportData::methodTotal(PayMethod method) const {
  for (const auto& [m, total] : methodTotals) {
    if (m == method) return total;
  }
  return 0;
}

const ProductSales* ReportData::product(const std::string& id) const {
  auto it = productIndex.find(id);
  return it == productIndex.end() ? nullptr : &productSales[it->second];
}

LocalTime startOfDay(LocalTime t) {
  const TimeParts p = timeParts(t);
  return makeLocalTime(p.year, p.month, p.day);
}

std::pair<LocalTime, LocalTime> reportRangeBounds(ReportRange range, LocalTime now) {
  const TimeParts p = timeParts(startOfDay(now));
  // Day numbers outside the month roll over into the neighbouring months (day 0 is the last day
  // of the month before).
  auto date = [&](int day) { return makeLocalTime(p.year, p.month, day); };
  const LocalTime today = date(p.day);
  const LocalTime tomorrow = date(p.day + 1);
  switch (range) {
    case ReportRange::today: return {today, tomorrow};
    case ReportRange::yesterday: return {date(p.day - 1), today};
    case ReportRange::week: return {date(p.day - 6), tomorrow};
    case ReportRange::month: return {date(p.day - 29), tomorrow};
    case ReportRange::thisMonth: return {date(1), tomorrow};
  }
  return {today, tomorrow};
}

ReportData initReportData(LocalTime start, LocalTime end) {
  ReportData r;
  r.start = start;
  r.end = end;
  r.methodTotals.reserve(std::size(kAllPayMethods));
  for (PayMethod m : kAllPayMethods) r.methodTotals.emplace_back(m, 0);
  return r;
}

bool saleInRange(const Sale& sale, LocalTime start, LocalTime end) {
  return start <= sale.time && sale.time < end;
}

ReportData computeReport(const std::vector<Sale>& sales, LocalTime start, LocalTime end) {
  ReportData r = initReportData(start, end);
  // The day key of the last document's day, so a key is made once per day, not once per sale.
  local_days keyDay{};
  std::map<std::string, int64_t>::iterator dayEntry = r.dailyTotals.end();

  for (const Sale& sale : sales) {
    if (!saleInRange(sale, start, end)) continue;
    const bool refund = sale.kind == SaleKind::refund;

    int64_t total = 0, tax = 0, cost = 0;
    for (const SaleLine& line : sale.lines) {
      total = addMoney(total, line.total);
      tax = addMoney(tax, line.tax);
      const int64_t lc = lineCost(line);
      cost = addMoney(cost, lc);

      auto [it, inserted] = r.productIndex.try_emplace(line.productId, r.productSales.size());
      if (inserted) {
        ProductSales entry;
        entry.productId = line.productId;
        entry.name = line.name;
        r.productSales.push_back(std::move(entry));
      }
      ProductSales& ps = r.productSales[it->second];
      const int64_t lineNet = subMoney(line.total, line.tax);
      ps.qty += refund ? -line.qty : line.qty;
      ps.net = addMoney(ps.net, signedMoney(refund, lineNet));
      ps.profit = addMoney(ps.profit, signedMoney(refund, subMoney(lineNet, lc)));
    }

    if (refund) {
      ++r.refundCount;
      r.refunded = addMoney(r.refunded, total);
    } else {
      ++r.saleCount;
      for (const SaleLine& line : sale.lines) {
        r.gross = addMoney(r.gross, line.gross);
        r.discounts = addMoney(r.discounts, line.discount);
        r.itemsSold += line.qty;
      }
    }

    r.net = addMoney(r.net, signedMoney(refund, subMoney(total, tax)));
    r.tax = addMoney(r.tax, signedMoney(refund, tax));
    r.takings = addMoney(r.takings, signedMoney(refund, total));
    r.cost = addMoney(r.cost, signedMoney(refund, cost));

    // A sale's cash payment is stored net of the change given, and a refund stores one payment of
    // its refunded total: the method totals are what the drawer and the accounts really moved.
    for (const Payment& payment : sale.payments) {
      for (auto& [method, sum] : r.methodTotals) {
        if (method == payment.method) {
          sum = addMoney(sum, signedMoney(refund, payment.amount));
          break;
        }
      }
    }

    const local_days day = floor<days>(sale.time);
    if (dayEntry == r.dailyTotals.end() || day != keyDay) {
      keyDay = day;
      dayEntry = r.dailyTotals.try_emplace(dayKey(sale.time), 0).first;
    }
    dayEntry->second = addMoney(dayEntry->second, signedMoney(refund, total));
    const int hour = timeParts(sale.time).hour;
    r.hourlyTotals[static_cast<size_t>(hour)] =
        addMoney(r.hourlyTotals[static_cast<size_t>(hour)], signedMoney(refund, total));
  }
  return r;
}

double marginOf(const ReportData& report) {
  if (report.net == 0) return 0;
  return static_cast<double>(subMoney(report.net, report.cost)) / static_cast<double>(report.net);
}

std::vector<ProductSales> topProducts(const ReportData& report, size_t n) {
  std::vector<const ProductSales*> order;
  order.reserve(report.productSales.size());
  for (const ProductSales& ps : report.productSales) order.push_back(&ps);
  const size_t keep = std::min(n, order.size());
  auto byNet = [](const ProductSales* a, const ProductSales* b) { return a->net > b->net; };
  // Stable, so products of equal net sales keep the order in which the pass met them.
  std::stable_sort(order.begin(), order.end(), byNet);
  std::vector<ProductSales> out;
  out.reserve(keep);
  for (size_t i = 0; i < keep; ++i) out.push_back(*order[i]);
  return out;
}

ReportData computeReportForRange(AppState& state, LocalTime start, LocalTime end) {
  state.loadSalesInRange(start, end);
  return computeReport(state.data().sales, start, end);
}

}  // namespace varnel
