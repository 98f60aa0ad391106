#include "ops/example_products.h"

#include <algorithm>

#include "io/translation.h"
#include "model/rounding.h"

namespace varnel {

namespace {

struct ExampleProduct {
  std::string_view name;      // English; translated when the product is made
  std::string_view category;
  const char* sku;
  const char* unit;
  int64_t priceMilli;  // the amount in thousandths of a currency unit, so that it is exact
  int64_t costMilli;
  double stock;
  const char* barcode;  // EAN-13 of 1, 2, ... for the products that carry one
};

constexpr ExampleProduct kExamples[] = {
    {trKey("Bottled water 500ml"), trKey("Drinks"),
     "WAT-500", "pc", 1000, 450, 48, "0000000000017"},
    {trKey("Orange juice 1L"), trKey("Drinks"),
     "OJ-1L", "pc", 2750, 1600, 24, "0000000000024"},
    {trKey("Fresh milk 1L"), trKey("Dairy"),
     "MLK-1L", "pc", 1950, 1200, 30, "0000000000031"},
    {trKey("Cheddar cheese 200g"), trKey("Dairy"),
     "CHD-200", "pc", 3500, 2100, 15, "0000000000048"},
    {trKey("White bread"), trKey("Bakery"),
     "BRD-W", "pc", 2250, 1100, 20, "0000000000055"},
    {trKey("Croissant"), trKey("Bakery"),
     "CRS", "pc", 1250, 500, 18, ""},
    {trKey("Basmati rice"), trKey("Grocery"),
     "RICE-KG", "kg", 3200, 2000, 40, ""},
    {trKey("Eggs (12)"), trKey("Dairy"),
     "EGG-12", "pc", 3900, 2600, 12, "0000000000062"},
    {trKey("Dish soap"), trKey("Household"),
     "SOAP-D", "pc", 2400, 1300, 4, "0000000000079"},
    {trKey("Paper towels"), trKey("Household"),
     "PT-2", "pc", 3100, 1900, 9, "0000000000086"},
    {trKey("Chocolate bar"), trKey("Snacks"),
     "CHOC", "pc", 1500, 700, 60, "0000000000093"},
    {trKey("Potato chips"), trKey("Snacks"),
     "CHIPS", "pc", 1800, 900, 3, "0000000000109"},
};

// An amount given in thousandths of a unit, in minor units of a currency with `factor` minor units
// to the unit, halves away from zero. The quotient is exact in binary whenever it is a half.
int64_t toMinorUnits(int64_t milli, int64_t factor) {
  return roundHalfAway(static_cast<double>(milli * factor) / 1000.0);
}

}  // namespace

std::vector<Product> buildExampleProducts(int currencyDecimals, const TranslateText& translate) {
  const int decimals = std::clamp(currencyDecimals, 0, 3);
  int64_t factor = 1;
  for (int k = 0; k < decimals; ++k) factor *= 10;

  std::vector<Product> products;
  products.reserve(std::size(kExamples));
  for (const ExampleProduct& e : kExamples) {
    const std::string name = translate ? translate(std::string(e.name)) : std::string(e.name);
    Product p(name, toMinorUnits(e.priceMilli, factor));
    p.category = translate ? translate(std::string(e.category)) : std::string(e.category);
    p.sku = e.sku;
    p.unit = e.unit;
    p.cost = toMinorUnits(e.costMilli, factor);
    p.stock = e.stock;
    p.barcode = e.barcode;
    p.trackStock = true;
    p.active = true;
    p.taxRate.reset();
    p.lowStockAt.reset();
    products.push_back(std::move(p));
  }
  return products;
}

bool catalogueHasSku(const ShopData& data, std::string_view sku) {
  return std::any_of(data.products.begin(), data.products.end(),
                     [sku](const auto& p) { return p->sku == sku; });
}

}  // namespace varnel
