// The Products tab and its sheets laid out in every language at the narrowest window and at a
// common desktop one, over a small shop: no fixed text may be cut.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "frame/form_controls.h"
#include "frame/text_fit_test_util.h"
#include "products/products_screen.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(ProductsTextFit, ListEditorStockSheetsAndImportShowEveryFixedTextWhole) {
  TextFitShop shop;
  testing::TempDir files;
  // One good row, one row without a price: the result lists a problem.
  const std::string csv = files.path() + "/products.csv";
  testing::writeFileBytes(csv, "name,price,barcode\nTea,3.50,111\nSugar,,222\n");
  shop.files.pickAnswer = std::optional<ChosenFile>(ChosenFile{csv, "products.csv", 40});
  ScreenFactories screens;
  screens.tabs[2] = createProductsScreen;
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      TextFitWindow w(*shop.context, screens, 2, code, size);
      auto* products = w.find<ProductsScreen>();
      ASSERT_TRUE(products);
      w.check("product list");
      products->lowStockChip()->click();
      products->searchField()->setText(QStringLiteral("no such product"));
      w.check("product list without a match");
      products->searchField()->clear();
      products->lowStockChip()->click();
      products->openEditorFor(shop.coffee->id);
      w.check("product editor");
      w.closeSheets();
      products->openEditorFor({});
      w.check("new product");
      w.closeSheets();
      products->openCountFor(shop.coffee->id);
      w.check("stock count");
      w.closeSheets();
      products->openReceive();
      w.check("receive stock");
      w.closeSheets();
      products->startImport();
      ASSERT_TRUE(QTest::qWaitFor([&] { return w.sheet() != nullptr; }));
      w.check("import finished");
    }
  }
}

}  // namespace
}  // namespace varnel
