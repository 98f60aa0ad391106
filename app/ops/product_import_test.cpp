// The product import from the rows of a file to the stored catalogue: the table with its keys and
// row numbers, column recognition, every check a row goes through, matching against the stored
// products, the size limit of the products document, and the road through the app state on a
// temporary data folder (a workbook's road is in product_import_xlsx_test.cpp).
#include "ops/product_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "io/zip_builder_test_util.h"
#include "ops/app_state.h"
#include "storage/data_folder.h"
#include "storage/data_store.h"
#include "ops/import_harness_test_util.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::ImportHarness;

template <class F> std::string importMessage(F&& f) {
  try {
    f();
  } catch (const ImportError& e) {
    return e.message();
  }
  return "(no error)";
}

ImportTable tableOf(ImportRows rows) { return buildImportTable(std::move(rows)); }

const Currency kUsd{"USD", "$", 2, false};

std::string productsJson(const RecordMap<Product>& products) {
  std::string out = "[";
  bool first = true;
  for (const auto& p : products) {
    if (!first) out.push_back(',');
    first = false;
    p->appendJson(out);
  }
  out.push_back(']');
  return out;
}

Product stored(RecordMap<Product>& products, const std::string& name, const std::string& sku,
               const std::string& barcode) {
  Product p(name, 100);
  p.sku = sku;
  p.barcode = barcode;
  p.category = "Old category";
  p.unit = "kg";
  p.cost = 40;
  p.taxRate = 7;
  p.stock = 12;
  p.lowStockAt = 3;
  products.put(p);
  return p;
}

// ---- The table ------------------------------------------------------------------------------

TEST(ImportTable, HeaderKeysAndNumberedRows) {
  ImportTable t = tableOf({{" Name ", "Price", "", "Price"},
                           {"  Tea ", "2.50"},                       // short row
                           {"   ", "", " "},                         // blank: dropped, not counted
                           {"Coffee", "4", "x", "5", "beyond header"}});
  EXPECT_THAT(t.header, ElementsAre("Name", "Price", "", "Price"));
  EXPECT_THAT(t.keys, ElementsAre("name", "price", "column3", "price_2"));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].number, 2);
  EXPECT_EQ(t.rows[1].number, 3);  // blank lines of the file are not counted
  EXPECT_THAT(t.rows[0].cells, ElementsAre("Tea", "2.50", "", ""));
  EXPECT_THAT(t.rows[1].cells, ElementsAre("Coffee", "4", "x", "5"));
  EXPECT_EQ(t.cell(t.rows[1], "price_2"), "5");
  EXPECT_EQ(t.cell(t.rows[1], "nothing"), "");
}

TEST(ImportTable, NeedsAHeaderAndADataRow) {
  EXPECT_EQ(importMessage([] { tableOf({}); }), "The file needs a header row and at least one data row.");
  EXPECT_EQ(importMessage([] { tableOf({{"Name", "Price"}}); }),
            "The file needs a header row and at least one data row.");
  EXPECT_EQ(importMessage([] { parseImportFile("Name,Price\n\n\n", "list.csv"); }),
            "The file needs a header row and at least one data row.");
  // The reader's own refusals pass through unchanged.
  EXPECT_EQ(importMessage([] { parseImportFile("", "list.csv"); }), "The file is empty.");
  EXPECT_EQ(importMessage([] { parseImportFile("Name,Price\nTea,1\n", "prices.xls"); }),
            "Old .xls files are not supported. Save the file as .xlsx or .csv.");
}

// ---- Wide files ---------------------------------------------------------------------------
// A header that reaches the last column with short rows under it, and a workbook whose rows also
// reach it. A table as wide as the header on every row would take gigabytes of them; the table
// holds only the cells that hold text, and the import only those of the columns it reads.

constexpr size_t kLastColumn = 16'384;

// "Name,Price,c3,...,c16384" over `rows` rows of "Tea,1".
std::string wideHeaderCsv(size_t rows) {
  std::string csv = "Name,Price";
  for (size_t c = 3; c <= kLastColumn; ++c) csv += ",c" + std::to_string(c);
  csv += "\n";
  for (size_t r = 0; r < rows; ++r) csv += "Tea,1\n";
  return csv;
}

// Name and price in A and B and a cell in the last column XFD, on the header and on every row.
std::string wideWorkbook(size_t rows) {
  auto row = [](std::string_view a, std::string_view b, std::string_view last) {
    return "<row><c t=\"inlineStr\"><is><t>" + std::string(a) + "</t></is></c><c t=\"inlineStr\"><is><t>" +
           std::string(b) + "</t></is></c><c r=\"XFD1\" t=\"inlineStr\"><is><t>" + std::string(last) +
           "</t></is></c></row>";
  };
  std::string sheet = row("Name", "Price", "Far");
  for (size_t r = 0; r < rows; ++r) sheet += row("Tea", "1", "x");
  testing::ZipTestBuilder b;
  b.add("xl/workbook.xml", testing::testWorkbookXml())
      .add("xl/_rels/workbook.xml.rels", testing::testRelsXml("worksheets/sheet1.xml"))
      .add("xl/worksheets/sheet1.xml", testing::testSheetXml(sheet));
  return b.build();
}

