// The one failure of a product import. Every step of reading an import file (decoding, the ZIP
// container, the workbook, the row limits) ends with an ImportError whose message is a complete
// English sentence meant for the user. The import entry shows it exactly as written, untranslated,
// and stores nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace varnel {

class ImportError : public std::runtime_error {
 public:
  explicit ImportError(const std::string& message) : std::runtime_error(message) {}

  // The text shown to the user, complete (no placeholders).
  std::string message() const { return what(); }
};

}  // namespace varnel
