// The steps of a product import that run without a window: refusing a picked file by its size
// before reading it, reading and parsing it (on a worker thread, so it touches no app data), and
// the texts of the "Import finished" sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/translation.h"
#include "ops/product_import.h"

namespace varnel {

// The largest import file: 15 MB.
inline constexpr uint64_t kImportMaxBytes = 15728640;
inline constexpr const char* kImportTooLarge = "The file is larger than 15 MB.";
// Our own message (translated when shown), unlike the readers' messages, which are shown as
// written.
inline constexpr std::string_view kImportFileGone =
    trKey("The file could not be read. It may have been moved or deleted.");

// The message for a picked file of this size, or none when it may be read.
std::optional<std::string> refuseImportBySize(uint64_t size);

// What reading and parsing a picked file gave: the table, or the message to show.
struct ImportLoad {
  std::optional<ImportTable> table;
  std::string error;             // English
  bool translateError = false;   // the readers' messages are shown exactly as written
};

// Reads at most one byte more than the limit from `path` (a file that grew past it since it was
// picked is refused, not read whole) and parses it as `name` says. Never throws.
ImportLoad loadImportTable(const std::string& path, const std::string& name);

// The body of the "Import finished" sheet, translated.
struct ImportResultText {
  std::string summary;                // "{added} added, {updated} updated."
  std::vector<std::string> problems;  // the first 20, each "• " and the message
  std::optional<std::string> more;    // "…and {n} more"
  std::string columns;                // the columns that are recognised
};
inline constexpr int kImportProblemsShown = 20;

ImportResultText importResultText(const ImportResult& result, const Translator& translator);

}  // namespace varnel
