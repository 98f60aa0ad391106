// Generated product lists for the import benchmarks, from a fixed seed so every run reads the same
// bytes: the fields of one product row, and a whole list as delimited text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel::bench {

// One generated product row, as a spreadsheet would hold it.
struct ProductSample {
  std::string name;      // "Organic Green Tea #1234 250 g"; now and then with a comma or quotes
  std::string sku;       // "SKU001234"
  std::string barcode;   // 13 digits
  std::string category;  // one of a few dozen
  double price = 0;      // two decimals
  double cost = 0;
  double stock = 0;      // mostly whole, now and then with three decimals
  double tax = 0;        // 0, 5, 7 or 20
  std::string unit;      // "pc", "kg", "l", "box"
  double low = 0;        // alert level
};

// The product of row `index` (0-based); the same index always gives the same product.
ProductSample productSample(size_t index);

// A product list of `rows` data rows under a header, 8 columns (name, sku, barcode, category,
// price, cost, stock, tax), comma-separated with quoting where a field needs it, LF line ends.
// 200,000 rows come to about 15 MB, below the 15 MB (15,728,640-byte) import limit.
std::string makeProductCsv(size_t rows);

}  // namespace varnel::bench
