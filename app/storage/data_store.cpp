#include "storage/data_store.h"

#include <algorithm>
#include <chrono>

namespace varnel {

using namespace std::chrono;

std::string salesDocumentName(const std::string& dayKey) { return "sales-" + dayKey + ".json"; }
std::string movesDocumentName(const std::string& monthKey) { return "moves-" + monthKey + ".json"; }
std::string entriesDocumentName(int year) { return "entries-" + std::to_string(year) + ".json"; }

DataStore::DataStore(DataFolder folder) : folder_(std::move(folder)) {
  // Deep nesting is refused by the parser itself; the app never writes more than a few levels.
  auto err = parser_.allocate(1 << 16, kMaxJsonDepth);
  (void)err;  // a failed allocation shows again, as an error, on the first parse
}

bool DataStore::hasShape(const std::string& name, const SjView& v, Shape shape) {
  if (shape == Shape::array ? v.isArray() : v.isObject()) return true;
  // Nothing of it is used, so the next save would replace it: keep it aside first.
  folder_.markUnreadable(name);
  return false;
}

template <class F> bool DataStore::withDocument(const std::string& name, F&& use) {
  auto size = folder_.readDocumentInto(name, buffer_);
  if (!size || *size == 0) return false;
  simdjson::dom::element root;
  auto error = parser_.parse(buffer_.data(), *size, /*realloc_if_needed=*/false).get(root);
  if (error == simdjson::NUMBER_ERROR) {
    // The fast parser refuses integers beyond 64 bits, which JSON allows and the general reader
    // takes as reals; such a document is read through that reader's text so that both agree.
    std::string_view text(buffer_.data(), *size);
    std::optional<Json> value;
    if (!text.starts_with("\xEF\xBB\xBF")) value = parseJson(text);
    if (value) error = parser_.parse(simdjson::padded_string(dumpJson(*value))).get(root);
  }
  if (error != simdjson::SUCCESS) {
    folder_.markUnreadable(name);
    return false;
  }
  if (root.is_null()) return false;
  try {
    use(SjView(root));
  } catch (const ReadError&) {
    // The content is JSON of the wrong shape: keep it aside before anything replaces it.
    folder_.markUnreadable(name);
    throw;
  }
  return true;
}

namespace {

template <class T, class Key> bool hasKey(const std::set<Key>& s, const T& k) { return s.count(k) != 0; }

// Stable, so records of equal time keep the order they had.
template <class T> void sortByTime(std::vector<T>& items) {
  auto earlier = [](const T& a, const T& b) { return a.time < b.time; };
  if (!std::is_sorted(items.begin(), items.end(), earlier))
    std::stable_sort(items.begin(), items.end(), earlier);
}

// The number of a document "S-000123" / "R-000045", when it is one of that kind.
std::optional<int64_t> documentNumber(const std::string& number, char prefix) {
  if (number.size() < 3 || number[0] != prefix || number[1] != '-') return std::nullopt;
  return parseWholeNumber(std::string_view(number).substr(2));
}

LocalTime dayStart(LocalTime t) { return LocalTime{floor<days>(t).time_since_epoch()}; }

struct Range {
  LocalTime from, to;  // [from, to)
  bool contains(LocalTime t) const { return t >= from && t < to; }
};

Range dayRange(LocalTime t) {
  LocalTime from = dayStart(t);
  return {from, from + days{1}};
}

Range monthRange(LocalTime t) {
  TimeParts p = timeParts(t);
  return {makeLocalTime(p.year, p.month, 1), makeLocalTime(p.year, p.month + 1, 1)};
}

Range yearRange(int year) { return {makeLocalTime(year, 1, 1), makeLocalTime(year + 1, 1, 1)}; }

template <class T> void appendArray(std::string& out, const std::vector<T>& items, const Range& range) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!range.contains(item.time)) continue;
    if (!first) out.push_back(',');
    first = false;
    item.appendJson(out);
  }
  out.push_back(']');
}

template <class Map> std::string mapArray(const Map& map) {
  std::string out;
  out.reserve(map.size() * 256 + 2);
  out.push_back('[');
  bool first = true;
  for (const auto& record : map) {
    if (!first) out.push_back(',');
    first = false;
    record->appendJson(out);
  }
  out.push_back(']');
  return out;
}

}  // namespace

