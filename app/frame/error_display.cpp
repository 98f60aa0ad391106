#include "frame/error_display.h"

#include <QDebug>
#include <cstdlib>
#include <memory>

#include "frame/overlay.h"
#include "model/placeholders.h"

#if __has_include(<execinfo.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define VARNEL_HAVE_BACKTRACE 1
#endif

namespace varnel {

void QtDebugLog::write(const std::string& entry) {
  qDebug().noquote() << QString::fromStdString(entry);
}

namespace {

#ifdef VARNEL_HAVE_BACKTRACE
// "binary(_ZN6varnel3fooEv+0x1a) [0x4005d0]" with the function name demangled.
std::string readableFrame(const char* symbol) {
  std::string line(symbol);
  const size_t open = line.find('(');
  const size_t plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
  const std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return line;
  return line.substr(0, open + 1) + demangled.get() + line.substr(plus);
}
#endif

// Writes an unexpected failure to the log with the stack and gives what the user is told.
std::string logUnexpected(const Translator& translator, DebugLog& log, const std::string& what) {
  log.write("Varnel error: " + what + "\n" + stackTraceText());
  return translator.translate("Something went wrong: {e}", {{"e", what}});
}

void reportUnexpected(QWidget* screen, const Translator& translator, DebugLog& log,
                      const std::string& what) {
  // Logged whether or not the screen is still there: the log is how the fault gets fixed.
  const std::string text = logUnexpected(translator, log, what);
  if (screen) showMessage(screen, QString::fromStdString(text), true);
}

}  // namespace

std::string stackTraceText() {
#ifdef VARNEL_HAVE_BACKTRACE
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::string text;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    text += "#" + std::to_string(i - 1) + " ";
    text += symbols ? readableFrame(symbols.get()[i]) : std::string("?");
    text += '\n';
  }
  return text;
#else
  return "(no stack trace on this platform)\n";
#endif
}

void displayFailure(QWidget* screen, const Translator& translator, DebugLog& log,
                    std::exception_ptr failure) {
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const OpError& error) {
      if (!screen) return;
      const std::string text = translator.translate(error.message(), error.values());
      showMessage(screen, QString::fromStdString(text), true);
    } catch (const std::exception& error) {
      reportUnexpected(screen, translator, log, error.what());
    } catch (...) {
      reportUnexpected(screen, translator, log, "unknown error");
    }
  } catch (...) {
    // Showing or logging the failure failed too (out of memory); nothing more can be done, and
    // the caller must still get its missing result rather than an exception.
  }
}

std::string saveFailureText(const Translator& translator, DebugLog& log, const SaveOutcome& outcome) {
  if (outcome.ok()) return {};
  if (outcome.blocked) return translator.translate(*outcome.error);
  return logUnexpected(translator, log, *outcome.error);
}

void displaySaveFailure(QWidget* screen, const Translator& translator, DebugLog& log,
                        const SaveOutcome& outcome) {
  try {
    // Logged whether or not the screen is still there, as a failed action is.
    const std::string text = saveFailureText(translator, log, outcome);
    if (screen && !text.empty()) showMessage(screen, QString::fromStdString(text), true);
  } catch (...) {
    // As in displayFailure: nothing more can be done, and the caller goes on.
  }
}

}  // namespace varnel
