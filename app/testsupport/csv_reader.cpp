/*
 * Splits CSV text into rows in one pass over its characters, with flags that tell whether a
 * record, a field or a quoted part is open.
 */
#include "testsupport/csv_reader.h"

namespace varnel::testing {

CsvRows readCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CsvRows rows;
  std::vector<std::string> row;
  std::string field;
  bool inRecord = false;  // a record has started (an empty line gives an empty row)
  bool quoted = false;    // inside a quoted part of the field
  bool fieldStarted = false;
  auto endField = [&] {
    row.push_back(std::move(field));
    field.clear();
    fieldStarted = false;
  };
  auto endRecord = [&] {
    // An empty line has no field to end, while "a," still gets its empty last one.
    if (inRecord) endField();
    rows.push_back(std::move(row));
    row.clear();
    inRecord = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes stand for one: "a""b" reads as a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      endRecord();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    inRecord = true;
    if (c == ',') {
      // A quote opens a quoted part only as a field's first character; later ones are text.
      endField();
    } else if (c == '"' && !fieldStarted) {
      quoted = true;
      fieldStarted = true;
    } else {
      field.push_back(c);
      fieldStarted = true;
    }
  }
  // Ends a last record that has no line break; after a final line break there is none to add.
  if (inRecord || quoted) endRecord();
  return rows;
}

}  // namespace varnel::testing
