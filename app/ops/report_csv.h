// The two CSV files of a report: the summary (totals, payments by method and a table of products)
// and every sale line of the range. Both are meant for spreadsheets and accountants: headers and
// fixed texts are English and never translated, money has no symbol and no grouping, and refunds
// carry a minus sign where a figure counts against the range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "ops/report.h"

namespace varnel {

// "Cash", "Card", "Mobile wallet", "Customer account", "Other": the English labels of the files.
std::string_view reportMethodLabel(PayMethod method);

// "report-2025-02-27.csv" / "sales-2025-02-27.csv": the kind and the date of the range's start.
std::string reportFileName(std::string_view kind, LocalTime start);

// Item,Value rows of the totals, one "Paid by" row per method with a total, an empty line, then
// the products by net sales (at most 1000).
std::string buildSummaryCsv(const ReportData& report, const Currency& currency);

// One row per line of every document, in the given order.
std::string buildSalesCsv(const std::vector<const Sale*>& sales, const Currency& currency);

}  // namespace varnel
