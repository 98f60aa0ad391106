// Delimited text files (comma, semicolon or tab separated, as spreadsheet programs and other
// till systems save them) turned into the rows table: decode the bytes, pick the delimiter,
// split into rows and fields with double-quote quoting, drop blank rows, stop at the row limit.
#pragma once

#include <string>
#include <string_view>

#include "io/import_rows.h"

namespace varnel {

// The file's bytes as UTF-8 text. Bytes starting FF FE are UTF-16 little-endian (an odd last
// byte is ignored, a lone surrogate becomes U+FFFD). Otherwise a UTF-8 byte-order mark is dropped
// and the rest is read as strict UTF-8, or, when it is not valid UTF-8, as Latin-1 (one character
// per byte, so Windows-1252's E9 reads as "é"). Never fails on content.
std::string decodeImportText(std::string_view bytes);

// The delimiter of the text: comma, semicolon or tab, whichever occurs most often outside double
// quotes in the first 8 lines; ties go to comma, then semicolon; a text without any gives comma.
char detectDelimiter(std::string_view text);

// Splits the text into rows of fields with the delimiter of detectDelimiter. A double quote starts
// quoting anywhere in a field; inside quotes two double quotes give one and line ends are kept;
// an unclosed quote takes the rest of the text. LF ends a row and a CR just before it is dropped.
// Blank rows are dropped. Raises ImportError "The file has more than 200000 rows." past that
// many non-blank rows (the header row counts), and the table-limit errors of import_rows.h for a
// row with text beyond column 16384 (blank fields beyond it are dropped) or a table too large.
ImportRows parseDelimitedText(std::string_view text);
// The same rows handed to the sink one by one as they are found, none kept here.
void parseDelimitedText(std::string_view text, ImportRowSink& sink);

// decodeImportText followed by parseDelimitedText: the text-file path of an import.
ImportRows readTextFileRows(std::string_view bytes);
void readTextFileRows(std::string_view bytes, ImportRowSink& sink);

}  // namespace varnel
