#include "io/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "io/import_error.h"
#include "io/text_util.h"
#include "model/rounding.h"

namespace varnel {

namespace {

// ---- reading a part ----

// A fault of a part's content (a table limit) is kept until the part has been read to its end,
// so that damage later in the archive entry or in the XML is reported first, as it always was.
class DeferredError {
 public:
  bool failed() const { return message_.has_value(); }
  void record(const ImportError& e) {
    if (!message_) message_ = e.what();
  }
  void raise() const {
    if (message_) throw ImportError(*message_);
  }

 private:
  std::optional<std::string> message_;
};

// Streams the part through the handler. False when the archive has no such part. Raises the
// archive's faults, then "The XLSX file contains unsupported XML declarations.", then "The XLSX
// file contains invalid <label>.".
bool readPart(XlsxArchive& archive, std::string_view path, std::string_view label, XmlHandler& handler) {
  XmlStreamReader reader(handler);
  if (!archive.streamZipEntry(path, [&](std::string_view piece) { reader.feed(piece); })) return false;
  reader.finish();
  if (reader.hasDeclaration()) throw ImportError("The XLSX file contains unsupported XML declarations.");
  if (reader.malformed()) throw ImportError("The XLSX file contains invalid " + std::string(label) + ".");
  return true;
}

void requirePart(XlsxArchive& archive, std::string_view path, std::string_view label, XmlHandler& handler) {
  if (!readPart(archive, path, label, handler)) {
    throw ImportError("The XLSX file is missing " + std::string(path) + ".");
  }
}

// ---- workbook and relationships ----

class WorkbookHandler : public XmlHandler {
 public:
  bool foundSheet = false;
  std::string sheetRelationship;
  bool date1904 = false;

  void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override {
    if (!foundSheet && hasLocalName(name, "sheet")) {
      foundSheet = true;
      sheetRelationship = relationshipIdOf(attributes);
    }
    if (!foundProps_ && hasLocalName(name, "workbookPr")) {
      foundProps_ = true;
      if (const XmlAttribute* flag = findAttribute(attributes, "date1904")) {
        std::string value(flag->value);
        for (char& c : value) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        date1904 = value == "1" || value == "true";
      }
    }
  }
  void endElement() override {}
  void text(std::string_view) override {}

 private:
  bool foundProps_ = false;
};

class RelationshipsHandler : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::string id) : id_(std::move(id)) {}
  std::optional<std::string> target;  // the "Target" of the first matching element, when it has one

  void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override {
    if (found_ || !hasLocalName(name, "Relationship")) return;
    const XmlAttribute* id = findAttribute(attributes, "Id");
    if (!id || id->value != id_) return;
    found_ = true;
    if (const XmlAttribute* t = findAttribute(attributes, "Target")) target = std::string(t->value);
  }
  void endElement() override {}
  void text(std::string_view) override {}

 private:
  std::string id_;
  bool found_ = false;
};

// ---- shared strings ----

// Which texts below the nearest enclosing owner (a shared string, or a cell) make its value.
enum Mode : uint8_t {
  kOutside = 0,  // not (yet) inside a text that counts
  kCounting = 1,
  kBlocked = 2,  // inside a phonetic reading
};

