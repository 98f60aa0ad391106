#include "io/xlsx_reader.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstring>

#include "io/import_error.h"
#include "io/text_util.h"
#include "model/rounding.h"

namespace varnel {

namespace {

// ---- walking the element tree without recursion ----

enum class Step { Descend, Skip, Stop };

// Visits every node below `root` in document order. The visitor decides whether to go into a
// node's children (Descend), pass over them (Skip) or end the walk (Stop). Iterative, so a deeply
// nested part cannot exhaust the stack.
template <class Visit>
void walkBelow(const pugi::xml_node& root, Visit&& visit) {
  pugi::xml_node node = root.first_child();
  while (node) {
    const Step step = visit(node);
    if (step == Step::Stop) return;
    if (step == Step::Descend) {
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
    }
    while (node != root) {
      if (pugi::xml_node sibling = node.next_sibling()) {
        node = sibling;
        break;
      }
      node = node.parent();
    }
    if (node == root) return;
  }
}

// True for an element whose name, without its namespace prefix, is `local`.
bool isElement(const pugi::xml_node& node, std::string_view local) {
  if (node.type() != pugi::node_element) return false;
  // Most names carry no prefix: compare them straight away before looking for one.
  const char* name = node.name();
  if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') return true;
  const char* colon = std::strchr(name, ':');
  return colon && std::string_view(colon + 1) == local;
}

// The first element of that local name below `root`, in document order.
pugi::xml_node firstElement(const pugi::xml_node& root, std::string_view local) {
  pugi::xml_node found;
  walkBelow(root, [&](const pugi::xml_node& n) {
    if (isElement(n, local)) {
      found = n;
      return Step::Stop;
    }
    return Step::Descend;
  });
  return found;
}

// The text and CDATA below an element, at any depth, leaving out the subtrees of elements named
// `fence` (a nested cell or shared string, whose text is its own). The parser keeps an element's
// leading text as the element's own value (see kParseOptions), so that value comes first.
void appendTextOf(std::string& out, const pugi::xml_node& element, std::string_view fence) {
  out += element.value();
  walkBelow(element, [&](const pugi::xml_node& n) {
    const auto type = n.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      out += n.value();
      return Step::Skip;
    }
    if (isElement(n, fence)) return Step::Skip;
    out += n.value();
    return Step::Descend;
  });
}

std::string textOf(const pugi::xml_node& element, std::string_view fence) {
  std::string out;
  appendTextOf(out, element, fence);
  return out;
}

// The "t" texts below a cell or shared string, joined. Rich-text runs join into one text; the
// phonetic reading ("rPh") that East Asian spreadsheets store beside a text is not part of it.
std::string joinedRunTexts(const pugi::xml_node& owner, std::string_view fence) {
  std::string out;
  walkBelow(owner, [&](const pugi::xml_node& n) {
    if (n.type() != pugi::node_element) return Step::Skip;
    if (isElement(n, fence) || isElement(n, "rPh")) return Step::Skip;
    if (isElement(n, "t")) {
      appendTextOf(out, n, fence);
      return Step::Skip;
    }
    return Step::Descend;
  });
  return out;
}

bool containsDeclaration(std::string_view text) {
  auto matchesAt = [&](size_t pos, std::string_view word) {
    if (text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = text[pos + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    return true;
  };
  for (size_t pos = text.find("<!"); pos != std::string_view::npos; pos = text.find("<!", pos + 1)) {
    if (matchesAt(pos + 2, "DOCTYPE") || matchesAt(pos + 2, "ENTITY")) return true;
  }
  return false;
}

std::optional<std::string> attributeValue(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return std::string(a.value());
}

bool isBuiltInDateFormat(int64_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when, with quoted literals, escaped characters and
// bracketed parts (colours, locales, elapsed-time markers) removed, it holds y, m, d, h or s.
bool isDateFormatCode(std::string_view code) {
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
  return rest.find_first_of("ymdhsYMDHS") != std::string::npos;
}

// Gathers the cells of one row, then makes the row of texts from column 0 to the last column.
class RowBuilder {
 public:
  explicit RowBuilder(ImportRowCollector& rows) : rows_(rows) {}

  void add(int64_t column, std::string text) {
    // Character references can spell what UTF-8 cannot carry (&#xD800; gives a lone surrogate):
    // such text is replaced here so that no cell holds bytes a later JSON save would refuse.
    if (!isValidUtf8(text)) text = decodeUtf8Lenient(text);
    rows_.checkPendingText(pendingText_ + text.size());
    pendingText_ += text.size();
    cells_.emplace_back(column, std::move(text));
  }

  // Appends the row when one of its final texts is not blank; starts a new row either way.
  void finish() {
    const bool anyText = std::any_of(cells_.begin(), cells_.end(),
                                     [](const auto& c) { return !isBlankText(c.second); });
    if (anyText) {
      // A later cell of the same column replaces an earlier one.
      auto byColumn = [](const auto& a, const auto& b) { return a.first < b.first; };
      if (!std::is_sorted(cells_.begin(), cells_.end(), byColumn)) {
        std::stable_sort(cells_.begin(), cells_.end(), byColumn);
      }
      size_t kept = 0;
      for (size_t i = 0; i < cells_.size(); ++i) {
        if (kept > 0 && cells_[kept - 1].first == cells_[i].first) {
          cells_[kept - 1].second = std::move(cells_[i].second);
        } else {
          if (kept != i) cells_[kept] = std::move(cells_[i]);
          ++kept;
        }
      }
      cells_.resize(kept);
      const bool stillText = std::any_of(cells_.begin(), cells_.end(),
                                         [](const auto& c) { return !isBlankText(c.second); });
      if (stillText) {
        if (rows_.rowCount() >= kMaxImportRows) throw ImportError(kTooManyRowsMessage);
        const auto width = static_cast<size_t>(cells_.back().first) + 1;
        rows_.checkPendingCells(width);
        ImportCells row(width);
        for (auto& [column, text] : cells_) row[static_cast<size_t>(column)] = std::move(text);
        rows_.addRow(std::move(row));
      }
    }
    cells_.clear();
    pendingText_ = 0;
  }

 private:
  ImportRowCollector& rows_;
  std::vector<std::pair<int64_t, std::string>> cells_;
  size_t pendingText_ = 0;
};

std::string cellValue(const pugi::xml_node& cell, const std::vector<std::string>& shared,
                      const std::set<int64_t>& dateStyles, bool date1904) {
  const std::string_view type = cell.attribute("t").value();
  if (type == "inlineStr") return joinedRunTexts(cell, "c");
  if (type == "e") return {};

  pugi::xml_node v;
  walkBelow(cell, [&](const pugi::xml_node& n) {
    if (isElement(n, "v")) {
      v = n;
      return Step::Stop;
    }
    if (isElement(n, "c")) return Step::Skip;
    return Step::Descend;
  });
  std::string text = v ? textOf(v, "c") : std::string();

  if (type == "s") {
    if (!v) return {};
    const std::optional<int64_t> index = readInteger(trimText(text));
    if (!index || *index < 0 || static_cast<uint64_t>(*index) >= shared.size()) return {};
    return shared[static_cast<size_t>(*index)];
  }
  if (type == "b") return text == "1" ? "TRUE" : "FALSE";
  if (!text.empty()) {
    const std::optional<int64_t> style = readInteger(cell.attribute("s").value());
    if (style && dateStyles.count(*style)) return serialToDateText(text, date1904);
  }
  return text;
}

// White-space-only text is kept (a cell of two spaces is two spaces). Text that is an element's
// first child is stored as the element's value instead of a node of its own: a sheet has one such
// text per cell, and leaving out those nodes saves a third of the parse's memory and time.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata;

}  // namespace

std::unique_ptr<XmlPart> parseXmlPart(std::string bytes, std::string_view label) {
  auto part = std::make_unique<XmlPart>();
  part->text = isValidUtf8(bytes) ? std::move(bytes) : decodeUtf8Lenient(bytes);
  if (containsDeclaration(part->text)) {
    throw ImportError("The XLSX file contains unsupported XML declarations.");
  }
  pugi::xml_parse_result result = part->doc.load_buffer_inplace(
      part->text.data(), part->text.size(), kParseOptions, pugi::encoding_utf8);
  if (!result) throw ImportError("The XLSX file contains invalid " + std::string(label) + ".");
  return part;
}

std::vector<std::string> readSharedStrings(XlsxArchive& archive) {
  std::vector<std::string> strings;
  std::optional<std::string> bytes = archive.readZipEntry("xl/sharedStrings.xml");
  if (!bytes) return strings;
  auto part = parseXmlPart(std::move(*bytes), "shared strings");
  walkBelow(part->doc, [&](const pugi::xml_node& n) {
    if (isElement(n, "si")) strings.push_back(joinedRunTexts(n, "si"));
    return Step::Descend;
  });
  return strings;
}

std::set<int64_t> readDateStyles(XlsxArchive& archive) {
  std::set<int64_t> styles;
  std::optional<std::string> bytes = archive.readZipEntry("xl/styles.xml");
  if (!bytes) return styles;
  auto part = parseXmlPart(std::move(*bytes), "styles");

  std::set<int64_t> customDates;
  walkBelow(part->doc, [&](const pugi::xml_node& n) {
    if (isElement(n, "numFmt")) {
      const std::optional<int64_t> id = readInteger(n.attribute("numFmtId").value());
      if (id && isDateFormatCode(n.attribute("formatCode").value())) customDates.insert(*id);
    }
    return Step::Descend;
  });

  pugi::xml_node cellXfs = firstElement(part->doc, "cellXfs");
  if (!cellXfs) return styles;
  int64_t index = 0;
  walkBelow(cellXfs, [&](const pugi::xml_node& n) {
    if (isElement(n, "xf")) {
      const std::optional<int64_t> id = readInteger(n.attribute("numFmtId").value());
      if (id && (isBuiltInDateFormat(*id) || customDates.count(*id))) styles.insert(index);
      ++index;
    }
    return Step::Descend;
  });
  return styles;
}

ImportRows readSheetRows(const pugi::xml_document& sheet, const std::vector<std::string>& shared,
                         const std::set<int64_t>& dateStyles, bool date1904) {
  ImportRowCollector rows;
  RowBuilder builder(rows);
  walkBelow(sheet, [&](const pugi::xml_node& rowNode) {
    if (!isElement(rowNode, "row")) return Step::Descend;
    int64_t column = 0;
    // The cells of this row; a row nested inside it is a row of its own, met by the outer walk.
    walkBelow(rowNode, [&](const pugi::xml_node& n) {
      if (n.type() != pugi::node_element) return Step::Skip;
      if (isElement(n, "row")) return Step::Skip;
      if (!isElement(n, "c")) return Step::Descend;
      if (pugi::xml_attribute ref = n.attribute("r")) {
        const int64_t fromRef = columnIndexFromRef(ref.value());
        if (fromRef >= 0) column = fromRef;
      }
      if (column < static_cast<int64_t>(kMaxImportColumns)) {
        builder.add(column, cellValue(n, shared, dateStyles, date1904));
      }
      ++column;
      return Step::Descend;
    });
    builder.finish();
    return Step::Descend;
  });
  return rows.take();
}

std::string resolvePartPath(std::string_view target) {
  if (!target.empty() && target.front() == '/') return normalisePartPath(target);
  return normalisePartPath("xl/" + std::string(target));
}

std::string relationshipIdOf(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    const size_t colon = name.find(':');
    if (name == "id" || name.ends_with(":id") ||
        (colon != std::string_view::npos && name.substr(colon + 1) == "id")) {
      return a.value();
    }
  }
  return {};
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

ImportRows readFirstWorksheet(std::string_view bytes) {
  XlsxArchive archive(bytes);

  std::string sheetPath = "xl/worksheets/sheet1.xml";
  bool date1904 = false;
  {
    auto workbook = parseXmlPart(archive.requirePart("xl/workbook.xml"), "workbook metadata");
    pugi::xml_node sheet = firstElement(workbook->doc, "sheet");
    if (!sheet) throw ImportError("No worksheet was found in this XLSX file.");
    const std::string rid = relationshipIdOf(sheet);

    if (archive.hasPart("xl/_rels/workbook.xml.rels") && !rid.empty()) {
      auto rels = parseXmlPart(*archive.readZipEntry("xl/_rels/workbook.xml.rels"),
                               "workbook relationships");
      pugi::xml_node relationship;
      walkBelow(rels->doc, [&](const pugi::xml_node& n) {
        if (isElement(n, "Relationship") && std::string_view(n.attribute("Id").value()) == rid &&
            n.attribute("Id")) {
          relationship = n;
          return Step::Stop;
        }
        return Step::Descend;
      });
      if (relationship) {
        const std::optional<std::string> target = attributeValue(relationship, "Target");
        if (target && !target->empty()) sheetPath = resolvePartPath(*target);
      }
    }

    if (pugi::xml_node props = firstElement(workbook->doc, "workbookPr")) {
      if (pugi::xml_attribute flag = props.attribute("date1904")) {
        std::string value = flag.value();
        for (char& c : value) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        date1904 = value == "1" || value == "true";
      }
    }
  }

  const std::vector<std::string> shared = readSharedStrings(archive);
  const std::set<int64_t> dateStyles = readDateStyles(archive);
  auto sheet = parseXmlPart(archive.requirePart(sheetPath), "first worksheet");
  return readSheetRows(sheet->doc, shared, dateStyles, date1904);
}

}  // namespace varnel