TEST(ImportTable, RowsKeepOnlyTheCellsThatHoldText) {
  struct Case {
    const char* what;
    std::function<ImportTable()> table;
    size_t rows;
    size_t storedPerRow;
  } cases[] = {
      // The table of the rows keeps every cell under the header, the short rows only theirs.
      {"rows of a wide header", [] { return buildImportTable({{"Name", "Price", "Note"}, {"Tea", " 1 ", "  "},
                                                              {"Milk", "", "fresh"}}); }, 2, 2},
      {"a CSV with a wide header", [] { return parseImportFile(wideHeaderCsv(100), "wide.csv"); }, 100, 2},
      // The import keeps only the recognised columns: the cells in XFD are not kept.
      {"a workbook reaching XFD", [] { return parseImportFile(wideWorkbook(100), "wide.xlsx"); }, 100, 2},
  };
  for (const Case& c : cases) {
    const ImportTable t = c.table();
    ASSERT_EQ(t.rows.size(), c.rows) << c.what;
    for (const ImportRow& row : t.rows) {
      EXPECT_EQ(row.cells.size(), t.keys.size()) << c.what;
      EXPECT_EQ(row.cells.storedCount(), c.storedPerRow) << c.what;
    }
  }
  const ImportTable wide = parseImportFile(wideWorkbook(3), "wide.xlsx");
  EXPECT_EQ(wide.keys.back(), "far");
  EXPECT_THAT(wide.rows[2].cells, ElementsAreArray([] {
                std::vector<std::string> cells(kLastColumn);
                cells[0] = "Tea";
                cells[1] = "1";
                return cells;
              }()));
  EXPECT_EQ(wide.cell(wide.rows[2], "price"), "1");
  EXPECT_EQ(wide.rows[1].number, 3);
}

