#include "storage/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

#include "model/placeholders.h"

namespace varnel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool asciiDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The prefix, then digit groups of the given lengths joined by "-", then ".json".
bool periodName(std::string_view name, std::string_view prefix, std::initializer_list<size_t> groups) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  bool first = true;
  for (size_t length : groups) {
    if (!first) {
      if (name.empty() || name.front() != '-') return false;
      name.remove_prefix(1);
    }
    first = false;
    if (name.size() < length || !asciiDigits(name.substr(0, length))) return false;
    name.remove_prefix(length);
  }
  return name == ".json";
}

void appendOnce(std::vector<std::string>& list, std::string value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends valid JSON text without the blanks between its tokens. Documents the app writes are
// already compact and are appended as they are; one edited by hand is compacted here.
void appendCompact(std::string& out, std::string_view json) {
  bool blanks = false;
  bool inString = false;
  for (size_t i = 0; i < json.size() && !blanks; ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (isJsonBlank(c)) {
      blanks = true;
    }
  }
  if (!blanks) {
    out.append(json);
    return;
  }
  inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      out.push_back(c);
      if (c == '\\' && i + 1 < json.size()) out.push_back(json[++i]);
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
      out.push_back(c);
    } else if (!isJsonBlank(c)) {
      out.push_back(c);
    }
  }
}

// Offset of the first byte that does not start a valid UTF-8 sequence (overlong forms, surrogates
// and code points above U+10FFFF are malformed), or none.
std::optional<size_t> firstMalformedUtf8(std::string_view s) {
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return i;
    if (i + n > s.size()) return i;
    for (size_t k = 1; k < n; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return i;
    if (cp >= 0xD800 && cp <= 0xDFFF) return i;
    i += n;
  }
  return std::nullopt;
}

// ---- Scratch folder ---------------------------------------------------------------------------

// A data folder of its own under the system's temporary folder, where the documents of a backup
// are read back before any of them goes near the shop's folder. Removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string path = (std::filesystem::temp_directory_path() / "varnel-restore-XXXXXX").string();
    if (!::mkdtemp(path.data()))
      throw StorageError(std::string("cannot create a temporary folder: ") + std::strerror(errno));
    root_ = path;
    store_.emplace(DataFolder::createDataFolder([path] { return std::optional<std::string>(path); }));
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  DataStore& store() { return *store_; }

  // No flush: the folder is thrown away at the end, whatever happens.
  void write(const std::string& name, std::string_view text) {
    const std::string file = store_->folder().documentFile(name);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageError("cannot write " + file + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        std::string message = "cannot write " + file + ": " + std::strerror(errno);
        ::close(fd);
        throw StorageError(message);
      }
      done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) throw StorageError("cannot write " + file + ": " + std::strerror(errno));
  }

  void remove(const std::string& name) { ::unlink(store_->folder().documentFile(name).c_str()); }

  std::string read(const std::string& name) {
    auto text = store_->folder().readDocumentText(name);
    if (!text) throw StorageError("cannot read back the document " + name + " of the backup");
    return std::move(*text);
  }

 private:
  std::string root_;
  std::optional<DataStore> store_;
};

// ---- Reading the backup -----------------------------------------------------------------------

// What one pass over the backup text found. The documents themselves go to the scratch folder as
// they are met, so only one of them is held in memory at a time.
struct BackupScan {
  std::optional<Json> root;                 // everything but the documents; none: not JSON
  std::vector<std::string> names;           // the keys of "docs", in the object's order
  std::unordered_map<std::string, bool> tooLarge;  // by key, for the value that counts
  std::optional<std::string> firstBadName;  // the first key outside the key rule
};

