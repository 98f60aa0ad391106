#include "products/products_csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ops/product_import.h"
#include "products/spreadsheet_test_util.h"
#include "testsupport/needed_tool.h"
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
  VARNEL_NEED_TOOL(testing::programInstalled("python3"), "Python (python3)");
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

// The shop's own export read back by the import, against the catalogue it came from.
class ProductsCsvReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    add("Bottled water 500ml", 100, [](Product& p) {
      p.sku = "WAT-500";
      p.barcode = "0000000000017";
      p.category = "Drinks";
      p.cost = 45;
      p.stock = 48;
      p.taxRate = 7.5;
      p.lowStockAt = 5;
    });
    // Texts a spreadsheet would run as formulas: the writer guards them with an apostrophe.
    add("-PROMO", 250, [](Product& p) {
      p.sku = "-P1";
      p.stock = 0.125;
      p.active = false;
    });
    add("=SUM(A1), \"big\"", 123456, [](Product& p) {
      p.sku = "@home";
      p.barcode = "00123";
      p.category = "+Extra";
      p.unit = "kg";
      p.stock = -2.5;
      p.lowStockAt = 0;
    });
    add("Tea, green", 1, [](Product& p) {
      p.sku = "TEA-1";
      p.barcode = "4674935091868";
      p.taxRate = 0;
      p.active = false;
    });
    add("-5", 500, [](Product& p) {  // reads as a number: never guarded
      p.sku = "N-5";
      p.barcode = "0042";
    });
    // A code of digits alone is a number to a spreadsheet, which drops its leading zeros.
    add("Agent tea", 700, [](Product& p) {
      p.sku = "007";
      p.stock = 3;
    });
    add("Loose beans", 900, [](Product& p) {  // no SKU: found by its barcode alone
      p.barcode = "0000000000024";
      p.stock = 2;
    });
    add("Honey", 650, [](Product& p) { p.barcode = "4006381333931"; });
  }

  void add(const std::string& name, int64_t price, void (*fill)(Product&)) {
    Product p(name, price);
    fill(p);
    products.put(p);
  }

  ImportResult readBack(const std::string& bytes) {
    return rowsToProducts(parseImportFile(bytes, "products.csv"), products, kUsd);
  }

  RecordMap<Product> products;
};

TEST_F(ProductsCsvReadBack, ExportThenImportGivesTheSameCatalogue) {
  const ImportResult r = readBack(buildProductsCsv(products, kUsd));
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.updated, static_cast<int64_t>(products.size()));
  ASSERT_EQ(r.products.size(), products.size());
  for (size_t i = 0; i < products.size(); ++i) EXPECT_EQ(r.products[i], *products.at(i)) << i;
}

// Only the apostrophe the writer adds goes: one before a text that needs no guard is the text's.
TEST_F(ProductsCsvReadBack, OnlyTheWritersGuardIsRemoved) {
  const ImportResult r = readBack(
      "Name,SKU,Price\n'-PROMO,N1,1\n'Quoted,N2,1\n'-5,N3,1\n''=x,N4,1\n\"'=1,2\",N5,1\n");
  ASSERT_EQ(r.products.size(), 5u);
  std::vector<std::string> names;
  for (const Product& p : r.products) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"-PROMO", "'Quoted", "'-5", "''=x", "=1,2"}));
}

// A spreadsheet program opens the export and saves it again: numbers lose their leading zeros and
// their trailing decimals, texts get quotes. Every product comes back matched and unchanged, its
// codes included.
TEST_F(ProductsCsvReadBack, ASpreadsheetRoundTripGivesTheSameCatalogue) {
  VARNEL_NEED_TOOL(testing::spreadsheetProgramInstalled(), "LibreOffice (soffice)");
  const std::optional<std::string> through = testing::csvThroughSpreadsheet(buildProductsCsv(products, kUsd));
  ASSERT_TRUE(through);
  const std::string& saved = *through;
  // The zeros really were dropped, from a barcode and from a SKU.
  ASSERT_NE(saved.find(",17,"), std::string::npos) << saved;
  ASSERT_NE(saved.find(",7,"), std::string::npos) << saved;

  const ImportResult r = readBack(saved);
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.updated, static_cast<int64_t>(products.size()));
  ASSERT_EQ(r.products.size(), products.size());
  for (size_t i = 0; i < products.size(); ++i) {
    SCOPED_TRACE(products.at(i)->name);
    EXPECT_EQ(r.products[i], *products.at(i));
  }
}

}  // namespace
}  // namespace varnel
