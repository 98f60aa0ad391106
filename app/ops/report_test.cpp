// Report ranges and the one pass over the sales: the worked figures (bounds across month ends and
// leap years, a refund-only range, the change a cash sale gives, a cost rounded half away from
// zero), and the whole report against a plain recomputation over a generated month of trading.
#include "ops/report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "ops/app_state.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;

// The total is what the customer pays, after the discount and with the tax inside it, so a line's
// net is total - tax. Gross is derived as total + discount. Only the unit price depends on the
// quantity, and computeReport does not read it.
SaleLine makeLine(const std::string& productId, const std::string& name, double qty, int64_t total,
                  int64_t tax = 0, int64_t unitCost = 0, int64_t discount = 0) {
  SaleLine l;
  l.productId = productId;
  l.name = name;
  l.qty = qty;
  // A whole unit keeps the exact price: amounts near the integer limit do not survive a double.
  l.unitPrice = qty == 1 ? total + discount
                         : (qty != 0 ? static_cast<int64_t>(static_cast<double>(total + discount) / qty) : 0);
  l.unitCost = unitCost;
  l.gross = total + discount;
  l.discount = discount;
  l.tax = tax;
  l.total = total;
  return l;
}

// Documents of one kind all share one number, which does no harm here because the pass neither
// reads numbers nor looks for duplicates. Payments are not matched against the lines: several
// tests pass none, and the takings still come from the lines.
Sale makeDoc(SaleKind kind, LocalTime time, std::vector<SaleLine> lines,
             std::vector<Payment> payments) {
  Sale s = Sale::create();
  s.kind = kind;
  s.number = kind == SaleKind::sale ? "S-000001" : "R-000001";
  s.time = time;
  s.lines = std::move(lines);
  s.payments = std::move(payments);
  return s;
}

// ---- Range bounds -------------------------------------------------------------------------

struct BoundsCase {
  // Printed with a failed check, to tell which row of the table it was.
  const char* what;
  LocalTime now;
  ReportRange range;
  LocalTime start;
  // Excluded from the range: the midnight after its last day.
  LocalTime end;
};

// Each start is reached by counting days back within the month of `now` and letting numbers below
// 1 roll over. On 3 March the week starts at day -3: with day 0 as 29 February in 2024 that is 26
// February, and with day 0 as 28 February in 2025 it is 25 February. Thirty days back from 5 March
// 2025 is day -24, so 4 February.
TEST(ReportRangeBounds, CalendarDatesAcrossMonthEndsAndLeapYears) {
  const BoundsCase cases[] = {
      {"today, late in the evening", makeLocalTime(2025, 3, 5, 23, 59, 59, 999999),
       ReportRange::today, makeLocalTime(2025, 3, 5), makeLocalTime(2025, 3, 6)},
      {"today on New Year's Eve ends in the next year", makeLocalTime(2025, 12, 31, 12),
       ReportRange::today, makeLocalTime(2025, 12, 31), makeLocalTime(2026, 1, 1)},
      {"yesterday on the first of March, leap year", makeLocalTime(2024, 3, 1, 8),
       ReportRange::yesterday, makeLocalTime(2024, 2, 29), makeLocalTime(2024, 3, 1)},
      {"yesterday on the first of March", makeLocalTime(2025, 3, 1, 8), ReportRange::yesterday,
       makeLocalTime(2025, 2, 28), makeLocalTime(2025, 3, 1)},
      {"yesterday on New Year's Day", makeLocalTime(2025, 1, 1, 0), ReportRange::yesterday,
       makeLocalTime(2024, 12, 31), makeLocalTime(2025, 1, 1)},
      {"week on 3 March, leap year", makeLocalTime(2024, 3, 3, 10), ReportRange::week,
       makeLocalTime(2024, 2, 26), makeLocalTime(2024, 3, 4)},
      {"week on 3 March", makeLocalTime(2025, 3, 3, 10), ReportRange::week,
       makeLocalTime(2025, 2, 25), makeLocalTime(2025, 3, 4)},
      {"week on 5 March", makeLocalTime(2025, 3, 5, 10), ReportRange::week,
       makeLocalTime(2025, 2, 27), makeLocalTime(2025, 3, 6)},
      {"30 days back over February", makeLocalTime(2025, 3, 5, 10), ReportRange::month,
       makeLocalTime(2025, 2, 4), makeLocalTime(2025, 3, 6)},
      {"30 days back over a year end", makeLocalTime(2025, 1, 10, 10), ReportRange::month,
       makeLocalTime(2024, 12, 12), makeLocalTime(2025, 1, 11)},
      {"this month on its first day", makeLocalTime(2025, 3, 1, 9), ReportRange::thisMonth,
       makeLocalTime(2025, 3, 1), makeLocalTime(2025, 3, 2)},
      {"this month on its last day", makeLocalTime(2025, 12, 31, 9), ReportRange::thisMonth,
       makeLocalTime(2025, 12, 1), makeLocalTime(2026, 1, 1)},
      // The clocks go forward in Berlin that night: the day still ends at the next midnight.
      {"today on a 23-hour day", makeLocalTime(2025, 3, 30, 15), ReportRange::today,
       makeLocalTime(2025, 3, 30), makeLocalTime(2025, 3, 31)},
  };
  for (const auto& c : cases) {
    auto [start, end] = reportRangeBounds(c.range, c.now);
    // Compared as text, so that a failure shows readable dates.
    EXPECT_EQ(formatIsoTime(start), formatIsoTime(c.start)) << c.what;
    EXPECT_EQ(formatIsoTime(end), formatIsoTime(c.end)) << c.what;
  }
}

