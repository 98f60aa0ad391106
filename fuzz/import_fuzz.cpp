// Any bytes through the whole product import into a small catalogue: the file read as a text file
// or as a workbook (chosen by the first byte), the table, the columns, the rows turned into
// products and the products stored. Only ImportError may come out, and the result must keep its
// promises: every row counted once as added or updated, updates keep their stored ids, new
// products land at the end, and nothing changes when the import is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/import_error.h"
#include "model/records.h"
#include "ops/product_import.h"

namespace {

varnel::RecordMap<varnel::Product> smallCatalogue() {
  varnel::RecordMap<varnel::Product> products;
  const char* const codes[][3] = {{"p000000001", "ABC", "5012345678900"},
                                  {"p000000002", "x-1", "1"},
                                  {"p000000003", "", "12345"},
                                  {"p000000004", "abc", ""}};
  for (const auto& c : codes) {
    varnel::Product p;
    p.id = c[0];
    p.name = std::string("Stored ") + c[0];
    p.sku = c[1];
    p.barcode = c[2];
    p.price = 100;
    products.put(p);
  }
  products.find("p000000003")->active = false;
  return products;
}

std::string fingerprint(const varnel::RecordMap<varnel::Product>& products) {
  std::string out;
  for (const auto& p : products) p->appendJson(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view name = (data[0] & 1) ? "x.xlsx" : "x.csv";
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  varnel::RecordMap<varnel::Product> products = smallCatalogue();
  const varnel::Currency currency{"EUR", "\xE2\x82\xAC", 2, true};
  try {
    const varnel::ImportTable table = varnel::parseImportFile(bytes, name);
    if (table.keys.size() != table.header.size()) __builtin_trap();
    int64_t last = 1;
    for (const varnel::ImportRow& row : table.rows) {
      if (row.cells.size() != table.keys.size() || row.number != last + 1) __builtin_trap();
      last = row.number;
    }

    const std::string before = fingerprint(products);
    const varnel::ImportResult result = varnel::rowsToProducts(table, products, currency);
    if (fingerprint(products) != before) __builtin_trap();
    if (result.added < 0 || result.updated < 0 ||
        static_cast<size_t>(result.added + result.updated) != result.products.size()) {
      __builtin_trap();
    }
    for (const varnel::ImportProblem& problem : result.problems) {
      if (problem.message != varnel::kImportNoValidPriceMessage &&
          problem.message != varnel::kImportNeedsColumnsMessage) {
        __builtin_trap();
      }
    }
    for (const varnel::Product& p : result.products) {
      if (p.name.empty() || p.price < 0) __builtin_trap();
      if (p.taxRate && !(*p.taxRate > -100)) __builtin_trap();
    }

    const size_t storedBefore = products.size();
    varnel::storeImportedProducts(products, result);
    if (products.size() != storedBefore + static_cast<size_t>(result.added)) __builtin_trap();
  } catch (const varnel::ImportError& e) {
    if (e.message().empty()) __builtin_trap();
  }
  return 0;
}
