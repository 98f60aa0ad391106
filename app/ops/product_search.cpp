#include "ops/product_search.h"

#include <algorithm>
#include <cstring>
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

// One product that matched: its catalogue position and the keys it is sorted by.
struct Hit {
  uint64_t prefix;  // codeUnitOrderPrefix of the lower-case name
  uint32_t index;   // catalogue position
  uint8_t rank;
};

// The catalogue's searchable texts (name, SKU, barcode, category), lower-cased once, one entry per
// catalogue position. Product records are shared and changed in place by their holders, so no
// single place sees every change; instead each search first checks the stored texts against the
// records, byte for byte, which costs far less than lower-casing them again. An entry whose texts
// changed (or a catalogue that gained or lost products) is lower-cased anew; the rest is kept.
class SearchIndex {
 public:
  enum Field { kName, kSku, kBarcode, kCategory, kFields };

  struct Entry {
    uint32_t raw[kFields];      // where each field's text as stored starts in raw_
    uint32_t rawLength[kFields];
    uint32_t folded[kFields];   // where each lower-case form starts in folded_
    uint32_t foldedLength[kFields];
    uint64_t namePrefix;
    bool active;
  };

  // Brings the index in step with the catalogue.
  void sync(const RecordMap<Product>& products) {
    const size_t n = products.size();
    for (size_t i = n; i < entries_.size(); ++i) forget(entries_[i]);
    if (entries_.size() > n) entries_.resize(n);
    size_t changed = 0;
    for (size_t i = 0; i < n; ++i) {
      const Product& p = *products.at(i);
      if (i < entries_.size()) {
        if (matches(entries_[i], p)) continue;
        forget(entries_[i]);
      } else {
        entries_.emplace_back();
      }
      store(entries_[i], p);
      ++changed;
    }
    // Texts replaced stay behind in the buffers; once they are most of them, start afresh.
    if (changed > 0 && raw_.size() > 2 * liveBytes_ + (1u << 16)) rebuild(products);
  }

  const Entry& entry(size_t i) const { return entries_[i]; }
  size_t size() const { return entries_.size(); }
  std::string_view raw(const Entry& e, Field f) const { return {raw_.data() + e.raw[f], e.rawLength[f]}; }
  std::string_view folded(const Entry& e, Field f) const {
    return {folded_.data() + e.folded[f], e.foldedLength[f]};
  }

 private:
  static std::string_view field(const Product& p, int f) {
    switch (f) {
      case kName: return p.name;
      case kSku: return p.sku;
      case kBarcode: return p.barcode;
      default: return p.category;
    }
  }

  bool matches(const Entry& e, const Product& p) const {
    if (e.active != p.active) return false;
    for (int f = 0; f < kFields; ++f) {
      const std::string_view now = field(p, f);
      if (now.size() != e.rawLength[f] || std::memcmp(now.data(), raw_.data() + e.raw[f], now.size()) != 0)
        return false;
    }
    return true;
  }

  void store(Entry& e, const Product& p) {
    e.active = p.active;
    for (int f = 0; f < kFields; ++f) {
      const std::string_view text = field(p, f);
      e.raw[f] = static_cast<uint32_t>(raw_.size());
      e.rawLength[f] = static_cast<uint32_t>(text.size());
      raw_.append(text);
      e.folded[f] = static_cast<uint32_t>(folded_.size());
      appendLowerText(folded_, text);
      e.foldedLength[f] = static_cast<uint32_t>(folded_.size() - e.folded[f]);
      liveBytes_ += text.size();
    }
    e.namePrefix = codeUnitOrderPrefix(folded(e, kName));
  }

  void forget(const Entry& e) {
    for (int f = 0; f < kFields; ++f) liveBytes_ -= e.rawLength[f];
  }

  void rebuild(const RecordMap<Product>& products) {
    raw_.clear();
    folded_.clear();
    liveBytes_ = 0;
    entries_.resize(products.size());
    for (size_t i = 0; i < products.size(); ++i) store(entries_[i], *products.at(i));
  }

  // 32-bit offsets are ample: the whole catalogue is one stored document of at most 8 MiB, and
  // the buffers start afresh before they hold twice that.
  std::vector<Entry> entries_;
  std::string raw_;
  std::string folded_;
  size_t liveBytes_ = 0;
};

// The search index kept with the catalogue's data, made on the first search of it.
SearchIndex& searchIndexOf(const ShopData& data) {
  if (!data.productSearch.index) data.productSearch.index = std::make_shared<SearchIndex>();
  return *std::static_pointer_cast<SearchIndex>(data.productSearch.index);
}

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

  SearchIndex& index = searchIndexOf(data);
  index.sync(data.products);

  // Sized for the whole catalogue at once: growing step by step costs more time than the
  // reservation costs memory, of which only the entries that matches fill are touched.
  std::vector<Hit> hits;
  hits.reserve(index.size());
  for (uint32_t at = 0; at < index.size(); ++at) {
    const SearchIndex::Entry& e = index.entry(at);
    if (!e.active) continue;
    if (category && index.raw(e, SearchIndex::kCategory) != *category) continue;
    int rank = kCodeEquals;
    if (!q.empty()) {
      const std::string_view barcode = index.folded(e, SearchIndex::kBarcode);
      const std::string_view sku = index.folded(e, SearchIndex::kSku);
      if (barcode == q || sku == q) {
        rank = kCodeEquals;
      } else {
        rank = nameRank(index.folded(e, SearchIndex::kName), q, qHasWhiteSpace);
        if (rank < 0 && (contains(sku, q) || contains(barcode, q))) rank = kContains;
        if (rank < 0 && contains(index.folded(e, SearchIndex::kCategory), q)) rank = kContains;
        if (rank < 0) continue;
      }
    }
    hits.push_back(Hit{e.namePrefix, at, static_cast<uint8_t>(rank)});
  }

  auto before = [&index](const Hit& a, const Hit& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = compareCodeUnits(index.folded(index.entry(a.index), SearchIndex::kName),
                                   index.folded(index.entry(b.index), SearchIndex::kName));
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
  SearchIndex& index = searchIndexOf(data);
  index.sync(data.products);
  for (size_t at = 0; at < index.size(); ++at) {
    const SearchIndex::Entry& e = index.entry(at);
    if (!e.active) continue;
    if (index.folded(e, SearchIndex::kBarcode) == c || index.folded(e, SearchIndex::kSku) == c)
      return data.products.at(at);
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