TEST(ReportRangeBounds, TextFormAndStartOfDay) {
  EXPECT_EQ(reportRangeName(ReportRange::thisMonth), "_Range.thisMonth");
  // The last microsecond of the leap day must go back to its own midnight and not round up to 1
  // March.
  EXPECT_EQ(formatIsoTime(startOfDay(makeLocalTime(2024, 2, 29, 23, 59, 59, 999999))),
            "2024-02-29T00:00:00.000");
}

// ---- The pass -----------------------------------------------------------------------------

const LocalTime kStart = makeLocalTime(2025, 3, 5);
// A range of one day starting at midnight, so kStart + hours(n) falls in hourlyTotals[n] and there
// is a single possible key in dailyTotals.
const LocalTime kEnd = makeLocalTime(2025, 3, 6);

// An empty range differs by container: the method totals and the 24 hours are present with zeros,
// while the days and products have no entries at all.
TEST(ComputeReport, EmptyRangeHasEveryMethodAndZeros) {
  const std::vector<Sale> none;
  const ReportData r = computeReport(none, kStart, kEnd);
  EXPECT_EQ(r.start, kStart);
  EXPECT_EQ(r.end, kEnd);
  EXPECT_EQ(r.saleCount, 0);
  EXPECT_EQ(r.refundCount, 0);
  EXPECT_EQ(r.takings, 0);
  EXPECT_EQ(r.itemsSold, 0);
  // ASSERT, because the loop below indexes five entries.
  ASSERT_EQ(r.methodTotals.size(), 5u);
  const PayMethod order[] = {PayMethod::cash, PayMethod::card, PayMethod::mobile,
                             PayMethod::credit, PayMethod::other};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.methodTotals[i].first, order[i]);
    EXPECT_EQ(r.methodTotals[i].second, 0);
  }
  for (int64_t h : r.hourlyTotals) EXPECT_EQ(h, 0);
  EXPECT_TRUE(r.dailyTotals.empty());
  EXPECT_TRUE(r.productSales.empty());
  // marginOf returns 0 for a net of 0 before it divides; 0.0 / 0.0 would be NaN and fail this
  // check.
  EXPECT_EQ(marginOf(r), 0.0);
}

// The amounts double from one sale to the next, so a sum tells which sales were counted: 600 can
// only be 200 + 400, the sale at the start and the one a microsecond before the end.
TEST(ComputeReport, StartIsIncludedAndEndIsNot) {
  const std::vector<Sale> sales = {
      makeDoc(SaleKind::sale, kStart - microseconds(1), {makeLine("a", "A", 1, 100)}, {}),
      makeDoc(SaleKind::sale, kStart, {makeLine("a", "A", 1, 200)}, {}),
      makeDoc(SaleKind::sale, kEnd - microseconds(1), {makeLine("a", "A", 1, 400)}, {}),
      makeDoc(SaleKind::sale, kEnd, {makeLine("a", "A", 1, 800)}, {}),
  };
  const ReportData r = computeReport(sales, kStart, kEnd);
  EXPECT_EQ(r.saleCount, 2);
  EXPECT_EQ(r.takings, 600);
  // The two counted sales lie in the first and the last hour of the day, the outer slots of the
  // array.
  EXPECT_EQ(r.hourlyTotals[0], 200);
  EXPECT_EQ(r.hourlyTotals[23], 400);
  ASSERT_EQ(r.dailyTotals.size(), 1u);
  EXPECT_EQ(r.dailyTotals.at("2025-03-05"), 600);
}

