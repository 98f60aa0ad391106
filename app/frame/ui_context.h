// What every screen is given: the app state (data, cart, translator and every action), the debug
// log, and the platform services the screens call. The app wires the Qt implementations; widget
// tests wire fakes.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/bidi_text.h"
#include "frame/error_display.h"
#include "io/save_text.h"
#include "ops/app_state.h"

class QWidget;

namespace varnel {

// One HTTP GET with a time-out on the whole request. `done` gets the status and body, or none on
// any failure (no network, time-out, unreadable answer). Called on the user-interface thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  struct Response {
    int status = 0;
    std::string body;
  };
  virtual void get(const QUrl& url, int timeoutMs, std::function<void(std::optional<Response>)> done) = 0;
};

// Opens an address in the user's default browser, outside the app.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const QUrl& url) = 0;
};

// Whether the system asks for the dark theme now; `onChange` is called when that changes.
class DarkModeSource {
 public:
  virtual ~DarkModeSource() = default;
  virtual bool isDark() const = 0;
  virtual void onChange(std::function<void(bool)> callback) = 0;
};

// A file the user picked to read: its path, its name, and its size as the file system reports
// it before any byte is read (files above a limit are refused unread).
struct ChosenFile {
  std::string path;
  std::string name;
  uint64_t size = 0;
};

// The platform's file dialogs. Each call is asynchronous: `done` is called exactly once, possibly
// after the call has returned, and gets nothing when the user cancelled.
class FileDialogs : public SaveFileDialog {
 public:
  // One file to read, offered with the given extensions ("csv", "xlsx"; empty: any file).
  virtual void pickFile(const std::string& title, const std::vector<std::string>& extensions,
                        std::function<void(std::optional<ChosenFile>)> done) = 0;
  // A place to write a file, proposed under `proposedName`; the caller writes it (atomically),
  // for files too big to hand over as one text.
  virtual void pickSavePath(const std::string& proposedName,
                            std::function<void(std::optional<std::string>)> done) = 0;
  // saveFile (SaveFileDialog): proposes a name and writes the bytes there atomically.
};

// The platform's printing of finished PDF bytes through its print dialog.
class PrintService {
 public:
  virtual ~PrintService() = default;
  struct Outcome {
    bool printed = false;     // false without an error: the user cancelled
    std::exception_ptr error;
  };
  virtual void printPdf(const std::string& jobName, std::string pdfBytes,
                        std::function<void(Outcome)> done) = 0;
};

struct UiContext;

// Sheets that one tab opens and another tab's library owns: the till's customer picker opens the
// customer editor, the receive-stock sheet the supplier editor (both belong to the Customers tab).
// The app wires them; a tab reaches them only through here, never through another tab's headers.
// An empty function means the sheet is not part of this build.
struct SharedSheets {
  // Opens the editor for a new record over `anchor`; `created` gets the saved record's id and is
  // not called when the editor is closed without saving.
  using OpenEditor = std::function<void(UiContext& context, QWidget* anchor,
                                        std::function<void(const std::string& id)> created)>;
  OpenEditor newCustomer;
  OpenEditor newSupplier;
};

struct UiContext {
  AppState& state;
  DebugLog& log;
  HttpClient& http;
  UrlOpener& urls;
  DarkModeSource& darkMode;
  FileDialogs& files;
  PrintService& printing;
  SharedSheets sheets{};

  std::string tr(std::string_view text, const Placeholders& values = {}) const {
    return state.translate(text, values);
  }
  QString qtr(std::string_view text, const Placeholders& values = {}) const {
    return QString::fromStdString(state.translate(text, values));
  }
  // The same in the wording of one area (see `Translator::translateIn`): for a text that means
  // different things on different screens, such as "Change".
  std::string trIn(std::string_view area, std::string_view text, const Placeholders& values = {}) const {
    return state.translateIn(area, text, values);
  }
  // A name, number or code shown inside right-to-left text as one run in its own direction.
  std::string isolated(std::string_view text) const { return state.translator().isolated(text); }
  // A product's, customer's or supplier's name or code drawn as one run in its own direction, in
  // the layout direction of the current language (see `isolatedRun`).
  QString qisolated(std::string_view text) const {
    return isolatedRun(text, state.translator().currentLanguage().rightToLeft ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
  }
  QString qtrIn(std::string_view area, std::string_view text, const Placeholders& values = {}) const {
    return QString::fromStdString(state.translateIn(area, text, values));
  }
};

// A save that failed after its action succeeded (the change is in memory, not on disk), shown over
// `screen` and logged: the one road every screen takes (displaySaveFailure). Nothing for a success.
inline void reportUnsaved(const UiContext& context, QWidget* screen, const SaveOutcome& outcome) {
  displaySaveFailure(screen, context.state.translator(), context.log, outcome);
}

// The screens the shell shows but does not own (they live in the tab
// libraries): made afresh each time they are shown.
struct ScreenFactories {
  // The set-up screen shown in place of the whole shell until the store is set up.
  std::function<QWidget*(UiContext&, QWidget* parent)> setup;
  // One page per tab (Sell, Sales, Products, Customers, Reports, Settings); an empty function
  // shows an empty page.
  std::function<QWidget*(UiContext&, QWidget* parent)> tabs[6];
};

}  // namespace varnel
