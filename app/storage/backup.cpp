#include "storage/backup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/placeholders.h"
#include "model/record_id.h"
#include "storage/native_path.h"
#include "storage/system_file.h"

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

// ---- Checking JSON ----------------------------------------------------------------------------

// Values larger than this are checked by the general parser, which needs no memory in proportion
// to the text; no document the app reads comes near it.
constexpr size_t kLargestFastCheck = 2 * kMaxPeriodDocumentBytes;

// Tells whether a text is one JSON value, as the documents' reader would take it. The fast parser
// is used first; it refuses integers beyond 64 bits, which JSON allows, so a number it cannot take
// is settled by the general parser, as the start-up load does.
class JsonChecker {
 public:
  // `maxDepth`: the deepest nesting of arrays and objects taken.
  explicit JsonChecker(int maxDepth) : maxDepth_(maxDepth) {
    auto error = parser_.allocate(1 << 16, static_cast<size_t>(maxDepth));
    (void)error;  // a failed allocation shows again, as an error, on the first parse
  }

  // `data` holds at least simdjson::SIMDJSON_PADDING readable bytes after `size`.
  bool validPadded(const char* data, size_t size) {
    const std::string_view text(data, size);
    if (size > kLargestFastCheck) return validSlowly(text);
    simdjson::dom::element root;
    const simdjson::error_code error = parser_.parse(data, size, /*realloc_if_needed=*/false).get(root);
    if (error == simdjson::SUCCESS) return true;
    return error == simdjson::NUMBER_ERROR && validSlowly(text);
  }

  bool valid(std::string_view text) {
    if (text.size() > kLargestFastCheck) return validSlowly(text);
    if (buffer_.size() < text.size() + simdjson::SIMDJSON_PADDING)
      buffer_.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(buffer_.data(), text.data(), text.size());
    std::memset(buffer_.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return validPadded(buffer_.data(), text.size());
  }

 private:
  bool validSlowly(std::string_view text) const {
    return jsonDepthWithin(text, maxDepth_) && Json::accept(text.begin(), text.end());
  }

  int maxDepth_;
  simdjson::dom::parser parser_;
  std::vector<char> buffer_;
};

// Appends JSON text without the blanks between its tokens (the text must be valid JSON). Documents
// the app writes are compact already; one edited by hand is compacted here.
void appendCompact(std::string& out, std::string_view json) {
  const size_t at = out.size();
  // The compacting may write up to the padding beyond the text's own length.
  out.resize(at + json.size() + simdjson::SIMDJSON_PADDING);
  size_t length = 0;
  if (simdjson::minify(json.data(), json.size(), out.data() + at, length) != simdjson::SUCCESS)
    throw BackupFormatError("A document could not be compacted.");
  out.resize(at + length);
}

// ---- The text of the backup ------------------------------------------------------------------

enum ByteClass : unsigned char { kPlain, kQuote, kOpen, kClose, kBlank, kBackslash };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> table{};
  table['"'] = kQuote;
  table['{'] = table['['] = kOpen;
  table['}'] = table[']'] = kClose;
  table[' '] = table['\t'] = table['\n'] = table['\r'] = kBlank;
  table['\\'] = kBackslash;
  return table;
}();

bool isBlank(char c) { return kByteClasses[static_cast<unsigned char>(c)] == kBlank; }

size_t skipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

// Where one JSON value of the backup lies, as a quick pass over its bytes finds it. Whether the
// value is JSON is checked on the value alone afterwards; the pass only has to find where it ends
// in every text that is JSON.
struct ValueSpan {
  std::string_view text;  // the value as written
  size_t blanks = 0;      // blanks between its tokens: its compact text is this much shorter
  int nesting = 0;        // how deep its arrays and objects nest
  size_t compactSize() const { return text.size() - blanks; }
};

// The string that starts with the quote at `at`: the offset after its closing quote, or none.
std::optional<size_t> skipString(std::string_view text, size_t at) {
  const char* p = text.data() + at + 1;
  const char* end = text.data() + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') return static_cast<size_t>(p - text.data());
    if (c == '\\') ++p;
  }
  return std::nullopt;
}

// The value that starts at `at` (not a blank), or none when its end is not found.
std::optional<ValueSpan> spanValue(std::string_view text, size_t at) {
  ValueSpan span;
  const unsigned char first = static_cast<unsigned char>(text[at]);
  if (kByteClasses[first] == kQuote) {
    auto end = skipString(text, at);
    if (!end) return std::nullopt;
    span.text = text.substr(at, *end - at);
    return span;
  }
  if (kByteClasses[first] != kOpen) {
    // A number or a word: up to the next blank or sign of structure.
    size_t end = at;
    while (end < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[end]);
      if (kByteClasses[c] != kPlain || c == ',' || c == ':') break;
      ++end;
    }
    span.text = text.substr(at, end - at);
    return span;
  }
  const char* p = text.data() + at;
  const char* end = text.data() + text.size();
  int depth = 0;
  size_t blanks = 0;
  while (p < end) {
    switch (kByteClasses[static_cast<unsigned char>(*p++)]) {
      case kPlain:
      case kBackslash:
        break;
      case kBlank:
        ++blanks;
        break;
      case kOpen:
        if (++depth > span.nesting) span.nesting = depth;
        break;
      case kClose:
        if (--depth == 0) {
          span.text = text.substr(at, static_cast<size_t>(p - (text.data() + at)));
          span.blanks = blanks;
          return span;
        }
        break;
      case kQuote:
        while (p < end) {
          const char c = *p++;
          if (c == '"') break;
          if (c == '\\') ++p;
        }
        break;
    }
  }
  return std::nullopt;
}