BackupScan scanBackup(std::string_view text, ScratchFolder& scratch) {
  using Event = Json::parse_event_t;
  BackupScan scan;
  std::string topKey, docKey;
  bool inDocs = false;

  auto startDocs = [&] {
    // A repeated "docs" key replaces the earlier one, as it does for every key of a JSON object.
    for (const auto& name : scan.names)
      if (isBackupDocumentName(name)) scratch.remove(name);
    scan.names.clear();
    scan.tooLarge.clear();
    scan.firstBadName.reset();
  };

  auto takeDocument = [&](const std::string& name, const Json& value) {
    // Once a key is refused, the documents no longer change the outcome.
    if (scan.firstBadName) return;
    if (scan.tooLarge.find(name) == scan.tooLarge.end()) scan.names.push_back(name);
    if (!isBackupDocumentName(name)) {
      scan.tooLarge[name] = false;
      scan.firstBadName = name;
      return;
    }
    // A document is written as its value encoded again in compact form; the size limit applies to
    // that text. A repeated key counts with its last value.
    const std::string compact = dumpJson(value);
    const bool large = compact.size() > kMaxDocumentBytes;
    scan.tooLarge[name] = large;
    if (large) scratch.remove(name);
    else scratch.write(name, compact);
  };

  Json::parser_callback_t callback = [&](int depth, Event event, Json& parsed) -> bool {
    if (depth == 1) {
      if (event == Event::key) topKey = parsed.get<std::string>();
      else if (event == Event::object_start && topKey == "docs") {
        inDocs = true;
        startDocs();
      } else if (event == Event::object_end) {
        inDocs = false;
      }
      return true;
    }
    if (!inDocs || depth != 2) return true;
    if (event == Event::key) {
      docKey = parsed.get<std::string>();
      return true;
    }
    if (event == Event::object_end || event == Event::array_end || event == Event::value) {
      takeDocument(docKey, parsed);
      return false;  // not kept in memory: it is in the scratch folder now
    }
    return true;
  };

  // A byte-order mark is not JSON; nesting beyond the documents' own limit (plus the backup's two
  // levels) is refused before the parser sees it.
  if (text.starts_with(kByteOrderMark) || !jsonDepthWithin(text, kMaxJsonDepth + 2)) return scan;
  Json root = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (!root.is_discarded()) scan.root = std::move(root);
  return scan;
}

// Step through the checks of the backup's frame, in the order the user is told about them.
void checkFrame(const BackupScan& scan) {
  if (!scan.root || !scan.root->is_object()) throw OpError(std::string(kNotABackupText));
  const Json& root = *scan.root;
  auto format = root.find("format");
  if (format == root.end() || !format->is_string() || format->get_ref<const std::string&>() != kBackupFormat)
    throw OpError(std::string(kNotABackupText));
  auto docs = root.find("docs");
  if (docs == root.end() || !docs->is_object()) throw OpError(std::string(kNotABackupText));

  auto version = root.find("version");
  if (version != root.end() && !version->is_null()) {
    bool newer;
    if (version->is_number_unsigned()) newer = version->get<uint64_t>() > static_cast<uint64_t>(kBackupVersion);
    else if (version->is_number_integer()) newer = version->get<int64_t>() > kBackupVersion;
    else if (version->is_number_float()) newer = version->get<double>() > kBackupVersion;
    else throw BackupFormatError("The backup's \"version\" is not a number.");
    if (newer) throw OpError(std::string(kNewerBackupText));
  }

  if (scan.firstBadName)
    throw OpError(std::string(kUnexpectedBackupFileText), {{"name", *scan.firstBadName}});
  for (const auto& name : scan.names)
    if (scan.tooLarge.at(name)) throw DocumentTooLarge();
}

// ---- Reading the documents as the app will ----------------------------------------------------

// Reads one period document of the backup through its loader; the fixed documents and the recent
// periods were read by the start-up load already.
void readPeriodDocument(DataStore& scratch, const std::string& name) {
  ShopData data;
  if (name.starts_with("sales-")) {
    scratch.loadSalesDay(data, name.substr(6, 10));
  } else if (name.starts_with("moves-")) {
    scratch.loadMovesMonth(data, name.substr(6, 7));
  } else if (name.starts_with("entries-")) {
    int year = 0;
    std::from_chars(name.data() + 8, name.data() + 12, year);
    // A year written with a leading zero names a document the app never reads.
    if (entriesDocumentName(year) == name) scratch.loadEntriesYear(data, year);
  }
}

// Copies into the scratch folder the documents of this device that the backup does not replace and
// that the reload after the restore reads: the fixed documents, the recent days of the restored
// day list, the current and previous month and their years. True when any was copied.
std::vector<std::string> copyDeviceDocuments(DataFolder& device, ScratchFolder& scratch,
                                             const std::set<std::string>& restored, LocalTime now) {
  std::vector<std::string> copied;
  auto copy = [&](const std::string& name) {
    if (restored.count(name)) return;
    if (std::find(copied.begin(), copied.end(), name) != copied.end()) return;
    auto text = device.readDocumentText(name);
    if (!text) return;
    scratch.write(name, *text);
    copied.push_back(name);
  };
  for (const char* name : kFixedDocuments) copy(name);
  if (auto days = scratch.store().folder().readDocument("days.json"); days && days->is_array()) {
    const std::string startKey = dayKey(subtractRealTime(now, std::chrono::hours{24 * kStartupSalesDays}));
    for (const auto& day : *days)
      if (day.is_string() && day.get_ref<const std::string&>() >= startKey)
        copy(salesDocumentName(day.get<std::string>()));
  }
  const TimeParts p = timeParts(now);
  for (LocalTime t : {now, makeLocalTime(p.year, p.month - 1, 1)}) {
    copy(movesDocumentName(monthKey(t)));
    copy(entriesDocumentName(yearOf(t)));
  }
  return copied;
}

