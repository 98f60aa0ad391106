// The first step of a product import: the picked file's bytes and name in, the rows table out.
// The file kind is chosen from the name's extension and the first bytes; the product-import step
// then turns the rows into a header and data rows.
#pragma once

#include <string_view>

#include "io/import_rows.h"

namespace varnel {

enum class ImportFileKind { Workbook, OldWorkbook, Text };

// Workbook when the name ends in ".xlsx" or ".xlsm" (any case) or the file has at least 5 bytes
// and starts with "PK" (a ZIP archive, whatever its name); OldWorkbook for any other name ending
// in ".xls"; Text otherwise.
ImportFileKind importFileKind(std::string_view bytes, std::string_view fileName);

// The rows of an import file. Raises ImportError "The file is empty." for no bytes, "The file is
// larger than 15 MB." above 15,728,640 bytes, "Old .xls files are not supported. Save the file as
// .xlsx or .csv." for the old binary format, and every failure of the workbook reader
// (readFirstWorksheet) or the text reader (readTextFileRows).
ImportRows readImportFileRows(std::string_view bytes, std::string_view fileName);
// The same rows handed to the sink one by one as they are found, none kept here: the import's
// road, which keeps only the cells it reads.
void readImportFileRows(std::string_view bytes, std::string_view fileName, ImportRowSink& sink);

}  // namespace varnel