TEST(ComputeReport, CashSaleCountsWhatStayedInTheDrawerNotWhatWasHandedOver) {
  // 3 items, total 1050 with 50 tax, paid 2000 in cash with 950 change: the stored cash payment is
  // already net of the change.
  Sale sale = makeDoc(SaleKind::sale, kStart + hours(10),
                      {makeLine("p", "Tea", 3, 1050, 50, 200)}, {{PayMethod::cash, 1050}});
  // The pass must leave this field alone: taking the change off again would make the cash total
  // 100 instead of 1050.
  sale.change = 950;
  const ReportData r = computeReport({sale}, kStart, kEnd);
  EXPECT_EQ(r.saleCount, 1);
  EXPECT_EQ(r.itemsSold, 3);
  EXPECT_EQ(r.net, 1000);
  EXPECT_EQ(r.tax, 50);
  EXPECT_EQ(r.takings, 1050);
  EXPECT_EQ(r.methodTotal(PayMethod::cash), 1050);
  EXPECT_EQ(r.cost, 600);
  // (1000 net - 600 cost) / 1000 net.
  EXPECT_DOUBLE_EQ(marginOf(r), 0.4);
  EXPECT_EQ(r.hourlyTotals[10], 1050);
}

// The line is worth 300 with 20 tax, so its net is 280 and its cost 2 x 100 = 200. Each figure is
// worked out as a positive amount first and then given its sign: net -280, cost -200, profit -(280
// - 200) = -80.
TEST(ComputeReport, RefundOnlyRangeCountsAgainstEveryFigure) {
  const Sale refund = makeDoc(SaleKind::refund, kStart + hours(15) + minutes(20),
                              {makeLine("p", "Tea", 2, 300, 20, 100)}, {{PayMethod::card, 300}});
  const ReportData r = computeReport({refund}, kStart, kEnd);
  EXPECT_EQ(r.refundCount, 1);
  EXPECT_EQ(r.saleCount, 0);
  // The one money figure that a refund raises; it holds the amount given back without a sign.
  EXPECT_EQ(r.refunded, 300);
  EXPECT_EQ(r.net, -280);
  EXPECT_EQ(r.tax, -20);
  EXPECT_EQ(r.takings, -300);
  EXPECT_EQ(r.cost, -200);
  EXPECT_EQ(r.methodTotal(PayMethod::card), -300);
  // Gross, discounts and items sold count sales only.
  EXPECT_EQ(r.gross, 0);
  EXPECT_EQ(r.discounts, 0);
  EXPECT_EQ(r.itemsSold, 0);
  EXPECT_EQ(r.hourlyTotals[15], -300);
  EXPECT_EQ(r.dailyTotals.at("2025-03-05"), -300);
  // Points into r.productSales, so it may be used only while r exists and its list does not
  // change.
  const ProductSales* tea = r.product("p");
  ASSERT_NE(tea, nullptr);
  EXPECT_EQ(tea->qty, -2);
  EXPECT_EQ(tea->net, -280);
  EXPECT_EQ(tea->profit, -80);
  // Both parts of the fraction are negative, so the margin of a range with only refunds comes out
  // positive, about 0.29.
  EXPECT_DOUBLE_EQ(marginOf(r), (-280.0 + 200.0) / -280.0);
}

TEST(ComputeReport, LineCostIsRoundedHalfAwayFromZeroLineByLine) {
  // 333 x 1.5 = 499.5 -> 500; two such lines cost 1000, not round(999).
  const Sale sale = makeDoc(SaleKind::sale, kStart + hours(9),
                            {makeLine("a", "Rice", 1.5, 900, 0, 333),
                             makeLine("b", "Beans", 1.5, 900, 0, 333)},
                            {});
  const ReportData r = computeReport({sale}, kStart, kEnd);
  // Rounding happens before adding, so the total is the sum of the rounded line costs that the
  // product profits use as well.
  EXPECT_EQ(r.cost, 1000);
  EXPECT_EQ(r.product("a")->profit, 400);
  const Sale refund = makeDoc(SaleKind::refund, kStart + hours(10),
                              {makeLine("a", "Rice", 1.5, 900, 0, 333)}, {});
  // The cost is rounded while still positive and negated afterwards: 499.5 becomes 500, then -500.
  // A refund thus takes back exactly what the sale of the same line had added.
  EXPECT_EQ(computeReport({refund}, kStart, kEnd).cost, -500);
}