[[noreturn]] void notABackup() { throw OpError(std::string(kNotABackupText)); }

// The text of an object key as written (quotes included), or none when it is not a JSON string.
std::optional<std::string> decodeKey(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  const bool plain = std::none_of(inner.begin(), inner.end(), [](char c) {
    return c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain) return std::string(inner);
  auto value = parseJson(quoted);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The compact text of a document of the backup: the text itself when it has no blanks, else
// compacted into `buffer`.
std::string_view compactText(const ValueSpan& span, std::string& buffer) {
  if (span.blanks == 0) return span.text;
  buffer.clear();
  appendCompact(buffer, span.text);
  return buffer;
}

// What one pass over the backup found. The documents themselves are not kept: each is written to
// its prepared file as soon as it is read and checked.
struct BackupScan {
  std::optional<std::string> format;   // the value of "format" as written
  std::optional<std::string> version;  // the value of "version" as written
  std::optional<std::string> exportedAt;  // the value of "exportedAt" as written
  bool docsIsObject = false;
  std::vector<std::string> names;           // the keys of "docs", in the object's order
  std::set<std::string> tooLarge;           // keys whose value that counts is above the limit
  std::set<std::string> prepared;           // keys whose value that counts is in its prepared file
  std::optional<std::string> firstBadName;  // the first key outside the key rule
};

// Values longer than this are not held in memory to be checked: a document the app reads is at most
// half of it even with blanks between its tokens.
constexpr size_t kLargestHeldValue = 2 * kMaxPeriodDocumentBytes;
// How much of the backup is read at a time.
constexpr size_t kReadBytes = 4 << 20;

// The backup's bytes as they are read, a window at a time. Every byte read is checked as UTF-8 on
// its way in, so the first malformed sequence is found wherever it stands.
class BackupStream {
 public:
  // `checkUtf8`: false for a text that was checked already.
  BackupStream(const BackupReader& read, bool checkUtf8) : read_(read), checkUtf8_(checkUtf8) {}

  // The bytes read and not yet consumed.
  std::string_view window() const { return {buffer_.data() + pos_, end_ - pos_}; }
  bool ended() const { return eof_; }
  void consume(size_t n) { pos_ += n; }

  // Reads at least `more` bytes beyond the window (fewer at the end of the backup), and as many
  // more as the reader gives at once into room for kReadBytes at least; false when nothing more
  // was there.
  bool readMore(size_t more) {
    if (eof_) return false;
    // Bytes already consumed go, but not those still to be checked as UTF-8.
    if (const size_t drop = std::min(pos_, checked_); drop > 0) {
      std::memmove(buffer_.data(), buffer_.data() + drop, end_ - drop);
      offset_ += drop;
      checked_ -= drop;
      end_ -= drop;
      pos_ -= drop;
    }
    const size_t want = std::max(more, kReadBytes);
    if (buffer_.size() < end_ + want) buffer_.resize(end_ + want);
    const size_t before = end_;
    while (end_ - before < more) {
      const size_t n = read_(buffer_.data() + end_, buffer_.size() - end_);
      if (n == 0) {
        eof_ = true;
        break;
      }
      end_ += n;
    }
    checkUtf8();
    return end_ > before;
  }

  // The first byte after blanks (read as needed), or none at the end of the backup.
  std::optional<char> nextToken() {
    for (;;) {
      const std::string_view w = window();
      const size_t at = skipBlanks(w, 0);
      consume(at);
      if (at < w.size()) return w[at];
      if (!readMore(1)) return std::nullopt;
    }
  }

  // Reads the rest of the backup, checking it as UTF-8 only.
  void drain() {
    while (!eof_) {
      pos_ = end_;
      readMore(1);
    }
  }

 private:
  void checkUtf8() {
    if (!checkUtf8_) {
      checked_ = end_;
      return;
    }
    size_t limit = end_;
    if (!eof_) {
      // A sequence cut by the end of what was read is checked once the rest of it is in.
      for (size_t back = 1; back <= 3 && back <= end_ - checked_; ++back) {
        const auto c = static_cast<unsigned char>(buffer_[end_ - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) limit = end_ - back;
        break;
      }
    }
    if (limit <= checked_) return;
    const char* from = buffer_.data() + checked_;
    if (!simdjson::validate_utf8(from, limit - checked_)) {
      const size_t at = offset_ + checked_ + firstMalformedUtf8(std::string_view(from, limit - checked_)).value_or(0);
      throw BackupFormatError("The backup file is not valid UTF-8 text (at byte " + std::to_string(at) + ").");
    }
    checked_ = limit;
  }

  const BackupReader& read_;
  const bool checkUtf8_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
  size_t checked_ = 0;   // bytes of the buffer checked as UTF-8
  size_t offset_ = 0;    // where the buffer starts in the backup
  bool eof_ = false;
};

// Steps over a value too long to hold, as spanValue finds its end, a window at a time. Its text is
// not checked as JSON: a value of that length is refused whatever it holds.
void skipLongValue(BackupStream& in) {
  int depth = 0;
  bool inString = false, escaped = false;
  const char first = in.window().front();
  const bool structured = kByteClasses[static_cast<unsigned char>(first)] == kOpen;
  const bool quoted = first == '"';
  size_t at = 1;
  inString = quoted;
  depth = structured ? 1 : 0;
  for (;;) {
    const std::string_view w = in.window();
    for (; at < w.size(); ++at) {
      const char c = w[at];
      if (inString) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') {
          inString = false;
          if (quoted) {
            in.consume(at + 1);
            return;
          }
        }
        continue;
      }
      const auto cls = kByteClasses[static_cast<unsigned char>(c)];
      if (!structured) {
        if (cls != kPlain || c == ',' || c == ':') {
          in.consume(at);
          return;
        }
        continue;
      }
      if (cls == kQuote) inString = true;
      else if (cls == kOpen) ++depth;
      else if (cls == kClose && --depth == 0) {
        in.consume(at + 1);
        return;
      }
    }
    in.consume(w.size());
    at = 0;
    if (!in.readMore(1)) {
      if (structured || quoted) notABackup();
      return;
    }
  }
}

// Reads the backup's frame and every document in one pass. Each document is checked as it is met
// and, while the backup may still be taken, written to its prepared file in compact form. Text
// that is not JSON is refused as not a backup. A key that comes twice counts with its last value,
// as for every JSON object (a repeated "docs" replaces the whole earlier one). `scan` names the
// prepared files written so far even when it throws.
void scanBackup(BackupStream& in, DataFolder& folder, BackupScan& scan) {
  // The documents may nest as deep as their reader takes, and the backup adds two levels; any
  // other value of the frame one level less.
  JsonChecker checker(kMaxJsonDepth + 1);
  std::string compact;
  std::unordered_set<std::string> known;  // the keys of "docs" met so far

  // The value at the start of the window, read whole; none when it is too long to hold (it is
  // then stepped over).
  auto value = [&](int maxNesting) -> std::optional<ValueSpan> {
    for (;;) {
      const std::string_view w = in.window();
      auto span = spanValue(w, 0);
      // A number or word may go on in the bytes not read yet.
      if (span && (span->text.size() < w.size() || in.ended())) {
        if (span->text.empty() || span->nesting > maxNesting || !checker.valid(span->text)) notABackup();
        return span;
      }
      if (w.size() > kLargestHeldValue) {
        skipLongValue(in);
        return std::nullopt;
      }
      // Twice as much each time, so a long value is looked through a bounded number of times.
      if (!in.readMore(std::max<size_t>(w.size(), 1)) && !span) notABackup();
    }
  };

  // An object's members, from its opening brace at the start of the window.
  auto members = [&](auto&& each) {
    in.consume(1);
    auto token = in.nextToken();
    if (token == '}') {
      in.consume(1);
      return;
    }
    for (;;) {
      if (token != '"') notABackup();
      std::optional<size_t> keyEnd;
      while (!(keyEnd = skipString(in.window(), 0))) {
        if (in.window().size() > kLargestHeldValue || !in.readMore(in.window().size())) notABackup();
      }
      auto key = decodeKey(in.window().substr(0, *keyEnd));
      if (!key) notABackup();
      in.consume(*keyEnd);
      if (in.nextToken() != ':') notABackup();
      in.consume(1);
      if (!in.nextToken()) notABackup();
      each(*key);
      token = in.nextToken();
      if (token == '}') {
        in.consume(1);
        return;
      }
      if (token != ',') notABackup();
      in.consume(1);
      token = in.nextToken();
    }
  };

  auto document = [&](const std::string& name) {
    const std::optional<ValueSpan> span = value(kMaxJsonDepth);
    const size_t length = span ? span->text.size() : 0;
    // Once a key is refused, the documents no longer change the outcome.
    if (scan.firstBadName) return in.consume(length);
    if (known.insert(name).second) scan.names.push_back(name);
    if (!isBackupDocumentName(name)) {
      scan.firstBadName = name;
      return in.consume(length);
    }
    // A document is written in compact form; the size limit applies to that text.
    if (!span || span->compactSize() > maxDocumentBytes(name)) {
      scan.tooLarge.insert(name);
      return in.consume(length);
    }
    scan.tooLarge.erase(name);
    folder.prepareDocumentText(name, compactText(*span, compact));
    scan.prepared.insert(name);
    in.consume(length);
  };

  if (in.nextToken() != '{') notABackup();
  members([&](const std::string& key) {
    if (key == "docs") {
      folder.discardPrepared({scan.prepared.begin(), scan.prepared.end()});
      BackupScan fresh;
      fresh.format = std::move(scan.format);
      fresh.version = std::move(scan.version);
      fresh.exportedAt = std::move(scan.exportedAt);
      scan = std::move(fresh);
      known.clear();
      scan.docsIsObject = in.window().front() == '{';
      if (scan.docsIsObject) return members(document);
    }
    const std::optional<ValueSpan> span = value(kMaxJsonDepth + 1);
    if (!span) {
      // A format or version this long cannot be one the app takes.
      if (key == "format" || key == "version") notABackup();
      return;
    }
    if (key == "format") scan.format = std::string(span->text);
    else if (key == "version") scan.version = std::string(span->text);
    else if (key == "exportedAt") scan.exportedAt = std::string(span->text);
    in.consume(span->text.size());
  });
  if (in.nextToken()) notABackup();
}

// Step through the checks of the backup's frame, in the order the user is told about them.
void checkFrame(const BackupScan& scan) {
  // The format is a short text; anything much longer cannot spell it, even with escapes.
  if (!scan.format || scan.format->size() > 8 * kBackupFormat.size() || scan.format->front() != '"') notABackup();
  auto format = parseJson(*scan.format);
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != kBackupFormat) notABackup();
  if (!scan.docsIsObject) notABackup();

  if (scan.version && *scan.version != "null") {
    const char first = scan.version->front();
    if (first != '-' && (first < '0' || first > '9'))
      throw BackupFormatError("The backup's \"version\" is not a number.");
    auto version = parseJson(*scan.version);
    if (!version) notABackup();
    bool newer;
    if (version->is_number_unsigned()) newer = version->get<uint64_t>() > static_cast<uint64_t>(kBackupVersion);
    else if (version->is_number_integer()) newer = version->get<int64_t>() > kBackupVersion;
    else newer = version->get<double>() > kBackupVersion;
    if (newer) throw OpError(std::string(kNewerBackupText));
  }

  if (scan.firstBadName)
    throw OpError(std::string(kUnexpectedBackupFileText), {{"name", *scan.firstBadName}});
  if (!scan.tooLarge.empty()) throw DocumentTooLarge();
}

