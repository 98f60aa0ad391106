/*
 * Pins the example catalogue to hand-written amounts, then checks the rules around it: rounding
 * per currency, barcode check digits, translation, stock value and SKU lookup. kExpected is the
 * shared reference and is matched to the built products by index, so its order has to follow the
 * catalogue's. Each test builds its own products or ShopData, so the tests can run in any order.
 */
#include "ops/example_products.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ops/product_search.h"

namespace varnel {
namespace {

// Amounts are written out for both currencies instead of being computed, so an error in the
// rounding code cannot repeat itself in the expected values.
struct Expected {
  const char* name;
  const char* category;
  const char* sku;
  const char* unit;
  int64_t price2;  // two decimals
  int64_t cost2;
  int64_t price0;  // no decimals
  int64_t cost0;
  double stock;
  const char* barcode;
};

// Orange juice at 2750 thousandths is 275 with two decimals and 3 with none; its cost of 1600
// becomes 160 and 2.
const Expected kExpected[] = {
    {"Bottled water 500ml", "Drinks", "WAT-500", "pc", 100, 45, 1, 0, 48, "0000000000017"},
    {"Orange juice 1L", "Drinks", "OJ-1L", "pc", 275, 160, 3, 2, 24, "0000000000024"},
    {"Fresh milk 1L", "Dairy", "MLK-1L", "pc", 195, 120, 2, 1, 30, "0000000000031"},
    {"Cheddar cheese 200g", "Dairy", "CHD-200", "pc", 350, 210, 4, 2, 15, "0000000000048"},
    {"White bread", "Bakery", "BRD-W", "pc", 225, 110, 2, 1, 20, "0000000000055"},
    {"Croissant", "Bakery", "CRS", "pc", 125, 50, 1, 1, 18, ""},
    {"Basmati rice", "Grocery", "RICE-KG", "kg", 320, 200, 3, 2, 40, ""},
    {"Eggs (12)", "Dairy", "EGG-12", "pc", 390, 260, 4, 3, 12, "0000000000062"},
    {"Dish soap", "Household", "SOAP-D", "pc", 240, 130, 2, 1, 4, "0000000000079"},
    {"Paper towels", "Household", "PT-2", "pc", 310, 190, 3, 2, 9, "0000000000086"},
    {"Chocolate bar", "Snacks", "CHOC", "pc", 150, 70, 2, 1, 60, "0000000000093"},
    {"Potato chips", "Snacks", "CHIPS", "pc", 180, 90, 2, 1, 3, "0000000000109"},
};

TEST(ExampleProducts, TheTwelveInOrderForTwoDecimals) {
  const auto products = buildExampleProducts(2);
  // Stops the test on a length mismatch, because the loop indexes kExpected by product position.
  ASSERT_EQ(products.size(), std::size(kExpected));
  std::set<std::string> ids;
  for (size_t i = 0; i < products.size(); ++i) {
    const Product& p = products[i];
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.category, e.category);
    EXPECT_EQ(p.sku, e.sku);
    EXPECT_EQ(p.unit, e.unit);
    EXPECT_EQ(p.price, e.price2);
    EXPECT_EQ(p.cost, e.cost2);
    EXPECT_EQ(p.stock, e.stock);
    EXPECT_EQ(p.barcode, e.barcode);
    EXPECT_TRUE(p.trackStock);
    EXPECT_TRUE(p.active);
    EXPECT_FALSE(p.taxRate.has_value());
    EXPECT_FALSE(p.lowStockAt.has_value());
    EXPECT_FALSE(p.id.empty());
    ids.insert(p.id);
  }
  EXPECT_EQ(ids.size(), products.size());
  // Every call makes new records.
  EXPECT_NE(buildExampleProducts(2)[0].id, products[0].id);
}

TEST(ExampleProducts, MoneyFollowsTheCurrencyDecimals) {
  const auto whole = buildExampleProducts(0);
  const auto milli = buildExampleProducts(3);
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    EXPECT_EQ(whole[i].price, kExpected[i].price0);
    EXPECT_EQ(whole[i].cost, kExpected[i].cost0);
    // Holds because every example amount is a multiple of ten thousandths: 2750 thousandths is 275
    // with two decimals and 2750 with three.
    EXPECT_EQ(milli[i].price, kExpected[i].price2 * 10);
    EXPECT_EQ(milli[i].cost, kExpected[i].cost2 * 10);
  }
  EXPECT_EQ(whole[5].cost, 1);  // the croissant's 0.50 rounds up
  EXPECT_EQ(whole[0].cost, 0);  // the water's 0.45 rounds down
  EXPECT_EQ(milli[0].price, 1000);
  EXPECT_EQ(milli[0].cost, 450);
  // Decimals outside 0..3 are taken as the nearest allowed number.
  EXPECT_EQ(buildExampleProducts(7)[0].cost, 450);
  EXPECT_EQ(buildExampleProducts(-1)[0].cost, 0);
}

