// The first worksheet of an XLSX workbook read into the rows table (the same form as the text
// path): the sheet is found through the workbook and its relationships, shared and inline strings
// are resolved, booleans become TRUE and FALSE, error cells are left empty, and numbers that carry
// a date format are written as dates (YYYY-MM-DD) in the workbook's date system.
//
// Parts are parsed with pugixml after any document-type or entity declaration has been refused,
// so no DTD, external entity or entity expansion ever reaches the parser. Elements are found by
// local name whatever their namespace prefix; attributes by their exact name. Reading stays
// linear in the size of a part: a cell belongs to its nearest enclosing row and a text to its
// nearest enclosing cell or shared string, so nested look-alike elements are never read twice.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "io/import_rows.h"
#include "io/zip_reader.h"

namespace varnel {

// A parsed XML part. The document refers into `text`, so the two live together.
struct XmlPart {
  std::string text;
  pugi::xml_document doc;
};

// Decodes a part's bytes as UTF-8 (malformed sequences replaced) and parses it. Raises ImportError "The
// XLSX file contains unsupported XML declarations." when the text holds "<!DOCTYPE" or "<!ENTITY"
// in any case, and "The XLSX file contains invalid <label>." when it is not well-formed XML.
// Labels: "workbook metadata", "workbook relationships", "shared strings", "styles",
// "first worksheet".
std::unique_ptr<XmlPart> parseXmlPart(std::string bytes, std::string_view label);

// The shared strings of "xl/sharedStrings.xml" (empty without it): one text per "si" element, the
// texts of its "t" elements joined (rich-text runs become one text).
std::vector<std::string> readSharedStrings(XlsxArchive& archive);

// The cell-style indexes (positions of the "xf" elements under the first "cellXfs") whose number
// format shows a date or time: a built-in date format (14-22, 27-36, 45-47, 50-58) or a custom
// format whose code, once quoted literals, escaped characters and bracketed parts are removed,
// holds y, m, d, h or s. Empty without "xl/styles.xml".
std::set<int64_t> readDateStyles(XlsxArchive& archive);

// The rows of a worksheet document. Cells past column XFD are skipped; blank rows are dropped.
// Raises the table-limit errors of import_rows.h.
ImportRows readSheetRows(const pugi::xml_document& sheet, const std::vector<std::string>& shared,
                         const std::set<int64_t>& dateStyles, bool date1904);

// The rows of the first worksheet of the workbook in `bytes`: the workbook path of an import.
// Raises ImportError for every failure of the archive and of the parts (a missing "xl/workbook.xml"
// or sheet part, no "sheet" element, XML declarations, malformed XML), for more than 200000 rows
// (checked while reading) and for the other table limits of import_rows.h.
ImportRows readFirstWorksheet(std::string_view bytes);

// A relationship target as a part name: from the archive's root when it starts with "/", else
// relative to "xl/"; normalised ("worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml").
std::string resolvePartPath(std::string_view target);

// The value of the element's first attribute named "id", ending in ":id", or whose part after the
// first ":" is "id"; empty when there is none.
std::string relationshipIdOf(const pugi::xml_node& element);

// The column of a cell reference: the leading letters A-Z (either case) read in base 26 (A is 0,
// XFD is 16383); -1 without letters; 1,048,576 once the value passes that.
int64_t columnIndexFromRef(std::string_view ref);

// A date serial as "YYYY-MM-DD" (time of day dropped) counted from 1899-12-30, or from 1904-01-01
// when date1904 is set. A text that is not a finite number, or whose magnitude is above 2958466,
// comes back unchanged.
std::string serialToDateText(std::string_view text, bool date1904);

}  // namespace varnel