// The address space limit below needs Linux and a process without the sanitizers' huge reservations.
#if defined(__SANITIZE_ADDRESS__)
#define VARNEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__linux__) && !defined(VARNEL_ADDRESS_SANITIZER)
// Lets the process's address space grow by at most `mib` more MiB.
void limitAddressSpaceGrowth(size_t mib) {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kib = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kib;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  const rlimit limit{(kib + mib * 1024) * 1024, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
}

TEST(ImportTableDeathTest, AWideFileIsReadInBoundedMemory) {
  // Each file, read as the import reads it, in a process that may grow by 256 MiB: padded to the
  // header's width the CSV's rows would need 10 GB and the workbook's 260 MB, and both would fail
  // to allocate.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string csv = wideHeaderCsv(20'000);
  const std::string book = wideWorkbook(510);
  for (const auto& [bytes, name] : {std::pair{&csv, "wide.csv"}, std::pair{&book, "wide.xlsx"}}) {
    EXPECT_EXIT(
        {
          limitAddressSpaceGrowth(256);
          const ImportTable t = parseImportFile(*bytes, name);
          std::_Exit(t.rows.empty() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << name;
  }
}
#endif

TEST(ImportTable, NormalisedHeaderKeys) {
  struct Case {
    std::string cell;
    size_t index;
    std::string key;
  } cases[] = {
      {"Product Name", 0, "productname"},
      {"  Tax\t %  ", 0, "tax"},
      {"Unit-Price (EUR)", 0, "unitpriceeur"},
      {"", 2, "column3"},
      {"%%%", 0, "column1"},
      {"\xC3\xA9t\xC3\xA9", 6, "t"},       // letters outside a-z are dropped
      {"\xE2\x84\xAA" "g", 0, "kg"},       // the Kelvin sign lower-cases to k
      {"Prototype", 4, "column_5"},
      {"constructor", 0, "column_1"},
      {"Proto Type", 1, "column_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseHeaderKey(c.cell, c.index), c.key) << c.cell;
}

TEST(ImportTable, ColumnKeysAreUnique) {
  EXPECT_THAT(uniqueColumnKeys({"Price", "price", "PRICE", "Name"}),
              ElementsAre("price", "price_2", "price_3", "name"));
  EXPECT_THAT(uniqueColumnKeys({"", "Column 1"}), ElementsAre("column1", "column1_2"));
  // A renamed header may already hold the suffixed form; the later duplicate moves on.
  EXPECT_THAT(uniqueColumnKeys({"Column", "prototype", "column", "column"}),
              ElementsAre("column", "column_2", "column_3", "column_4"));
}

// ---- Column recognition ---------------------------------------------------------------------

ImportColumns columnsOf(const std::vector<std::string>& header) {
  ImportRows rows{header, std::vector<std::string>(header.size(), "x")};
  return recogniseColumns(tableOf(std::move(rows)));
}

TEST(ImportColumnsTest, HeadersAndTheirFields) {
  EXPECT_EQ(columnsOf({"Product Name", "Selling Price", "Qty", "EAN"}),
            (ImportColumns{{ImportField::name, "productname"},
                           {ImportField::price, "sellingprice"},
                           {ImportField::stock, "qty"},
                           {ImportField::barcode, "ean"}}));
  EXPECT_EQ(columnsOf({"ITEM_NAME", "Unit-Price", "Tax %", "Re.Order Level", "U.O.M", "Buy Price"}),
            (ImportColumns{{ImportField::name, "itemname"},
                           {ImportField::price, "unitprice"},
                           {ImportField::tax, "tax"},
                           {ImportField::low, "reorderlevel"},
                           {ImportField::unit, "uom"},
                           {ImportField::cost, "buyprice"}}));
  // Not a synonym once the words in brackets stay.
  EXPECT_EQ(columnsOf({"Name", "Price (incl. VAT)"}), (ImportColumns{{ImportField::name, "name"}}));
  // The leftmost column wins; the second Price is ignored.
  EXPECT_EQ(columnsOf({"Price", "Name", "Price", "Title"}),
            (ImportColumns{{ImportField::price, "price"}, {ImportField::name, "name"}}));
  // A blank header is recognised by its key, which names no field.
  EXPECT_EQ(columnsOf({"", "Name"}), (ImportColumns{{ImportField::name, "name"}}));
  // The headers of the products export, every one of them.
  EXPECT_EQ(columnsOf({"Name", "SKU", "Barcode", "Category", "Unit", "Price", "Cost", "Tax %", "Stock",
                       "Low stock at", "Active"})
                .size(),
            11u);
  // Unicode white space is removed as well.
  EXPECT_EQ(columnsOf({"Sale\xC2\xA0Price"}), (ImportColumns{{ImportField::price, "saleprice"}}));
}

TEST(ImportColumnsTest, EverySynonymNamesOneField) {
  size_t total = 0;
  std::map<std::string, ImportField> owner;
  for (const ImportFieldSynonyms& entry : importSynonyms()) {
    for (std::string_view synonym : entry.synonyms) {
      ++total;
      EXPECT_TRUE(owner.emplace(std::string(synonym), entry.field).second) << synonym << " is in two fields";
      // Upper case and separators do not hide it.
      std::string header;
      for (char c : synonym) header.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
      ImportColumns got = columnsOf({" " + header + " "});
      ASSERT_EQ(got.size(), 1u) << synonym;
      EXPECT_EQ(got.begin()->first, entry.field) << synonym;
    }
  }
  EXPECT_EQ(total, 53u);  // the 51 of every file, and "Low stock at" and "Active" of our own export
  EXPECT_EQ(columnsOf({"Retail Price"}).count(ImportField::price), 1u);
}

// ---- Rows to products -----------------------------------------------------------------------

TEST(RowsToProducts, NeedsNameAndPriceColumns) {
  RecordMap<Product> none;
  for (const std::vector<std::string>& header :
       {std::vector<std::string>{"Name", "Cost"}, std::vector<std::string>{"SKU", "Price"}}) {
    ImportResult r = rowsToProducts(tableOf({header, {"Tea", "1"}}), none, kUsd);
    EXPECT_TRUE(r.products.empty());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].message, "The file needs at least a name column and a price column.");
    EXPECT_TRUE(r.problems[0].values.empty());
  }
}

TEST(RowsToProducts, PricesThatDoNotReadAreProblems) {
  RecordMap<Product> none;
  ImportTable t = tableOf({{"Name", "Price"},
                           {"Tea", "abc"},
                           {"", "5"},  // no name: skipped without a problem
                           {"Cocoa", "-0.01"},
                           {"Mate", ""},
                           {"Chai", "inf"},
                           {"Rooibos", "1e400"},
                           {"Coffee", "$1,234.50"},
                           {"Free sample", "0"},
                           {"Milk", "2,49"}});  // a decimal comma: refused, never 249.00
  ImportResult r = rowsToProducts(t, none, kUsd);
  ASSERT_EQ(r.products.size(), 2u);
  EXPECT_EQ(r.products[0].price, 123450);
  EXPECT_EQ(r.products[1].price, 0);
  EXPECT_EQ(r.added, 2);
  std::vector<std::string> rows, names;
  for (const ImportProblem& p : r.problems) {
    EXPECT_EQ(p.message, "Row {row}: \"{name}\" has no valid price.");
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_EQ(p.values[0].name, "row");
    EXPECT_EQ(p.values[1].name, "name");
    rows.push_back(p.values[0].value);
    names.push_back(p.values[1].value);
  }
  EXPECT_THAT(rows, ElementsAre("2", "4", "5", "6", "7", "10"));
  EXPECT_THAT(names, ElementsAre("Tea", "Cocoa", "Mate", "Chai", "Rooibos", "Milk"));
}

TEST(RowsToProducts, ANewProductFromEveryColumn) {
  RecordMap<Product> none;
  ImportTable t = tableOf({{"Name", "SKU", "Barcode", "Category", "Price", "Cost", "Stock", "Tax", "Unit",
                            "Low stock"},
                           {"Green Tea", "GT-1", "5012345678900.0", "Tea", "3.50", "1.25", "1,250", "15%",
                            "box", "4.5"}});
  ImportResult r = rowsToProducts(t, none, kUsd);
  ASSERT_EQ(r.products.size(), 1u);
  const Product& p = r.products[0];
  EXPECT_EQ(p.id.size(), 10u);
  EXPECT_EQ(p.name, "Green Tea");
  EXPECT_EQ(p.sku, "GT-1");
  EXPECT_EQ(p.barcode, "5012345678900");
  EXPECT_EQ(p.category, "Tea");
  EXPECT_EQ(p.price, 350);
  EXPECT_EQ(p.cost, 125);
  EXPECT_EQ(p.stock, 1250);
  EXPECT_EQ(p.taxRate, 15.0);
  EXPECT_EQ(p.unit, "box");
  EXPECT_EQ(p.lowStockAt, 4.5);
  EXPECT_TRUE(p.trackStock);
  EXPECT_TRUE(p.active);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.updated, 0);
  EXPECT_TRUE(r.problems.empty());

  // Without the optional columns a new product has the defaults.
  ImportResult bare = rowsToProducts(tableOf({{"Name", "Price"}, {"Water", "1"}}), none, kUsd);
  ASSERT_EQ(bare.products.size(), 1u);
  EXPECT_EQ(bare.products[0].unit, "pc");
  EXPECT_EQ(bare.products[0].cost, 0);
  EXPECT_EQ(bare.products[0].stock, 0);
  EXPECT_FALSE(bare.products[0].taxRate);
  EXPECT_FALSE(bare.products[0].lowStockAt);
  EXPECT_TRUE(bare.products[0].sku.empty());
  EXPECT_TRUE(bare.products[0].barcode.empty());
}

// Each optional cell against a stored product whose cost is 0.40, stock 12, tax 7 %, alert 3:
// what the updated product holds afterwards.
TEST(RowsToProducts, OptionalCellsThatReadAreTakenAndEmptyOnesKeepTheStoredValue) {
  struct Case {
    std::string cost, stock, tax, low, barcode;
    int64_t wantCost;
    double wantStock;
    std::optional<double> wantTax, wantLow;
    std::string wantBarcode;
  } cases[] = {
      {"", "", "", "", "", 40, 0, 7.0, 3.0, "B1"},                  // empty stock cell: 0
      {"-2", "-3.5", "-99.5", "-1", "B1.0", -200, -3.5, -99.5, -1.0, "B1"},  // taken as read
      {"0", "1,234.5", " 20 % ", "0", "B1", 0, 1234.5, 20.0, 0.0, "B1"},
      {"1,200.50", "12,000", "1,000", "1,500", "B1", 120050, 12000, 1000.0, 1500.0, "B1"},
      {"", "5", "", "", "B1.0.0", 40, 5, 7.0, 3.0, "B1.0"},      // only one final .0 goes
      {"", "5", "", "", "B1.00", 40, 5, 7.0, 3.0, "B1.00"},
  };
  for (const Case& c : cases) {
    RecordMap<Product> products;
    Product old = stored(products, "Tea", "T1", "B1");
    ImportTable t = tableOf({{"Name", "SKU", "Price", "Cost", "Stock", "Tax", "Alert", "Barcode"},
                             {"Tea", "T1", "2", c.cost, c.stock, c.tax, c.low, c.barcode}});
    ImportResult r = rowsToProducts(t, products, kUsd);
    ASSERT_EQ(r.products.size(), 1u);
    const Product& p = r.products[0];
    SCOPED_TRACE(c.cost + "|" + c.stock + "|" + c.tax + "|" + c.low + "|" + c.barcode);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(p.id, old.id);
    EXPECT_EQ(p.cost, c.wantCost);
    EXPECT_EQ(p.stock, c.wantStock);
    EXPECT_EQ(p.taxRate, c.wantTax);
    EXPECT_EQ(p.lowStockAt, c.wantLow);
    EXPECT_EQ(p.barcode, c.wantBarcode);
    EXPECT_EQ(r.updated, 1);
  }
}

// A filled cell that does not read leaves the row out with a problem that names the cell: the
// stored product stays as it was, a new one is not added, and the other rows go on. A decimal
// comma never gives a figure 100 times too large.
TEST(RowsToProducts, FilledCellsThatDoNotReadLeaveTheRowOut) {
  const std::vector<std::string> header = {"Name", "SKU", "Price", "Cost", "Stock", "Tax %", "Reorder",
                                           "Active"};
  struct Case {
    size_t column;
    std::string cell;
  } cases[] = {
      {3, "800,00"}, {3, "abc"},   {3, "1e400"},  {3, "nan"},
      {4, "8,5"},    {4, "x"},     {4, "inf"},    {4, "1e400"},
      {5, "7,5"},    {5, "x"},     {5, "-100"},   {5, "-250%"}, {5, "1e999"},
      {6, "1,5"},    {6, "nan"},   {6, "0,500"},
      {7, "maybe"},  {7, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(header[c.column] + " " + c.cell);
    RecordMap<Product> products;
    stored(products, "Tea", "T1", "B1");
    const std::string before = productsJson(products);
    std::vector<std::string> tea = {"Tea", "T1", "2", "", "", "", "", ""};
    std::vector<std::string> honey = {"Honey", "H1", "3", "", "", "", "", ""};
    tea[c.column] = c.cell;
    honey[c.column] = c.cell;
    ImportResult r = rowsToProducts(tableOf({header, tea, honey, {"Jam", "J1", "4"}}), products, kUsd);
    EXPECT_EQ(productsJson(products), before);
    ASSERT_EQ(r.products.size(), 1u);
    EXPECT_EQ(r.products[0].name, "Jam");
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.updated, 0);
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].message, kImportUnreadableCellMessage);
    std::vector<std::pair<std::string, std::string>> values;
    for (const Placeholder& v : r.problems[0].values) values.emplace_back(v.name, v.value);
    EXPECT_THAT(values, ElementsAre(std::pair<std::string, std::string>{"row", "2"},
                                    std::pair<std::string, std::string>{"name", "Tea"},
                                    std::pair<std::string, std::string>{"value", c.cell},
                                    std::pair<std::string, std::string>{"column", header[c.column]}));
    EXPECT_EQ(r.problems[1].values[0].value, "3");
    EXPECT_EQ(r.problems[1].values[1].value, "Honey");
  }
}

TEST(RowsToProducts, AnUpdateChangesOnlyWhatTheFileHolds) {
  RecordMap<Product> products;
  Product old = stored(products, "Tea", "ABC", "111");
  Product hidden = stored(products, "Old soap", "", "222");
  hidden.active = false;
  products.put(hidden);
  const std::string before = productsJson(products);

  ImportTable t = tableOf({{"Name", "Price", "SKU", "Barcode"},
                           {"Black Tea", "2.75", "abc", ""},
                           {"Soap", "1", "", "222"}});
  ImportResult r = rowsToProducts(t, products, kUsd);
  EXPECT_EQ(productsJson(products), before);  // reading rows changes nothing
  ASSERT_EQ(r.products.size(), 2u);
  EXPECT_EQ(r.updated, 2);
  EXPECT_EQ(r.added, 0);

  Product want = old;
  want.name = "Black Tea";
  want.price = 275;
  want.sku = "abc";  // the file's SKU replaces the stored one
  EXPECT_EQ(r.products[0], want);
  EXPECT_EQ(r.products[1].id, hidden.id);
  EXPECT_FALSE(r.products[1].active);  // a hidden product stays hidden
  EXPECT_EQ(r.products[1].name, "Soap");
}

TEST(RowsToProducts, MatchingByBarcodeOrSku) {
  RecordMap<Product> products;
  Product first = stored(products, "First", "SKU-A", "100");
  Product second = stored(products, "Second", "SKU-B", "200");
  Product twin = stored(products, "Twin", "sku-b", "100");  // shares codes with earlier products
  Product greek = stored(products, "Greek", "\xCE\xA3\xCE\x9A", "");  // "ΣΚ"

  struct Case {
    std::string barcode, sku;
    std::string wantId;  // empty: a new product
  } cases[] = {
      {"200", "", second.id},
      {"100", "", first.id},              // the first in stored order
      {"", "SKU-B", second.id},
      {"", "Sku-b", second.id},           // SKU without regard to case
      {"200", "sku-a", first.id},         // either code: the earlier product wins
      {"100", "SKU-B", first.id},
      {"999", "sku-b", second.id},
      {"", "\xCF\x83\xCE\xBA", greek.id},  // "σκ"
      {"", "", ""},
      {"300", "SKU-C", ""},
      {"SKU-A", "", ""},                  // a barcode is not compared with SKUs
      {" 200", "", ""},                   // barcodes compare exactly (cells are trimmed first)
  };
  const ImportMatchIndex index(products);
  for (const Case& c : cases) {
    const ImportMatch got = index.findImportMatch(c.barcode, c.sku);
    EXPECT_FALSE(got.ambiguousBy);
    EXPECT_EQ(got.product ? got.product->id : std::string(), c.wantId) << c.barcode << "|" << c.sku;
  }
  (void)twin;
}

// The first row of `r` updated the stored product `wantId`, or added a new one when it is empty,
// and left it with these codes.
void expectFirstRowMade(const ImportResult& r, const RecordMap<Product>& products, const std::string& wantId,
                        const std::string& wantSku, const std::string& wantBarcode) {
  if (wantId.empty()) {
    EXPECT_EQ(r.updated, 0);
    EXPECT_FALSE(products.contains(r.products[0].id));
  } else {
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.products[0].id, wantId);
  }
  EXPECT_EQ(r.products[0].sku, wantSku);
  EXPECT_EQ(r.products[0].barcode, wantBarcode);
}

