// Finding products: the ranked text search behind the till's product panel, the products screen and
// the receive-stock suggestions; the exact code lookup that serves barcode scanners; the category
// list; the name order; the low-stock rule and the stock value at cost.
//
// All of them read the catalogue as it is in memory, in its insertion order, and change nothing.
// The search and the code lookup keep the catalogue's texts lower-cased in an index of their own,
// which each call checks against the records first, so a product changed anywhere is found by its
// new texts at once. Hidden products (`active` off) are never found, listed, low or counted. Texts
// are matched and ordered through their lower-case forms (ops/text_fold.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "ops/text_fold.h"

namespace varnel {

// The limits the screens pass to searchProducts.
inline constexpr int kProductsScreenLimit = 100000;
inline constexpr int kTillPanelLimit = 120;
inline constexpr int kTillEnterLimit = 2;  // enough to tell a single hit from several
inline constexpr int kReceiveSuggestionsLimit = 6;

// At most `limit` active products (of `category` only, compared exactly, when one is given) that
// match the query, best first. The query is trimmed and lower-cased; an empty query matches every
// candidate. Ranks, best first: the barcode or SKU equals the query; the name starts with it; a
// word of the name (split at white space) starts with it; the name, SKU, barcode or category
// contains it. Within a rank products are ordered by name (compareByName), then by catalogue
// order. The products are the catalogue's own records.
std::vector<std::shared_ptr<Product>> searchProducts(
    const ShopData& data, std::string_view query, int limit,
    std::optional<std::string_view> category = std::nullopt);

// The first active product, in catalogue order, whose barcode or SKU equals the trimmed text
// without regard to case; null when the text is blank or nothing matches. Only whole codes match.
std::shared_ptr<Product> findProductByCode(const ShopData& data, std::string_view code);

// The distinct non-empty categories of the active products, as stored (texts that differ only in
// case are two categories), ordered by their lower-case forms; texts whose lower-case forms are
// equal keep the order in which the catalogue first shows them.
std::vector<std::string> listCategories(const ShopData& data);

// Negative, zero or positive as the first record's name orders before, equal to or after the
// second's, without regard to case. Serves products, customers and suppliers alike.
template <class A, class B> int compareByName(const A& a, const B& b) {
  return compareLowerText(a.name, b.name);
}

// True for an active product that tracks stock and whose stock is at most its own alert level, or
// the store's default level when it has none.
bool isLowStock(const Product& product, const Settings& settings);

// The sum over the active products that track stock and have stock above zero of stock × cost,
// each product's value rounded half away from zero to a whole minor unit before it is added.
// A sum beyond the range of minor units stops at the largest value.
int64_t stockValueAtCost(const ShopData& data);

}  // namespace varnel