// The "t" texts of each "si", joined. Text belongs to the nearest enclosing "si"; a "t" counts
// unless it lies inside an "rPh" (the phonetic reading). The texts of a top-level "si" go straight
// into the table; those of a nested one wait on a stack until it ends.
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(SharedStrings& out) : out_(out) {}

  void startElement(std::string_view name, std::span<const XmlAttribute>) override {
    if (hasLocalName(name, "si")) {
      const size_t index = out_.reserve();
      if (open_.empty()) {
        out_.beginInPlace(index);
      } else {
        pending_.push_back('\0');
      }
      open_.push_back(static_cast<uint32_t>(index));
      modes_.push_back(kOutside | kOwner);
      return;
    }
    const uint8_t parent = modes_.empty() ? kOutside : (modes_.back() & kModeMask);
    uint8_t mode = parent;
    if (parent == kOutside && !open_.empty()) {
      if (hasLocalName(name, "rPh")) mode = kBlocked;
      else if (hasLocalName(name, "t")) mode = kCounting;
    }
    modes_.push_back(mode);
  }

  void endElement() override {
    const uint8_t frame = modes_.back();
    modes_.pop_back();
    if (!(frame & kOwner)) return;
    const size_t index = open_.back();
    open_.pop_back();
    if (open_.empty()) {
      out_.endInPlace(index);
    } else {
      const size_t marker = pending_.rfind('\0');
      out_.set(index, std::string_view(pending_).substr(marker + 1));
      pending_.resize(marker);
    }
  }

  void text(std::string_view text) override {
    if (modes_.empty() || (modes_.back() & kModeMask) != kCounting) return;
    if (open_.size() == 1) {
      out_.appendInPlace(text);
    } else {
      pending_.append(text);
    }
  }

 private:
  static constexpr uint8_t kModeMask = 3;
  static constexpr uint8_t kOwner = 4;

  SharedStrings& out_;
  std::string modes_;                // per open element: its mode, and whether it is an "si"
  std::vector<uint32_t> open_;       // indexes of the open "si" elements
  std::string pending_;              // texts of nested open "si" elements, each after a NUL
};

// ---- styles ----

