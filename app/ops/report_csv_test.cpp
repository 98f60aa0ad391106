// The report's two CSV files, read back as a spreadsheet user's script would (by Python's csv
// module where it is at hand, and by the tests' own reader of the same rules everywhere): the
// rows, their order, the signs of refunds and the escaping of awkward texts.
#include "ops/report_csv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "model/json.h"
#include "testsupport/csv_reader.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using std::chrono::hours;
using Rows = std::vector<std::vector<std::string>>;

// The 2 is the number of decimals: 1050 is written as "10.50".
const Currency kUsd{"USD", "$", 2, false};

#ifndef _WIN32
// The file's rows as Python's csv reader sees them (the byte-order mark taken off by utf-8-sig).
Rows readWithPythonCsv(const std::string& text) {
  testing::TempDir dir;
  const std::string path = dir.file("export.csv");
  testing::writeFileBytes(path, text);
  // newline='' leaves line breaks inside quoted fields to the csv module. The rows come back as
  // JSON, so a field holding commas, quotes or line breaks stays one field. The path stands in
  // single quotes for the shell and must not contain one itself.
  const std::string command =
      "python3 -c \"import csv, json, sys; "
      "f = open(sys.argv[1], encoding='utf-8-sig', newline=''); "
      "print(json.dumps(list(csv.reader(f))))\" '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  // Bytes got by the last read; appending exactly that many lets the output be longer than the
  // buffer and needs no terminating zero.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // pclose waits for the command and gives its exit status; when that is not zero, whatever was
  // read is dropped.
  if (pclose(pipe) != 0) return {};
  Rows rows;
  std::optional<Json> json = parseJson(out);
  if (!json) return {};
  for (const auto& row : *json) {
    // The row is added before its fields, so a blank line of the file stays in the list as an
    // empty row and later indexes do not shift.
    rows.emplace_back();
    for (const auto& field : row) rows.back().push_back(field.get<std::string>());
  }
  return rows;
}
#endif

// The file's rows; where Python is at hand its csv module must read them the same way.
Rows readBack(const std::string& text) {
  Rows rows = testing::readCsv(text);
#ifndef _WIN32
  // EXPECT rather than ASSERT: the rows are still returned and the calling test goes on with its
  // own checks.
  EXPECT_EQ(rows, readWithPythonCsv(text)) << "Python reads the file otherwise";
#endif
  return rows;
}

// Gross is derived as total plus discount, but the unit price is taken as given, so the caller
// keeps the figures consistent: 1.5 x 800 = 1200 = 1000 total + 200 discount. The total includes
// the tax.
SaleLine line(const std::string& id, const std::string& name, const std::string& sku, double qty,
              int64_t unitPrice, int64_t discount, int64_t tax, int64_t total, int64_t unitCost = 0) {
  SaleLine l;
  l.productId = id;
  l.name = name;
  l.sku = sku;
  l.qty = qty;
  l.unitPrice = unitPrice;
  l.unitCost = unitCost;
  l.gross = total + discount;
  l.discount = discount;
  l.tax = tax;
  l.total = total;
  return l;
}

// The customer's name is left as Sale::create made it; a test that needs one sets it afterwards.
Sale doc(SaleKind kind, const std::string& number, LocalTime time, std::vector<SaleLine> lines,
         std::vector<Payment> payments) {
  Sale s = Sale::create();
  s.kind = kind;
  s.number = number;
  s.time = time;
  s.lines = std::move(lines);
  s.payments = std::move(payments);
  s.cashier = "Ana";
  return s;
}

TEST(ReportCsv, FileNamesTakeTheStartOfTheSelectedRange) {
  // The week reaches six days back: 5 - 6 is day -1 of March, and with day 0 being 28 February
  // that is 27 February.
  auto [start, end] = reportRangeBounds(ReportRange::week, makeLocalTime(2025, 3, 5, 16, 20));
  EXPECT_EQ(reportFileName("report", start), "report-2025-02-27.csv");
  EXPECT_EQ(reportFileName("sales", start), "sales-2025-02-27.csv");
}

