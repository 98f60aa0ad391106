// Any bytes through the text-file path of an import: decoding, delimiter detection, parsing and
// the rows table. Only ImportError may come out, and the table must keep its promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/import_error.h"
#include "io/import_text.h"
#include "io/text_util.h"

namespace {

void checkRows(const varnel::ImportRows& rows) {
  if (rows.size() > varnel::kMaxImportRows) __builtin_trap();
  for (const varnel::ImportCells& row : rows) {
    if (row.empty() || row.size() > varnel::kMaxImportColumns) __builtin_trap();
    bool anyText = false;
    for (const std::string& cell : row) anyText = anyText || !varnel::isBlankText(cell);
    if (!anyText) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = varnel::decodeImportText(bytes);
  if (!varnel::isValidUtf8(text)) __builtin_trap();
  const char delimiter = varnel::detectDelimiter(text);
  if (delimiter != ',' && delimiter != ';' && delimiter != '\t') __builtin_trap();
  try {
    checkRows(varnel::parseDelimitedText(text));
  } catch (const varnel::ImportError&) {
  }
  // The parser also meets text that is not UTF-8 when called directly.
  try {
    checkRows(varnel::parseDelimitedText(bytes));
  } catch (const varnel::ImportError&) {
  }
  return 0;
}
