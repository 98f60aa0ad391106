/*
 * Turns the catalogue into CSV text, one row of cells per product; cells meet their headings by
 * position alone, so the header list and the row builder must change together.
 */
#include "products/products_csv.h"

#include "io/money_text.h"

namespace varnel {

namespace {

const std::vector<std::string>& productsCsvHeader() {
  static const std::vector<std::string> header{"Name", "SKU",   "Barcode", "Category",
                                               "Unit", "Price", "Cost",    "Tax %",
                                               "Stock", "Low stock at", "Active"};
  return header;
}

// An unset value gives an empty cell, which keeps it distinct from a real 0.
CsvValue optionalReal(const std::optional<double>& value) {
  if (!value) return CsvValue();
  return CsvValue(*value);
}

}  // namespace

// Prices are stored in minor units: 1500 becomes "15.00" with two currency decimals, "1500" with
// none.
CsvRow productCsvRow(const Product& p, const Currency& currency) {
  return CsvRow{
      CsvValue(p.name),
      CsvValue(p.sku),
      CsvValue(p.barcode),
      CsvValue(p.category),
      CsvValue(p.unit),
      CsvValue(formatMoney(p.price, currency, false, false)),
      CsvValue(formatMoney(p.cost, currency, false, false)),
      optionalReal(p.taxRate),
      CsvValue(formatQty(p.stock)),
      optionalReal(p.lowStockAt),
      CsvValue(p.active ? "yes" : "no"),
  };
}

std::string buildProductsCsv(const RecordMap<Product>& products, const Currency& currency) {
  std::vector<CsvRow> rows;
  rows.reserve(products.size());
  // An empty catalogue adds no rows, leaving just the header.
  for (const auto& product : products) rows.push_back(productCsvRow(*product, currency));
  return buildCsv(productsCsvHeader(), rows);
}

}  // namespace varnel