bool isBuiltInDateFormat(int64_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

bool isBuiltInPercentFormat(int64_t id) { return id == 9 || id == 10; }

// A format code without its quoted literals, escaped characters and bracketed parts (colours,
// locales, elapsed-time markers): what is left are the codes that say how the number shows.
std::string formatCodesOf(std::string_view code) {
  std::string noQuotes;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '"') {
      const size_t close = code.find('"', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    noQuotes.push_back(code[i]);
  }
  std::string noEscapes;
  for (size_t i = 0; i < noQuotes.size(); ++i) {
    if (noQuotes[i] == '\\' && i + 1 < noQuotes.size()) {
      ++i;
      continue;
    }
    noEscapes.push_back(noQuotes[i]);
  }
  std::string rest;
  for (size_t i = 0; i < noEscapes.size(); ++i) {
    if (noEscapes[i] == '[') {
      const size_t close = noEscapes.find(']', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    rest.push_back(noEscapes[i]);
  }
  return rest;
}

NumberShown shownByCode(std::string_view code) {
  const std::string codes = formatCodesOf(code);
  if (codes.find_first_of("ymdhsYMDHS") != std::string::npos) return NumberShown::Date;
  if (codes.find('%') != std::string::npos) return NumberShown::Percent;
  return NumberShown::Plain;
}

constexpr int64_t kNoFormatId = INT64_MIN;

// The custom formats ("numFmt" anywhere) and the format of each "xf" below the first "cellXfs";
// the two are joined once the whole part is read, as the formats may come after the styles.
class StylesHandler : public XmlHandler {
 public:
  void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override {
    ++depth_;
    if (hasLocalName(name, "numFmt")) {
      const XmlAttribute* idAttribute = findAttribute(attributes, "numFmtId");
      const std::optional<int64_t> id = idAttribute ? readInteger(idAttribute->value) : std::nullopt;
      if (id) {
        const XmlAttribute* code = findAttribute(attributes, "formatCode");
        const NumberShown shown = shownByCode(code ? code->value : std::string_view());
        if (shown != NumberShown::Plain) custom_.emplace_back(*id, shown);
      }
    }
    if (xfsDepth_ == 0 && !xfsDone_ && hasLocalName(name, "cellXfs")) {
      xfsDepth_ = depth_;
    } else if (xfsDepth_ != 0 && hasLocalName(name, "xf")) {
      const XmlAttribute* idAttribute = findAttribute(attributes, "numFmtId");
      const std::optional<int64_t> id = idAttribute ? readInteger(idAttribute->value) : std::nullopt;
      xfFormats_.push_back(id ? *id : kNoFormatId);
    }
  }
  void endElement() override {
    if (xfsDepth_ == depth_) {
      xfsDepth_ = 0;
      xfsDone_ = true;
    }
    --depth_;
  }
  void text(std::string_view) override {}

  CellStyles take() {
    // A format id is a date when any of its definitions shows a date, else a percentage when any
    // shows one.
    std::sort(custom_.begin(), custom_.end());
    auto customShown = [&](int64_t id) {
      auto it = std::lower_bound(custom_.begin(), custom_.end(), std::make_pair(id, NumberShown::Plain));
      NumberShown shown = NumberShown::Plain;
      for (; it != custom_.end() && it->first == id; ++it) {
        if (it->second == NumberShown::Date) return NumberShown::Date;
        shown = it->second;
      }
      return shown;
    };
    CellStyles styles;
    styles.shown.reserve(xfFormats_.size());
    for (int64_t id : xfFormats_) {
      NumberShown shown = NumberShown::Plain;
      if (id != kNoFormatId) {
        if (isBuiltInDateFormat(id)) shown = NumberShown::Date;
        else if (isBuiltInPercentFormat(id)) shown = NumberShown::Percent;
        else shown = customShown(id);
      }
      styles.shown.push_back(shown);
    }
    return styles;
  }

 private:
  size_t depth_ = 0;
  size_t xfsDepth_ = 0;
  bool xfsDone_ = false;
  std::vector<std::pair<int64_t, NumberShown>> custom_;
  std::vector<int64_t> xfFormats_;
};

// ---- rows of the sheet ----

struct CellEntry {
  uint32_t column;
  std::string text;
};

// The cells of the open rows, the innermost row's last, and the finished rows. A row is made of
// the texts of columns 0 to its last cell; a later cell of the same column replaces an earlier.
class RowAssembler {
 public:
  RowAssembler(ImportRowCollector& rows, bool clipToHeader) : rows_(rows), clip_(clipToHeader) {}

  void openRow() {
    open_.push_back({static_cast<uint32_t>(cells_.size()), pendingText_});
    pendingText_ = 0;
  }

  void add(uint32_t column, std::string text) {
    // Character references can spell what UTF-8 cannot carry (&#xD800; gives a lone surrogate):
    // such text is replaced here so that no cell holds bytes a later JSON save would refuse.
    if (!isValidUtf8(text)) text = decodeUtf8Lenient(text);
    rows_.checkPendingText(pendingText_ + text.size());
    pendingText_ += text.size();
    cells_.push_back({column, std::move(text)});
    // A row that names the same columns again and again keeps only the latest of each.
    const size_t start = open_.back().start;
    if (cells_.size() - start >= 2 * kMaxImportColumns) {
      compact(start);
    }
  }

  void closeRow() {
    const size_t start = open_.back().start;
    finish(start);
    cells_.resize(start);
    pendingText_ = open_.back().pendingText;
    open_.pop_back();
  }

 private:
  struct OpenRow {
    uint32_t start;
    size_t pendingText;
  };

  void compact(size_t start) {
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(start);
    auto byColumn = [](const CellEntry& a, const CellEntry& b) { return a.column < b.column; };
    if (!std::is_sorted(first, cells_.end(), byColumn)) std::stable_sort(first, cells_.end(), byColumn);
    size_t kept = start;
    for (size_t i = start; i < cells_.size(); ++i) {
      if (kept > start && cells_[kept - 1].column == cells_[i].column) {
        cells_[kept - 1].text = std::move(cells_[i].text);
      } else {
        if (kept != i) cells_[kept] = std::move(cells_[i]);
        ++kept;
      }
    }
    cells_.resize(kept);
  }

  void finish(size_t start) {
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(start);
    auto notBlank = [](const CellEntry& c) { return !isBlankText(c.text); };
    if (std::none_of(first, cells_.end(), notBlank)) return;
    compact(start);
    first = cells_.begin() + static_cast<std::ptrdiff_t>(start);
    if (std::none_of(first, cells_.end(), notBlank)) return;
    if (rows_.rowCount() >= kMaxImportRows) throw ImportError(kTooManyRowsMessage);
    const size_t width = static_cast<size_t>(cells_.back().column) + 1;
    rows_.checkPendingCells(width);

    size_t keptWidth = width;
    if (clip_) {
      if (!headerWidth_) headerWidth_ = width;
      keptWidth = std::min(width, *headerWidth_);
    }
    size_t text = 0;
    row_.clear();
    row_.resize(keptWidth);
    for (auto it = first; it != cells_.end(); ++it) {
      text += it->text.size();
      if (it->column < keptWidth) row_[it->column] = std::move(it->text);
    }
    if (keptWidth == width) {
      rows_.addRow(row_);
    } else {
      rows_.addPartOfRow(row_, width, text);
    }
  }

  ImportRowCollector& rows_;
  bool clip_;
  std::optional<size_t> headerWidth_;
  std::vector<CellEntry> cells_;
  std::vector<OpenRow> open_;
  size_t pendingText_ = 0;
  ImportCells row_;  // the row being handed over; reused when the collector passes rows on
};

enum class CellType : uint8_t { Number, Text, Shared, Bool, Inline, Error };

CellType cellTypeOf(std::span<const XmlAttribute> attributes) {
  const XmlAttribute* t = findAttribute(attributes, "t");
  if (!t) return CellType::Number;
  const std::string_view type = t->value;
  if (type == "inlineStr") return CellType::Inline;
  if (type == "e") return CellType::Error;
  if (type == "s") return CellType::Shared;
  if (type == "b") return CellType::Bool;
  if (type == "n" || type.empty()) return CellType::Number;
  return CellType::Text;  // "str", "d" and anything else: read as written
}

// The rows of a worksheet. Each open element keeps one byte: its mode (see Mode) towards the
// nearest enclosing cell and whether it is a row, a cell or that cell's first "v"; each open cell
// keeps its column and how to read it; each open row where its cells start.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const SharedStrings& shared, const CellStyles& styles, bool date1904, ImportRowCollector& rows,
               bool clipToHeader)
      : shared_(shared), styles_(styles), date1904_(date1904), rows_(rows, clipToHeader) {}

  const DeferredError& error() const { return error_; }

  void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override {
    if (error_.failed()) return;
    try {
      start(name, attributes);
    } catch (const ImportError& e) {
      error_.record(e);
    }
  }
  void endElement() override {
    if (error_.failed()) return;
    try {
      end();
    } catch (const ImportError& e) {
      error_.record(e);
    }
  }
  void text(std::string_view text) override {
    if (error_.failed() || frames_.empty() || (frames_.back() & kModeMask) != kCounting) return;
    pending_.append(text);
  }

 private:
  static constexpr uint8_t kModeMask = 3;
  static constexpr uint8_t kRow = 4;
  static constexpr uint8_t kCell = 8;
  static constexpr uint8_t kFirstV = 16;

  struct OpenCell {
    uint16_t column;  // kMaxImportColumns when the cell is not kept
    CellType type;
    NumberShown shown;
    bool inRow;
    uint8_t vState;  // 0 no "v" yet, 1 inside the first, 2 after it
  };

  void start(std::string_view name, std::span<const XmlAttribute> attributes) {
    if (hasLocalName(name, "c")) {
      OpenCell cell{static_cast<uint16_t>(kMaxImportColumns), cellTypeOf(attributes), NumberShown::Plain,
                    !running_.empty(), 0};
      if (cell.inRow) {
        int64_t column = running_.back();
        if (const XmlAttribute* ref = findAttribute(attributes, "r")) {
          const int64_t fromRef = columnIndexFromRef(ref->value);
          if (fromRef >= 0) column = fromRef;
        }
        // Past the last column every later cell of the row is past it too, until a reference
        // brings the count back: the running column stops there.
        const int64_t last = static_cast<int64_t>(kMaxImportColumns);
        running_.back() = static_cast<uint16_t>(std::min(column + 1, last));
        if (column < last) cell.column = static_cast<uint16_t>(column);
      }
      if (const XmlAttribute* s = findAttribute(attributes, "s")) cell.shown = styles_.of(s->value);
      cells_.push_back(cell);
      pending_.push_back('\0');
      frames_.push_back(static_cast<char>(kCell | kOutside));
      return;
    }
    const bool row = hasLocalName(name, "row");
    uint8_t mode = frames_.empty() ? kOutside : (frames_.back() & kModeMask);
    uint8_t flags = row ? kRow : 0;
    if (mode == kOutside && !cells_.empty()) {
      OpenCell& cell = cells_.back();
      if (cell.type == CellType::Inline) {
        if (hasLocalName(name, "rPh")) mode = kBlocked;
        else if (hasLocalName(name, "t")) mode = kCounting;
      } else if (cell.type != CellType::Error && cell.vState == 0 && hasLocalName(name, "v")) {
        mode = kCounting;
        cell.vState = 1;
        flags |= kFirstV;
      }
    }
    frames_.push_back(static_cast<char>(flags | mode));
    if (row) {
      running_.push_back(0);
      rows_.openRow();
    }
  }

  void end() {
    const auto frame = static_cast<uint8_t>(frames_.back());
    frames_.pop_back();
    if (frame & kFirstV) {
      cells_.back().vState = 2;
    } else if (frame & kRow) {
      running_.pop_back();
      rows_.closeRow();
    } else if (frame & kCell) {
      const OpenCell cell = cells_.back();
      cells_.pop_back();
      const size_t marker = pending_.rfind('\0');
      if (cell.inRow && cell.column < kMaxImportColumns) {
        rows_.add(cell.column, valueOf(cell, std::string_view(pending_).substr(marker + 1)));
      }
      pending_.resize(marker);
    }
  }

  std::string valueOf(const OpenCell& cell, std::string_view text) const {
    switch (cell.type) {
      case CellType::Inline:
        return std::string(text);
      case CellType::Error:
        return {};
      case CellType::Shared: {
        if (cell.vState == 0) return {};
        const std::optional<int64_t> index = readInteger(trimText(text));
        if (!index || *index < 0 || static_cast<uint64_t>(*index) >= shared_.size()) return {};
        return std::string(shared_.at(static_cast<size_t>(*index)));
      }
      case CellType::Bool:
        return text == "1" ? "TRUE" : "FALSE";
      case CellType::Number:
      case CellType::Text:
        if (!text.empty()) {
          if (cell.shown == NumberShown::Date) return serialToDateText(text, date1904_);
          if (cell.shown == NumberShown::Percent && cell.type == CellType::Number) {
            return fractionToPercentText(text);
          }
        }
        return std::string(text);
    }
    return {};
  }

  const SharedStrings& shared_;
  const CellStyles& styles_;
  bool date1904_;
  RowAssembler rows_;
  DeferredError error_;
  std::string frames_;
  std::vector<OpenCell> cells_;
  std::vector<uint16_t> running_;  // the running column of each open row
  std::string pending_;            // texts of the open cells, each after a NUL
};

ImportRows readWorksheet(std::string_view bytes, bool clipToHeader, ImportRowSink* sink) {
  XlsxArchive archive(bytes);

  std::string sheetPath = "xl/worksheets/sheet1.xml";
  WorkbookHandler workbook;
  requirePart(archive, "xl/workbook.xml", "workbook metadata", workbook);
  if (!workbook.foundSheet) throw ImportError("No worksheet was found in this XLSX file.");
  if (archive.hasPart("xl/_rels/workbook.xml.rels") && !workbook.sheetRelationship.empty()) {
    RelationshipsHandler rels(workbook.sheetRelationship);
    readPart(archive, "xl/_rels/workbook.xml.rels", "workbook relationships", rels);
    if (rels.target && !rels.target->empty()) sheetPath = resolvePartPath(*rels.target);
  }

  const SharedStrings shared = readSharedStrings(archive);
  const CellStyles styles = readCellStyles(archive);
  ImportRowCollector rows(sink);
  SheetHandler sheet(shared, styles, workbook.date1904, rows, clipToHeader);
  requirePart(archive, sheetPath, "first worksheet", sheet);
  sheet.error().raise();
  return rows.take();
}

}  // namespace