// Lines are matched by product id alone. The second sale adds 2 to the quantity and 200 to the net
// of "x", but its changed name is ignored.
TEST(ComputeReport, OneEntryPerProductNamedAfterTheFirstLineMet) {
  const std::vector<Sale> sales = {
      makeDoc(SaleKind::sale, kStart + hours(9),
              {makeLine("x", "Old name", 1, 100), makeLine("y", "Other", 1, 50)}, {}),
      makeDoc(SaleKind::sale, kStart + hours(10), {makeLine("x", "New name", 2, 200)}, {}),
  };
  const ReportData r = computeReport(sales, kStart, kEnd);
  // ASSERT, because the checks below index both entries.
  ASSERT_EQ(r.productSales.size(), 2u);
  EXPECT_EQ(r.productSales[0].name, "Old name");
  EXPECT_EQ(r.productSales[0].qty, 3);
  EXPECT_EQ(r.productSales[0].net, 300);
  EXPECT_EQ(r.productSales[1].productId, "y");
}

// The second sale takes each sum past the largest int64_t: INT64_MAX - 5 + 100 for the takings and
// INT64_MAX + 100 for the cash. addMoney has to stop at INT64_MAX.
TEST(ComputeReport, AbsurdAmountsSaturateInsteadOfWrapping) {
  const std::vector<Sale> sales = {
      makeDoc(SaleKind::sale, kStart + hours(9), {makeLine("a", "A", 1, INT64_MAX - 5)},
              {{PayMethod::cash, INT64_MAX}}),
      makeDoc(SaleKind::sale, kStart + hours(9), {makeLine("a", "A", 1, 100)},
              {{PayMethod::cash, 100}}),
  };
  const ReportData r = computeReport(sales, kStart, kEnd);
  EXPECT_EQ(r.takings, INT64_MAX);
  EXPECT_EQ(r.methodTotal(PayMethod::cash), INT64_MAX);
  // A sum that had wrapped round would be negative.
  EXPECT_GT(r.net, 0);
}

// The report is filled by hand and its productIndex stays empty, which is enough because
// topProducts reads only productSales.
TEST(TopProducts, LargestNetFirstTiesInOrderMetAndCut) {
  ReportData r = initReportData(kStart, kEnd);
  const std::pair<const char*, int64_t> entries[] = {{"a", 100}, {"b", 300}, {"c", 100}, {"d", -50},
                                                      {"e", 300}};
  for (const auto& [id, net] : entries) {
    ProductSales ps;
    ps.productId = id;
    ps.net = net;
    r.productSales.push_back(ps);
  }
  auto ids = [](const std::vector<ProductSales>& list) {
    std::string out;
    for (const auto& ps : list) out += ps.productId;
    return out;
  };
  // b and e tie at 300, a and c at 100, and each pair stays in the order entered; d comes last
  // with -50. Asking for 10 of 5 products returns all five.
  EXPECT_EQ(ids(topProducts(r, 10)), "beacd");
  // The cut comes after the sort, so of the two products at 100 the one met first is kept.
  EXPECT_EQ(ids(topProducts(r, 3)), "bea");
  EXPECT_EQ(ids(topProducts(r, 0)), "");
}

// ---- A generated month against a plain recomputation ---------------------------------------

struct Month {
  // Sales and refunds together, in shuffled order.
  std::vector<Sale> sales;
};

