#include "ops/product_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "io/text_util.h"
#include "ops/example_products.h"

namespace varnel {
namespace {

using Products = std::vector<std::shared_ptr<Product>>;

std::vector<std::string> namesOf(const Products& products) {
  std::vector<std::string> names;
  for (const auto& p : products) names.push_back(p->name);
  return names;
}

Product makeProduct(std::string name, std::string category = "", std::string sku = "",
                    std::string barcode = "") {
  Product p(std::move(name), 100);
  p.category = std::move(category);
  p.sku = std::move(sku);
  p.barcode = std::move(barcode);
  return p;
}

// The example catalogue followed by products placed so that the order of a result shows each
// product's rank: a product of a better rank whose name sorts later, and one of a worse rank whose
// name sorts earlier, pin a product's rank between them.
class SearchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Product& p : buildExampleProducts(2)) data.products.put(p);
    data.products.put(makeProduct("Milk chocolate", "Snacks", "MC-100"));
    data.products.put(makeProduct("Rice cakes", "Snacks", "RC-1"));
    data.products.put(makeProduct("Rice-kg scoop", "Tools", "SC-1"));
    data.products.put(makeProduct("Arborio", "Rice", "ARB"));
    data.products.put(makeProduct("Sugar kg bag", "Grocery", "SUG"));
    data.products.put(makeProduct("Apple 1kg", "Fruit", "APL"));
    data.products.put(makeProduct("Zebra cakes", "Snacks", "ZC", "ABC-77"));
    Product hidden = makeProduct("Old milk", "Dairy", "OLD-1", "4006381333931");
    hidden.active = false;
    data.products.put(hidden);
  }

  ShopData data;
};

TEST_F(SearchFixture, RanksAndOrdersMatches) {
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Name start (rank 1) before word start (rank 2), whatever the catalogue order; the query
      // is trimmed and lower-cased.
      {"  MILK  ", {"Milk chocolate", "Fresh milk 1L"}},
      // SKU equal (rank 0) before a name that starts with the query.
      {"rice-kg", {"Basmati rice", "Rice-kg scoop"}},
      // Word start (2) between name starts (1) and a category match (3).
      {"rice", {"Rice cakes", "Rice-kg scoop", "Basmati rice", "Arborio"}},
      // Inside the SKU (3): after a word start, and among the other contains-matches by name.
      {"kg", {"Sugar kg bag", "Apple 1kg", "Basmati rice", "Rice-kg scoop"}},
      // Part of a barcode (3), the whole barcode (0).
      {"abc", {"Zebra cakes"}},
      {"abc-77", {"Zebra cakes"}},
      {"ABC-77 ", {"Zebra cakes"}},
      // The category alone (3), by name within the rank.
      {"dairy", {"Cheddar cheese 200g", "Eggs (12)", "Fresh milk 1L"}},
      {"1l", {"Fresh milk 1L", "Orange juice 1L"}},
      {"cakes", {"Rice cakes", "Zebra cakes"}},
      // A query with white space inside never starts a single word; it may start the name.
      {"fresh milk", {"Fresh milk 1L"}},
      {"milk 1l", {"Fresh milk 1L"}},
      {"0000000000017", {"Bottled water 500ml"}},
      {"nothing like this", {}},
      // The hidden product is not found, not even by its whole barcode.
      {"4006381333931", {}},
      {"old milk", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namesOf(searchProducts(data, c.query, 120)), c.expected) << "query " << c.query;
  }
}

TEST_F(SearchFixture, BlankQueryListsEveryActiveProductByNameUpToTheLimit) {
  const auto all = namesOf(searchProducts(data, " \t ", kProductsScreenLimit));
  ASSERT_EQ(all.size(), 19u);  // 12 examples and 7 others; the hidden one is left out
  EXPECT_EQ(all.front(), "Apple 1kg");
  EXPECT_EQ(all[1], "Arborio");
  EXPECT_EQ(all.back(), "Zebra cakes");
  for (size_t k = 1; k < all.size(); ++k) EXPECT_LT(compareLowerText(all[k - 1], all[k]), 0);

  EXPECT_EQ(namesOf(searchProducts(data, "", 2)), (std::vector<std::string>{"Apple 1kg", "Arborio"}));
  EXPECT_TRUE(searchProducts(data, "", 0).empty());
  EXPECT_TRUE(searchProducts(data, "milk", -5).empty());
}