// ---- SharedStrings ----

std::string_view SharedStrings::at(size_t index) const {
  const auto [start, length] = spans_[index];
  if (length & kNested) return std::string_view(nested_).substr(start, length & ~kNested);
  return std::string_view(text_).substr(start, length);
}

size_t SharedStrings::reserve() {
  spans_.emplace_back(0, 0);
  return spans_.size() - 1;
}

void SharedStrings::set(size_t index, std::string_view text) {
  spans_[index] = {static_cast<uint32_t>(nested_.size()), static_cast<uint32_t>(text.size()) | kNested};
  nested_.append(text);
}

void SharedStrings::beginInPlace(size_t index) { spans_[index].first = static_cast<uint32_t>(text_.size()); }

void SharedStrings::endInPlace(size_t index) {
  spans_[index].second = static_cast<uint32_t>(text_.size() - spans_[index].first);
}

SharedStrings readSharedStrings(XlsxArchive& archive) {
  SharedStrings strings;
  SharedStringsHandler handler(strings);
  readPart(archive, "xl/sharedStrings.xml", "shared strings", handler);
  return strings;
}

NumberShown CellStyles::of(std::string_view styleAttribute) const {
  const std::optional<int64_t> index = readInteger(styleAttribute);
  if (!index || *index < 0 || static_cast<uint64_t>(*index) >= shown.size()) return NumberShown::Plain;
  return shown[static_cast<size_t>(*index)];
}

