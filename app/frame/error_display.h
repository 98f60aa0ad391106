// The one wrapper that runs a screen's action and turns its failures into messages.
//
// A refusal of an operation (`OpError`) is shown in the user's language with its placeholders
// filled; anything else is unexpected: it is written to the debug log with a stack trace, and
// the user sees "Something went wrong: {e}". The caller learns of a failure only through the
// missing result, so a sheet stays open with what was typed. Nothing is shown when the calling
// screen was closed meanwhile (an action that notifies may rebuild the screen that started it).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "io/translation.h"
#include "ops/app_state.h"

namespace varnel {

// Takes one text entry per call.
class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void write(const std::string& entry) = 0;
};

// Writes each entry to Qt's debug output (standard error).
class QtDebugLog : public DebugLog {
 public:
  void write(const std::string& entry) override;
};

// The call stack at this point, one frame a line.
std::string stackTraceText();

// What runWithErrorDisplay does with a failure caught while running an action: the shown message
// and the log entry. Exposed so that actions that finish later (a callback) report alike.
void displayFailure(QWidget* screen, const Translator& translator, DebugLog& log,
                    std::exception_ptr failure);

// A save that failed after its action was done (the change stays in memory and is written again
// by the next save): the one road by which every screen reports it. A save refused while the
// stored data cannot be read shows its reason translated (the load-error banner already explains
// it, so it is not a fault to log); any other failure is logged and shown as "Something went
// wrong: {e}", as a failed action is. A successful outcome shows nothing.
void displaySaveFailure(QWidget* screen, const Translator& translator, DebugLog& log,
                        const SaveOutcome& outcome);
// The message of such a failure, logged as above, for a screen that says it within a message of
// its own (a closed shift's count and its unsaved record in one bar). Empty for a success.
std::string saveFailureText(const Translator& translator, DebugLog& log, const SaveOutcome& outcome);

// Runs the action; gives its result, or none when it threw. For an action without a result the
// answer is a flag: true when it ran through. Never lets an exception out.
template <class Action>
auto runWithErrorDisplay(QWidget* screen, const Translator& translator, DebugLog& log,
                         Action&& action) {
  using Result = std::invoke_result_t<Action&>;
  QPointer<QWidget> guard(screen);
  if constexpr (std::is_void_v<Result>) {
    try {
      action();
      return true;
    } catch (...) {
      displayFailure(guard.data(), translator, log, std::current_exception());
      return false;
    }
  } else {
    using Value = std::remove_cvref_t<Result>;
    try {
      return std::optional<Value>(action());
    } catch (...) {
      displayFailure(guard.data(), translator, log, std::current_exception());
      return std::optional<Value>();
    }
  }
}

}  // namespace varnel