TEST_F(SearchFixture, CategoryIsMatchedExactly) {
  EXPECT_EQ(namesOf(searchProducts(data, "", 120, "Dairy")),
            (std::vector<std::string>{"Cheddar cheese 200g", "Eggs (12)", "Fresh milk 1L"}));
  EXPECT_TRUE(searchProducts(data, "", 120, "dairy").empty());
  EXPECT_EQ(namesOf(searchProducts(data, "milk", 120, "Snacks")),
            (std::vector<std::string>{"Milk chocolate"}));
  // The empty category is a category like any other once it is asked for.
  EXPECT_TRUE(searchProducts(data, "", 120, "").empty());
}

TEST_F(SearchFixture, GivesTheCatalogueOwnRecords) {
  auto found = searchProducts(data, "croissant", 2);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], data.products.find(found[0]->id));
}

// The lower-case texts are kept between searches: every change of the catalogue shows at the next
// search, whichever way the record was changed (assigned through the catalogue, edited through a
// shared pointer, removed, hidden, or the whole catalogue replaced).
TEST_F(SearchFixture, ChangesToTheCatalogueShowAtTheNextSearch) {
  ASSERT_EQ(namesOf(searchProducts(data, "croissant", 5)), std::vector<std::string>{"Croissant"});
  std::shared_ptr<Product> croissant = searchProducts(data, "croissant", 5)[0];

  Product renamed = *croissant;
  renamed.name = "Pain au chocolat";
  data.products.put(renamed);
  EXPECT_TRUE(searchProducts(data, "croissant", 5).empty());
  EXPECT_EQ(namesOf(searchProducts(data, "pain au", 5)), std::vector<std::string>{"Pain au chocolat"});

  // Same length, changed in place by a holder of the record.
  croissant->name = "Pain au chocolaT";
  croissant->name.back() = 'X';
  EXPECT_EQ(namesOf(searchProducts(data, "chocolax", 5)), std::vector<std::string>{"Pain au chocolaX"});
  croissant->sku = "NEW-SKU";
  EXPECT_EQ(findProductByCode(data, "new-sku"), croissant);

  const std::string milk = searchProducts(data, "milk chocolate", 1).at(0)->id;
  ASSERT_TRUE(data.products.erase(milk));
  EXPECT_TRUE(searchProducts(data, "milk chocolate", 5).empty());
  // The products after it moved up one place and are still found as themselves.
  auto rice = searchProducts(data, "rice cakes", 5);
  ASSERT_EQ(rice.size(), 1u);
  EXPECT_EQ(rice[0], data.products.find(rice[0]->id));
  EXPECT_EQ(findProductByCode(data, "ABC-77")->name, "Zebra cakes");

  data.products.find(rice[0]->id)->active = false;
  EXPECT_TRUE(searchProducts(data, "rice cakes", 5).empty());

  ShopData other;
  other.products.put(makeProduct("Rice cakes", "Snacks", "RC-9"));
  EXPECT_EQ(searchProducts(other, "rice cakes", 5).at(0), other.products.at(0));
  EXPECT_TRUE(searchProducts(data, "rice cakes", 5).empty());
  data.products.clear();
  EXPECT_TRUE(searchProducts(data, "", 5).empty());
  EXPECT_EQ(findProductByCode(data, "ABC-77"), nullptr);
}

TEST(SearchProducts, WordsSplitAtAnyWhiteSpace) {
  ShopData data;
  data.products.put(makeProduct("Pan-dulce"));              // contains only (3)
  data.products.put(makeProduct("Zpan\u00A0dulce"));        // word after a no-break space (2)
  data.products.put(makeProduct("Yerba\u3000Dulce"));       // ideographic space (2)
  data.products.put(makeProduct("Xylo\t\n  dulce"));        // a run of white space (2)
  data.products.put(makeProduct("Dulcet"));                 // name start (1)
  EXPECT_EQ(namesOf(searchProducts(data, "DULCE", 10)),
            (std::vector<std::string>{"Dulcet", "Xylo\t\n  dulce", "Yerba\u3000Dulce",
                                      "Zpan\u00A0dulce", "Pan-dulce"}));
}