ShopData DataStore::loadAllData(LocalTime now) {
  ShopData data;

  withDocument("settings.json", [&](const SjView& v) {
    if (hasShape("settings.json", v, Shape::object)) data.settings = Settings::read(v);
  });
  withDocument("products.json", [&](const SjView& v) {
    if (!hasShape("products.json", v, Shape::array)) return;
    decodeMapList(v, [&](const SjView& e) { data.products.put(Product::read(e)); });
  });
  withDocument("customers.json", [&](const SjView& v) {
    if (!hasShape("customers.json", v, Shape::array)) return;
    decodeMapList(v, [&](const SjView& e) { data.customers.put(Customer::read(e)); });
  });
  withDocument("suppliers.json", [&](const SjView& v) {
    if (!hasShape("suppliers.json", v, Shape::array)) return;
    decodeMapList(v, [&](const SjView& e) { data.suppliers.put(Supplier::read(e)); });
  });
  withDocument("counters.json", [&](const SjView& v) {
    if (!hasShape("counters.json", v, Shape::object)) return;
    v.forEachField([&](std::string_view key, const SjView& value) {
      if (value.isNumber()) data.counters[std::string(key)] = readJsonInt(value);
    });
  });
  withDocument("shifts.json", [&](const SjView& v) {
    if (!hasShape("shifts.json", v, Shape::array)) return;
    decodeMapList(v, [&](const SjView& e) { data.shifts.push_back(Shift::read(e)); });
  });
  withDocument("held.json", [&](const SjView& v) {
    if (!hasShape("held.json", v, Shape::array)) return;
    v.forEachElement([&](const SjView& e) { data.held.push_back(Cart::read(e, now)); });
  });

  days_.clear();
  withDocument("days.json", [&](const SjView& v) {
    if (!v.isArray()) throw ReadError("the day list is not a list");
    std::vector<std::string> listed;
    v.forEachElement([&](const SjView& e) {
      if (!e.isString()) throw ReadError("the day list holds something that is not a day");
      listed.emplace_back(e.str());
    });
    days_ = std::move(listed);
  });

  const std::string startKey = dayKey(subtractRealTime(now, hours{24 * kStartupSalesDays}));
  std::vector<std::string> recent;
  for (const auto& key : days_)
    if (key >= startKey) recent.push_back(key);
  std::unordered_set<std::string> knownIds;
  loadDays(data, recent, knownIds);

  TimeParts p = timeParts(now);
  LocalTime previousMonth = makeLocalTime(p.year, p.month - 1, 1);
  for (LocalTime t : {now, previousMonth}) {
    loadMovesMonth(data, monthKey(t));
    loadEntriesYear(data, yearOf(t));
  }

  // A crash between writing a sale and writing the counters must not let a number be used twice.
  for (const auto& sale : data.sales) {
    if (auto n = documentNumber(sale.number, 'S')) data.counters["sale"] = std::max(data.counters["sale"], *n);
    if (auto n = documentNumber(sale.number, 'R'))
      data.counters["refund"] = std::max(data.counters["refund"], *n);
  }
  return data;
}

void DataStore::appendSalesOfDay(ShopData& data, const std::string& key,
                                 std::unordered_set<std::string>& knownIds) {
  if (hasKey(loadedDays_, key)) return;
  loadedDays_.insert(key);
  const std::string name = salesDocumentName(key);
  withDocument(name, [&](const SjView& v) {
    if (!hasShape(name, v, Shape::array)) return;
    std::vector<Sale> read;
    decodeMapList(v, [&](const SjView& e) { read.push_back(Sale::read(e)); });
    // Only sales already in memory are skipped; two records of one document that share an id are
    // both kept, so that rewriting the day loses neither.
    const size_t before = data.sales.size();
    for (auto& sale : read) {
      if (!knownIds.count(sale.id)) data.sales.push_back(std::move(sale));
    }
    for (size_t i = before; i < data.sales.size(); ++i) knownIds.insert(data.sales[i].id);
  });
}

void DataStore::loadSalesDay(ShopData& data, const std::string& key) {
  if (hasKey(loadedDays_, key)) return;
  std::unordered_set<std::string> knownIds;
  knownIds.reserve(data.sales.size());
  for (const auto& sale : data.sales) knownIds.insert(sale.id);
  appendSalesOfDay(data, key, knownIds);
  sortByTime(data.sales);
}

void DataStore::loadSalesInRange(ShopData& data, LocalTime first, LocalTime last) {
  const std::string from = dayKey(first), to = dayKey(last);
  std::vector<std::string> keys;
  for (const auto& key : days_)
    if (key >= from && key <= to && !hasKey(loadedDays_, key)) keys.push_back(key);
  if (keys.empty()) return;
  std::unordered_set<std::string> knownIds;
  knownIds.reserve(data.sales.size());
  for (const auto& sale : data.sales) knownIds.insert(sale.id);
  loadDays(data, keys, knownIds);
}

void DataStore::loadDays(ShopData& data, const std::vector<std::string>& keys,
                         std::unordered_set<std::string>& knownIds) {
  try {
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t before = data.sales.size();
      appendSalesOfDay(data, keys[i], knownIds);
      if (i == 0) {
        // Size the list once from the first day instead of letting it double its way up: a
        // start-up load fills tens of thousands of sales, and every doubling touches fresh memory.
        size_t perDay = data.sales.size() - before;
        data.sales.reserve(data.sales.size() + perDay * (keys.size() - 1) * 5 / 4 + 16);
        knownIds.reserve(knownIds.size() + perDay * keys.size() * 5 / 4 + 16);
      }
    }
  } catch (...) {
    // The days read before the failing one stay in memory, in time order like the rest.
    sortByTime(data.sales);
    throw;
  }
  sortByTime(data.sales);
}

