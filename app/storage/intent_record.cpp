/*
 * Turns an action's intent into checked text and back, and replays it onto the shop's data.
 * encodeIntent writes the JSON and sealRecord closes it with a check; decodeIntent goes the other
 * way and gives an intent only when the check, the JSON and the version all hold. merge and
 * applyIntent depend on one shared order: records are put first and removed ids erased after, so
 * merge must not leave an id in both lists when the later action brings it back. Replaying is
 * repeatable because records are matched by id, counters only rise, and moves are matched by
 * counting equal ones.
 */
#include "storage/intent_record.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace varnel {

namespace {

// decodeIntent accepts exactly this number, so after a change here the records already on disk
// decode to none.
constexpr int kIntentVersion = 1;

// FNV-1a over the bytes: enough to tell a record cut short or left with stale blocks by a crash.
uint64_t checkOf(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  // Bytes are taken as unsigned: where char is signed, 0xC3 would widen with its high bits set and
  // give another check for the same text.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Sixteen digits hold any 64-bit value, so the conversion cannot run out of room. Leading zeros
// are not written (255 gives "ff"), which is harmless because unsealRecord compares with text made
// here too.
std::string hex(uint64_t v) {
  char digits[17];
  auto res = std::to_chars(digits, digits + 16, v, 16);
  return std::string(digits, res.ptr);
}

// The comma comes first unconditionally, so a member must already stand in the object;
// encodeIntent writes the version before any list.
template <class T> void appendList(std::string& out, std::string_view key, const std::vector<T>& items) {
  out.push_back(',');
  appendJsonString(out, key);
  out += ":[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    items[i].appendJson(out);
  }
  out.push_back(']');
}

void appendTexts(std::string& out, std::string_view key, const std::vector<std::string>& items) {
  out.push_back(',');
  appendJsonString(out, key);
  out += ":[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    appendJsonString(out, items[i]);
  }
  out.push_back(']');
}

// Where each id stands in `into`, so that folding in a large action (an import of many products)
// stays linear.
template <class T> void upsertAll(std::vector<T>& into, std::vector<T> later) {
  if (later.empty()) return;
  std::unordered_map<std::string, size_t> at;
  at.reserve(into.size() + later.size());
  for (size_t i = 0; i < into.size(); ++i) at.emplace(into[i].id, i);
  for (auto& record : later) {
    // The index offered is the place the record takes if its id is new. With A, B in `into` and
    // B2, C, C2 coming, B2 replaces index 1, C is appended at 2 and C2 then replaces it: the last
    // one wins and the order stays.
    auto [it, added] = at.try_emplace(record.id, into.size());
    if (added) into.push_back(std::move(record));
    else into[it->second] = std::move(record);
  }
}