// Makes 31 days of trading from 10 February to 11 March 2024, across a leap day and a month end.
// One generator serves both the picks and the final shuffle, so an added or removed pick changes
// everything drawn after it.
Month generateMonth(uint64_t seed) {
  std::mt19937_64 rng(seed);
  // Gives 0 to n - 1. n must be above 0, since the remainder of a division by 0 is undefined;
  // callers with a computed bound add 1 to it.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  Month m;
  const LocalTime first = makeLocalTime(2024, 2, 10);
  for (int day = 0; day < 31; ++day) {
    // Days 3, 10, 17 and 24 stay empty, so there must be no entry for them in dailyTotals. Each of
    // the other 27 days gets 20 to 49 documents.
    const int count = day % 7 == 3 ? 0 : 20 + pick(30);  // some days without a document
    for (int k = 0; k < count; ++k) {
      // Hours run from 6 to 22, so a document never slips into the next day, and the remaining
      // hours must report 0.
      const LocalTime t = first + days(day) + hours(6 + pick(17)) + minutes(pick(60)) +
                          microseconds(pick(1000000));
      const bool refund = pick(12) == 0;
      std::vector<SaleLine> lines;
      const int n = pick(5);  // a document may have no line at all
      for (int l = 0; l < n; ++l) {
        const int product = pick(40);
        // Quarters from 0.25 to 10. A double holds these exactly, so adding them up in a different
        // order gives the same sum.
        const double qty = (1 + pick(40)) / 4.0;
        const int64_t price = 50 + pick(3000);
        // Cut down to a whole amount: 51 x 0.25 = 12.75 becomes 12.
        const int64_t gross = static_cast<int64_t>(price * qty);
        // At most a fifth of the gross, so the total cannot become negative. The + 1 makes the
        // upper limit reachable and keeps pick's argument above 0.
        const int64_t discount = pick(4) == 0 ? pick(static_cast<int>(gross / 5) + 1) : 0;
        const int64_t total = gross - discount;
        const int64_t tax = total / 11;
        // The name sometimes gets a star while the id stays the same, so one product turns up
        // under two names and must still give one entry.
        SaleLine line = makeLine("p" + std::to_string(product),
                                 "Product " + std::to_string(product) + (pick(9) == 0 ? "*" : ""),
                                 qty, total, tax, price / 2 + pick(7), discount);
        line.gross = gross;
        lines.push_back(line);
      }
      int64_t total = 0;
      for (const auto& l : lines) total += l.total;
      std::vector<Payment> payments;
      if (refund) {
        // One payment of the whole total, by whichever method is picked. For a refund without
        // lines it is a payment of 0.
        payments.push_back({kAllPayMethods[pick(5)], total});
      } else {
        // Either the whole total or the total divided by 1, 2 or 3. The rest goes to one of the
        // methods after cash, so the two parts add up to the total again.
        const int64_t cash = pick(3) == 0 ? total : total / (1 + pick(3));
        // Parts of 0 are left out, so a sale without lines has no payment.
        if (cash > 0) payments.push_back({PayMethod::cash, cash});
        if (total - cash > 0) payments.push_back({kAllPayMethods[1 + pick(4)], total - cash});
      }
      m.sales.push_back(makeDoc(refund ? SaleKind::refund : SaleKind::sale, t, lines, payments));
    }
  }
  // Stored lists are in time order, but the pass must not rely on it.
  std::shuffle(m.sales.begin(), m.sales.end(), rng);
  return m;
}

// Two digits, to match the hour as formatIsoTime writes it.
std::string padHour(int h) { return (h < 10 ? "0" : "") + std::to_string(h); }

