// The catalogue as "products.csv": one row per product in catalogue order, hidden ones included,
// prices in plain decimal form. Headers and values are never translated.
#pragma once

#include <string>
#include <vector>

#include "io/csv_writer.h"
#include "model/records.h"

namespace varnel {

inline constexpr const char* kProductsCsvName = "products.csv";

// The eleven values of one row: name, SKU, barcode, category, unit, price, cost (texts, so the
// writer's formula guard applies), tax % (a real or empty), stock (text), low stock at (a real or
// empty), active ("yes"/"no").
CsvRow productCsvRow(const Product& product, const Currency& currency);

// The whole file's text: the header and one row per product, in the given order.
std::string buildProductsCsv(const RecordMap<Product>& products, const Currency& currency);

}  // namespace varnel
