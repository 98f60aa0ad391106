/*
 * Turns a finished ReportData, or a list of documents, into CSV text. Each builder collects rows
 * of cells and hands them to buildCsv with a header row, and money becomes text through plain
 * first. The sums come from computeReport; what is worked out here is the gross profit, the last
 * day of the range and the minus signs of refunds.
 */
#include "ops/report_csv.h"

#include "io/csv_writer.h"
#include "io/money_text.h"
#include "model/money_math.h"

namespace varnel {

namespace {

std::string plain(int64_t amount, const Currency& currency) {
  return formatMoneyPlain(amount, currency);
}

// The most negative int64_t has no positive counterpart and negating it would overflow, so it
// gives INT64_MAX.
int64_t negated(int64_t amount) { return amount == INT64_MIN ? INT64_MAX : -amount; }

// YYYY-MM-DD of a time.
std::string dateText(LocalTime t) { return formatIsoTime(t).substr(0, 10); }

}  // namespace

std::string_view reportMethodLabel(PayMethod method) {
  switch (method) {
    case PayMethod::cash: return "Cash";
    case PayMethod::card: return "Card";
    case PayMethod::mobile: return "Mobile wallet";
    case PayMethod::credit: return "Customer account";
    case PayMethod::other: return "Other";
  }
  return "Other";
}

std::string reportFileName(std::string_view kind, LocalTime start) {
  const TimeParts p = timeParts(start);
  return std::string(kind) + "-" + std::to_string(p.year) + "-" + padTwo(p.month) + "-" +
         padTwo(p.day) + ".csv";
}

std::string buildSummaryCsv(const ReportData& report, const Currency& currency) {
  std::vector<CsvRow> rows;
  const TimeParts endDay = timeParts(report.end);
  // The end is excluded, so "To" is the calendar day before it: an end of 1 March 2025 asks for
  // day 0, which is 28 February.
  const LocalTime lastDay = makeLocalTime(endDay.year, endDay.month, endDay.day - 1);
  rows.push_back({"From", dateText(report.start)});
  rows.push_back({"To", dateText(lastDay)});
  rows.push_back({"Sales", report.saleCount});
  rows.push_back({"Refunds", report.refundCount});
  rows.push_back({"Gross sales", plain(report.gross, currency)});
  rows.push_back({"Discounts", plain(report.discounts, currency)});
  rows.push_back({"Refunded", plain(report.refunded, currency)});
  rows.push_back({"Net sales (excl. tax)", plain(report.net, currency)});
  rows.push_back({"Tax", plain(report.tax, currency)});
  rows.push_back({"Total collected", plain(report.takings, currency)});
  rows.push_back({"Cost of goods", plain(report.cost, currency)});
  rows.push_back({"Gross profit", plain(subMoney(report.net, report.cost), currency)});
  for (const auto& [method, total] : report.methodTotals) {
    // Sales and refunds that cancel out leave no row either, while a negative total keeps its row.
    if (total == 0) continue;
    rows.push_back({"Paid by " + std::string(reportMethodLabel(method)), plain(total, currency)});
  }
  rows.push_back({});
  rows.push_back({"Product", "Qty sold", "Net sales", "Profit"});
  // Products after the 1000th get no row, but the totals above still include them.
  for (const ProductSales& ps : topProducts(report, 1000)) {
    rows.push_back({ps.name, formatQty(ps.qty), plain(ps.net, currency), plain(ps.profit, currency)});
  }
  return buildCsv({"Item", "Value"}, rows);
}

std::string buildSalesCsv(const std::vector<const Sale*>& sales, const Currency& currency) {
  std::vector<CsvRow> rows;
  for (const Sale* sale : sales) {
    // The payments of a document without lines therefore appear nowhere in the file.
    if (sale->lines.empty()) continue;
    const bool refund = sale->kind == SaleKind::refund;
    const std::string iso = formatIsoTime(sale->time);
    const std::string date = iso.substr(0, 10);
    // "2025-03-05T09:05:30.000" gives "09:05". The length is checked first because substr throws
    // when its start lies past the end.
    const std::string time = iso.size() >= 16 ? iso.substr(11, 5) : std::string();
    // Built once per document and repeated on each of its rows, so adding up this column would
    // count payments several times. A refund's amounts keep no minus sign here.
    std::string payments;
    for (const Payment& p : sale->payments) {
      if (!payments.empty()) payments += "; ";
      payments += reportMethodLabel(p.method);
      payments += ' ';
      payments += plain(p.amount, currency);
    }
    auto sign = [&](int64_t v) { return refund ? negated(v) : v; };
    for (const SaleLine& line : sale->lines) {
      // The unit price stays positive so that quantity times price carries the refund's sign: -2 x
      // 1.50 = -3.00.
      rows.push_back({sale->number, refund ? "Refund" : "Sale", date, time, sale->customerName,
                      line.name, refund ? std::string() : line.sku,
                      formatQty(refund ? -line.qty : line.qty), plain(line.unitPrice, currency),
                      plain(sign(line.discount), currency), plain(sign(line.tax), currency),
                      plain(sign(line.total), currency), payments, sale->cashier});
    }
  }
  return buildCsv({"Number", "Type", "Date", "Time", "Customer", "Item", "SKU", "Qty", "Unit price",
                   "Discount", "Tax", "Line total", "Payments", "Cashier"},
                  rows);
}

}  // namespace varnel