CellStyles readCellStyles(XlsxArchive& archive) {
  StylesHandler handler;
  if (!readPart(archive, "xl/styles.xml", "styles", handler)) return {};
  return handler.take();
}

ImportRows readFirstWorksheet(std::string_view bytes) { return readWorksheet(bytes, false, nullptr); }

ImportRows readFirstWorksheetForImport(std::string_view bytes) { return readWorksheet(bytes, true, nullptr); }

void readFirstWorksheetForImport(std::string_view bytes, ImportRowSink& sink) { readWorksheet(bytes, true, &sink); }

std::string resolvePartPath(std::string_view target) {
  if (!target.empty() && target.front() == '/') return normalisePartPath(target);
  return normalisePartPath("xl/" + std::string(target));
}

std::string relationshipIdOf(std::span<const XmlAttribute> attributes) {
  for (const XmlAttribute& a : attributes) {
    const std::string_view name = a.name;
    const size_t colon = name.find(':');
    if (name == "id" || name.ends_with(":id") ||
        (colon != std::string_view::npos && name.substr(colon + 1) == "id")) {
      return std::string(a.value);
    }
  }
  return {};
}

std::string relationshipIdOf(const pugi::xml_node& element) {
  std::vector<XmlAttribute> attributes;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    attributes.push_back({a.name(), a.value()});
  }
  return relationshipIdOf(attributes);
}

