// Saving an exported text where the user chooses. The platform's save-file dialog sits behind
// SaveFileDialog so that the core has no window code and tests need no dialog; the app supplies
// the real dialog.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// What the save-file dialog reports: the path the bytes were written to, none when the user
// cancelled, or the failure of the dialog or of writing the file.
struct SaveFileOutcome {
  std::optional<std::string> savedPath;
  std::exception_ptr error;
};

// The platform's save-file dialog: proposes a file name, lets the user choose a place (no filter
// on file types) and writes the given bytes there.
class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;

  // Asynchronous: calls `done` exactly once, possibly after saveFile has returned.
  virtual void saveFile(const std::string& proposedName, std::string bytes,
                        std::function<void(SaveFileOutcome)> done) = 0;
};

// The result of saveTextAs: saved is true when the user saved, false when the dialog was
// cancelled; error holds the dialog's or the write's failure unchanged (saved is then false).
struct SaveTextResult {
  bool saved = false;
  std::exception_ptr error;
};

// Saves a text under a proposed file name through the dialog, as UTF-8 bytes (texts are UTF-8
// already, so a CSV's leading U+FEFF becomes EF BB BF). Calls `done` once with the result; callers
// show their confirmation only when saved is true. A failure thrown by saveFile itself propagates
// unchanged to the caller of saveTextAs.
void saveTextAs(SaveFileDialog& dialog, const std::string& proposedName, std::string_view text,
                std::function<void(SaveTextResult)> done);

}  // namespace varnel