// A spreadsheet reads a code of digits alone as a number and writes it back without its leading
// zeros: such a code still finds its product, and the stored code stays. An exact code always
// comes first, and a code with letters is never read that way.
TEST(RowsToProducts, CodesThatLostTheirLeadingZeros) {
  RecordMap<Product> products;
  Product agent = stored(products, "Agent", "007", "");
  Product beans = stored(products, "Beans", "", "0000000000024");
  Product seven = stored(products, "Seven", "7A", "0007");
  Product plain = stored(products, "Plain", "24", "");
  Product lettered = stored(products, "Lettered", "0AB", "0XY");
  Product longer = stored(products, "Longer", "", "00000031");

  struct Case {
    std::string sku, barcode;
    std::string wantId;  // empty: a new product
    std::string wantSku, wantBarcode;
  } cases[] = {
      {"7", "", agent.id, "007", ""},
      {"07", "", agent.id, "007", ""},
      {"007", "", agent.id, "007", ""},
      {"", "24", beans.id, "", "0000000000024"},
      {"", "0024", beans.id, "", "0000000000024"},
      {"24", "", plain.id, "24", ""},            // the exact SKU, not a barcode
      {"", "7", seven.id, "7A", "0007"},
      {"77", "", "", "77", ""},
      {"AB", "", "", "AB", ""},                  // letters keep their zeros
      {"", "XY", "", "", "XY"},
      {"", "31", longer.id, "", "00000031"},
      {"", "0000000031", "", "", "0000000031"},  // more digits than stored: another code
      {"", "-24", "", "", "-24"},
      {"7", "0000000000024", beans.id, "7", "0000000000024"},  // a barcode on one, SKU on another
      {"0007", "", "", "0007", ""},              // more digits than stored: another code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sku + "|" + c.barcode);
    ImportResult r = rowsToProducts(
        tableOf({{"Name", "Price", "SKU", "Barcode"}, {"Row", "1", c.sku, c.barcode}}), products, kUsd);
    ASSERT_EQ(r.products.size(), 1u);
    expectFirstRowMade(r, products, c.wantId, c.wantSku, c.wantBarcode);
  }
  (void)lettered;
}