// ---- The folder the restore is checked in -----------------------------------------------------

// The data folder as it will be once the backup is written, seen by the same readers as the
// start-up load, before anything of the shop's documents changes. Its documents are read from the
// prepared files the backup's documents were written to, or from this device's documents; nothing
// is held, so checking a backup of many GB holds one document at a time.
class CheckFolderOps final : public FileOps {
 public:
  void useDevice(const std::string& file, std::string deviceFile) { files_[file] = Entry{std::move(deviceFile), {}}; }
  void forget(const std::string& file) { files_.erase(file); }
  void setDevice(std::shared_ptr<FileOps> device) { device_ = std::move(device); }

  void makeDirectory(const std::string& path) override { dirs_.insert(path); }
  bool isDirectory(const std::string& path) override { return path == "/" || dirs_.count(path) != 0; }
  bool exists(const std::string& path) override { return files_.count(path) != 0 || isDirectory(path); }
  // What the load writes (a day list joined with the folder's days) stays in memory.
  void writeFile(const std::string& path, std::string_view bytes, bool) override {
    files_[path] = Entry{{}, std::string(bytes)};
  }
  void flushFile(const std::string&) override {}
  void overwriteFile(const std::string& path, std::string_view bytes, bool flush) override {
    writeFile(path, bytes, flush);
  }
  void rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) throw StorageError("cannot replace " + to);
    Entry entry = std::move(it->second);
    files_.erase(it);
    files_[to] = std::move(entry);
  }
  void removeFile(const std::string& path) override { files_.erase(path); }
  void syncDirectory(const std::string&) override {}
  // The load reads documents whole; it opens no file in parts.
  std::unique_ptr<Output> createNewFile(const std::string& path, const std::string&) override {
    throw StorageError("cannot write " + path);
  }
  std::unique_ptr<Input> openForReading(const std::string& path) override { throw StorageError("cannot read " + path); }

  Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                size_t& size) override {
    auto it = files_.find(path);
    if (it == files_.end()) return Read::absent;
    const Entry& entry = it->second;
    if (!entry.deviceFile.empty()) return device_->readFile(entry.deviceFile, maxBytes, padding, buffer, size);
    const std::string_view text = entry.text;
    if (text.size() > maxBytes) return Read::tooLarge;
    size = text.size();
    if (buffer.size() < size + padding) buffer.resize(size + padding);
    std::memcpy(buffer.data(), text.data(), size);
    std::memset(buffer.data() + size, 0, padding);
    return Read::ok;
  }

  std::vector<std::string> listDirectory(const std::string& dir) override {
    std::vector<std::string> names;
    for (const auto& [path, _] : files_)
      if (path.size() > dir.size() + 1 && path.starts_with(dir) && path[dir.size()] == '/' &&
          path.find('/', dir.size() + 1) == std::string::npos)
        names.push_back(path.substr(dir.size() + 1));
    return names;
  }

 private:
  struct Entry {
    std::string deviceFile;  // a file of this device's folder (a document or a prepared file)
    std::string text;        // written by the load
  };
  std::shared_ptr<FileOps> device_;
  std::unordered_map<std::string, Entry> files_;
  std::set<std::string> dirs_;
};

