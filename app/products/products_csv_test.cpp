#include "products/products_csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

const Currency kUsd{"USD", "$", 2, false};

const char* kHeader = "Name,SKU,Barcode,Category,Unit,Price,Cost,Tax %,Stock,Low stock at,Active\n";

TEST(ProductsCsv, AnEmptyCatalogueIsTheHeaderAlone) {
  RecordMap<Product> none;
  EXPECT_EQ(buildProductsCsv(none, kUsd), std::string("\xEF\xBB\xBF") + kHeader);
}

TEST(ProductsCsv, RowsInEveryForm) {
  RecordMap<Product> products;
  Product water("Bottled water 500ml", 100);
  water.sku = "WAT-500";
  water.barcode = "0000000000017";
  water.category = "Drinks";
  water.cost = 45;
  water.stock = 48;
  water.taxRate = 7.5;
  water.lowStockAt = 5;
  products.put(water);
  Product odd("=SUM(A1), \"big\"", -300);
  odd.stock = 0.125;
  odd.active = false;
  products.put(odd);
  const std::string csv = buildProductsCsv(products, kUsd);
  EXPECT_EQ(csv, std::string("\xEF\xBB\xBF") + kHeader +
                     "Bottled water 500ml,WAT-500,0000000000017,Drinks,pc,1.00,0.45,7.5,48,5.0,yes\n"
                     "\"'=SUM(A1), \"\"big\"\"\",,,,pc,-3.00,0.00,,0.125,,no\n");
}

TEST(ProductsCsv, MoneyInTheStoreCurrency) {
  Product p("Tea", 1500);
  p.cost = 450;
  struct Case {
    int decimals;
    const char* price;
    const char* cost;
  } cases[] = {{0, "1500", "450"}, {2, "15.00", "4.50"}, {3, "1.500", "0.450"}};
  for (const Case& c : cases) {
    const CsvRow row = productCsvRow(p, Currency{"X", "x", c.decimals, false});
    EXPECT_EQ(std::get<std::string>(row[5].get()), c.price);
    EXPECT_EQ(std::get<std::string>(row[6].get()), c.cost);
  }
}

// A real CSV reader, not ours, must get every field back as written.
TEST(ProductsCsv, PythonsCsvModuleReadsItBack) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  RecordMap<Product> products;
  const std::vector<std::string> names = {"Tea, green", "Say \"cheese\"", "Line\nbreak",
                                          "\xD8\xB4\xD8\xA7\xD9\x8A \xF0\x9F\x8D\xB5", "+44 20",
                                          "Plain"};
  for (const std::string& name : names) {
    Product p(name, 1234);
    p.category = "Caf\xC3\xA9";
    products.put(p);
  }
  testing::TempDir dir;
  const std::string csvPath = dir.file("products.csv");
  const std::string outPath = dir.file("read.txt");
  testing::writeFileBytes(csvPath, buildProductsCsv(products, kUsd));
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
      "out=open(sys.argv[2],'w',encoding='utf-8',newline='')\n"
      "for r in rows: out.write(str(len(r))+'|'+r[0].replace('\\n','\\\\n')+'|'+r[3]+'|'+r[5]+'\\n')\n";
  const std::string scriptPath = dir.file("read.py");
  testing::writeFileBytes(scriptPath, script);
  ASSERT_EQ(std::system(("python3 " + scriptPath + " " + csvPath + " " + outPath).c_str()), 0);
  std::string expected = "11|Name|Category|Price\n";
  const std::vector<std::string> shown = {"Tea, green", "Say \"cheese\"", "Line\\nbreak",
                                          "\xD8\xB4\xD8\xA7\xD9\x8A \xF0\x9F\x8D\xB5", "'+44 20",
                                          "Plain"};
  for (const std::string& name : shown) expected += "11|" + name + "|Caf\xC3\xA9|12.34\n";
  EXPECT_EQ(testing::readFileBytes(outPath), expected);
}

}  // namespace
}  // namespace varnel