// Codes a spreadsheet wrote back as numbers in its own form: "+1" as 1, "1.50" as 1.5. A product
// is found that way only when it is the one product that fits; a code that fits two ("007" and
// "0007" both become 7) is reported with its row and nothing changes. Whichever code finds the
// product, a stored code that the spreadsheet rewrote stays as it was.
TEST(RowsToProducts, CodesASpreadsheetRewroteAsNumbers) {
  RecordMap<Product> products;
  const Product agent = stored(products, "Agent", "007", "");
  const Product agentToo = stored(products, "Agent too", "0007", "");
  const Product plus = stored(products, "Plus", "+1", "4006381333931");
  const Product onlyPlus = stored(products, "Only plus", "+2", "");
  const Product fraction = stored(products, "Fraction", "1.50", "");
  const Product zeroBarcode = stored(products, "Zero barcode", "Z1", "00042");
  const Product zeroBarcodeToo = stored(products, "Zero barcode too", "Z2", "042");
  const Product exactSeven = stored(products, "Exact", "", "7");
  const Product padded = stored(products, "Padded", "P-9", "0009");
  const Product paddedSku = stored(products, "Padded SKU", "009", "");
  const std::string before = productsJson(products);

  struct Case {
    std::string sku, barcode;
    std::string wantId;        // empty: a new product, or none when a problem is wanted
    std::string wantSku, wantBarcode;
    std::string problemColumn;  // the column a "matches more than one product" problem names
  } cases[] = {
      {"7", "", "", "", "", "SKU"},                             // "007" and "0007"
      {"07", "", "", "", "", "SKU"},
      {"007", "", agent.id, "007", "", ""},                     // the exact code decides
      {"0007", "", agentToo.id, "0007", "", ""},
      {"1", "4006381333931", plus.id, "+1", "4006381333931", ""},  // found by the barcode
      {"2", "", onlyPlus.id, "+2", "", ""},                     // found by the SKU alone
      {"1.5", "", fraction.id, "1.50", "", ""},
      {"", "42", "", "", "", "Barcode"},                        // "00042" and "042"
      {"Z2", "42", zeroBarcodeToo.id, "Z2", "042", ""},         // the exact SKU decides
      {"", "7", exactSeven.id, "", "7", ""},                    // an exact barcode comes first
      {"", "9", padded.id, "P-9", "0009", ""},
      {"9", "", paddedSku.id, "009", "", ""},
      {"9", "9", "", "", "", "SKU"},                            // each fits another product
      {"009", "9", paddedSku.id, "009", "9", ""},               // an exact SKU comes first
      {"3", "", "", "3", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sku + "|" + c.barcode);
    ImportResult r = rowsToProducts(
        tableOf({{"Name", "Price", "SKU", "Barcode"}, {"Row", "1", c.sku, c.barcode}, {"Next", "2", "", ""}}),
        products, kUsd);
    EXPECT_EQ(productsJson(products), before);
    if (!c.problemColumn.empty()) {
      // The row is left out; the next row is still taken.
      ASSERT_EQ(r.products.size(), 1u);
      EXPECT_EQ(r.products[0].name, "Next");
      EXPECT_EQ(r.added, 1);
      EXPECT_EQ(r.updated, 0);
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].message, kImportAmbiguousCodeMessage);
      std::vector<std::pair<std::string, std::string>> values;
      for (const Placeholder& v : r.problems[0].values) values.emplace_back(v.name, v.value);
      const std::string value = c.problemColumn == "SKU" ? c.sku : c.barcode;
      EXPECT_THAT(values, ElementsAre(std::pair<std::string, std::string>{"row", "2"},
                                      std::pair<std::string, std::string>{"name", "Row"},
                                      std::pair<std::string, std::string>{"value", value},
                                      std::pair<std::string, std::string>{"column", c.problemColumn}));
      EXPECT_EQ(Translator().translate(r.problems[0].message, r.problems[0].values),
                "Row 2: \"Row\" was skipped: \"" + value + "\" under " + c.problemColumn +
                    " matches more than one product.");
      continue;
    }
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(r.products.size(), 2u);
    expectFirstRowMade(r, products, c.wantId, c.wantSku, c.wantBarcode);
  }
}

