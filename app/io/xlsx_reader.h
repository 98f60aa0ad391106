// The first worksheet of an XLSX workbook read into the rows table (the same form as the text
// path): the sheet is found through the workbook and its relationships, shared and inline strings
// are resolved, booleans become TRUE and FALSE, error cells are left empty, numbers that carry a
// date format are written as dates (YYYY-MM-DD) in the workbook's date system, and numbers that
// carry a percentage format are written as the percentage shown (0.07 shown as 7 % gives 7).
//
// Every part is read as it is inflated, piece by piece, by a streaming XML reader (xml_stream.h):
// no part is ever held whole or turned into a tree, so memory follows what is kept (the shared
// strings, compactly, and the rows) rather than the size of the parts. A document-type or entity
// declaration anywhere in a part refuses it, and none is ever acted on. Elements are found by local
// name whatever their namespace prefix; attributes by their exact name. Reading is one pass: a
// cell belongs to its nearest enclosing row and a text to its nearest enclosing cell or shared
// string, so nested look-alike elements are never read twice.
//
// Faults are reported in the order the parts are read; within a part a damaged archive entry comes
// first, then a declaration, then malformed XML, then the limits of the rows table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "io/import_rows.h"
#include "io/xml_stream.h"
#include "io/zip_reader.h"

namespace varnel {

// The texts of "xl/sharedStrings.xml", by index, kept in one buffer.
class SharedStrings {
 public:
  size_t size() const { return spans_.size(); }
  std::string_view at(size_t index) const;

  // Reading: reserve() gives the next index; the text is set once, when its element ends.
  size_t reserve();
  void set(size_t index, std::string_view text);
  // The text of the open top-level entry is written straight into the buffer.
  void beginInPlace(size_t index);
  void appendInPlace(std::string_view text) { text_.append(text); }
  void endInPlace(size_t index);

 private:
  static constexpr uint32_t kNested = 0x8000'0000u;  // in a length: the text is in nested_

  std::string text_;    // top-level entries, each written where it is read
  std::string nested_;  // entries read inside another, written when they end
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // start and length
};

// The shared strings of "xl/sharedStrings.xml" (none without it): one text per "si" element, the
// texts of its "t" elements joined (rich-text runs become one text; a phonetic reading is left out).
SharedStrings readSharedStrings(XlsxArchive& archive);

// What a cell style's number format shows, by cell-style index (position of the "xf" elements
// under the first "cellXfs"): a date or time for a built-in date format (14-22, 27-36, 45-47,
// 50-58) or a custom code that, once quoted literals, escaped characters and bracketed parts are
// removed, holds y, m, d, h or s; a percentage for the built-in formats 9 and 10 or a custom code
// that holds an unquoted, unescaped "%" outside brackets. Empty without "xl/styles.xml".
enum class NumberShown : uint8_t { Plain, Date, Percent };
struct CellStyles {
  std::vector<NumberShown> shown;
  NumberShown of(std::string_view styleAttribute) const;
};
CellStyles readCellStyles(XlsxArchive& archive);

// The rows of the first worksheet of the workbook in `bytes`: the workbook path of an import.
// Raises ImportError for every failure of the archive and of the parts (a missing "xl/workbook.xml"
// or sheet part, no "sheet" element, XML declarations, malformed XML), for more than 200000 rows
// and for the other table limits of import_rows.h. Cells past column XFD are skipped; blank rows
// are dropped.
ImportRows readFirstWorksheet(std::string_view bytes);

// The same rows as the import reads them: the cells of later rows to the right of the first row
// (the header) are dropped, since the import reads none of them. The limits count the rows as
// readFirstWorksheet gives them, so the same files are refused.
ImportRows readFirstWorksheetForImport(std::string_view bytes);
// The same rows handed to the sink one by one as they are found, none kept here.
void readFirstWorksheetForImport(std::string_view bytes, ImportRowSink& sink);

// A relationship target as a part name: from the archive's root when it starts with "/", else
// relative to "xl/"; normalised ("worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml").
std::string resolvePartPath(std::string_view target);

// The value of the element's first attribute named "id", ending in ":id", or whose part after the
// first ":" is "id"; empty when there is none.
std::string relationshipIdOf(std::span<const XmlAttribute> attributes);
std::string relationshipIdOf(const pugi::xml_node& element);

// The column of a cell reference: the leading letters A-Z (either case) read in base 26 (A is 0,
// XFD is 16383); -1 without letters; 1,048,576 once the value passes that.
int64_t columnIndexFromRef(std::string_view ref);

// A date serial as "YYYY-MM-DD" (time of day dropped) counted from 1899-12-30, or from 1904-01-01
// when date1904 is set. A text that is not a finite number, or whose magnitude is above 2958466,
// comes back unchanged.
std::string serialToDateText(std::string_view text, bool date1904);

// A number as the percentage it shows: the value times 100, to 15 significant digits, without an
// exponent ("0.07" gives "7", "0.125" gives "12.5"). A text that is not a finite number comes back
// unchanged.
std::string fractionToPercentText(std::string_view text);

}  // namespace varnel