TEST(SearchProducts, FoldsCaseBeyondAscii) {
  ShopData data;
  data.products.put(makeProduct("\u0130ZM\u0130R KAHVES\u0130"));
  data.products.put(makeProduct("Gro\u00DFe Stra\u00DFe"));
  data.products.put(makeProduct("\u039F\u03A5\u0396\u039F"));
  EXPECT_EQ(namesOf(searchProducts(data, "izmir", 10)),
            (std::vector<std::string>{"\u0130ZM\u0130R KAHVES\u0130"}));
  EXPECT_EQ(namesOf(searchProducts(data, "kahvesi", 10)),
            (std::vector<std::string>{"\u0130ZM\u0130R KAHVES\u0130"}));
  EXPECT_EQ(namesOf(searchProducts(data, "STRA\u1E9EE", 10)),
            (std::vector<std::string>{"Gro\u00DFe Stra\u00DFe"}));
  EXPECT_TRUE(searchProducts(data, "strasse", 10).empty());  // no expansion of ß
  EXPECT_EQ(namesOf(searchProducts(data, "\u03BF\u03C5\u03B6\u03BF", 10)),
            (std::vector<std::string>{"\u039F\u03A5\u0396\u039F"}));
}

TEST(SearchProducts, OrdersNamesByUtf16CodeUnits) {
  ShopData data;
  data.products.put(makeProduct("\uFF21pple"));        // full-width A: U+FF41 once lowered
  data.products.put(makeProduct("\U0001F34Eapple"));   // surrogates D83C DF4E
  data.products.put(makeProduct("zebra"));
  EXPECT_EQ(namesOf(searchProducts(data, "", 10)),
            (std::vector<std::string>{"zebra", "\U0001F34Eapple", "\uFF21pple"}));
  EXPECT_LT(compareByName(*data.products.at(1), *data.products.at(0)), 0);
}

TEST(SearchProducts, EqualNamesKeepCatalogueOrder) {
  ShopData data;
  data.products.put(makeProduct("apple", "", "B"));
  data.products.put(makeProduct("APPLE", "", "A"));
  data.products.put(makeProduct("Apple", "", "C"));
  EXPECT_EQ(namesOf(searchProducts(data, "", 10)),
            (std::vector<std::string>{"apple", "APPLE", "Apple"}));
  EXPECT_EQ(namesOf(searchProducts(data, "app", 2)), (std::vector<std::string>{"apple", "APPLE"}));
}

// The plain reading of the ranking rules, without the shortcuts of the real search: every field
// lowered, words split out one by one, all matches sorted in full.
std::vector<std::string> referenceSearch(const ShopData& data, std::string_view query,
                                         size_t limit) {
  const std::string q = lowerText(trimText(query));
  struct Entry {
    int rank;
    std::string name;
    size_t index;
    const Product* product;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < data.products.size(); ++i) {
    const Product& p = *data.products.at(i);
    if (!p.active) continue;
    const std::string name = lowerText(p.name), sku = lowerText(p.sku);
    const std::string barcode = lowerText(p.barcode), category = lowerText(p.category);
    int rank = -1;
    if (q.empty() || barcode == q || sku == q) {
      rank = 0;
    } else if (name.rfind(q, 0) == 0) {
      rank = 1;
    } else {
      std::vector<std::string> words{""};
      for (size_t k = 0; k < name.size();) {
        char32_t cp;
        size_t len = readCodePoint(name, k, cp);
        if (isWhiteSpaceCodePoint(cp)) {
          if (!words.back().empty()) words.emplace_back();
        } else {
          words.back() += name.substr(k, len);
        }
        k += len;
      }
      for (const auto& w : words) {
        if (!w.empty() && w.rfind(q, 0) == 0) rank = 2;
      }
      if (rank < 0) {
        for (const std::string* f : {&name, &sku, &barcode, &category}) {
          if (f->find(q) != std::string::npos) rank = 3;
        }
      }
    }
    if (rank >= 0) entries.push_back({rank, name, i, &p});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    int c = compareCodeUnits(a.name, b.name);
    if (c != 0) return c < 0;
    return a.index < b.index;
  });
  std::vector<std::string> out;
  for (size_t k = 0; k < entries.size() && k < limit; ++k) out.push_back(entries[k].product->name);
  return out;
}