TEST(RowsToProducts, DuplicatesWithinTheFile) {
  RecordMap<Product> products;
  Product old = stored(products, "Tea", "T1", "111");
  ImportTable t = tableOf({{"Name", "Price", "Barcode", "Category"},
                           {"New A", "1", "999", "Snacks"},
                           {"New B", "2", "999", ""},
                           {"Tea one", "3", "111", "Drinks"},
                           {"Tea two", "4", "111", ""},
                           {"No codes", "5", "", ""},
                           {"No codes", "5", "", ""}});
  ImportResult r = rowsToProducts(t, products, kUsd);
  ASSERT_EQ(r.products.size(), 6u);
  EXPECT_EQ(r.added, 4);
  EXPECT_EQ(r.updated, 2);
  // Rows match the catalogue as it was, never products made by earlier rows.
  EXPECT_NE(r.products[0].id, r.products[1].id);
  EXPECT_EQ(r.products[1].barcode, "999");
  EXPECT_NE(r.products[4].id, r.products[5].id);
  EXPECT_EQ(r.products[2].id, old.id);
  EXPECT_EQ(r.products[3].id, old.id);
  // Each update starts from the stored product, so the later row does not inherit the earlier one.
  EXPECT_EQ(r.products[3].category, "Old category");

  storeImportedProducts(products, r);
  ASSERT_EQ(products.size(), 5u);
  EXPECT_EQ(products.at(0)->id, old.id);  // an update keeps its place
  EXPECT_EQ(products.at(0)->name, "Tea two");
  EXPECT_EQ(products.at(0)->price, 400);
  EXPECT_EQ(products.at(1)->name, "New A");
  EXPECT_EQ(products.at(4)->name, "No codes");
}