// The checking folder with its store. Its documents are the backup's to begin with.
class CheckFolder {
 public:
  CheckFolder(DataFolder& device, const BackupScan& scan) : ops_(std::make_shared<CheckFolderOps>()) {
    ops_->setDevice(std::shared_ptr<FileOps>(&device.ops(), [](FileOps*) {}));
    store_.emplace(DataFolder::createDataFolder([] { return std::optional<std::string>("/restore-check"); }, ops_));
    for (const auto& name : scan.names) ops_->useDevice(file(name), device.preparedFile(name));
  }

  DataStore& store() { return *store_; }
  std::string file(const std::string& name) { return store_->folder().documentFile(name); }
  void useDevice(DataFolder& device, const std::string& name) { ops_->useDevice(file(name), device.documentFile(name)); }
  void forget(const std::string& name) { ops_->forget(file(name)); }

 private:
  std::shared_ptr<CheckFolderOps> ops_;
  std::optional<DataStore> store_;
};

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

// Adds to the checking folder the documents of this device that the backup does not replace and
// that the reload after the restore reads: the counters (the only fixed document that stays when
// the backup lacks it), the recent days of the restored day list, the current and previous month
// and their years. Gives those that were added; those above their size limit or that cannot be read
// at all, which the reload would refuse, go to `tooLarge` instead.
std::vector<std::string> addDeviceDocuments(DataFolder& device, CheckFolder& check,
                                            const std::set<std::string>& restored, LocalTime now,
                                            std::vector<std::string>& tooLarge) {
  std::vector<std::string> copied;
  std::vector<char> buffer;
  auto copy = [&](const std::string& name) {
    if (restored.count(name)) return;
    if (std::find(copied.begin(), copied.end(), name) != copied.end()) return;
    if (std::find(tooLarge.begin(), tooLarge.end(), name) != tooLarge.end()) return;
    FileOps::Read outcome = FileOps::Read::ok;
    const std::optional<size_t> size = device.readDocumentInto(name, buffer, &outcome);
    // A file that cannot be read at all would fail the reload as one above its limit does.
    if (outcome == FileOps::Read::tooLarge || outcome == FileOps::Read::unreadable) tooLarge.push_back(name);
    if (!size) return;
    // A document that is not UTF-8 reads as absent, as it does everywhere else.
    if (!simdjson::validate_utf8(buffer.data(), *size)) {
      device.markUnreadable(name);
      return;
    }
    check.useDevice(device, name);
    copied.push_back(name);
  };
  copy("counters.json");
  if (auto days = check.store().folder().readDocument("days.json"); days && days->is_array()) {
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
// and that the reload could not read (those above their size limit included): they are kept
// aside once the backup is written, as any unreadable document is, instead of refusing the
// restore.
std::vector<std::string> checkReadable(DataFolder& device, CheckFolder& check,
                                       const std::vector<std::string>& names, LocalTime now) {
  DataStore& store = check.store();
  try {
    store.loadAllData(now);
    for (const auto& name : names) readPeriodDocument(store, name);
  } catch (const ReadError&) {
    throw OpError(std::string(kUnreadableBackupText));
  }
  const std::set<std::string> restored(names.begin(), names.end());
  std::vector<std::string> unreadable;
  const std::vector<std::string> copied = addDeviceDocuments(device, check, restored, now, unreadable);
  if (copied.empty()) return unreadable;
  auto loads = [&] {
    try {
      store.clearLoadedMarks();
      store.loadAllData(now);
      return true;
    } catch (const ReadError&) {
      return false;
    }
  };
  if (loads()) return unreadable;
  // Find which of them fail: each is tried beside the backup's documents on its own.
  for (const auto& name : copied) check.forget(name);
  for (const auto& name : copied) {
    check.useDevice(device, name);
    if (!loads()) {
      unreadable.push_back(name);
      check.forget(name);
    }
  }
  return unreadable;
}

// The day list the folder will have once the backup is written: the backup's day list (none when
// it has none: a backup taken before the shop's first sale) and the days whose documents the
// backup holds.
std::set<std::string> daysAfterRestore(CheckFolder& check, const std::vector<std::string>& names) {
  std::set<std::string> days;
  const bool restoresList = std::find(names.begin(), names.end(), "days.json") != names.end();
  auto list = restoresList ? check.store().folder().readDocument("days.json") : std::nullopt;
  if (list && list->is_array())
    for (const auto& day : *list)
      if (day.is_string()) days.insert(day.get<std::string>());
  for (const auto& name : names)
    if (name.starts_with("sales-")) days.insert(name.substr(6, 10));
  return days;
}

// The month ("YYYY-MM") of the backup's "exportedAt", when it is a time text.
std::optional<std::string> monthOfExport(std::optional<std::string_view> exportedAt) {
  if (!exportedAt) return std::nullopt;
  const std::optional<Json> value = parseJson(*exportedAt);
  if (!value || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  if (text.size() < 7 || text[4] != '-' || !asciiDigits(text.substr(0, 4)) || !asciiDigits(text.substr(5, 2)))
    return std::nullopt;
  return text.substr(0, 7);
}

// What a restore leaves of this device's folder: the documents it puts aside, and the numbers
// given out that the restored counters must stay above.
struct RestoreLeftovers {
  std::vector<DataFolder::PutAside> aside;
  Counters given;
};

// The month ("YYYY-MM") and the year of a period document's name; empty for other names.
std::string monthOfPeriod(const std::string& name) {
  if (name.starts_with("sales-") && name.size() == 21) return name.substr(6, 7);
  if (name.starts_with("moves-") && name.size() == 18) return name.substr(6, 7);
  return {};
}
std::string yearOfPeriod(const std::string& name) {
  if (name.starts_with("entries-") && name.size() == 17) return name.substr(8, 4);
  const std::string month = monthOfPeriod(name);
  return month.empty() ? std::string() : month.substr(0, 4);
}

// The folder is left wholly the backup's: what it holds replaces the device's documents, and of the
// device's documents it lacks, these are put aside (kept under another name, never merged into the
// restored shop): the fixed documents (a backup taken before the shop had customers has none of
// them: the device's customers are not the backup's), the days its day list does not hold (sales
// made after the backup was taken; a backup taken before the first sale has no day list, and
// every day goes), and the stock moves and ledger entries made after the backup, which the
// restored stock and balances do not count. Two kinds stay: the counters, raised so that no
// number given out comes again, and the periods older than the backup that it leaves out by
// design (months without sales).
//
// The numbers: those of this device's documents the restore replaces or puts aside (its counters,
// its newest day, the days put aside), of the record of an action still owed, and what the caller
// gave (the counters in memory). A number the device handed out is never given again, whichever
// documents the backup replaces.
RestoreLeftovers restoreLeftovers(DataFolder& device, const std::vector<std::string>& restored,
                                  const std::set<std::string>& daysAfter, std::optional<std::string_view> exportedAt,
                                  const Counters& given) {
  RestoreLeftovers left;
  left.given = Counters(given);
  auto raise = [&](const Counters& more) {
    for (const auto& [key, value] : more) left.given[key] = std::max(left.given[key], value);
  };
  const std::set<std::string> held(restored.begin(), restored.end());
  if (held.count("counters.json"))
    if (auto counters = device.readDocument("counters.json"); counters && counters->is_object())
      for (auto it = counters->begin(); it != counters->end(); ++it)
        if (it->is_number()) raise({{it.key(), readJsonInt(NjView(&*it))}});
  if (auto record = device.readIntentRecord())
    if (auto intent = decodeIntent(*record)) raise(intent->counters);

  // A backup holds the moves of the month it was taken in and the entries of that year whenever
  // they existed: a document of that period or a later one that it lacks was made after it. For
  // a backup that does not tell when it was taken, the periods after the latest it holds.
  std::string firstMonthAfter, firstYearAfter;
  if (auto month = monthOfExport(exportedAt)) {
    firstMonthAfter = *month;
    firstYearAfter = month->substr(0, 4);
  } else {
    std::string lastMonth, lastYear;
    for (const auto& name : restored) {
      lastMonth = std::max(lastMonth, monthOfPeriod(name));
      lastYear = std::max(lastYear, yearOfPeriod(name));
    }
    // Just above the latest: the same text with a character after it compares greater than it
    // and below every later period. A backup that holds no period at all tells nothing of when it
    // was taken: every period the device holds counts as after it.
    firstMonthAfter = lastMonth.empty() ? lastMonth : lastMonth + "~";
    firstYearAfter = lastYear.empty() ? lastYear : lastYear + "~";
  }
  std::string newestDay;
  for (const auto& name : device.listDocuments()) {
    const bool day = name.starts_with("sales-") && name.size() == 21;
    if (day) newestDay = std::max(newestDay, name);
    if (held.count(name)) continue;
    if (std::find(std::begin(kFixedDocuments), std::end(kFixedDocuments), name) != std::end(kFixedDocuments)) {
      if (name != "counters.json") left.aside.push_back({name, ".replaced-"});
    } else if (day) {
      if (daysAfter.count(name.substr(6, 10))) continue;
      if (auto text = device.readDocumentText(name)) raiseCountersFromText(left.given, *text);
      left.aside.push_back({name, ".replaced-"});
    } else if (name.starts_with("moves-") && name.size() == 18) {
      if (monthOfPeriod(name) >= firstMonthAfter) left.aside.push_back({name, ".replaced-"});
    } else if (name.starts_with("entries-") && name.size() == 17) {
      if (yearOfPeriod(name) >= firstYearAfter) left.aside.push_back({name, ".replaced-"});
    }
  }
  // Numbers run with time: the newest day holds this device's highest, and when the backup
  // replaces that day they live on nowhere else (the counters document may lag after a crash).
  if (!newestDay.empty() && held.count(newestDay))
    if (auto text = device.readDocumentText(newestDay)) raiseCountersFromText(left.given, *text);
  return left;
}

// The counters document to write in place of `stored` so that no number of `given` comes again;
// none when `stored` is above them already.
std::optional<std::string> countersAbove(const std::optional<Json>& stored, const Counters& given) {
  Json object = stored && stored->is_object() ? *stored : Json::object();
  bool raised = false;
  for (const char* key : {"sale", "refund"}) {
    auto have = given.find(key);
    if (have == given.end() || have->second <= 0) continue;
    auto it = object.find(key);
    const int64_t value = it != object.end() && it->is_number() ? readJsonInt(NjView(&*it)) : 0;
    if (have->second > value) {
      object[key] = have->second;
      raised = true;
    }
  }
  if (!raised) return std::nullopt;
  return dumpJson(object);
}

// Roughly the size of the backup text from the sizes of the documents' files, so that the text is
// allocated once rather than grown (and copied) step by step.
size_t expectedBackupSize(DataFolder& folder, const std::vector<std::string>& names) {
  size_t total = 128;
  for (const auto& name : names) {
    std::optional<uint64_t> size;
    try {
      size = fileSize(folder.documentFile(name));
    } catch (const std::exception&) {
      continue;  // an invalid name or no data folder: the document reads as absent anyway
    }
    if (size) total += static_cast<size_t>(*size) + name.size() + 4;
  }
  return total;
}

// The checks of a scanned backup whose documents are in their prepared files, then the commit.
void preparedRestore(DataStore& store, BackupScan& scan, LocalTime now, const Counters& given,
                     bool& committing);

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

void writeBackup(DataStore& store, const BackupSink& sink, const BackupClock& clock) {
  const LocalTime now = clock();
  const std::vector<std::string> names = backupDocumentNames(store.days(), now);
  DataFolder& folder = store.folder();
  std::string out;
  out.reserve(kBackupChunkBytes + (1 << 20));
  auto send = [&] {
    sink(out);
    out.clear();
  };

  out += "{\"format\":";
  appendJsonString(out, kBackupFormat);
  out += ",\"version\":";
  appendJsonInt(out, kBackupVersion);
  out += ",\"exportedAt\":";
  appendJsonString(out, formatIsoTime(now));
  out += ",\"docs\":{";
  // The documents nest no deeper than their reader takes.
  JsonChecker checker(kMaxJsonDepth);
  std::vector<char> buffer;  // one document at a time, with the fast parser's padding
  bool first = true;
  for (const auto& name : names) {
    FileOps::Read outcome = FileOps::Read::ok;
    const std::optional<size_t> size = folder.readDocumentInto(name, buffer, &outcome);
    // Leaving it out would give a backup without it, which a restore takes for the whole shop.
    if (outcome == FileOps::Read::tooLarge)
      throw BackupFormatError("The stored document " + name + " is larger than a document may be.");
    if (outcome == FileOps::Read::unreadable)
      throw BackupFormatError("The stored document " + name + " could not be read.");
    if (!size) continue;
    const std::string_view text(buffer.data(), *size);
    // A document that is not UTF-8 reads as absent, as it does everywhere else.
    if (!simdjson::validate_utf8(text.data(), text.size())) {
      folder.markUnreadable(name);
      continue;
    }
    // The start-up reader takes neither an empty document nor one with a byte-order mark.
    if (text.empty() || text.starts_with(kByteOrderMark) || !checker.validPadded(text.data(), text.size()))
      throw BackupFormatError("The stored document " + name + " is empty or not valid JSON.");
    if (!first) out.push_back(',');
    first = false;
    appendJsonString(out, name);
    out.push_back(':');
    appendCompact(out, text);
    if (out.size() >= kBackupChunkBytes) send();
  }
  out += "}}";
  send();
}

std::string buildBackup(DataStore& store, const BackupClock& clock) {
  const std::vector<std::string> names = backupDocumentNames(store.days(), clock());
  std::string text;
  text.reserve(expectedBackupSize(store.folder(), names));
  writeBackup(store, [&](std::string_view chunk) { text.append(chunk); }, clock);
  return text;
}

void saveBackupFile(DataStore& store, const std::string& path, const BackupClock& clock) {
  // The file is written through the data folder's file steps, as its documents are.
  FileOps& ops = store.folder().ops();
  // A new name beside the chosen one, so that the rename at the end stays in one folder.
  std::string temp;
  std::unique_ptr<FileOps::Output> file;
  for (int attempt = 0; !file && attempt < 8; ++attempt) {
    temp = path + "." + newRecordId() + ".tmp";
    // A file replaced keeps its permissions; a new one gets the user's usual ones.
    file = ops.createNewFile(temp, path);
  }
  if (!file) throw StorageError("cannot write " + path + ": no free temporary name");
  try {
    writeBackup(
        store,
        [&](std::string_view chunk) {
          file->write(chunk);
          // The disk starts on this part while the next is built, so the flush at the end is short.
          file->startFlush();
        },
        clock);
    file->flushAndClose();
    file.reset();
    ops.rename(temp, path);
  } catch (...) {
    file.reset();
    try {
      ops.removeFile(temp);
    } catch (...) {
      // The failure that stopped the backup is the one to report.
    }
    throw;
  }
  // The new name is made durable too; the file is complete under it already.
  const std::string folder = parentPath(path);
  ops.syncDirectory(folder.empty() ? std::string(".") : folder);
}

namespace {

// Tells, from the bytes of a backup given part after part, whether it starts as this app writes a
// backup and then ends inside a string or with an object or list still open: a copy cut short, or
// a disk that filled up while it was saved.
class CutShortCheck {
 public:
  void add(std::string_view part) {
    for (char c : part) {
      if (mismatched_) return;
      if (start_.size() < kStart.size()) {
        start_.push_back(c);
        if (kStart.substr(0, start_.size()) != start_) mismatched_ = true;
      }
      if (escaped_) {
        escaped_ = false;
      } else if (inString_) {
        if (c == '\\') escaped_ = true;
        else if (c == '"') inString_ = false;
      } else if (c == '"') {
        inString_ = true;
      } else if (c == '{' || c == '[') {
        open_.push_back(c == '{' ? '}' : ']');
      } else if (c == '}' || c == ']') {
        // A closing mark that does not match is damage of another kind.
        if (open_.empty() || open_.back() != c) mismatched_ = true;
        else open_.pop_back();
      }
    }
  }
  bool cutShort() const { return !mismatched_ && start_.size() == kStart.size() && (inString_ || !open_.empty()); }

 private:
  static constexpr std::string_view kStart = "{\"format\":\"halvorn-varnel-backup\"";
  static_assert(kStart.substr(11, kBackupFormat.size()) == kBackupFormat);
  std::string start_;
  std::vector<char> open_;
  bool inString_ = false, escaped_ = false, mismatched_ = false;
};

// Reads the whole backup again from its start to tell whether it was cut short.
bool ownBackupCutShort(const BackupSource& open) {
  const BackupReader read = open();
  CutShortCheck check;
  std::vector<char> part(kReadBytes);
  while (const size_t n = read(part.data(), part.size())) check.add(std::string_view(part.data(), n));
  return check.cutShort();
}

// The restore of a backup read from `open`; `checkUtf8` is false for a text that was checked.
void restoreFrom(DataStore& store, const BackupSource& open, const BackupClock& clock, const Counters& given,
                 bool checkUtf8) {
  const LocalTime now = clock();
  DataFolder& folder = store.folder();
  const BackupReader read = open();
  BackupStream in(read, checkUtf8);
  BackupScan scan;
  // Every document is written to its prepared file beside its document as it is read; a refusal
  // or failure before the commit removes them all, so the folder is left as it was.
  bool committing = false;
  try {
    try {
      scanBackup(in, folder, scan);
    } catch (const BackupFormatError&) {
      throw;
    } catch (const OpError&) {
      // A backup file that is not UTF-8 is refused as such, wherever its first malformed byte is.
      in.drain();
      // A backup of this app that was cut short is reported as such, so the user looks for a
      // complete copy instead of another file.
      if (ownBackupCutShort(open)) throw OpError(std::string(kDamagedBackupText));
      throw;
    } catch (...) {
      in.drain();
      throw;
    }
    preparedRestore(store, scan, now, given, committing);
  } catch (...) {
    if (!committing) folder.discardPrepared({scan.prepared.begin(), scan.prepared.end()});
    throw;
  }
}

}  // namespace

namespace {

void preparedRestore(DataStore& store, BackupScan& scan, LocalTime now, const Counters& given,
                     bool& committing) {
  checkFrame(scan);
  DataFolder& folder = store.folder();
  CheckFolder check(folder, scan);
  const std::vector<std::string> unreadable = checkReadable(folder, check, scan.names, now);

  const std::set<std::string> days = daysAfterRestore(check, scan.names);
  RestoreLeftovers left = restoreLeftovers(folder, scan.names, days, scan.exportedAt, given);
  for (const auto& name : unreadable) left.aside.push_back({name, DataFolder::keptAsideSuffix()});

  std::vector<std::string> names = scan.names;
  const bool restoresCounters = std::find(names.begin(), names.end(), "counters.json") != names.end();
  const std::optional<std::string> counters = countersAbove(
      restoresCounters ? check.store().folder().readDocument("counters.json") : folder.readDocument("counters.json"),
      left.given);
  if (counters && !restoresCounters) names.push_back("counters.json");

  // Every document is written beside its file before the first one replaces its file; the commit
  // flushes them all first.
  if (counters) {
    scan.prepared.insert("counters.json");
    folder.prepareDocumentText("counters.json", *counters);
  }
  // The commit removes the prepared files it does not rename.
  committing = true;
  // The commit's record takes the place of the intent record of an action that a crash or a
  // failed save left: that action belongs to the data the backup replaced.
  folder.commitPrepared(names, left.aside);
  store.clearPendingIntent();
  store.clearLoadedMarks();
}

}  // namespace

void restoreBackup(DataStore& store, std::string_view text, const BackupClock& clock, const Counters& given) {
  const BackupSource open = [text] {
    return BackupReader([text, at = size_t{0}](char* out, size_t max) mutable {
      const size_t n = std::min(max, text.size() - at);
      std::memcpy(out, text.data() + at, n);
      at += n;
      return n;
    });
  };
  restoreFrom(store, open, clock, given, /*checkUtf8=*/false);
}

void restoreBackup(DataStore& store, const BackupSource& open, const BackupClock& clock, const Counters& given) {
  restoreFrom(store, open, clock, given, /*checkUtf8=*/true);
}

void restoreBackupFile(DataStore& store, const std::string& path, const BackupClock& clock, const Counters& given) {
  // Each reading opens the file anew, through the data folder's file steps, and reads it from its
  // start, part by part.
  FileOps& ops = store.folder().ops();
  const BackupSource open = [path, &ops] {
    std::shared_ptr<FileOps::Input> file = ops.openForReading(path);
    return BackupReader([file](char* out, size_t max) { return file->read(out, max); });
  };
  restoreFrom(store, open, clock, given, /*checkUtf8=*/true);
}

std::string_view backupTextOf(std::string_view bytes) {
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) return bytes;
  const size_t offset = firstMalformedUtf8(bytes).value_or(0);
  throw BackupFormatError("The backup file is not valid UTF-8 text (at byte " + std::to_string(offset) + ").");
}

std::string decodeBackupBytes(std::string_view bytes) { return std::string(backupTextOf(bytes)); }

}  // namespace varnel
