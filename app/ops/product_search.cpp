#include "ops/product_search.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "io/text_util.h"
#include "model/rounding.h"

namespace varnel {

namespace {

enum Rank : uint8_t {
  kCodeEquals = 0,
  kNameStarts = 1,
  kWordStarts = 2,
  kContains = 3,
};

// One product that matched: where its lower-case name sits in the call's name buffer, and the
// keys it is sorted by. The name buffer grows while products are added, so names are kept as
// offsets until every product has been seen. 32-bit offsets are ample: the whole catalogue is one
// stored document of at most 8 MiB.
struct Hit {
  uint64_t prefix;  // codeUnitOrderPrefix of the lower-case name
  uint32_t nameOffset;
  uint32_t nameLength;
  uint32_t index;  // catalogue position
  uint8_t rank;
};

bool hasWhiteSpace(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    i += readCodePoint(s, i, cp);
    if (isWhiteSpaceCodePoint(cp)) return true;
  }
  return false;
}

// True when the code point that ends just before byte `pos` of the well-formed UTF-8 text is
// white space, that is when a word of the text starts at `pos`.
bool whiteSpaceBefore(std::string_view s, size_t pos) {
  const auto last = static_cast<unsigned char>(s[pos - 1]);
  if (last < 0x80) return isWhiteSpaceCodePoint(last);
  size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && pos - start < 4)
    --start;
  char32_t cp;
  readCodePoint(s, start, cp);
  return isWhiteSpaceCodePoint(cp);
}

// The rank of a lower-case name against q by the name alone: starts with q, a word starts with
// q, contains q, or none (-1). q is not empty and has no white space at either end, so an
// occurrence right after white space is the start of a word, and that word starts with q exactly
// when q holds no white space itself.
int nameRank(std::string_view name, std::string_view q, bool qHasWhiteSpace) {
  size_t pos = name.find(q);
  if (pos == std::string_view::npos) return -1;
  if (pos == 0) return kNameStarts;
  if (!qHasWhiteSpace) {
    for (; pos != std::string_view::npos; pos = name.find(q, pos + 1)) {
      if (whiteSpaceBefore(name, pos)) return kWordStarts;
    }
  }
  return kContains;
}

bool contains(std::string_view text, std::string_view q) {
  return text.find(q) != std::string_view::npos;
}

}  // namespace

std::vector<std::shared_ptr<Product>> searchProducts(const ShopData& data, std::string_view query,
                                                     int limit,
                                                     std::optional<std::string_view> category) {
  std::vector<std::shared_ptr<Product>> result;
  if (limit <= 0) return result;

  const std::string q = lowerQuery(query);
  const bool qHasWhiteSpace = hasWhiteSpace(q);

  // Each field is lower-cased at most once per call: barcode and SKU into reused buffers, the name
  // into the shared name buffer (kept only for products that match), the category only when
  // nothing else has matched. The sort then works on precomputed keys alone. The name buffer and
  // the hits are sized for the whole catalogue at once: growing them step by step costs more time
  // than the reservation costs memory, of which only the pages that matches fill are touched.
  std::string names;
  names.reserve(data.products.size() * 32);
  std::string barcode, sku, cat;
  std::vector<Hit> hits;
  hits.reserve(data.products.size());

  uint32_t index = 0;
  for (const auto& ptr : data.products) {
    const uint32_t at = index++;
    const Product& p = *ptr;
    if (!p.active) continue;
    if (category && p.category != *category) continue;

    const size_t nameOffset = names.size();
    int rank;
    if (q.empty()) {
      appendLowerText(names, p.name);
      rank = kCodeEquals;
    } else {
      barcode.clear();
      appendLowerText(barcode, p.barcode);
      sku.clear();
      appendLowerText(sku, p.sku);
      appendLowerText(names, p.name);
      const std::string_view name(names.data() + nameOffset, names.size() - nameOffset);
      if (barcode == q || sku == q) {
        rank = kCodeEquals;
      } else {
        rank = nameRank(name, q, qHasWhiteSpace);
        if (rank < 0 && (contains(sku, q) || contains(barcode, q))) rank = kContains;
        if (rank < 0) {
          cat.clear();
          appendLowerText(cat, p.category);
          if (contains(cat, q)) rank = kContains;
        }
      }
      if (rank < 0) {
        names.resize(nameOffset);
        continue;
      }
    }
    const std::string_view name(names.data() + nameOffset, names.size() - nameOffset);
    hits.push_back(Hit{codeUnitOrderPrefix(name), static_cast<uint32_t>(nameOffset),
                       static_cast<uint32_t>(name.size()), at, static_cast<uint8_t>(rank)});
  }

  const char* base = names.data();
  auto before = [base](const Hit& a, const Hit& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = compareCodeUnits(std::string_view(base + a.nameOffset, a.nameLength),
                                   std::string_view(base + b.nameOffset, b.nameLength));
    if (c != 0) return c < 0;
    return a.index < b.index;
  };
  const size_t count = std::min(hits.size(), static_cast<size_t>(limit));
  if (count < hits.size()) {
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count), hits.end(),
                      before);
  } else {
    std::sort(hits.begin(), hits.end(), before);
  }

  result.reserve(count);
  for (size_t k = 0; k < count; ++k) result.push_back(data.products.at(hits[k].index));
  return result;
}

std::shared_ptr<Product> findProductByCode(const ShopData& data, std::string_view code) {
  const std::string c = lowerQuery(code);
  if (c.empty()) return nullptr;
  std::string folded;
  for (const auto& ptr : data.products) {
    if (!ptr->active) continue;
    folded.clear();
    appendLowerText(folded, ptr->barcode);
    if (folded == c) return ptr;
    folded.clear();
    appendLowerText(folded, ptr->sku);
    if (folded == c) return ptr;
  }
  return nullptr;
}

std::vector<std::string> listCategories(const ShopData& data) {
  std::vector<std::string> found;
  {
    std::unordered_set<std::string_view> seen;
    for (const auto& ptr : data.products) {
      if (!ptr->active || ptr->category.empty()) continue;
      if (seen.insert(ptr->category).second) found.push_back(ptr->category);
    }
  }
  std::vector<std::string> lowered;
  lowered.reserve(found.size());
  for (const auto& c : found) lowered.push_back(lowerText(c));
  std::vector<size_t> order(found.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return compareCodeUnits(lowered[a], lowered[b]) < 0;
  });
  std::vector<std::string> result;
  result.reserve(found.size());
  for (size_t k : order) result.push_back(std::move(found[k]));
  return result;
}

bool isLowStock(const Product& product, const Settings& settings) {
  if (!product.trackStock || !product.active) return false;
  const double alertAt = product.lowStockAt ? *product.lowStockAt : settings.lowStockDefault;
  return product.stock <= alertAt;
}

int64_t stockValueAtCost(const ShopData& data) {
  int64_t total = 0;
  for (const auto& ptr : data.products) {
    const Product& p = *ptr;
    if (!p.active || !p.trackStock || !(p.stock > 0)) continue;
    const double value = p.stock * static_cast<double>(p.cost);
    // A value beyond the range of minor units (only ever from absurd stored numbers) counts as
    // the largest one of its sign rather than wrapping around.
    const int64_t rounded = roundHalfAway(value);
    if (__builtin_add_overflow(total, rounded, &total)) {
      return rounded > 0 ? std::numeric_limits<int64_t>::max()
                         : std::numeric_limits<int64_t>::min();
    }
  }
  return total;
}

}  // namespace varnel