TEST(RowsToProducts, CurrencyDecimalsAndSymbols) {
  RecordMap<Product> none;
  const Currency yen{"JPY", "\xC2\xA5", 0, false};
  const Currency dinar{"KWD", "KD", 3, true};
  ImportTable t = tableOf({{"Name", "Price", "Cost"}, {"Tea", "\xC2\xA5" "1,200", "JPY 700.5"}});
  ImportResult r = rowsToProducts(t, none, yen);
  ASSERT_EQ(r.products.size(), 1u);
  EXPECT_EQ(r.products[0].price, 1200);
  EXPECT_EQ(r.products[0].cost, 701);
  ImportResult k = rowsToProducts(tableOf({{"Name", "Price"}, {"Tea", "1.5 KD"}}), none, dinar);
  ASSERT_EQ(k.products.size(), 1u);
  EXPECT_EQ(k.products[0].price, 1500);
}

// ---- The size of the products document ------------------------------------------------------

TEST(ImportSizeLimit, CountsTheDocumentTheStoreWrites) {
  RecordMap<Product> products;
  stored(products, "Tea", "T1", "111");
  stored(products, "Caf\xC3\xA9 \"au lait\"", "T2", "222");
  ImportResult r = rowsToProducts(tableOf({{"Name", "Price", "Barcode"},
                                           {"Tea renamed", "1", "111"},
                                           {"Line\nbreak", "2", ""},
                                           {"Tea again", "3", "111"}}),
                                  products, kUsd);
  const size_t predicted = productsDocumentBytesAfter(products, r.products);

  testing::TempDir dir;
  DataStore store(DataFolder::createDataFolder([&] { return std::optional<std::string>(dir.path()); }));
  ShopData data;
  data.products = products;
  storeImportedProducts(data.products, r);
  store.saveProducts(data);
  EXPECT_EQ(predicted, std::filesystem::file_size(dir.path() + "/varnel/products.json.json"));
  EXPECT_EQ(productsDocumentBytesAfter(RecordMap<Product>(), {}), 2u);  // "[]"
}