void DataStore::loadMovesMonth(ShopData& data, const std::string& key) {
  if (hasKey(loadedMonths_, key)) return;
  loadedMonths_.insert(key);
  const std::string name = movesDocumentName(key);
  withDocument(name, [&](const SjView& v) {
    if (!hasShape(name, v, Shape::array)) return;
    std::vector<StockMove> read;
    decodeMapList(v, [&](const SjView& e) { read.push_back(StockMove::read(e)); });
    read.insert(read.end(), std::make_move_iterator(data.moves.begin()),
                std::make_move_iterator(data.moves.end()));
    data.moves = std::move(read);
    sortByTime(data.moves);
  });
}

void DataStore::loadEntriesYear(ShopData& data, int year) {
  if (hasKey(loadedYears_, year)) return;
  loadedYears_.insert(year);
  const std::string name = entriesDocumentName(year);
  withDocument(name, [&](const SjView& v) {
    if (!hasShape(name, v, Shape::array)) return;
    std::vector<LedgerEntry> read;
    decodeMapList(v, [&](const SjView& e) { read.push_back(LedgerEntry::read(e)); });
    read.insert(read.end(), std::make_move_iterator(data.entries.begin()),
                std::make_move_iterator(data.entries.end()));
    data.entries = std::move(read);
    sortByTime(data.entries);
  });
}

void DataStore::writeRecords(const std::string& name, std::string& text) {
  folder_.writeDocumentText(name, text);
}

void DataStore::saveSettings(const ShopData& data) {
  std::string text;
  data.settings.appendJson(text);
  writeRecords("settings.json", text);
}

void DataStore::saveProducts(const ShopData& data) {
  std::string text = mapArray(data.products);
  writeRecords("products.json", text);
}

void DataStore::saveCustomers(const ShopData& data) {
  std::string text = mapArray(data.customers);
  writeRecords("customers.json", text);
}

void DataStore::saveSuppliers(const ShopData& data) {
  std::string text = mapArray(data.suppliers);
  writeRecords("suppliers.json", text);
}

void DataStore::saveCounters(const ShopData& data) {
  std::string text = dumpJson(countersToJson(data.counters));
  writeRecords("counters.json", text);
}

void DataStore::saveShifts(const ShopData& data) {
  size_t from = data.shifts.size() > kMaxStoredShifts ? data.shifts.size() - kMaxStoredShifts : 0;
  std::string text = "[";
  for (size_t i = from; i < data.shifts.size(); ++i) {
    if (i != from) text.push_back(',');
    data.shifts[i].appendJson(text);
  }
  text.push_back(']');
  writeRecords("shifts.json", text);
}

void DataStore::saveHeldSales(const ShopData& data) {
  std::string text = "[";
  for (size_t i = 0; i < data.held.size(); ++i) {
    if (i) text.push_back(',');
    data.held[i].appendJson(text);
  }
  text.push_back(']');
  writeRecords("held.json", text);
}

namespace {

// Reads a period that is about to be rewritten. A document of the wrong shape stays marked
// unreadable (its file is kept aside by the write) rather than blocking the save of new records.
template <class F> void loadBeforeRewrite(F&& load) {
  try {
    load();
  } catch (const ReadError&) {
  }
}

}  // namespace

void DataStore::saveSalesDay(ShopData& data, LocalTime time) {
  const std::string key = dayKey(time);
  if (!hasKey(loadedDays_, key)) loadBeforeRewrite([&] { loadSalesDay(data, key); });
  loadedDays_.insert(key);

  std::string text;
  text.reserve(64 * 1024);
  appendArray(text, data.sales, dayRange(time));
  writeRecords(salesDocumentName(key), text);

  if (std::find(days_.begin(), days_.end(), key) == days_.end()) {
    // The list in memory changes only once its document is written, so a failed write is tried
    // again by the next save of that day.
    std::vector<std::string> listed = days_;
    listed.push_back(key);
    std::sort(listed.begin(), listed.end());
    Json list = Json::array();
    for (const auto& d : listed) list.push_back(d);
    folder_.writeDocument("days.json", list);
    days_ = std::move(listed);
  }
}

void DataStore::saveMovesMonth(ShopData& data, LocalTime time) {
  const std::string key = monthKey(time);
  if (!hasKey(loadedMonths_, key)) loadBeforeRewrite([&] { loadMovesMonth(data, key); });
  loadedMonths_.insert(key);
  std::string text;
  text.reserve(256 * 1024);
  appendArray(text, data.moves, monthRange(time));
  writeRecords(movesDocumentName(key), text);
}

void DataStore::saveEntriesYear(ShopData& data, LocalTime time) {
  const int year = yearOf(time);
  if (!hasKey(loadedYears_, year)) loadBeforeRewrite([&] { loadEntriesYear(data, year); });
  loadedYears_.insert(year);
  std::string text;
  appendArray(text, data.entries, yearRange(year));
  writeRecords(entriesDocumentName(year), text);
}

void DataStore::clearLoadedMarks() {
  loadedDays_.clear();
  loadedMonths_.clear();
  loadedYears_.clear();
}

}  // namespace varnel