TEST(SearchProducts, MatchesThePlainReadingOfTheRules) {
  // Names drawn from pieces that meet the tricky spots: long shared starts (beyond the eight
  // bytes of a sort key), NUL bytes, U+E000..U+FFFF against code points above U+FFFF, case
  // mappings, white space of several kinds and words repeated inside one name.
  const std::vector<std::string> pieces = {
      "fresh", "Fresh", "FRESH", "fr", "esh", " ", "\u00A0", "\t", "-", "milk", "MILK", "mil",
      "\uFF21", "\U0001F34E", "\u0130", "i", "\u00DF", "\u1E9E", "\u03A3", "\u03C3", "abcdefgh",
      "ABCDEFGHI", std::string("\0", 1), "1l", "\xFF"};
  std::mt19937 rng(20240611);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto text = [&](size_t maxPieces) {
    std::string s;
    const size_t n = pick(maxPieces + 1);
    for (size_t k = 0; k < n; ++k) s += pieces[pick(pieces.size())];
    return s;
  };
  ShopData data;
  for (int i = 0; i < 400; ++i) {
    Product p = makeProduct(text(5), text(2), text(2), text(2));
    p.active = pick(10) != 0;
    data.products.put(p);
  }
  std::vector<std::string> queries = {"", " ", "fresh", "FR", "esh", "milk", "fresh milk", "i",
                                      "\u0130", "\u00DF", "\u03C3", "\uFF41", "\U0001F34E", "1L",
                                      "abcdefgh", "-", " mil ", std::string("\0", 1), "\uFFFD"};
  for (int i = 0; i < 40; ++i) queries.push_back(text(3));
  for (const auto& q : queries) {
    for (int limit : {1, 2, 6, 120, kProductsScreenLimit}) {
      EXPECT_EQ(namesOf(searchProducts(data, q, limit)),
                referenceSearch(data, q, static_cast<size_t>(limit)))
          << "query [" << q << "] limit " << limit;
    }
  }
}

TEST_F(SearchFixture, FindProductByCodeMatchesWholeCodesOnly) {
  struct Case {
    const char* code;
    const char* expected;  // null: none
  };
  const Case cases[] = {
      {" 0000000000017 ", "Bottled water 500ml"},
      {"000000000001", nullptr},  // the first twelve digits alone
      {"rice-kg", "Basmati rice"},
      {"RICE-KG", "Basmati rice"},
      {"\tabc-77\n", "Zebra cakes"},
      {"abc", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"4006381333931", nullptr},  // hidden
      {"OLD-1", nullptr},          // hidden
      {"Croissant", nullptr},      // names are not codes
  };
  for (const Case& c : cases) {
    auto found = findProductByCode(data, c.code);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.code;
    } else {
      ASSERT_NE(found, nullptr) << c.code;
      EXPECT_EQ(found->name, c.expected) << c.code;
      EXPECT_EQ(found, data.products.find(found->id));
    }
  }
}

TEST(FindProductByCode, FirstActiveMatchInCatalogueOrderWins) {
  ShopData data;
  Product hidden = makeProduct("Hidden", "", "X1");
  hidden.active = false;
  data.products.put(hidden);
  data.products.put(makeProduct("By SKU", "", "X1"));
  data.products.put(makeProduct("By barcode", "", "", "x1"));
  data.products.put(makeProduct("Turkish", "", "", "\u0130-5"));
  EXPECT_EQ(findProductByCode(data, "x1")->name, "By SKU");
  EXPECT_EQ(findProductByCode(data, "I-5")->name, "Turkish");
}