// The report worked out the plain way: every figure its own loop over the documents in range.
void expectMatchesRecomputation(const std::vector<Sale>& all, LocalTime start, LocalTime end) {
  // Pointers into `all`, which must stay unchanged while they are in use.
  std::vector<const Sale*> in;
  for (const Sale& s : all) {
    if (start <= s.time && s.time < end) in.push_back(&s);
  }
  auto sign = [](const Sale* s) { return s->kind == SaleKind::refund ? -1 : 1; };
  // Plain addition is enough, because the generated amounts stay far below the integer limit. Here
  // computeReport's limiting sums and plain ones must agree.
  auto sumOf = [&](auto f) {
    int64_t sum = 0;
    for (const Sale* s : in) sum += f(s);
    return sum;
  };

  const ReportData r = computeReport(all, start, end);
  // Names the range in a failure message; the end shown is the first day after it.
  const std::string what = dayKey(start) + ".." + dayKey(end);
  EXPECT_EQ(r.saleCount, sumOf([&](const Sale* s) { return s->kind == SaleKind::sale ? 1 : 0; })) << what;
  EXPECT_EQ(r.refundCount, sumOf([&](const Sale* s) { return s->kind == SaleKind::refund ? 1 : 0; }));
  // Gross, discount, total, tax and cost come from Sale's own methods here, while the pass adds up
  // the lines itself, so the two sides reach each figure by separate ways.
  EXPECT_EQ(r.gross, sumOf([&](const Sale* s) { return s->kind == SaleKind::sale ? s->gross() : 0; }));
  EXPECT_EQ(r.discounts,
            sumOf([&](const Sale* s) { return s->kind == SaleKind::sale ? s->discount() : 0; }));
  EXPECT_EQ(r.refunded, sumOf([&](const Sale* s) { return s->kind == SaleKind::refund ? s->total() : 0; }));
  EXPECT_EQ(r.net, sumOf([&](const Sale* s) { return sign(s) * (s->total() - s->tax()); }));
  EXPECT_EQ(r.tax, sumOf([&](const Sale* s) { return sign(s) * s->tax(); }));
  EXPECT_EQ(r.takings, sumOf([&](const Sale* s) { return sign(s) * s->total(); }));
  EXPECT_EQ(r.cost, sumOf([&](const Sale* s) { return sign(s) * s->cost(); }));
  double items = 0;
  for (const Sale* s : in) {
    if (s->kind == SaleKind::sale) items += s->quantity();
  }
  // Compared with a tolerance because quantities are doubles; the money sums are integers and must
  // match exactly.
  EXPECT_NEAR(r.itemsSold, items, 1e-6);

  for (PayMethod m : kAllPayMethods) {
    int64_t sum = 0;
    for (const Sale* s : in) {
      for (const Payment& p : s->payments) {
        // A refund's payment is stored as a positive amount, so the sign comes from the kind of
        // the document, as in the pass.
        if (p.method == m) sum += sign(s) * p.amount;
      }
    }
    EXPECT_EQ(r.methodTotal(m), sum) << enumName(m);
  }
  // The method totals together are the takings, since every document here is paid in full.
  int64_t methods = 0;
  for (const auto& [m, total] : r.methodTotals) methods += total;
  // This holds only because the generator splits each total completely into payments. Sales with
  // missing payments, such as those in some tests above, would break it.
  EXPECT_EQ(methods, r.takings);

  for (int h = 0; h < 24; ++h) {
    const int64_t expected = sumOf([&](const Sale* s) {
      // The hour is cut out of the time's text, where the pass uses timeParts, so the two
      // derivations check each other.
      return formatIsoTime(s->time).substr(11, 2) == padHour(h) ? sign(s) * s->total() : 0;
    });
    EXPECT_EQ(r.hourlyTotals[static_cast<size_t>(h)], expected) << "hour " << h;
  }
  std::map<std::string, int64_t> daily;
  for (const Sale* s : in) daily[formatIsoTime(s->time).substr(0, 10)] += sign(s) * s->total();
  // Comparing the whole maps also catches surplus keys: a day without documents must be absent,
  // and a day whose documents add up to 0 must be present.
  EXPECT_EQ(r.dailyTotals, daily);

  std::map<std::string, std::pair<double, int64_t>> products;  // id -> qty, net
  int64_t profit = 0;
  for (const Sale* s : in) {
    for (const SaleLine& l : s->lines) {
      // operator[] starts a new product at 0, so the first line needs no special case.
      products[l.productId].first += sign(s) * l.qty;
      products[l.productId].second += sign(s) * (l.total - l.tax);
    }
  }
  // The counts must agree first; after that each entry of the report is looked up by its id.
  ASSERT_EQ(r.productSales.size(), products.size());
  for (const ProductSales& ps : r.productSales) {
    EXPECT_NEAR(ps.qty, products[ps.productId].first, 1e-6) << ps.productId;
    EXPECT_EQ(ps.net, products[ps.productId].second) << ps.productId;
    profit += ps.profit;
  }
  // The pass takes a line's profit as its net less its rounded cost, so over all products the
  // profits add up to the report's net less its cost, with no rounding difference.
  EXPECT_EQ(profit, r.net - r.cost);
}

TEST(ComputeReport, AGeneratedMonthMatchesAPlainRecomputation) {
  const Month month = generateMonth(20250305);
  // Guaranteed by the generator: 27 trading days with at least 20 documents each make 540.
  ASSERT_GT(month.sales.size(), 500u);
  // Every range the screen offers, at moments across the month, and a whole-month range.
  for (int day = 0; day < 31; day += 3) {
    // Day numbers past 29 roll over into March: the last round asks for 40 February, which is 11
    // March. With 11 moments and five ranges this makes 55 comparisons.
    const LocalTime now = makeLocalTime(2024, 2, 10 + day, 17, 45);
    for (ReportRange range : kAllReportRanges) {
      auto [start, end] = reportRangeBounds(range, now);
      expectMatchesRecomputation(month.sales, start, end);
    }
  }
  // Wide enough for the whole list, so here no document is filtered out.
  expectMatchesRecomputation(month.sales, makeLocalTime(2024, 2, 1), makeLocalTime(2024, 4, 1));
}

