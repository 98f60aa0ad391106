// A CSV file opened and saved again by a spreadsheet program (LibreOffice, headless), as an owner
// who edits the products export does: comma separated, double quotes, UTF-8, every line read as
// data, with the program's locale set as a shop's computer has it. Numbers come back as the
// program shows them, without leading zeros or trailing decimals; with a German locale "." groups
// thousands and "," is the decimal mark, so "2.5" stays text while "0.125" reads as 125.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "testsupport/needed_tool.h"
#include "testsupport/temp_dir.h"

namespace varnel::testing {

inline bool spreadsheetProgramInstalled() { return programInstalled("soffice"); }

// Skips the test when LibreOffice is missing, or fails it under CI=true.
#define VARNEL_NEEDS_SPREADSHEET_PROGRAM() \
  VARNEL_NEED_TOOL(::varnel::testing::spreadsheetProgramInstalled(), "LibreOffice (soffice)")

enum class SavedAs { commaCsv, semicolonCsv, xlsx };

// The file name a save in that form gets.
inline std::string spreadsheetFileName(SavedAs as) {
  return as == SavedAs::xlsx ? "products.xlsx" : "products.csv";
}

// The program with a profile of its own whose locale setting is `locale` ("en-US", "de-DE"):
// the locale its CSV import reads numbers by. One profile serves every save of the object, so
// the program's first start is paid once.
class SpreadsheetProgram {
 public:
  explicit SpreadsheetProgram(std::string locale) : locale_(std::move(locale)) {
    std::filesystem::create_directories(u8path(dir_.file("profile/user")));
    writeFileBytes(dir_.file("profile/user/registrymodifications.xcu"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
                   "oor:op=\"fuse\"><value>" +
                       locale_ + "</value></prop></item>\n</oor:items>\n");
  }

  const std::string& locale() const { return locale_; }

  // The bytes of `csv` once the program has opened it and saved it as `as`; none when it failed.
  std::optional<std::string> openAndSave(const std::string& csv, SavedAs as) {
    const std::string work = dir_.file("run" + std::to_string(++runs_));
    std::filesystem::create_directories(u8path(work));
    writeFileBytes(work + "/products.csv", csv);
    // 44 and 34: comma and double quote; 76: UTF-8; 1: the first line is read like the rest.
    // The language of the columns is left to the locale setting.
    std::string target;
    switch (as) {
      case SavedAs::commaCsv: target = "'csv:Text - txt - csv (StarCalc):44,34,76,1'"; break;
      case SavedAs::semicolonCsv: target = "'csv:Text - txt - csv (StarCalc):59,34,76,1'"; break;
      case SavedAs::xlsx: target = "xlsx"; break;
    }
    const std::string command = "cd '" + work + "' && timeout 300 soffice -env:UserInstallation=file://" +
                                dir_.file("profile") + " --headless --infilter=CSV:44,34,76,1 --convert-to " +
                                target + " --outdir out products.csv >/dev/null 2>&1";
    const std::string saved = work + "/out/" + spreadsheetFileName(as);
    if (std::system(command.c_str()) != 0 || !fileExists(saved)) return std::nullopt;
    return readFileBytes(saved);
  }

 private:
  TempDir dir_;
  std::string locale_;
  int runs_ = 0;
};

// The bytes of `csv` once an English spreadsheet program has opened it and saved it as a comma
// separated file; none when it failed.
inline std::optional<std::string> csvThroughSpreadsheet(const std::string& csv) {
  return SpreadsheetProgram("en-US").openAndSave(csv, SavedAs::commaCsv);
}

}  // namespace varnel::testing