TEST(ListCategories, DistinctNonEmptyActiveCategoriesByLowerCase) {
  ShopData data;
  data.products.put(makeProduct("a", "drinks"));
  data.products.put(makeProduct("b", "Dairy"));
  data.products.put(makeProduct("c", ""));
  data.products.put(makeProduct("d", "drinks"));
  data.products.put(makeProduct("e", "dairy"));  // differs only in case: a second category
  data.products.put(makeProduct("f", " Bakery"));  // kept as stored, white space and all
  data.products.put(makeProduct("g", "\u00C9picerie"));
  data.products.put(makeProduct("h", "Zoo"));
  Product hidden = makeProduct("i", "Archive");
  hidden.active = false;
  data.products.put(hidden);
  EXPECT_EQ(listCategories(data), (std::vector<std::string>{" Bakery", "Dairy", "dairy", "drinks",
                                                            "Zoo", "\u00C9picerie"}));
  EXPECT_TRUE(listCategories(ShopData{}).empty());
}

TEST(IsLowStock, OwnLevelOrStoreDefault) {
  struct Case {
    bool trackStock;
    bool active;
    double stock;
    std::optional<double> lowStockAt;
    double storeDefault;
    bool expected;
  };
  const Case cases[] = {
      {true, true, 0, std::nullopt, 5, true},
      {true, true, 0, std::nullopt, -1, false},
      {true, true, 5, 5.0, 0, true},  // at the level counts as low
      {true, true, 5.001, 5.0, 10, false},  // the product's own level wins over the default
      {true, true, 3, 2.0, 10, false},
      {true, true, 0, 0.0, 5, true},
      {true, true, 12, std::nullopt, 12, true},
      {true, true, -2, std::nullopt, -1, true},
      {false, true, 0, std::nullopt, 5, false},  // stock not tracked
      {true, false, 0, std::nullopt, 5, false},  // hidden
  };
  for (const Case& c : cases) {
    Product p = makeProduct("p");
    p.trackStock = c.trackStock;
    p.active = c.active;
    p.stock = c.stock;
    p.lowStockAt = c.lowStockAt;
    Settings s;
    s.lowStockDefault = c.storeDefault;
    EXPECT_EQ(isLowStock(p, s), c.expected)
        << "stock " << c.stock << " own " << c.lowStockAt.value_or(-999) << " default "
        << c.storeDefault;
  }
}

TEST(StockValueAtCost, EachProductRoundedOnItsOwn) {
  auto add = [](ShopData& d, double stock, int64_t cost, bool track = true, bool active = true) {
    Product p = makeProduct("p");
    p.stock = stock;
    p.cost = cost;
    p.trackStock = track;
    p.active = active;
    d.products.put(p);
  };
  ShopData data;
  EXPECT_EQ(stockValueAtCost(data), 0);
  add(data, 3, 125);      // 375
  add(data, 0.5, 33);     // 16.5 -> 17
  add(data, -2, 500);     // below zero: nothing
  add(data, 0, 500);      // nothing
  add(data, 10, 999, false);         // not tracked
  add(data, 10, 999, true, false);   // hidden
  EXPECT_EQ(stockValueAtCost(data), 392);

  ShopData halves;
  add(halves, 0.5, 1);  // 0.5 -> 1
  add(halves, 0.5, 1);  // 0.5 -> 1: rounding the sum instead would give 1
  add(halves, 0.25, 1);  // 0.25 -> 0
  EXPECT_EQ(stockValueAtCost(halves), 2);
}

TEST(StockValueAtCost, AbsurdAmountsStopAtTheLargestValue) {
  ShopData data;
  for (int k = 0; k < 3; ++k) {
    Product p = makeProduct("p");
    p.stock = 4e18;
    p.cost = 1;
    data.products.put(p);
  }
  EXPECT_EQ(stockValueAtCost(data), INT64_MAX);
}

}  // namespace
}  // namespace varnel