// Refuses a backup that the reload after the restore could not read, or that holds a period
// document its loader refuses. Gives the documents of this device that the backup leaves in place
// and that the reload could not read: they are kept aside once the backup is written, as any
// unreadable document is, instead of refusing the restore.
std::vector<std::string> checkReadable(DataFolder& device, ScratchFolder& scratch,
                                       const std::vector<std::string>& names, LocalTime now) {
  DataStore& store = scratch.store();
  try {
    store.loadAllData(now);
    for (const auto& name : names) readPeriodDocument(store, name);
  } catch (const ReadError&) {
    throw OpError(std::string(kUnreadableBackupText));
  }
  const std::set<std::string> restored(names.begin(), names.end());
  const std::vector<std::string> copied = copyDeviceDocuments(device, scratch, restored, now);
  if (copied.empty()) return {};
  auto loads = [&] {
    try {
      store.clearLoadedMarks();
      store.loadAllData(now);
      return true;
    } catch (const ReadError&) {
      return false;
    }
  };
  if (loads()) return {};
  // Find which of them fail: each is tried beside the backup's documents on its own.
  for (const auto& name : copied) scratch.remove(name);
  std::vector<std::string> unreadable;
  for (const auto& name : copied) {
    auto text = device.readDocumentText(name);
    if (!text) continue;
    scratch.write(name, *text);
    if (!loads()) {
      unreadable.push_back(name);
      scratch.remove(name);
    }
  }
  return unreadable;
}

// The day list the folder will have once the backup is written: the backup's day list (or this
// device's when the backup has none) and the days whose documents the backup holds.
std::set<std::string> daysAfterRestore(DataFolder& device, ScratchFolder& scratch,
                                       const std::vector<std::string>& names) {
  std::set<std::string> days;
  const bool restoresList = std::find(names.begin(), names.end(), "days.json") != names.end();
  auto list = restoresList ? scratch.store().folder().readDocument("days.json") : device.readDocument("days.json");
  if (list && list->is_array())
    for (const auto& day : *list)
      if (day.is_string()) days.insert(day.get<std::string>());
  for (const auto& name : names)
    if (name.starts_with("sales-")) days.insert(name.substr(6, 10));
  return days;
}

// Roughly the size of the backup text from the sizes of the documents' files, so that the text is
// allocated once rather than grown (and copied) step by step.
size_t expectedBackupSize(DataFolder& folder, const std::vector<std::string>& names) {
  size_t total = 128;
  for (const auto& name : names) {
    std::error_code ec;
    uintmax_t size = 0;
    try {
      size = std::filesystem::file_size(folder.documentFile(name), ec);
    } catch (const std::exception&) {
      continue;  // an invalid name or no data folder: the document reads as absent anyway
    }
    if (!ec) total += static_cast<size_t>(size) + name.size() + 4;
  }
  return total;
}

}  // namespace

// ---- Public --------------------------------------------------------------------------------------

bool isBackupDocumentName(std::string_view name) {
  for (const char* fixed : kFixedDocuments)
    if (name == fixed) return true;
  return periodName(name, "sales-", {4, 2, 2}) || periodName(name, "moves-", {4, 2}) ||
         periodName(name, "entries-", {4});
}

std::vector<std::string> backupDocumentNames(const std::vector<std::string>& days, LocalTime now) {
  std::vector<std::string> names(std::begin(kFixedDocuments), std::end(kFixedDocuments));
  std::vector<std::string> months, years;
  for (const auto& day : days) {
    names.push_back(salesDocumentName(day));
    appendOnce(months, day.substr(0, 7));
  }
  appendOnce(months, monthKey(now));
  for (const auto& month : months) appendOnce(years, month.substr(0, 4));
  for (const auto& month : months) names.push_back(movesDocumentName(month));
  for (const auto& year : years) names.push_back("entries-" + year + ".json");
  return names;
}

