/*
 * Picks the reader for an import file and hands it the bytes. Both readImportFileRows overloads go
 * through readableKind first, which checks for no bytes, then size, then kind, so a refused file
 * reaches neither reader. One overload returns the whole table and the other feeds a sink.
 */
#include "io/import_file.h"

#include <string>

#include "io/import_error.h"
#include "io/import_text.h"
#include "io/xlsx_reader.h"

namespace varnel {

namespace {

// The suffix must be given in lower case: only the name's A to Z are folded, so a suffix of ".XLS"
// would match no name.
bool endsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  name = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

ImportFileKind importFileKind(std::string_view bytes, std::string_view fileName) {
  if (endsWithNoCase(fileName, ".xlsx") || endsWithNoCase(fileName, ".xlsm") ||
      (bytes.size() >= 5 && bytes[0] == 'P' && bytes[1] == 'K')) {
    return ImportFileKind::Workbook;
  }
  // Tested after the PK bytes, so a ZIP archive named prices.xls is read as a workbook, while the
  // same name on other bytes is refused.
  if (endsWithNoCase(fileName, ".xls")) return ImportFileKind::OldWorkbook;
  return ImportFileKind::Text;
}

namespace {

// The kind of file to read, or the refusal of the file before it is read.
ImportFileKind readableKind(std::string_view bytes, std::string_view fileName) {
  if (bytes.empty()) throw ImportError("The file is empty.");
  if (bytes.size() > kMaxImportFileBytes) throw ImportError("The file is larger than 15 MB.");
  const ImportFileKind kind = importFileKind(bytes, fileName);
  if (kind == ImportFileKind::OldWorkbook) {
    throw ImportError("Old .xls files are not supported. Save the file as .xlsx or .csv.");
  }
  return kind;
}

}  // namespace

ImportRows readImportFileRows(std::string_view bytes, std::string_view fileName) {
  if (readableKind(bytes, fileName) == ImportFileKind::Workbook) return readFirstWorksheetForImport(bytes);
  return readTextFileRows(bytes);
}

void readImportFileRows(std::string_view bytes, std::string_view fileName, ImportRowSink& sink) {
  if (readableKind(bytes, fileName) == ImportFileKind::Workbook) {
    readFirstWorksheetForImport(bytes, sink);
  } else {
    readTextFileRows(bytes, sink);
  }
}

}  // namespace varnel