// Worked in cents: net is 1000 + 1234567 for the sale less 333 for the refund, 1235234; cost is
// 600 + 1000000 less 200, 1000400; the profit is the difference, 234834. Gross leaves the refund
// out, and cash is 1050 - 350 = 700.
TEST(ReportCsv, SummaryRowsInOrderWithPaymentsAndProducts) {
  auto [start, end] = reportRangeBounds(ReportRange::week, makeLocalTime(2025, 3, 5, 16, 20));
  const std::vector<Sale> sales = {
      doc(SaleKind::sale, "S-000001", makeLocalTime(2025, 3, 1, 10),
          {line("t", "Tea, green", "T1", 3, 350, 0, 50, 1050, 200),
           line("f", "=HYPERLINK(\"x\")", "F1", 1, 1234567, 0, 0, 1234567, 1000000)},
          {{PayMethod::cash, 1050}, {PayMethod::mobile, 1234567}}),
      doc(SaleKind::refund, "R-000001", makeLocalTime(2025, 3, 2, 9),
          {line("t", "Tea, green", "#0", 1, 350, 0, 17, 350, 200)}, {{PayMethod::cash, 350}}),
  };
  const ReportData report = computeReport(sales, start, end);
  const std::string text = buildSummaryCsv(report, kUsd);
  // The UTF-8 byte-order mark, by which a spreadsheet can tell the encoding.
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  const Rows expected = {
      {"Item", "Value"},
      {"From", "2025-02-27"},
      {"To", "2025-03-05"},
      {"Sales", "1"},
      {"Refunds", "1"},
      {"Gross sales", "12356.17"},
      {"Discounts", "0.00"},
      {"Refunded", "3.50"},
      {"Net sales (excl. tax)", "12352.34"},
      {"Tax", "0.33"},
      {"Total collected", "12352.67"},
      {"Cost of goods", "10004.00"},
      {"Gross profit", "2348.34"},
      {"Paid by Cash", "7.00"},
      {"Paid by Mobile wallet", "12345.67"},
      {},
      {"Product", "Qty sold", "Net sales", "Profit"},
      {"=HYPERLINK(\"x\")", "1", "12345.67", "2345.67"},
      {"Tea, green", "2", "6.67", "2.67"},
  };
  Rows rows = readBack(text);
  // The formula guard's apostrophe is part of the field a spreadsheet reads.
  ASSERT_EQ(rows.size(), expected.size());
  // Row 17 is the first product: the header, 12 totals, two payment rows, the empty line and the
  // table's header come before it.
  EXPECT_EQ(rows[17][0], "'=HYPERLINK(\"x\")");
  rows[17][0] = expected[17][0];
  EXPECT_EQ(rows, expected);
}

TEST(ReportCsv, SummaryWithoutPaymentsStillHasTheProductTable) {
  const ReportData report =
      computeReport({}, makeLocalTime(2025, 3, 5), makeLocalTime(2025, 3, 6));
  const Rows rows = readBack(buildSummaryCsv(report, Currency{"JPY", "¥", 0, false}));
  // The header, 12 totals, the empty line and the product header. No "Paid by" row appears because
  // each method total is 0.
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[2], (std::vector<std::string>{"To", "2025-03-05"}));
  EXPECT_EQ(rows[5], (std::vector<std::string>{"Gross sales", "0"}));
  EXPECT_EQ(rows[12], (std::vector<std::string>{"Gross profit", "0"}));
  EXPECT_TRUE(rows[13].empty());
  EXPECT_EQ(rows[14], (std::vector<std::string>{"Product", "Qty sold", "Net sales", "Profit"}));
}

// Texts that start with @ or + gain an apostrophe, while the negative numbers of a refund stay
// plain. The refund also loses its SKU, and its zero discount reads "0.00", not "-0.00".
TEST(ReportCsv, SalesRowsCarrySignsPaymentsAndEscapedTexts) {
  Sale sale = doc(SaleKind::sale, "S-000007", makeLocalTime(2025, 3, 5, 9, 5, 30),
                  {line("a", "Milk", "MLK", 2, 125, 0, 0, 250),
                   line("b", "@home \"deluxe\"\nbox", "+44 20", 1.5, 800, 200, 90, 1000)},
                  {{PayMethod::cash, 250}, {PayMethod::card, 1000}});
  sale.customerName = "Zoë, Ltd";
  Sale refund = doc(SaleKind::refund, "R-000002", makeLocalTime(2025, 3, 5, 17, 45),
                    {line("c", "Soap", "#1", 2, 150, 0, 20, 300)}, {{PayMethod::cash, 300}});
  // Placed between the other two, so a row made for it would shift the refund's row.
  const Sale empty = doc(SaleKind::sale, "S-000008", makeLocalTime(2025, 3, 5, 18), {}, {});
  const Rows rows = readBack(buildSalesCsv({&sale, &empty, &refund}, kUsd));
  const Rows expected = {
      {"Number", "Type", "Date", "Time", "Customer", "Item", "SKU", "Qty", "Unit price", "Discount",
       "Tax", "Line total", "Payments", "Cashier"},
      {"S-000007", "Sale", "2025-03-05", "09:05", "Zoë, Ltd", "Milk", "MLK", "2", "1.25", "0.00",
       "0.00", "2.50", "Cash 2.50; Card 10.00", "Ana"},
      {"S-000007", "Sale", "2025-03-05", "09:05", "Zoë, Ltd", "'@home \"deluxe\"\nbox", "'+44 20", "1.5",
       "8.00", "2.00", "0.90", "10.00", "Cash 2.50; Card 10.00", "Ana"},
      {"R-000002", "Refund", "2025-03-05", "17:45", "", "Soap", "", "-2", "1.50", "0.00", "-0.20",
       "-3.00", "Cash 3.00", "Ana"},
  };
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace varnel
