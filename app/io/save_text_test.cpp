/*
 * Checks how the dialog's answers reach the caller of saveTextAs, using a dialog that holds the
 * callback until the test answers. Each save must therefore come before its answer.
 */
#include "io/save_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "io/csv_writer.h"

namespace varnel {
namespace {

// A dialog that records what it was given and answers when the test says so, as a real dialog
// answers later from the event loop.
class FakeSaveDialog : public SaveFileDialog {
 public:
  void saveFile(const std::string& proposedName, std::string bytes,
                std::function<void(SaveFileOutcome)> done) override {
    name = proposedName;
    written = std::move(bytes);
    // Kept without being called, so the test can see that no result exists yet.
    pending = std::move(done);
  }
  // Calling this before any saveFile would throw, because the stored function is still empty.
  void answer(SaveFileOutcome outcome) { pending(std::move(outcome)); }

  std::string name, written;
  std::function<void(SaveFileOutcome)> pending;
};

TEST(SaveTextAs, SavedCancelledOrFailed) {
  FakeSaveDialog dialog;
  std::optional<SaveTextResult> result;
  saveTextAs(dialog, "products.csv", buildCsv({"Name"}, {{"Tea"}}),
             [&](SaveTextResult r) { result = r; });
  EXPECT_FALSE(result) << "the result comes when the dialog answers";
  EXPECT_EQ(dialog.name, "products.csv");
  // The three leading bytes are U+FEFF in UTF-8, passed through unchanged.
  EXPECT_EQ(dialog.written, "\xEF\xBB\xBFName\nTea\n");
  dialog.answer({"/home/shop/products.csv", nullptr});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->saved);
  EXPECT_FALSE(result->error);

  saveTextAs(dialog, "backup.json", "{}", [&](SaveTextResult r) { result = r; });
  // Neither path nor error means cancelled. The result still held true from the first save, so
  // false proves that this callback ran.
  dialog.answer({std::nullopt, nullptr});
  EXPECT_FALSE(result->saved);
  EXPECT_FALSE(result->error);

  saveTextAs(dialog, "report.csv", "x", [&](SaveTextResult r) { result = r; });
  dialog.answer({std::nullopt, std::make_exception_ptr(std::runtime_error("disk full"))});
  EXPECT_FALSE(result->saved);
  ASSERT_TRUE(result->error);
  try {
    std::rethrow_exception(result->error);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
}

TEST(SaveTextAs, AFailureOfTheDialogItselfPassesUnchanged) {
  // Throws before any callback, so the exception must leave saveTextAs itself instead of arriving
  // in a result.
  struct BrokenDialog : SaveFileDialog {
    void saveFile(const std::string&, std::string, std::function<void(SaveFileOutcome)>) override {
      throw std::logic_error("no window");
    }
  } dialog;
  EXPECT_THROW(saveTextAs(dialog, "a.csv", "x", [](SaveTextResult) {}), std::logic_error);
}

}  // namespace
}  // namespace varnel
