#include "storage/data_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "model/json_fast.h"
#include "model/record_scan.h"

namespace varnel {

using namespace std::chrono;

std::string salesDocumentName(const std::string& dayKey) { return "sales-" + dayKey + ".json"; }
std::string movesDocumentName(const std::string& monthKey) { return "moves-" + monthKey + ".json"; }
std::string entriesDocumentName(int year) { return "entries-" + std::to_string(year) + ".json"; }

struct DataStore::Parser {
  simdjson::dom::parser dom;
};

DataStore::DataStore(DataFolder folder) : folder_(std::move(folder)), parser_(std::make_unique<Parser>()) {
  // Deep nesting is refused by the parser itself; the app never writes more than a few levels.
  auto err = parser_->dom.allocate(1 << 16, kMaxJsonDepth);
  (void)err;  // a failed allocation shows again, as an error, on the first parse
}

DataStore::~DataStore() = default;
DataStore::DataStore(DataStore&&) noexcept = default;
DataStore& DataStore::operator=(DataStore&&) noexcept = default;

bool DataStore::hasShape(const std::string& name, const SjView& v, Shape shape) {
  if (shape == Shape::array ? v.isArray() : v.isObject()) return true;
  // Nothing of it is used, so the next save would replace it: keep it aside first.
  folder_.markUnreadable(name);
  return false;
}

std::optional<size_t> DataStore::readForLoad(const std::string& name) {
  FileOps::Read outcome = FileOps::Read::ok;
  auto size = folder_.readDocumentInto(name, buffer_, &outcome);
  if (outcome == FileOps::Read::tooLarge) throw ReadError("the document " + name + " is larger than its limit");
  // Only a file that is not there reads as absent. One that is there but cannot be read (another
  // program holds it, access is denied, the disk fails) may hold the shop's records: passing it
  // over would show the shop without them and let the next save replace them.
  if (outcome == FileOps::Read::unreadable) throw StorageError("the stored document " + name + " could not be read");
  return size;
}

template <class F> bool DataStore::withDocument(const std::string& name, F&& use) {
  auto size = readForLoad(name);
  if (!size || *size == 0) return false;
  return useDocument(name, *size, use);
}

template <class F> bool DataStore::useDocument(const std::string& name, size_t size, F&& use) {
  simdjson::dom::element root;
  auto error = parser_->dom.parse(buffer_.data(), size, /*realloc_if_needed=*/false).get(root);
  if (error == simdjson::NUMBER_ERROR) {
    // The fast parser refuses integers beyond 64 bits, which JSON allows and the general reader
    // takes as reals; such a document is read through that reader's text so that both agree.
    std::string_view text(buffer_.data(), size);
    std::optional<Json> value;
    if (!text.starts_with("\xEF\xBB\xBF")) value = parseJson(text);
    if (value) error = parser_->dom.parse(simdjson::padded_string(dumpJson(*value))).get(root);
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

bool DataStore::isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <class Begin, class Each>
bool DataStore::readInPieces(size_t size, Begin& begin, Each& each) {
  // The text is cut at commas between the root array's elements into pieces of about
  // kPieceBytes; each piece, with its first and last character turned into "[" and "]" for the
  // time of its parse, is an array of its own. The whole is valid JSON exactly when every piece
  // is and none is empty (an empty piece stands for ",," or a trailing ","), and when nothing
  // but blanks surrounds the root array. Anything else is left to the whole-document road.
  char* text = buffer_.data();
  size_t i = 0;
  while (i < size && isJsonSpace(text[i])) ++i;
  if (i == size || text[i] != '[') return false;
  size_t pieceStart = i, pieces = 0;
  bool begun = false;
  auto readPiece = [&](size_t from, size_t close, bool last) {
    const char open = text[from], end = text[close];
    text[from] = '[';
    text[close] = ']';
    simdjson::dom::element root;
    // The input is only read while parsing: strings are copied into the parser's own buffer.
    auto error = parser_->dom.parse(text + from, close + 1 - from, /*realloc_if_needed=*/false).get(root);
    text[from] = open;
    text[close] = end;
    simdjson::dom::array elements;
    if (error != simdjson::SUCCESS || root.get_array().get(elements) != simdjson::SUCCESS) return false;
    const size_t count = elements.size();
    if (count == 0 && !(pieces == 0 && last)) return false;
    for (auto e : elements)
      if (!e.is_object()) return false;
    if (!begun) {
      begun = true;
      begin(close + 1 - from == 0 ? 0 : count * (size / (close + 1 - from) + 1));
    }
    for (auto e : elements) each(SjView(e));
    ++pieces;
    return true;
  };
  int depth = 0;
  bool inString = false;
  for (; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        ++depth;
        break;
      case '}':
        if (--depth <= 0) return false;
        break;
      case ']':
        if (--depth < 0) return false;
        if (depth == 0) {
          for (size_t k = i + 1; k < size; ++k)
            if (!isJsonSpace(text[k])) return false;
          return readPiece(pieceStart, i, /*last=*/true);
        }
        break;
      case ',':
        if (depth == 1 && i - pieceStart >= kPieceBytes) {
          if (!readPiece(pieceStart, i, /*last=*/false)) return false;
          pieceStart = i;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

template <class Scan, class Begin, class Each, class Undo>
void DataStore::withRecordArray(const std::string& name, Scan&& scan, Begin&& begin, Each&& each, Undo&& undo) {
  auto size = readForLoad(name);
  if (!size || *size == 0) return;
  // Most documents are read straight from their text; one that the scanner gives up on (having
  // taken back what it read) is parsed.
  if (scan(std::string_view(buffer_.data(), *size))) return;
  if (*size >= kPieceBytes * 4) {
    // A large document is parsed a piece at a time, so that the parser's memory stays the size
    // of a piece rather than growing to the document's (fresh memory is what a load pays most
    // for). Whatever that road cannot settle (a damaged document, a record of the wrong shape)
    // is taken back and read again whole, so that the outcome is the whole document's.
    try {
      if (readInPieces(*size, begin, each)) return;
    } catch (const ReadError&) {
    }
    undo();
  }
  useDocument(name, *size, [&](const SjView& v) {
    if (!hasShape(name, v, Shape::array)) return;
    begin(v.arraySize());
    decodeMapList(v, each);
  });
}

// The ids of the sales in memory and of those a load adds, for the test "is this sale known
// already". It holds positions in the two lists (which only grow while the index is in use), so
// that no id is copied: a load of tens of thousands of sales would otherwise allocate a node and
// a string for each. The two lists may be the same one.
class SaleIdIndex {
 public:
  SaleIdIndex(const std::vector<Sale>& inMemory, const std::vector<Sale>& incoming)
      : first_(inMemory), second_(incoming), firstCount_(inMemory.size()) {
    reserve(firstCount_);
    for (size_t i = 0; i < firstCount_; ++i) insert(static_cast<uint32_t>(i + 1));
  }

  static size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
  // The slot where the search for an id of this hash begins, to be fetched ahead; none when the
  // index is empty. (A member that prefetched would be taken for one without effect and its calls
  // dropped, prefetch and all.)
  const uint64_t* firstSlot(size_t hash) const { return count_ != 0 ? &slots_[hash & mask_] : nullptr; }
  bool contains(std::string_view id) const { return contains(id, hashOf(id)); }
  bool contains(std::string_view id, size_t hash) const {
    if (count_ == 0) return false;
    const uint64_t tag = tagOf(hash);
    for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const uint64_t entry = slots_[slot];
      if (entry == 0) return false;
      // The sale itself, far away in memory, is only looked at when the hash's tag matches.
      if ((entry & kTagMask) == tag && saleOf(static_cast<uint32_t>(entry)).id == id) return true;
    }
  }
  // Adds the sales at positions [from, to) of the incoming list.
  void add(size_t from, size_t to) {
    reserve(count_ + (to - from));
    for (size_t i = from; i < to; ++i) insert(static_cast<uint32_t>(firstCount_ + i + 1));
  }
  // Room for `n` ids in all without rebuilding.
  void reserve(size_t n) {
    if (n * 2 <= slots_.size()) return;
    size_t size = 64;
    while (size < n * 2) size *= 2;
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(size, 0);
    mask_ = size - 1;
    count_ = 0;
    for (uint64_t entry : old)
      if (entry != 0) insert(static_cast<uint32_t>(entry));
  }

 private:
  // A slot holds the high half of the id's hash above the sale's code; 0 is a free slot.
  static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ULL;
  static uint64_t tagOf(size_t hash) { return static_cast<uint64_t>(hash) & kTagMask; }
  // Codes are positions + 1: first the in-memory list, then the incoming one.
  const Sale& saleOf(uint32_t code) const {
    return code <= firstCount_ ? first_[code - 1] : second_[code - 1 - firstCount_];
  }
  void insert(uint32_t code) {
    const size_t hash = hashOf(saleOf(code).id);
    size_t slot = hash & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = tagOf(hash) | code;
    ++count_;
  }
  const std::vector<Sale>& first_;
  const std::vector<Sale>& second_;
  const size_t firstCount_;
  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

namespace {

// Takes out of `into`, from `from` on, the sales that the index knows already, keeping the order of
// the rest. Only sales known before are dropped: two records of one document that share an id are
// both kept, so that rewriting the day loses neither. The index's slot for each id is fetched for
// all of them before the first look-up, so that the look-ups do not wait on memory one by one.
void dropKnownSales(const SaleIdIndex& knownIds, std::vector<Sale>& into, size_t from) {
  std::vector<size_t> hashes(into.size() - from);
  for (size_t i = from; i < into.size(); ++i) {
    hashes[i - from] = SaleIdIndex::hashOf(into[i].id);
    const uint64_t* slot = knownIds.firstSlot(hashes[i - from]);
    if (!slot) return;  // an empty index knows nothing
    __builtin_prefetch(slot);
  }
  size_t kept = from;
  for (size_t i = from; i < into.size(); ++i) {
    if (knownIds.contains(into[i].id, hashes[i - from])) continue;
    if (kept != i) into[kept] = std::move(into[i]);
    ++kept;
  }
  into.erase(into.begin() + static_cast<std::ptrdiff_t>(kept), into.end());
}

// The least text that one record takes as the app writes it, to size a list from a document's size
// before its records are read: a count too high only leaves room unused.
constexpr size_t kSaleTextBytes = 400;
constexpr size_t kMoveTextBytes = 160;

// Room for `extra` more items, growing the capacity at least twofold so that many small
// additions (one document after another) do not each move the whole list. The count comes from a
// document and is capped: it is a hint, not a promise.
template <class T> void reserveMore(std::vector<T>& items, size_t extra) {
  const size_t needed = items.size() + std::min<size_t>(extra, 1 << 16);
  if (needed > items.capacity()) items.reserve(std::max(needed, items.capacity() * 2));
}

template <class T, class Key> bool hasKey(const std::set<Key>& s, const T& k) { return s.count(k) != 0; }

// Stable, so records of equal time keep the order they had. For a list made of runs appended one
// after another (what was in memory, then one run per document read), each run already nearly in
// order: a run out of order is sorted on its own, runs that follow each other in order are taken
// as one, and the rest are merged pairwise. A run that lies wholly before its neighbour (older days
// read behind the recent ones) is turned in front of it, which needs no buffer of the list's
// size. `starts` holds the first index of each run.
template <class T> void sortRunsByTime(std::vector<T>& items, std::vector<size_t> starts) {
  auto earlier = [](const T& a, const T& b) { return a.time < b.time; };
  starts.push_back(items.size());
  auto at = [&](size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  for (size_t r = 0; r + 1 < starts.size(); ++r)
    if (starts[r] < starts[r + 1] && !std::is_sorted(at(starts[r]), at(starts[r + 1]), earlier))
      std::stable_sort(at(starts[r]), at(starts[r + 1]), earlier);
  // Only the boundaries where the order breaks are left.
  std::vector<size_t> breaks{0};
  for (size_t r = 1; r + 1 < starts.size(); ++r) {
    const size_t m = starts[r];
    if (m > breaks.back() && m < items.size() && earlier(items[m], items[m - 1])) breaks.push_back(m);
  }
  breaks.push_back(items.size());
  while (breaks.size() > 2) {
    std::vector<size_t> next{breaks[0]};
    for (size_t r = 0; r + 1 < breaks.size(); r += 2) {
      if (r + 2 < breaks.size()) {
        const size_t a = breaks[r], m = breaks[r + 1], b = breaks[r + 2];
        if (earlier(items[b - 1], items[a])) std::rotate(at(a), at(m), at(b));
        else if (earlier(items[m], items[m - 1])) std::inplace_merge(at(a), at(m), at(b), earlier);
        next.push_back(b);
      } else {
        next.push_back(breaks[r + 1]);
      }
    }
    breaks = std::move(next);
  }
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

template <class T, class Keep> void appendArray(std::string& out, const std::vector<T>& items, Keep&& keep) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!keep(item)) continue;
    if (!first) out.push_back(',');
    first = false;
    item.appendJson(out);
  }
  out.push_back(']');
}

// Whether a record goes into the document `name` of `range`: a record kept by a document (read
// from it with a time outside it) goes there and nowhere else; any other by its time.
template <class T>
bool belongsTo(const std::unordered_map<std::string, std::string>& strayHome, const T& record,
               const std::string& name, const Range& range) {
  if (!strayHome.empty()) {
    auto it = strayHome.find(record.id);
    if (it != strayHome.end()) return it->second == name;
  }
  return range.contains(record.time);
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

void raiseCountersFromText(Counters& counters, std::string_view text) {
  int64_t sale = 0, refund = 0;
  for (size_t at = text.find('"'); at != std::string_view::npos && at + 3 < text.size();
       at = text.find('"', at + 1)) {
    const char kind = text[at + 1];
    if ((kind != 'S' && kind != 'R') || text[at + 2] != '-') continue;
    size_t end = at + 3;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + 3 || end >= text.size() || text[end] != '"') continue;
    if (auto n = parseWholeNumber(text.substr(at + 3, end - at - 3)); n && *n > 0)
      (kind == 'S' ? sale : refund) = std::max(kind == 'S' ? sale : refund, *n);
    at = end;  // the closing quote is not the opening of another number
  }
  if (sale > 0) counters["sale"] = std::max(counters["sale"], sale);
  if (refund > 0) counters["refund"] = std::max(counters["refund"], refund);
}

namespace {

void raiseCountersFromSales(Counters& counters, const std::vector<Sale>& sales, size_t from = 0) {
  int64_t sale = 0, refund = 0;
  for (size_t i = from; i < sales.size(); ++i) {
    if (auto n = documentNumber(sales[i].number, 'S')) sale = std::max(sale, *n);
    else if (auto r = documentNumber(sales[i].number, 'R')) refund = std::max(refund, *r);
  }
  if (sale > 0) counters["sale"] = std::max(counters["sale"], sale);
  if (refund > 0) counters["refund"] = std::max(counters["refund"], refund);
}

// The time a period document's saver is given for its key.
std::optional<LocalTime> periodTime(const std::string& name) {
  if (name.starts_with("sales-") && name.size() == 21) return parseTimeOrNull(name.substr(6, 10));
  if (name.starts_with("moves-") && name.size() == 18) return parseTimeOrNull(name.substr(6, 7) + "-01");
  if (name.starts_with("entries-") && name.size() == 17) {
    auto year = parseWholeNumber(name.substr(8, 4));
    if (year) return makeLocalTime(static_cast<int>(*year), 1, 1);
  }
  return std::nullopt;
}

bool isDayKey(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (key[i] < '0' || key[i] > '9') return false;
  return true;
}

}  // namespace

void DataStore::joinListedDays() {
  std::set<std::string> onDisk;
  for (const auto& name : folder_.listDocuments()) {
    if (name.size() == 21 && name.starts_with("sales-") && name.ends_with(".json")) {
      std::string key = name.substr(6, 10);
      if (isDayKey(key)) onDisk.insert(std::move(key));
    }
  }
  std::set<std::string> listed(days_.begin(), days_.end());
  bool added = false;
  for (const auto& key : onDisk)
    if (!listed.count(key)) added = true;
  if (!added && listed.size() == days_.size()) return;
  // The list is rewritten whole, ascending and each day once, by the next save of a day.
  listed.insert(onDisk.begin(), onDisk.end());
  days_.assign(listed.begin(), listed.end());
  daysListStale_ = true;
}

ShopData DataStore::loadAllData(LocalTime now) {
  ShopData data;
  // A folder that cannot be located or created is a failed load, not a new shop.
  folder_.dataDirectory();
  pendingIntent_.reset();
  std::optional<ActionIntent> intent;
  FileOps::Read recordRead = FileOps::Read::ok;
  std::optional<std::string> record = folder_.readIntentRecord(&recordRead);
  // A record that cannot be read may describe an action half written: the data is not whole
  // without it, and the next action would write its own record over it.
  if (recordRead == FileOps::Read::unreadable || recordRead == FileOps::Read::tooLarge)
    throw StorageError(std::string("the record of an unfinished action (") + DataFolder::intentRecordFileName() +
                       ") could not be read");
  if (auto text = std::move(record)) {
    // A restore that a crash cut short is finished before anything is read: the folder then
    // holds the backup's documents and none of those the restore put aside.
    if (!folder_.finishRestore(*text)) {
      intent = decodeIntent(*text);
      // A torn record is dropped: its action had not written any document yet.
      if (!intent) folder_.removeIntentRecord();
    }
  }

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
  daysListStale_ = false;
  withDocument("days.json", [&](const SjView& v) {
    if (!v.isArray()) throw ReadError("the day list is not a list");
    std::vector<std::string> listed;
    v.forEachElement([&](const SjView& e) {
      if (!e.isString()) throw ReadError("the day list holds something that is not a day");
      listed.emplace_back(e.str());
    });
    days_ = std::move(listed);
  });
  joinListedDays();

  const std::string startKey = dayKey(subtractRealTime(now, hours{24 * kStartupSalesDays}));
  std::vector<std::string> recent;
  for (const auto& key : days_)
    if (key >= startKey) recent.push_back(key);
  loadDays(data, recent);

  TimeParts p = timeParts(now);
  LocalTime previousMonth = makeLocalTime(p.year, p.month - 1, 1);
  for (LocalTime t : {previousMonth, now}) {
    loadMovesMonth(data, monthKey(t));
    loadEntriesYear(data, yearOf(t));
  }

  // A crash between writing a sale and writing the counters, or a counters document that was lost,
  // must not let a number be used twice: the counters go above every number of the days read and
  // of the newest day on disk, even when that day is older than the days read at start-up.
  raiseCountersFromSales(data.counters, data.sales);
  if (!days_.empty()) {
    const std::string newest = *std::max_element(days_.begin(), days_.end());
    if (!hasKey(loadedDays_, newest)) {
      if (auto size = readForLoad(salesDocumentName(newest)))
        raiseCountersFromText(data.counters, std::string_view(buffer_.data(), *size));
    }
  }

  // The read buffer grew to the largest document of the load (a month of stock moves); later
  // reads are of single days, so it is given back rather than kept for the whole run.
  if (buffer_.capacity() > kPieceBytes * 4) std::vector<char>().swap(buffer_);

  if (intent) {
    pendingIntent_ = std::move(intent);
    applyStartupIntent(data, now);
  }
  return data;
}

void DataStore::applyStartupIntent(ShopData& data, LocalTime now) {
  ActionIntent& intent = *pendingIntent_;
  (void)now;
  // The periods the action wrote are read first, so that their documents are rewritten whole.
  for (const auto& name : intent.documents) {
    if (name.starts_with("sales-") && name.size() == 21) loadSalesDay(data, name.substr(6, 10));
    else if (name.starts_with("moves-") && name.size() == 18) loadMovesMonth(data, name.substr(6, 7));
    else if (auto t = periodTime(name); t && name.starts_with("entries-")) loadEntriesYear(data, yearOf(*t));
  }
  applyIntent(data, intent);
  try {
    folder_.beginBatch();
    for (const auto& name : intent.documents) saveDocument(data, name);
    folder_.endBatch();
    folder_.clearIntentRecord();
    pendingIntent_.reset();
  } catch (const std::exception&) {
    // The record stays on disk, and the next action writes these documents again.
    folder_.endBatch();
  }
}

void DataStore::writeIntent(const ActionIntent& intent) { folder_.writeIntentRecord(encodeIntent(intent)); }

void DataStore::replaceIntent(const ActionIntent* intent) {
  folder_.replaceIntentRecord(intent ? encodeIntent(*intent) : std::string());
}

bool DataStore::intentRecordMayHold(const ActionIntent& intent) {
  return folder_.intentRecordMayHold(encodeIntent(intent));
}

void DataStore::clearIntent() { folder_.clearIntentRecord(); }

void DataStore::saveDocument(ShopData& data, const std::string& name) {
  if (name == "settings.json") return saveSettings(data);
  if (name == "products.json") return saveProducts(data);
  if (name == "customers.json") return saveCustomers(data);
  if (name == "suppliers.json") return saveSuppliers(data);
  if (name == "counters.json") return saveCounters(data);
  if (name == "shifts.json") return saveShifts(data);
  if (name == "held.json") return saveHeldSales(data);
  if (name == "days.json") {
    Json list = Json::array();
    for (const auto& d : days_) list.push_back(d);
    folder_.writeDocument("days.json", list);
    daysListStale_ = false;
    return;
  }
  auto t = periodTime(name);
  if (!t) throw std::invalid_argument("Invalid argument (name): \"" + name + "\"");
  if (name.starts_with("sales-")) return saveSalesDay(data, *t);
  if (name.starts_with("moves-")) return saveMovesMonth(data, *t);
  return saveEntriesYear(data, *t);
}

bool DataStore::anySaleUsesProduct(const ShopData& data, const std::string& productId) {
  for (const Sale& sale : data.sales)
    for (const SaleLine& line : sale.lines)
      if (line.productId == productId) return true;
  std::string quoted;
  appendJsonString(quoted, productId);
  // The id's text begins with a quote, which stands every few bytes of a document: a plain find
  // would stop at each one. A skip table over the whole text passes most bytes unread.
  const std::boyer_moore_horspool_searcher idText(quoted.begin(), quoted.end());
  const std::vector<std::string> keys = days_;
  for (const auto& key : keys) {
    if (hasKey(loadedDays_, key)) continue;
    const std::string name = salesDocumentName(key);
    auto size = readForLoad(name);
    if (!size || *size == 0) continue;
    std::string_view text(buffer_.data(), *size);
    // The id is written as it is; a document without its text (and without escapes that could
    // spell it another way) has no line that names it.
    if (std::search(text.begin(), text.end(), idText) == text.end() && text.find("\\u") == std::string_view::npos)
      continue;
    bool used = false;
    try {
      useDocument(name, *size, [&](const SjView& v) {
        if (!v.isArray()) return;
        decodeMapList(v, [&](const SjView& e) {
          if (used) return;
          Sale sale = Sale::read(e);
          for (const SaleLine& line : sale.lines)
            if (line.productId == productId) used = true;
        });
      });
    } catch (const ReadError&) {
    }
    if (used) return true;
  }
  return false;
}

namespace {

// Whether `needle` stands anywhere in `text`. A look for one sale's id passes over every later day
// of the shop, hundreds of megabytes for a sale years old: the C library's vectorised search does
// that several times faster than a skip table, where it has one.
bool containsText(std::string_view text, std::string_view needle) {
#if defined(__GLIBC__)
  return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
#else
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  return std::search(text.begin(), text.end(), searcher) != text.end();
#endif
}

}  // namespace

std::vector<std::string> DataStore::daysNotInMemoryFrom(const std::string& firstDayKey) const {
  std::vector<std::string> keys;
  for (const auto& key : days_)
    if (key >= firstDayKey && !hasKey(loadedDays_, key)) keys.push_back(key);
  return keys;
}

std::vector<Sale> DataStore::refundsOfSaleOnDisk(const std::string& saleId, const std::string& firstDayKey) {
  std::vector<Sale> refunds;
  std::string quoted;
  appendJsonString(quoted, saleId);
  for (const auto& key : daysNotInMemoryFrom(firstDayKey)) {
    const std::string name = salesDocumentName(key);
    // A day that cannot be read may hold refunds of the sale: the caller must not go on without.
    auto size = readForLoad(name);
    if (!size || *size == 0) continue;
    std::string_view text(buffer_.data(), *size);
    if (!containsText(text, quoted) && text.find("\\u") == std::string_view::npos) continue;
    useDocument(name, *size, [&](const SjView& v) {
      if (!hasShape(name, v, Shape::array)) return;
      decodeMapList(v, [&](const SjView& e) {
        Sale sale = Sale::read(e);
        if (sale.kind == SaleKind::refund && sale.refundOf == saleId) refunds.push_back(std::move(sale));
      });
    });
  }
  return refunds;
}

void DataStore::appendSalesOfDay(ShopData& data, const std::string& key, SaleIdIndex& knownIds,
                                 std::vector<Sale>& into) {
  if (hasKey(loadedDays_, key)) return;
  loadedDays_.insert(key);
  const std::string name = salesDocumentName(key);
  // The sales are read straight into the list; a document that fails part way is taken out
  // again, so that none of it is in memory, as when it fails before anything is read.
  const size_t before = into.size();
  auto undo = [&] { into.erase(into.begin() + static_cast<std::ptrdiff_t>(before), into.end()); };
  try {
    withRecordArray(
        name,
        [&](std::string_view text) {
          reserveMore(into, text.size() / kSaleTextBytes);
          return scanSaleList(text, into);
        },
        [&](size_t count) { reserveMore(into, count); },
        [&](const SjView& e) { Sale::readInto(e, into.emplace_back()); }, undo);
  } catch (...) {
    undo();
    throw;
  }
  if (into.size() == before) return;
  dropKnownSales(knownIds, into, before);
  if (into.size() == before) return;
  const Range range = dayRange(*parseTimeOrNull(key));
  for (size_t i = before; i < into.size(); ++i) {
    const Sale& sale = into[i];
    // A sale whose time is not of this day stays in this document when the day is written.
    if (!range.contains(sale.time)) strayHome_[sale.id] = name;
  }
  knownIds.add(before, into.size());
  raiseCountersFromSales(data.counters, into, before);
}

void DataStore::loadSalesDay(ShopData& data, const std::string& key) {
  if (hasKey(loadedDays_, key)) return;
  SaleIdIndex knownIds(data.sales, data.sales);
  const size_t before = data.sales.size();
  appendSalesOfDay(data, key, knownIds, data.sales);
  sortRunsByTime(data.sales, {0, before});
}

void DataStore::loadSalesInRange(ShopData& data, LocalTime first, LocalTime last) {
  const std::string from = dayKey(first), to = dayKey(last);
  std::vector<std::string> keys;
  for (const auto& key : days_)
    if (key >= from && key <= to && !hasKey(loadedDays_, key)) keys.push_back(key);
  if (keys.empty()) return;
  loadDays(data, keys);
}

void DataStore::loadDays(ShopData& data, const std::vector<std::string>& keys) {
  // The days are read into a list of their own and joined with the sales in memory at the end.
  // Days read for a report are usually older than every sale in memory: they then go in front
  // of them as they are, where sorting one list of both would move every sale.
  std::vector<Sale> incoming;
  SaleIdIndex knownIds(data.sales, incoming);
  std::vector<size_t> starts{0};
  auto join = [&] {
    sortRunsByTime(incoming, starts);
    if (incoming.empty()) return;
    const auto earlier = [](const Sale& a, const Sale& b) { return a.time < b.time; };
    if (!data.sales.empty() &&
        incoming.back().time < std::min_element(data.sales.begin(), data.sales.end(), earlier)->time) {
      if (!std::is_sorted(data.sales.begin(), data.sales.end(), earlier))
        std::stable_sort(data.sales.begin(), data.sales.end(), earlier);
      incoming.insert(incoming.end(), std::make_move_iterator(data.sales.begin()),
                      std::make_move_iterator(data.sales.end()));
      data.sales = std::move(incoming);
      return;
    }
    if (data.sales.empty()) {
      data.sales = std::move(incoming);
      return;
    }
    const size_t inMemory = data.sales.size();
    data.sales.insert(data.sales.end(), std::make_move_iterator(incoming.begin()),
                      std::make_move_iterator(incoming.end()));
    sortRunsByTime(data.sales, {0, inMemory});
  };
  try {
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t before = incoming.size();
      starts.push_back(before);
      appendSalesOfDay(data, keys[i], knownIds, incoming);
      if (i == 0) {
        // Size the list once from the first day instead of letting it double its way up: a
        // load fills tens of thousands of sales, and every doubling touches fresh memory. The
        // sales in memory may be joined behind them.
        size_t perDay = incoming.size() - before;
        incoming.reserve(incoming.size() + perDay * (keys.size() - 1) * 5 / 4 + 16 + data.sales.size());
        knownIds.reserve(data.sales.size() + perDay * keys.size() * 5 / 4 + 16);
      }
    }
  } catch (...) {
    // The days read before the failing one stay in memory, in time order like the rest.
    join();
    throw;
  }
  join();
}

void DataStore::loadMovesMonth(ShopData& data, const std::string& key) {
  if (hasKey(loadedMonths_, key)) return;
  const std::string name = movesDocumentName(key);
  // The month's moves are read onto the end of the list, and turned to its front when it is older
  // than a month in memory: the list keeps its memory, where a new list for old and new moves
  // would touch all of it afresh. The first month read makes room for a second of its size (the
  // start-up reads two, the older first).
  const bool older = !loadedMonths_.empty() && key < *loadedMonths_.begin();
  loadedMonths_.insert(key);
  const size_t before = data.moves.size();
  bool found = false;
  auto undo = [&] {
    found = false;
    data.moves.erase(data.moves.begin() + static_cast<std::ptrdiff_t>(before), data.moves.end());
  };
  try {
    auto begin = [&](size_t count) {
      found = true;
      count = std::min<size_t>(count, 1 << 18);
      if (before + count > data.moves.capacity())
        data.moves.reserve(before == 0 ? count * 9 / 4 : std::max(before + count, 2 * data.moves.capacity()));
    };
    withRecordArray(
        name,
        [&](std::string_view text) {
          begin(text.size() / kMoveTextBytes);
          if (scanMoveList(text, data.moves)) return true;
          found = false;
          return false;
        },
        begin, [&](const SjView& e) { StockMove::readInto(e, data.moves.emplace_back()); }, undo);
  } catch (...) {
    undo();
    throw;
  }
  if (!found) return;
  const Range range = monthRange(*parseTimeOrNull(key + "-01"));
  for (size_t i = before; i < data.moves.size(); ++i)
    if (!range.contains(data.moves[i].time)) strayMoves_[key].push_back(data.moves[i]);
  if (!older) {
    sortRunsByTime(data.moves, {0, before});
    return;
  }
  const size_t readCount = data.moves.size() - before;
  std::rotate(data.moves.begin(), data.moves.begin() + static_cast<std::ptrdiff_t>(before), data.moves.end());
  sortRunsByTime(data.moves, {0, readCount});
}

void DataStore::loadEntriesYear(ShopData& data, int year) {
  if (hasKey(loadedYears_, year)) return;
  loadedYears_.insert(year);
  const std::string name = entriesDocumentName(year);
  std::vector<LedgerEntry> read;
  bool found = false;
  withRecordArray(
      name, [](std::string_view) { return false; },
      [&](size_t count) {
        found = true;
        read.reserve(std::min<size_t>(count, 1 << 18) + data.entries.size());
      },
      [&](const SjView& e) { read.push_back(LedgerEntry::read(e)); },
      [&] {
        found = false;
        read.clear();
      });
  if (!found) return;
  const Range range = yearRange(year);
  for (const auto& entry : read)
    if (!range.contains(entry.time)) strayHome_[entry.id] = name;
  const size_t readCount = read.size();
  read.insert(read.end(), std::make_move_iterator(data.entries.begin()),
              std::make_move_iterator(data.entries.end()));
  data.entries = std::move(read);
  sortRunsByTime(data.entries, {0, readCount});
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
  const std::string& text = productTexts_.array(
      [&](auto&& add) {
        for (const auto& record : data.products) add(*record);
      },
      data.products.size());
  folder_.writeDocumentText("products.json", text);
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
// A file that could not be read at all stops the save (the folder refuses to write over it).
template <class F> void loadBeforeRewrite(F&& load) {
  try {
    load();
  } catch (const ReadError&) {
  }
}

}  // namespace

// A period is read before it is rewritten when it is not in memory yet, and again when its file
// was there but could not be read (another program held it): read now, its records join memory
// and the save goes on; still unreadable, the save fails and the file stays as it is.
template <class Key>
void DataStore::readPeriodBeforeRewrite(std::set<Key>& loaded, const Key& key, const std::string& name,
                                        const std::function<void()>& load) {
  if (folder_.cannotRead(name)) loaded.erase(key);
  if (!hasKey(loaded, key)) loadBeforeRewrite(load);
  loaded.insert(key);
}

void DataStore::saveSalesDay(ShopData& data, LocalTime time) {
  const std::string key = dayKey(time);
  const std::string name = salesDocumentName(key);
  readPeriodBeforeRewrite(loadedDays_, key, name, [&] { loadSalesDay(data, key); });
  salesTexts_.useFor(name);
  const Range range = dayRange(time);
  const std::string& text = salesTexts_.array([&](auto&& add) {
    for (const Sale& sale : data.sales)
      if (belongsTo(strayHome_, sale, name, range)) add(sale);
  });
  folder_.writeDocumentText(name, text);

  // Once its document is written the day is in the list for good: a failed write of the list is
  // tried again by the next save of any day rather than leaving this day out of it.
  if (std::find(days_.begin(), days_.end(), key) == days_.end()) {
    days_.push_back(key);
    std::sort(days_.begin(), days_.end());
    daysListStale_ = true;
  }

  if (daysListStale_) saveDocument(data, "days.json");
}

void DataStore::saveMovesMonth(ShopData& data, LocalTime time) {
  const std::string key = monthKey(time);
  const std::string name = movesDocumentName(key);
  readPeriodBeforeRewrite(loadedMonths_, key, name, [&] { loadMovesMonth(data, key); });
  const Range range = monthRange(time);
  movesTexts_.useFor(name);
  if (strayMoves_.empty()) {
    folder_.writeDocumentText(name, movesTexts_.array(
                                        [&](auto&& add) {
                                          for (const StockMove& m : data.moves)
                                            if (range.contains(m.time)) add(m);
                                        },
                                        data.moves.size()));
  } else {
    // Each move kept in another month's document is left out here, as often as it is kept there;
    // the moves kept in this month's document are written back into it.
    std::map<std::string, std::vector<StockMove>> left = strayMoves_;
    auto take = [&](const std::string& month, const StockMove& m) {
      auto it = left.find(month);
      if (it == left.end()) return false;
      auto found = std::find(it->second.begin(), it->second.end(), m);
      if (found == it->second.end()) return false;
      it->second.erase(found);
      return true;
    };
    auto keep = [&](const StockMove& m) {
      if (take(key, m)) return true;
      if (!range.contains(m.time)) return false;
      for (const auto& [month, moves] : left)
        if (month != key && take(month, m)) return false;
      return true;
    };
    folder_.writeDocumentText(name, movesTexts_.array([&](auto&& add) {
      for (const StockMove& m : data.moves)
        if (keep(m)) add(m);
    }));
  }
}

void DataStore::saveEntriesYear(ShopData& data, LocalTime time) {
  const int year = yearOf(time);
  const std::string name = entriesDocumentName(year);
  readPeriodBeforeRewrite(loadedYears_, year, name, [&] { loadEntriesYear(data, year); });
  std::string text;
  const Range range = yearRange(year);
  appendArray(text, data.entries, [&](const LedgerEntry& e) { return belongsTo(strayHome_, e, name, range); });
  writeRecords(name, text);
}

void DataStore::clearLoadedMarks() {
  productTexts_.clear();
  salesTexts_.clear();
  movesTexts_.clear();
  strayHome_.clear();
  strayMoves_.clear();
  loadedDays_.clear();
  loadedMonths_.clear();
  loadedYears_.clear();
}

}  // namespace varnel