void appendOnce(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

template <class T> std::vector<T> readList(const Json& root, const char* key) {
  std::vector<T> out;
  auto it = root.find(key);
  // A missing key reads as an empty list, not as a failure.
  if (it == root.end()) return out;
  decodeMapList(NjView(&*it), [&](const NjView& e) { out.push_back(T::read(e)); });
  return out;
}

std::vector<std::string> readTexts(const Json& root, const char* key) {
  std::vector<std::string> out;
  auto it = root.find(key);
  if (it == root.end() || !it->is_array()) return out;
  for (const auto& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

}  // namespace

std::string sealRecord(std::string body) {
  // The line break goes in before the check is computed, so it is covered too: for the body "{}"
  // three bytes are hashed.
  body.push_back('\n');
  body += hex(checkOf(body));
  return body;
}

std::optional<std::string_view> unsealRecord(std::string_view text) {
  // The check is hex digits only, so the last line break is the seal's, even if the body has
  // breaks of its own. The view returned points into `text`, which must outlive it.
  const size_t cut = text.rfind('\n');
  if (cut == std::string_view::npos) return std::nullopt;
  if (text.substr(cut + 1) != hex(checkOf(text.substr(0, cut + 1)))) return std::nullopt;
  return text.substr(0, cut);
}

void ActionIntent::addDocument(const std::string& name) { appendOnce(documents, name); }

void ActionIntent::merge(ActionIntent later) {
  for (const auto& name : later.documents) addDocument(name);
  // An id removed earlier and now stored again leaves the removed list; otherwise applyIntent,
  // which erases last, would delete the new record.
  for (auto& p : later.products) {
    std::erase(removedProducts, p.id);
  }
  upsertAll(products, std::move(later.products));
  // The reverse case: a product stored earlier and removed now is dropped from the records, and
  // its id is kept so that the data loses it as well.
  for (auto& id : later.removedProducts) {
    std::erase_if(products, [&](const Product& p) { return p.id == id; });
    appendOnce(removedProducts, id);
  }
  for (auto& c : later.customers) std::erase(removedCustomers, c.id);
  upsertAll(customers, std::move(later.customers));
  for (auto& id : later.removedCustomers) {
    std::erase_if(customers, [&](const Customer& c) { return c.id == id; });
    appendOnce(removedCustomers, id);
  }
  upsertAll(suppliers, std::move(later.suppliers));
  upsertAll(sales, std::move(later.sales));
  // Moves are appended without looking for duplicates, since two equal ones stand for two
  // movements.
  for (auto& m : later.moves) moves.push_back(std::move(m));
  upsertAll(entries, std::move(later.entries));
  for (const auto& [key, value] : later.counters) {
    auto it = counters.find(key);
    if (it == counters.end()) counters[key] = value;
    else it->second = std::max(it->second, value);
  }
  if (later.settings) settings = std::move(later.settings);
  if (later.shifts) shifts = std::move(later.shifts);
}

std::string encodeIntent(const ActionIntent& intent) {
  std::string out = "{\"version\":";
  appendJsonInt(out, kIntentVersion);
  appendTexts(out, "documents", intent.documents);
  appendList(out, "products", intent.products);
  appendTexts(out, "removedProducts", intent.removedProducts);
  appendList(out, "customers", intent.customers);
  appendTexts(out, "removedCustomers", intent.removedCustomers);
  appendList(out, "suppliers", intent.suppliers);
  appendList(out, "sales", intent.sales);
  appendList(out, "moves", intent.moves);
  appendList(out, "entries", intent.entries);
  out += ",\"counters\":";
  out += dumpJson(countersToJson(intent.counters));
  if (intent.settings) {
    out += ",\"settings\":";
    intent.settings->appendJson(out);
  }
  // An empty list is still written when set: decodeIntent tells "no shifts left" from "shifts
  // untouched" by whether the key is present.
  if (intent.shifts) appendList(out, "shifts", *intent.shifts);
  out += "}";
  return sealRecord(std::move(out));
}

std::optional<ActionIntent> decodeIntent(std::string_view text) {
  const std::optional<std::string_view> body = unsealRecord(text);
  if (!body) return std::nullopt;
  auto root = parseJson(*body);
  if (!root || !root->is_object()) return std::nullopt;
  auto version = root->find("version");
  if (version == root->end() || !version->is_number_integer() || version->get<int64_t>() != kIntentVersion)
    return std::nullopt;
  // An exception from reading a record's fields becomes none, so no half-read intent gets out.
  try {
    ActionIntent intent;
    intent.documents = readTexts(*root, "documents");
    intent.products = readList<Product>(*root, "products");
    intent.removedProducts = readTexts(*root, "removedProducts");
    intent.customers = readList<Customer>(*root, "customers");
    intent.removedCustomers = readTexts(*root, "removedCustomers");
    intent.suppliers = readList<Supplier>(*root, "suppliers");
    intent.sales = readList<Sale>(*root, "sales");
    intent.moves = readList<StockMove>(*root, "moves");
    intent.entries = readList<LedgerEntry>(*root, "entries");
    if (auto c = root->find("counters"); c != root->end() && c->is_object())
      for (auto it = c->begin(); it != c->end(); ++it)
        if (it->is_number_integer()) intent.counters[it.key()] = it->get<int64_t>();
    if (auto s = root->find("settings"); s != root->end() && s->is_object()) intent.settings = Settings::read(NjView(&*s));
    if (root->contains("shifts")) intent.shifts = readList<Shift>(*root, "shifts");
    return intent;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void applyIntent(ShopData& data, const ActionIntent& intent) {
  for (const auto& p : intent.products) data.products.put(p);
  for (const auto& id : intent.removedProducts) data.products.erase(id);
  for (const auto& c : intent.customers) data.customers.put(c);
  for (const auto& id : intent.removedCustomers) data.customers.erase(id);
  for (const auto& s : intent.suppliers) data.suppliers.put(s);

  // Inserting with upper_bound needs the lists in time order and puts a newcomer after those of
  // the same time: 20 into 10, 20, 30 lands just before 30.
  auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
  for (const auto& sale : intent.sales) {
    auto it = std::find_if(data.sales.begin(), data.sales.end(), [&](const Sale& s) { return s.id == sale.id; });
    if (it != data.sales.end()) {
      *it = sale;
    } else {
      data.sales.insert(std::upper_bound(data.sales.begin(), data.sales.end(), sale, byTime), sale);
    }
  }
  for (const auto& entry : intent.entries) {
    auto it = std::find_if(data.entries.begin(), data.entries.end(),
                           [&](const LedgerEntry& e) { return e.id == entry.id; });
    if (it != data.entries.end()) {
      *it = entry;
    } else {
      data.entries.insert(std::upper_bound(data.entries.begin(), data.entries.end(), entry, byTime), entry);
    }
  }
  // Moves have no id: the action's moves are all there or none is (one document holds them), and
  // two equal moves of one action (one product on two lines) count as two.
  std::vector<const StockMove*> missing;
  std::unordered_map<size_t, int> seen;  // index in intent.moves of the first equal move -> held
  for (size_t i = 0; i < intent.moves.size(); ++i) {
    const StockMove& move = intent.moves[i];
    size_t first = i;
    for (size_t k = 0; k < i; ++k)
      if (intent.moves[k] == move) {
        first = k;
        break;
      }
    // The data is counted once per distinct move, at its first occurrence; later equal ones draw
    // on the same count.
    if (first == i) {
      int held = 0;
      for (const auto& m : data.moves)
        if (m == move) ++held;
      seen[i] = held;
    }
    // Each occurrence uses up one held move. With two equal moves in the intent and one in the
    // data, the first is matched and the second is added; on a second run both are matched.
    if (seen[first] > 0) --seen[first];
    else missing.push_back(&move);
  }
  for (const StockMove* move : missing)
    data.moves.insert(std::upper_bound(data.moves.begin(), data.moves.end(), *move, byTime), *move);

  // The larger value wins, so a counter that has moved on is not set back: 7 in the data stays 7
  // against 5 in the intent.
  for (const auto& [key, value] : intent.counters) {
    auto it = data.counters.find(key);
    if (it == data.counters.end()) data.counters[key] = value;
    else it->second = std::max(it->second, value);
  }
  if (intent.settings) data.settings = *intent.settings;
  if (intent.shifts) data.shifts = *intent.shifts;
}

}  // namespace varnel
