// A CSV file opened and saved again by a spreadsheet program (LibreOffice, headless), as an owner
// who edits the products export does: comma separated, double quotes, UTF-8, every line read as
// data. Numbers come back as the program shows them, without leading zeros or trailing decimals.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "testsupport/needed_tool.h"
#include "testsupport/temp_dir.h"

namespace varnel::testing {

inline bool spreadsheetProgramInstalled() { return programInstalled("soffice"); }

// The bytes of `csv` once the program has opened and saved them; none when it failed.
inline std::optional<std::string> csvThroughSpreadsheet(const std::string& csv) {
  TempDir dir;
  writeFileBytes(dir.file("products.csv"), csv);
  // 44 and 34: comma and double quote; 76: UTF-8; 1: the first line is read like the rest.
  const std::string command = "cd '" + dir.file("") + "' && timeout 300 soffice -env:UserInstallation=file://" +
                              dir.file("profile") +
                              " --headless --infilter=CSV:44,34,76,1 --convert-to "
                              "'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir out products.csv"
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fileExists(dir.file("out/products.csv"))) return std::nullopt;
  return readFileBytes(dir.file("out/products.csv"));
}

}  // namespace varnel::testing
