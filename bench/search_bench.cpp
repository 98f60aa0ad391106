// The product search as a cashier types, over a catalogue of 30,000 products: each keystroke of
// "fresh", a whole barcode, a miss and the empty query, at the till panel's limit and at the
// products screen's. The catalogue is built in memory from a fixed seed, so every run searches the
// same products. The "hits" counter shows how many products each call returned.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/records.h"
#include "ops/product_search.h"

namespace varnel::bench {
namespace {

constexpr int kCatalogueSize = 30000;

const char* const kAdjectives[] = {
    "Fresh",   "Organic", "Frozen",  "Smoked", "Free-range", "Whole",     "Low-fat", "Spicy",
    "Sweet",   "Classic", "Premium", "Wild",   "Roasted",    "Salted",    "Unsalted", "Dark",
    "Crème",   "Golden",  "Red",     "Green",  "Mild",       "Extra",     "Light",   "Family",
    "Natural", "Baby",    "Crunchy", "Soft",   "Italian",    "Greek-style"};
const char* const kNouns[] = {
    "milk",    "bread",     "cheese",  "apples",   "coffee",   "tea",       "rice",    "pasta",
    "butter",  "yoghurt",   "juice",   "chicken",  "salmon",   "tomatoes",  "onions",  "potatoes",
    "biscuits", "crackers", "cereal",  "honey",    "jam",      "olive oil", "vinegar", "flour",
    "sugar",   "chocolate", "crisps",  "lemonade", "water",    "soap",      "shampoo", "sponges",
    "napkins", "batteries", "candles", "beans",    "lentils",  "oats",      "peppers", "jalapeños",
    "sausages", "ham",      "eggs",    "cream",    "mozzarella", "feta",    "pesto",   "noodles"};
const char* const kBrands[] = {"", "", "", "Halden ", "Northfield ", "Casa Vera ", "Bluebrook ",
                               "Sunmill ", "Øresund ", "Maple & Co ", "Tiroler ", "Kōyō "};
const char* const kSizes[] = {"",       " 500ml", " 1L",  " 2L",   " 200g", " 250g",  " 500g",
                              " 1kg",   " 6-pack", " 12 pcs", " 330ml", " 100g", " 750ml", " 2kg"};
const char* const kCategories[] = {
    "Dairy",     "Bakery",       "Drinks",   "Grocery",  "Frozen",     "Meat",   "Fish",
    "Fruit",     "Vegetables",   "Snacks",   "Household", "Personal care", "Baby", "Pets",
    "Breakfast", "Canned goods", "Épicerie", "Deli",      "Café & tea", "Spices", "Baking",
    "Sweets",    "Wine & beer",  "Cleaning", "Paper goods"};

std::string ean13(uint64_t number) {
  std::string digits = std::to_string(number % 1000000000000ULL);
  digits.insert(0, 12 - digits.size(), '0');
  int sum = 0;
  for (size_t k = 0; k < 12; ++k) sum += (digits[k] - '0') * (k % 2 == 0 ? 1 : 3);
  digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
  return digits;
}

ShopData makeCatalogue() {
  std::mt19937_64 rng(20261217);  // the engine's sequence is fixed by the standard
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  ShopData data;
  for (int i = 0; i < kCatalogueSize; ++i) {
    Product p;
    p.id = "bench" + std::to_string(i);
    p.name = std::string(kBrands[pick(std::size(kBrands))]) + kAdjectives[pick(std::size(kAdjectives))] +
             " " + kNouns[pick(std::size(kNouns))] + kSizes[pick(std::size(kSizes))];
    const size_t category = pick(std::size(kCategories));
    p.category = kCategories[category];
    std::string prefix = p.category.substr(0, 3);
    for (char& c : prefix) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    p.sku = prefix + "-" + std::to_string(10000 + i);
    if (pick(10) != 0) p.barcode = ean13(rng());
    p.price = static_cast<int64_t>(50 + pick(5000));
    p.cost = p.price * 6 / 10;
    p.stock = static_cast<double>(pick(200));
    p.active = pick(33) != 0;
    data.products.put(p);
  }
  return data;
}

const ShopData& catalogue() {
  static const ShopData data = makeCatalogue();
  return data;
}

// A barcode of an active product in the middle of the catalogue.
std::string someBarcode() {
  const ShopData& data = catalogue();
  for (size_t i = data.products.size() / 2; i < data.products.size(); ++i) {
    const Product& p = *data.products.at(i);
    if (p.active && !p.barcode.empty()) return p.barcode;
  }
  return {};
}

void BM_SearchProducts(benchmark::State& state, std::string query, int limit) {
  const ShopData& data = catalogue();
  if (query == "<barcode>") query = someBarcode();
  size_t hits = 0;
  for (auto _ : state) {
    auto found = searchProducts(data, query, limit);
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}

// A keystroke right after a product was edited: the edited product's texts are lower-cased again,
// the rest are checked and kept.
void BM_SearchAfterAnEdit(benchmark::State& state) {
  ShopData data = makeCatalogue();
  size_t k = 0;
  for (auto _ : state) {
    Product& p = *data.products.at((k * 7919) % data.products.size());
    p.name = (k % 2 ? "Fresh " : "Frozen ") + std::to_string(k);
    ++k;
    auto found = searchProducts(data, "fresh", kTillPanelLimit);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_SearchAfterAnEdit)->Unit(benchmark::kMillisecond);

// The first keystroke after a load or a restore: the new data has no index yet, so every text is
// lower-cased once.
void BM_SearchAfterALoad(benchmark::State& state) {
  ShopData data = makeCatalogue();
  for (auto _ : state) {
    data.productSearch.index.reset();
    auto found = searchProducts(data, "fresh", kTillPanelLimit);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_SearchAfterALoad)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool registered = [] {
  const std::pair<const char*, const char*> queries[] = {
      {"f", "f"},           {"fr", "fr"},     {"fre", "fre"},     {"fres", "fres"},
      {"fresh", "fresh"},   {"barcode", "<barcode>"}, {"miss", "qzxv"}, {"empty", ""}};
  for (int limit : {kTillPanelLimit, kProductsScreenLimit}) {
    for (const auto& [label, query] : queries) {
      const std::string name = std::string("BM_SearchProducts/") + label + "/limit:" +
                               std::to_string(limit);
      benchmark::RegisterBenchmark(name.c_str(), BM_SearchProducts, std::string(query), limit)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace varnel::bench