int ean13CheckDigit(const std::string& twelve) {
  int sum = 0;
  // Weights run 1, 3, 1, 3 from the left, so the twelfth digit counts three times: 000000000001
  // sums to 3 and gets check digit 7. The argument must hold at least twelve digits.
  for (size_t k = 0; k < 12; ++k) sum += (twelve[k] - '0') * (k % 2 == 0 ? 1 : 3);
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
  return (10 - sum % 10) % 10;
}

TEST(ExampleProducts, BarcodesAreTheEan13CodesOfOneToTen) {
  int next = 1;
  for (const Product& p : buildExampleProducts(2)) {
    // Products without a barcode use up no number, so the eggs, after croissant and rice, carry
    // the code of 6.
    if (p.barcode.empty()) continue;
    std::string twelve = std::to_string(next++);
    twelve.insert(0, 12 - twelve.size(), '0');
    EXPECT_EQ(p.barcode, twelve + std::to_string(ean13CheckDigit(twelve)));
  }
  EXPECT_EQ(next, 11);
}

TEST(ExampleProducts, NamesAndCategoriesAreTranslated) {
  const auto products =
      buildExampleProducts(2, [](const std::string& en) { return "[" + en + "]"; });
  EXPECT_EQ(products[6].name, "[Basmati rice]");
  EXPECT_EQ(products[6].category, "[Grocery]");
  EXPECT_EQ(products[6].sku, "RICE-KG");
  EXPECT_EQ(products[6].unit, "kg");
  EXPECT_EQ(products[0].barcode, "0000000000017");
}

TEST(ExampleProducts, StockValueAndLowStockOfTheCatalogue) {
  ShopData data;
  // The examples leave lowStockAt unset, so this level decides: 4 dish soaps and 3 chips fall
  // under it, while the next lowest, 9 paper towels, do not.
  data.settings.lowStockDefault = 5;
  for (const Product& p : buildExampleProducts(2)) data.products.put(p);
  // Cost times stock summed over the twelve, starting with 45 × 48 = 2160 for the water.
  EXPECT_EQ(stockValueAtCost(data), 33670);
  std::vector<std::string> low;
  for (const auto& p : data.products) {
    if (isLowStock(*p, data.settings)) low.push_back(p->name);
  }
  EXPECT_EQ(low, (std::vector<std::string>{"Dish soap", "Potato chips"}));
}

TEST(CatalogueHasSku, ExactTextHiddenProductsIncluded) {
  ShopData data;
  Product lower("Croissant, own", 100);
  lower.sku = "crs";
  data.products.put(lower);
  Product hidden("Old water", 100);
  hidden.sku = "WAT-500";
  hidden.active = false;
  data.products.put(hidden);
  EXPECT_FALSE(catalogueHasSku(data, "CRS"));
  EXPECT_TRUE(catalogueHasSku(data, "crs"));
  EXPECT_TRUE(catalogueHasSku(data, "WAT-500"));
  EXPECT_FALSE(catalogueHasSku(data, "WAT-500 "));
  EXPECT_FALSE(catalogueHasSku(ShopData{}, "CRS"));
}

}  // namespace
}  // namespace varnel