int64_t columnIndexFromRef(std::string_view ref) {
  int64_t n = 0;
  size_t letters = 0;
  for (char c : ref) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    ++letters;
    n = n * 26 + (c - 'A' + 1);
    if (n > 1'048'576) return 1'048'576;
  }
  return letters == 0 ? -1 : n - 1;
}

std::string serialToDateText(std::string_view text, bool date1904) {
  const std::optional<double> value = readDecimalReal(trimText(text));
  if (!value || std::abs(*value) > 2'958'466.0) return std::string(text);

  using namespace std::chrono;
  constexpr int64_t kMsPerDay = 86'400'000;
  const sys_days base = date1904 ? sys_days(year{1904} / January / 1) : sys_days(year{1899} / December / 30);
  // The magnitude check above keeps the product far inside the int64 range.
  const int64_t ms = roundHalfAway(*value * static_cast<double>(kMsPerDay));
  int64_t wholeDays = ms / kMsPerDay;
  if (ms % kMsPerDay < 0) --wholeDays;  // floor, so a negative time of day stays on its day
  const year_month_day date{base + days{wholeDays}};

  char buf[32];
  auto [yEnd, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int>(date.year()));
  std::string out(buf, yEnd);
  const unsigned month = static_cast<unsigned>(date.month());
  const unsigned day = static_cast<unsigned>(date.day());
  out.push_back('-');
  out.push_back(static_cast<char>('0' + month / 10));
  out.push_back(static_cast<char>('0' + month % 10));
  out.push_back('-');
  out.push_back(static_cast<char>('0' + day / 10));
  out.push_back(static_cast<char>('0' + day % 10));
  return out;
}

std::string fractionToPercentText(std::string_view text) {
  const std::optional<double> value = readDecimalReal(trimText(text));
  if (!value) return std::string(text);
  // A spreadsheet shows at most 15 significant digits: rounding there drops the binary noise of
  // the product (0.07 x 100 is 7.000000000000001) before the shortest form is written.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.15g", *value * 100.0);
  double shown = std::strtod(digits, nullptr);
  if (!std::isfinite(shown)) return std::string(text);
  if (shown == 0) shown = 0;  // no "-0"
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed);
  if (ec != std::errc()) return std::string(text);
  return std::string(buf, end);
}

}  // namespace varnel