std::string buildBackup(DataStore& store, const BackupClock& clock, size_t maxBytes) {
  const LocalTime now = clock();
  const std::vector<std::string> names = backupDocumentNames(store.days(), now);
  auto refuseSize = [&](size_t size) {
    if (size > maxBytes) throw OpError(std::string(kBackupTooLargeText));
  };

  std::string out;
  out.reserve(std::min(expectedBackupSize(store.folder(), names), maxBytes));
  out += "{\"format\":";
  appendJsonString(out, kBackupFormat);
  out += ",\"version\":";
  appendJsonInt(out, kBackupVersion);
  out += ",\"exportedAt\":";
  appendJsonString(out, formatIsoTime(now));
  out += ",\"docs\":{";
  bool first = true;
  for (const auto& name : names) {
    std::optional<std::string> text = store.folder().readDocumentText(name);
    if (!text) continue;
    // The start-up reader takes neither an empty document nor one with a byte-order mark.
    if (text->empty() || text->starts_with(kByteOrderMark) || !jsonDepthWithin(*text) ||
        !Json::accept(*text))
      throw BackupFormatError("The stored document " + name + " is empty or not valid JSON.");
    if (!first) out.push_back(',');
    first = false;
    appendJsonString(out, name);
    out.push_back(':');
    appendCompact(out, *text);
    refuseSize(out.size() + 2);
  }
  out += "}}";
  refuseSize(out.size());
  return out;
}

void restoreBackup(DataStore& store, std::string_view text, const BackupClock& clock) {
  const LocalTime now = clock();
  ScratchFolder scratch;
  const BackupScan scan = scanBackup(text, scratch);
  checkFrame(scan);
  DataFolder& folder = store.folder();
  const std::vector<std::string> unreadable = checkReadable(folder, scratch, scan.names, now);

  // Days of this device that the restored day list does not hold (sales made after the backup was
  // taken) are kept aside rather than merged into the restored days, and the counters go above
  // every number they hold, so no number is given out twice.
  const std::set<std::string> restored(scan.names.begin(), scan.names.end());
  const std::set<std::string> days = daysAfterRestore(folder, scratch, scan.names);
  std::vector<std::string> aside;
  Counters seen{{"sale", 0}, {"refund", 0}};
  // Only a restored day list leaves days behind; without one the folder's list stays as it was.
  const bool newList = restored.count("days.json") != 0;
  for (const auto& name : newList ? folder.listDocuments() : std::vector<std::string>{}) {
    if (!name.starts_with("sales-") || name.size() != 21 || restored.count(name)) continue;
    if (days.count(name.substr(6, 10))) continue;
    if (auto doc = folder.readDocumentText(name)) raiseCountersFromText(seen, *doc);
    aside.push_back(name);
  }
  std::vector<std::string> names = scan.names;
  std::optional<std::string> counters;
  if (seen["sale"] > 0 || seen["refund"] > 0) {
    const bool restoresCounters = restored.count("counters.json") != 0;
    auto current = restoresCounters ? scratch.store().folder().readDocument("counters.json")
                                    : folder.readDocument("counters.json");
    Json object = current && current->is_object() ? *current : Json::object();
    bool raised = false;
    for (const char* key : {"sale", "refund"}) {
      auto it = object.find(key);
      const int64_t stored = it != object.end() && it->is_number() ? readJsonInt(NjView(&*it)) : 0;
      if (seen[key] > stored) {
        object[key] = seen[key];
        raised = true;
      }
    }
    if (raised) {
      counters = dumpJson(object);
      if (!restoresCounters) names.push_back("counters.json");
    }
  }

  // Every document is written and flushed beside its file before the first one replaces its file.
  std::vector<std::string> prepared;
  try {
    for (const auto& name : names) {
      const std::string document = name == "counters.json" && counters ? *counters : scratch.read(name);
      prepared.push_back(name);
      folder.prepareDocumentText(name, document);
    }
  } catch (...) {
    folder.discardPrepared(prepared);
    throw;
  }
  folder.commitPrepared(names);
  for (const auto& name : aside) folder.keepDocumentAside(name, ".replaced-");
  for (const auto& name : unreadable) folder.keepDocumentAside(name, DataFolder::keptAsideSuffix());
  // An action that a crash interrupted belongs to the data the backup replaced.
  folder.removeIntentRecord();
  store.clearPendingIntent();
  store.clearLoadedMarks();
}

std::string decodeBackupBytes(std::string_view bytes) {
  if (auto offset = firstMalformedUtf8(bytes))
    throw BackupFormatError("The backup file is not valid UTF-8 text (at byte " + std::to_string(*offset) + ").");
  return std::string(bytes);
}

}  // namespace varnel
