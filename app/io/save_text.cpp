/*
 * Hands the dialog its own copy of the text and turns the dialog's later answer into a saved,
 * cancelled or failed result.
 */
#include "io/save_text.h"

namespace varnel {

void saveTextAs(SaveFileDialog& dialog, const std::string& proposedName, std::string_view text,
                std::function<void(SaveTextResult)> done) {
  dialog.saveFile(proposedName, std::string(text),
                  [done = std::move(done)](SaveFileOutcome outcome) {
                    SaveTextResult result;
                    result.error = outcome.error;
                    // An error outweighs a path, so a result never reports both saved and failed.
                    result.saved = !outcome.error && outcome.savedPath.has_value();
                    if (done) done(result);
                  });
}

}  // namespace varnel