// ---- Loading the range first ----------------------------------------------------------------

struct StoreHarness {
  // Declared before `app` so that it is destroyed after it: the store's folder is still there
  // while AppState is being torn down.
  testing::TempDir dir;
  std::unique_ptr<AppState> app;

  // The clock always returns the given moment, so what counts as today does not depend on when the
  // test runs. One of the services captures `this`, so the harness must not be moved once it is
  // built.
  explicit StoreHarness(LocalTime clock) {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [clock] { return clock; };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    s.debugLog = [](const std::string&) {};
    app = std::make_unique<AppState>(std::move(s));
  }
  void write(const std::string& name, const std::string& text) {
    // Does nothing when the folder already exists, so write may be called repeatedly.
    std::filesystem::create_directories(dir.path() + "/varnel");
    testing::writeFileBytes(dir.path() + "/varnel/" + name + ".json", text);
  }
};

// A sale with one line of quantity 1, paid in full in cash. The id and time go into the text
// without escaping, so they must contain no quotes or backslashes. Tax and unit cost are not
// given.
std::string saleJson(const std::string& id, const std::string& time, int64_t total) {
  return R"({"id":")" + id + R"(","number":"S-000001","kind":"sale","time":")" + time +
         R"(","lines":[{"productId":"p","name":"Tea","qty":1.0,"total":)" + std::to_string(total) +
         R"(}],"payments":[{"method":"cash","amount":)" + std::to_string(total) + "}]}";
}

// Each sale has a different total, so the takings show which one was counted: 250 is the sale of 5
// March alone.
TEST(ComputeReportForRange, LoadsOlderDaysOfTheRangeFirst) {
  // The app was started in June: the March days are not in memory until a report asks for them.
  StoreHarness h(makeLocalTime(2025, 6, 30, 9));
  h.write("days.json", R"(["2025-03-04","2025-03-05","2025-06-30"])");
  h.write("sales-2025-03-04.json", "[" + saleJson("a", "2025-03-04T10:00:00.000", 100) + "]");
  h.write("sales-2025-03-05.json", "[" + saleJson("b", "2025-03-05T11:00:00.000", 250) + "]");
  h.write("sales-2025-06-30.json", "[" + saleJson("c", "2025-06-30T08:00:00.000", 999) + "]");
  h.app->startLoad();
  ASSERT_FALSE(h.app->loadError());
  // Only the sale of 30 June, the clock's own day, is expected after the start.
  ASSERT_EQ(h.app->data().sales.size(), 1u);

  // The range comes from a `now` in March, independent of the app's clock in June: 5 March at
  // 00:00 up to 6 March at 00:00.
  auto [start, end] = reportRangeBounds(ReportRange::yesterday, makeLocalTime(2025, 3, 6, 12));
  const ReportData r = computeReportForRange(*h.app, start, end);
  EXPECT_EQ(r.saleCount, 1);
  EXPECT_EQ(r.takings, 250);
  // The day of the end is read too (its sales are outside the range), and the days stay loaded.
  EXPECT_EQ(h.app->data().sales.size(), 2u);
}

TEST(ComputeReportForRange, ADamagedDayEndsWithItsErrorAndNoReport) {
  StoreHarness h(makeLocalTime(2025, 6, 30, 9));
  h.write("days.json", R"(["2025-03-04","2025-03-05"])");
  h.write("sales-2025-03-04.json", "[" + saleJson("a", "2025-03-04T10:00:00.000", 100) + "]");
  // Well-formed JSON, but its elements are numbers where sale records belong.
  h.write("sales-2025-03-05.json", "[1, 2]");
  h.app->startLoad();
  // The start has to succeed: the damaged day lies months before the clock's day and matters only
  // once a report asks for it.
  ASSERT_FALSE(h.app->loadError());
  // The week runs from 28 February up to 7 March, so it takes in both listed days.
  auto [start, end] = reportRangeBounds(ReportRange::week, makeLocalTime(2025, 3, 6, 12));
  // Any exception will do; the test does not fix its type.
  EXPECT_ANY_THROW(computeReportForRange(*h.app, start, end));
}

}  // namespace
}  // namespace varnel
