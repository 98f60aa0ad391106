#include "products/products_csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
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
    // A code of digits alone is a number to a spreadsheet, which drops its leading zeros: "007"
    // and "0007" both come back as 7. Found by its barcode, "0007" is told apart; "007" has
    // nothing else to go by.
    add("Agent tea", 700, [](Product& p) {
      p.sku = "007";
      p.stock = 3;
    });
    add("Loose beans", 900, [](Product& p) {  // no SKU: found by its barcode alone
      p.barcode = "0000000000024";
      p.stock = 2;
    });
    add("Honey", 650, [](Product& p) { p.barcode = "4006381333931"; });
    // Names that already start with an apostrophe, and codes with a sign, which a spreadsheet
    // reads as numbers ("+1" becomes 1).
    add("'=x", 110, [](Product& p) {
      p.sku = "0007";
      p.barcode = "5901234123457";
    });
    add("'+1", 120, [](Product& p) {
      p.sku = "+1";
      p.barcode = "4012345678901";  // found by its barcode
    });
    add("=SUM(A1)", 130, [](Product& p) { p.sku = "+2"; });  // found by its SKU alone
    add("-Minus", 140, [](Product& p) { p.sku = "-M"; });
    add("@home", 150, [](Product& p) {
      p.sku = "HOME-1";
      p.category = "'Quoted";
    });
  }

  void add(const std::string& name, int64_t price, void (*fill)(Product&)) {
    Product p(name, price);
    fill(p);
    products.put(p);
  }

  ImportResult readBack(const std::string& bytes) {
    return rowsToProducts(parseImportFile(bytes, "products.csv"), products, kUsd);
  }

  // The catalogue once the result is stored into a copy of it: it must be the one exported.
  void expectTheSameCatalogue(const ImportResult& r) {
    EXPECT_EQ(r.added, 0);
    RecordMap<Product> after = products;
    storeImportedProducts(after, r);
    ASSERT_EQ(after.size(), products.size());
    for (size_t i = 0; i < products.size(); ++i) {
      SCOPED_TRACE(products.at(i)->name);
      EXPECT_EQ(*after.at(i), *products.at(i));
    }
  }

  RecordMap<Product> products;
};

TEST_F(ProductsCsvReadBack, ExportThenImportGivesTheSameCatalogue) {
  const ImportResult r = readBack(buildProductsCsv(products, kUsd));
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.updated, static_cast<int64_t>(products.size()));
  ASSERT_EQ(r.products.size(), products.size());
  for (size_t i = 0; i < products.size(); ++i) EXPECT_EQ(r.products[i], *products.at(i)) << i;
  expectTheSameCatalogue(r);
}

// Every text comes back as written through the export and the import, whatever apostrophes and
// formula signs it starts with.
TEST(ProductsCsvTexts, EveryTextComesBackAsWritten) {
  const std::string starts[] = {"", "'", "''"};
  const std::string rests[] = {"=x", "+1", "+44 20", "-5", "-Minus", "@home", "\tTab", "Quoted", "'", "=1,2", ""};
  RecordMap<Product> named;
  for (const std::string& start : starts) {
    for (const std::string& rest : rests) {
      if ((start + rest).empty()) continue;
      Product p(start + rest, 100);
      p.category = rest + start;
      named.put(p);
    }
  }
  const ImportResult r = rowsToProducts(parseImportFile(buildProductsCsv(named, kUsd), "products.csv"),
                                        RecordMap<Product>(), kUsd);
  ASSERT_EQ(r.products.size(), named.size());
  for (size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(r.products[i].name, named.at(i)->name);
    EXPECT_EQ(r.products[i].category, named.at(i)->category);
  }
}

// Only the apostrophe the writer adds goes: one before a text that needs no guard is the text's,
// and before a text that starts with apostrophes and a formula sign exactly one is the guard.
TEST_F(ProductsCsvReadBack, OnlyTheWritersGuardIsRemoved) {
  const ImportResult r = readBack(
      "Name,SKU,Price\n'-PROMO,N1,1\n'Quoted,N2,1\n'-5,N3,1\n''=x,N4,1\n\"'=1,2\",N5,1\n'''+x,N6,1\n''Two,N7,1\n");
  ASSERT_EQ(r.products.size(), 7u);
  std::vector<std::string> names;
  for (const Product& p : r.products) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"-PROMO", "'Quoted", "'-5", "'=x", "=1,2", "''+x", "''Two"}));
}

// A spreadsheet program opens the export and saves it again, as an owner with an English or a
// German computer does, as CSV or as a workbook: numbers lose their leading zeros, their sign
// and their trailing decimals, texts get quotes. Every product comes back unchanged, its codes
// included; the one row whose code now fits two products ("007" and "0007" as 7) is reported and
// changes nothing.
struct SpreadsheetRoundTrip {
  const char* locale;
  testing::SavedAs savedAs;
  const char* label;
};

void PrintTo(const SpreadsheetRoundTrip& trip, std::ostream* out) { *out << trip.label; }

class ProductsSpreadsheetRoundTrip : public ProductsCsvReadBack,
                                     public ::testing::WithParamInterface<SpreadsheetRoundTrip> {};

TEST_P(ProductsSpreadsheetRoundTrip, GivesTheSameCatalogue) {
  VARNEL_NEEDS_SPREADSHEET_PROGRAM();
  const SpreadsheetRoundTrip& trip = GetParam();
  if (std::string(trip.locale) == "de-DE") {
    // A German spreadsheet reads "0.125" as 125 ("." groups thousands there): a quantity with
    // three decimals does not survive it, whatever the import does.
    Product promo = *products.at(1);
    promo.stock = 0.5;
    products.put(promo);
  }
  testing::SpreadsheetProgram program(trip.locale);
  const std::optional<std::string> through = program.openAndSave(buildProductsCsv(products, kUsd), trip.savedAs);
  ASSERT_TRUE(through);
  const ImportTable table = parseImportFile(*through, testing::spreadsheetFileName(trip.savedAs));
  // The program really did read the codes as numbers.
  ASSERT_EQ(table.rows.size(), products.size());
  EXPECT_EQ(table.cell(table.rows[0], "barcode"), "17");
  EXPECT_EQ(table.cell(table.rows[5], "sku"), "7");
  EXPECT_EQ(table.cell(table.rows[8], "sku"), "7");
  EXPECT_EQ(table.cell(table.rows[9], "sku"), "1");
  EXPECT_EQ(table.cell(table.rows[10], "sku"), "2");

  const ImportResult r = rowsToProducts(table, products, kUsd);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(Translator().translate(r.problems[0].message, r.problems[0].values),
            "Row 7: \"Agent tea\" was skipped: \"7\" under SKU matches more than one product.");
  EXPECT_EQ(r.updated, static_cast<int64_t>(products.size()) - 1);
  expectTheSameCatalogue(r);
}

INSTANTIATE_TEST_SUITE_P(
    LibreOffice, ProductsSpreadsheetRoundTrip,
    ::testing::Values(SpreadsheetRoundTrip{"en-US", testing::SavedAs::commaCsv, "EnglishCsv"},
                      SpreadsheetRoundTrip{"en-US", testing::SavedAs::xlsx, "EnglishWorkbook"},
                      SpreadsheetRoundTrip{"de-DE", testing::SavedAs::semicolonCsv, "GermanCsv"},
                      SpreadsheetRoundTrip{"de-DE", testing::SavedAs::xlsx, "GermanWorkbook"}),
    [](const ::testing::TestParamInfo<SpreadsheetRoundTrip>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varnel
