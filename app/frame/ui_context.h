// What every screen is given: the app state (data, cart, translator and every action), the debug
// log, and the platform services the screens call. The app wires the Qt implementations; widget
// tests wire fakes.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frame/error_display.h"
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
  SharedSheets sheets{};

  std::string tr(std::string_view text, const Placeholders& values = {}) const {
    return state.translate(text, values);
  }
  QString qtr(std::string_view text, const Placeholders& values = {}) const {
    return QString::fromStdString(state.translate(text, values));
  }
};

// The screens the shell shows but does not own (they live in the till and back-office
// libraries): made afresh each time they are shown.
struct ScreenFactories {
  // The set-up screen shown in place of the whole shell until the store is set up.
  std::function<QWidget*(UiContext&, QWidget* parent)> setup;
  // One page per tab (Sell, Sales, Products, Customers, Reports, Settings); an empty function
  // shows an empty page.
  std::function<QWidget*(UiContext&, QWidget* parent)> tabs[6];
};

}  // namespace varnel
