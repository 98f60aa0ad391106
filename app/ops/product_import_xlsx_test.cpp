// The product import of a workbook made by a real spreadsheet writer (libxlsxwriter), through the
// app state, apart from the import's other tests so that those build where the writer is not at
// hand (the Windows build).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <functional>
#include <string>
#include <vector>

#include "ops/app_state.h"
#include "ops/import_harness_test_util.h"
#include "ops/product_import.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using ::testing::ElementsAreArray;
using testing::ImportHarness;

std::string writtenWorkbook(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill) {
  testing::TempDir dir;
  const std::string path = dir.file("products.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Products");
  fill(book, sheet);
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  return testing::readFileBytes(path);
}

TEST(ApplyImport, CsvAndXlsxFilesEndToEnd) {
  ImportHarness h;
  std::vector<std::string> productIds;
  {
    AppState app(h.services());
    app.startLoad();
    Product soap("Soap", 150);
    soap.barcode = "4001";
    soap.stock = 9;
    ASSERT_TRUE(app.saveProduct(soap).ok());
    const size_t movesBefore = app.data().moves.size();
    int notified = 0;
    app.addListener([&] { ++notified; });

    // A semicolon file from a spreadsheet with a decimal comma, saved in a single-byte code page.
    PickedFile csv{"Products.CSV",
                   "Product Name;Selling Price;Qty;EAN;Tax %\r\n"
                   "Caf\xE9 cr\xE8me;\"2.50\";3;5012345678900.0;7%\r\n"
                   ";1;;;\r\n"
                   "Soap bar;1.75;;4001;\r\n"
                   "Broken;abc;1;;\r\n"};
    auto first = app.applyImport(parseImportFile(csv));
    ASSERT_TRUE(first.save.ok()) << *first.save.error;
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(first.value.added, 1);
    EXPECT_EQ(first.value.updated, 1);
    ASSERT_EQ(first.value.problems.size(), 1u);
    EXPECT_EQ(first.value.problems[0].values[0].value, "5");  // the blank-named row still counts
    ASSERT_EQ(app.data().products.size(), 2u);
    const Product& cafe = *app.data().products.at(1);
    EXPECT_EQ(cafe.name, "Caf\xC3\xA9 cr\xC3\xA8me");
    EXPECT_EQ(cafe.price, 250);
    EXPECT_EQ(cafe.barcode, "5012345678900");
    EXPECT_EQ(cafe.taxRate, 7.0);
    EXPECT_EQ(cafe.stock, 3);
    EXPECT_EQ(app.data().products.at(0)->id, soap.id);
    EXPECT_EQ(app.data().products.at(0)->stock, 0);  // empty stock cell under a stock column
    // Imported stock is set as read: no stock moves are recorded.
    EXPECT_EQ(app.data().moves.size(), movesBefore);

    std::string book = writtenWorkbook([](lxw_workbook* wb, lxw_worksheet* ws) {
      lxw_format* money = workbook_add_format(wb);
      format_set_num_format(money, "#,##0.00");
      const char* header[] = {"Name", "SKU", "Barcode", "Price", "Cost", "Stock", "Unit"};
      for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
      worksheet_write_string(ws, 1, 0, "Caf\xC3\xA9 cr\xC3\xA8me", nullptr);
      worksheet_write_number(ws, 1, 2, 5012345678900.0, nullptr);
      worksheet_write_number(ws, 1, 3, 2.5, money);
      worksheet_write_number(ws, 1, 4, 1.2, money);
      worksheet_write_number(ws, 1, 5, 40, nullptr);
      worksheet_write_string(ws, 3, 0, "Honey", nullptr);  // row 3 left empty
      worksheet_write_string(ws, 3, 1, "H-1", nullptr);
      worksheet_write_number(ws, 3, 3, 6, nullptr);
      worksheet_write_string(ws, 3, 6, "jar", nullptr);
    });
    auto second = app.applyImport(parseImportFile(PickedFile{"list.xlsx", book}));
    ASSERT_TRUE(second.save.ok());
    EXPECT_EQ(second.value.added, 1);
    EXPECT_EQ(second.value.updated, 1);
    EXPECT_TRUE(second.value.problems.empty());
    ASSERT_EQ(app.data().products.size(), 3u);
    EXPECT_EQ(cafe.price, 250);
    EXPECT_EQ(cafe.cost, 120);
    EXPECT_EQ(cafe.stock, 40);
    EXPECT_EQ(cafe.taxRate, 7.0);  // no tax column: kept
    for (const auto& p : app.data().products) productIds.push_back(p->id);
  }
  // What was saved comes back in a fresh run.
  AppState again(h.services());
  again.startLoad();
  std::vector<std::string> reloaded;
  for (const auto& p : again.data().products) reloaded.push_back(p->id);
  EXPECT_THAT(reloaded, ElementsAreArray(productIds));
  EXPECT_EQ(again.data().products.at(2)->name, "Honey");
  EXPECT_EQ(again.data().products.at(2)->unit, "jar");
}

}  // namespace
}  // namespace varnel
