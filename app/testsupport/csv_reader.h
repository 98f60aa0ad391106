// CSV read back the way a spreadsheet user's script reads it (Python's csv module with its default
// dialect): fields split at commas, quoted fields with doubled quotes and line breaks inside,
// records ending in "\n", "\r\n" or "\r", and a leading UTF-8 byte-order mark taken off. Tests of
// the exports use it on every system; where Python is at hand they hold it to Python's reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::testing {

using CsvRows = std::vector<std::vector<std::string>>;

CsvRows readCsv(std::string_view text);

}  // namespace varnel::testing