TEST(ImportSizeLimit, AnImportThatWouldPassTheLimitIsRefusedWhole) {
  RecordMap<Product> products;
  stored(products, "Tea", "T1", "111");
  // One imported product whose name makes the document exactly as large as allowed.
  ImportResult r = rowsToProducts(tableOf({{"Name", "Price"}, {"x", "1"}}), products, kUsd);
  ASSERT_EQ(r.products.size(), 1u);
  const size_t base = productsDocumentBytesAfter(products, r.products);
  r.products[0].name.append(kMaxDocumentBytes - base, 'n');
  ASSERT_EQ(productsDocumentBytesAfter(products, r.products), kMaxDocumentBytes);

  ImportResult over = r;
  over.products[0].name.push_back('n');
  const std::string before = productsJson(products);
  EXPECT_EQ(importMessage([&] { storeImportedProducts(products, over); }),
            "After this import the product list would be larger than 8 MB, more than can be saved. "
            "Nothing was imported.");
  EXPECT_EQ(productsJson(products), before);

  storeImportedProducts(products, r);
  EXPECT_EQ(products.size(), 2u);
  EXPECT_EQ(productsJson(products).size(), kMaxDocumentBytes);
}

// ---- Through the app state ------------------------------------------------------------------

// A semicolon file saved where the comma is the decimal mark: no figure of it is read 100 times
// too large; each row holding such a figure is reported and its product stays as it was.
TEST(ApplyImport, ADecimalCommaFileChangesNoProductItCannotRead) {
  ImportHarness h;
  AppState app(h.services());
  app.startLoad();
  Product tea("Tea", 300);
  tea.sku = "T1";
  tea.cost = 100;
  tea.stock = 4;
  ASSERT_TRUE(app.saveProduct(tea).ok());
  Product milk("Milk", 120);
  milk.sku = "M1";
  milk.stock = 2;
  ASSERT_TRUE(app.saveProduct(milk).ok());
  const std::string before = productsJson(app.data().products);

  auto result = app.applyImport(parseImportFile(PickedFile{"Artikel.csv",
                                                           "SKU;Name;Price;Cost;Stock\r\n"
                                                           "T1;Tea;2,49;0,80;8\r\n"
                                                           "M1;Milk;1.20;800,00;1\r\n"
                                                           "B1;Bread;2;1;8,5\r\n"}));
  ASSERT_TRUE(result.save.ok());
  EXPECT_EQ(result.value.added, 0);
  EXPECT_EQ(result.value.updated, 0);
  ASSERT_EQ(result.value.problems.size(), 3u);
  EXPECT_EQ(result.value.problems[0].message, kImportNoValidPriceMessage);
  EXPECT_EQ(result.value.problems[1].message, kImportUnreadableCellMessage);
  EXPECT_EQ(result.value.problems[2].message, kImportUnreadableCellMessage);
  EXPECT_EQ(productsJson(app.data().products), before);
}

TEST(ApplyImport, AFailedSaveIsReportedAndTheProductsStayInMemory) {
  ImportHarness h;
  AppState app(h.services());
  app.startLoad();
  std::filesystem::create_directories(h.productsFile() + ".tmp");
  auto result = app.applyImport(parseImportFile("Name,Price\nTea,2\n", "tea.csv"));
  EXPECT_FALSE(result.save.ok());
  EXPECT_FALSE(result.save.blocked);
  EXPECT_EQ(result.value.added, 1);
  EXPECT_EQ(app.data().products.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(h.productsFile()));

  // The next save of the products writes them.
  std::filesystem::remove(h.productsFile() + ".tmp");
  Product other("Coffee", 300);
  ASSERT_TRUE(app.saveProduct(other).ok());
  AppState again(h.services());
  again.startLoad();
  EXPECT_EQ(again.data().products.size(), 2u);
}

TEST(ApplyImport, ATooLargeImportChangesNothing) {
  ImportHarness h;
  AppState app(h.services());
  app.startLoad();
  Product tea("Tea", 250);
  ASSERT_TRUE(app.saveProduct(tea).ok());
  const std::string savedBefore = testing::readFileBytes(h.productsFile());
  int notified = 0;
  app.addListener([&] { ++notified; });

  // Nine rows of a million characters each come to more than 8 MB.
  ImportRows rows{{"Name", "Price"}};
  for (int i = 0; i < 9; ++i) rows.push_back({std::string(1'000'000, static_cast<char>('a' + i)), "1"});
  ImportTable table = buildImportTable(std::move(rows));
  EXPECT_EQ(importMessage([&] { app.applyImport(table); }),
            "After this import the product list would be larger than 8 MB, more than can be saved. "
            "Nothing was imported.");
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(app.data().products.size(), 1u);
  EXPECT_EQ(testing::readFileBytes(h.productsFile()), savedBefore);
}

}  // namespace
}  // namespace varnel
