// Fakes for the platform services and an app state over a temporary data folder, wired into a
// UiContext as the program wires the real ones, for widget tests of whole screens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/error_display.h"
#include "frame/qt_services.h"
#include "frame/ui_context.h"
#include "model/local_time.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "testsupport/temp_dir.h"

namespace varnel::testing {

class FakeLog : public DebugLog {
 public:
  void write(const std::string& entry) override { entries.push_back(entry); }
  // The entries that tell of an unexpected failure, as the error display writes them.
  size_t failures() const {
    size_t count = 0;
    for (const std::string& entry : entries) count += entry.rfind("Varnel error: ", 0) == 0 ? 1 : 0;
    return count;
  }
  std::vector<std::string> entries;
};

// Records requests; answers only when the test says so.
class FakeHttp : public HttpClient {
 public:
  struct Request {
    QUrl url;
    int timeoutMs = 0;
    std::function<void(std::optional<Response>)> done;
  };
  void get(const QUrl& url, int timeoutMs,
           std::function<void(std::optional<Response>)> done) override {
    requests.push_back({url, timeoutMs, std::move(done)});
  }
  void answer(size_t index, std::optional<Response> response) {
    requests.at(index).done(std::move(response));
  }
  std::vector<Request> requests;
};

class FakeUrlOpener : public UrlOpener {
 public:
  bool open(const QUrl& url) override {
    opened.push_back(url);
    return answer;
  }
  std::vector<QUrl> opened;
  bool answer = true;
};

// The system's light or dark setting, switched by the test.
class FakeDarkMode : public DarkModeSource {
 public:
  bool isDark() const override { return dark; }
  void onChange(std::function<void(bool)> callback) override {
    callbacks.push_back(std::move(callback));
  }
  void set(bool value) {
    dark = value;
    for (const auto& callback : callbacks) callback(value);
  }
  bool dark = false;
  std::vector<std::function<void(bool)>> callbacks;
};

// Records each dialog; the test answers it (or sets an answer given at once).
class FakeFileDialogs : public FileDialogs {
 public:
  struct Pick {
    std::string title;
    std::vector<std::string> extensions;
    std::function<void(std::optional<ChosenFile>)> done;
  };
  struct Save {
    std::string proposedName;
    std::string bytes;
    std::function<void(SaveFileOutcome)> done;
  };
  struct SavePath {
    std::string proposedName;
    std::function<void(std::optional<std::string>)> done;
  };
  void pickFile(const std::string& title, const std::vector<std::string>& extensions,
                std::function<void(std::optional<ChosenFile>)> done) override {
    picks.push_back({title, extensions, std::move(done)});
    if (pickAnswer) {
      auto answer = *pickAnswer;
      picks.back().done(answer);
    }
  }
  void pickSavePath(const std::string& proposedName,
                    std::function<void(std::optional<std::string>)> done) override {
    savePaths.push_back({proposedName, std::move(done)});
    if (savePathAnswer) {
      auto answer = *savePathAnswer;
      savePaths.back().done(answer);
    }
  }
  void saveFile(const std::string& proposedName, std::string bytes,
                std::function<void(SaveFileOutcome)> done) override {
    saves.push_back({proposedName, std::move(bytes), std::move(done)});
    if (saveAnswer) {
      SaveFileOutcome outcome;
      outcome.savedPath = *saveAnswer;
      saves.back().done(outcome);
    }
  }
  std::vector<Pick> picks;
  std::vector<Save> saves;
  std::vector<SavePath> savePaths;
  // When set, each dialog answers at once with this (a nested optional: none means cancelled).
  std::optional<std::optional<ChosenFile>> pickAnswer;
  std::optional<std::optional<std::string>> savePathAnswer;
  std::optional<std::string> saveAnswer;  // answered as saved under this path (bytes not written)
};

class FakePrintService : public PrintService {
 public:
  struct Job {
    std::string name;
    std::string pdf;
    std::function<void(Outcome)> done;
  };
  void printPdf(const std::string& jobName, std::string pdfBytes,
                std::function<void(Outcome)> done) override {
    jobs.push_back({jobName, std::move(pdfBytes), std::move(done)});
    if (answerAtOnce) {
      Outcome outcome;
      outcome.printed = true;
      jobs.back().done(outcome);
    }
  }
  std::vector<Job> jobs;
  bool answerAtOnce = false;
};

// A sale through the till's road: the products and quantities put in the cart (with the customer,
// when given) and paid in full by the method. Gives the sale; a failed save is the test's error.
inline Sale sellInFull(AppState& state, const std::vector<std::pair<std::shared_ptr<Product>, double>>& lines,
                       PayMethod method, std::shared_ptr<Customer> customer = nullptr) {
  state.clearCart();
  for (const auto& [product, qty] : lines) {
    state.addToCart(product);
    state.setLineQty(state.cart().lines.back().key, qty);
  }
  if (customer) state.setCartCustomer(customer);
  const int64_t total = computeCartTotals(state.cart(), state.data().settings).total;
  auto result = state.checkout({Payment{method, total}});
  if (!result.save.ok()) ADD_FAILURE() << "the sale was not saved: " << *result.save.error;
  return result.value;
}

// What the app state is built over; change before `makeState`.
struct FakeServicesSetup {
  std::vector<std::string> locales{"en-US"};
  std::map<std::string, std::string> assets;  // path ("assets/l10n/de.json") -> content
};

// A setup whose device asks for the language `code`, with the app's own language files of every
// area read from the source tree at `sourceDir`, as the program reads them from its assets.
inline FakeServicesSetup languageSetup(const std::string& code, const std::string& sourceDir) {
  FakeServicesSetup setup;
  setup.locales = {code};
  const AssetReader read = qtAssetReader(QString::fromStdString(sourceDir));
  for (std::string_view area : translationAreas()) {
    std::string path = "assets/l10n/";
    if (!area.empty()) path += std::string(area) + "/";
    path += code + ".json";
    if (std::optional<std::string> text = read(path)) setup.assets[path] = std::move(*text);
  }
  return setup;
}

// An app state over a temporary data folder with fake services, and the context over it.
class TestApp {
  // First, so that they are there for everything below and outlive it.
  TempDir dir_;
  FakeServicesSetup setup_;

 public:
  explicit TestApp(FakeServicesSetup setup = {}) : setup_(std::move(setup)) {
    AppServices services;
    const std::string folder = dir_.path();
    services.appSupportFolder = [folder]() -> std::optional<std::string> { return folder; };
    services.clock = [] { return makeLocalTime(2025, 3, 5, 10, 30); };
    services.preferredLocales = [this] { return setup_.locales; };
    services.readAsset = [this](std::string_view path) -> std::optional<std::string> {
      auto it = setup_.assets.find(std::string(path));
      if (it == setup_.assets.end()) return std::nullopt;
      return it->second;
    };
    services.debugLog = [this](const std::string& entry) { log.write(entry); };
    state = std::make_unique<AppState>(std::move(services));
    context = std::make_unique<UiContext>(UiContext{*state, log, http, urls, darkMode, files, printing});
  }

  // A data folder whose settings say the store is set up, so the shell (not the set-up screen)
  // shows once loaded.
  void writeSetUpSettings() {
    const std::string folder = dir_.path() + "/varnel";
    std::filesystem::create_directories(folder);
    writeFileBytes(folder + "/settings.json.json", R"({"storeName":"Test shop","setupDone":true})");
  }

  // A day list of the wrong shape: the start-up load fails as a whole.
  void writeUnreadableDocuments() {
    const std::string folder = dir_.path() + "/varnel";
    std::filesystem::create_directories(folder);
    writeFileBytes(folder + "/days.json.json", R"({"a":1})");
  }

  const std::string& folder() const { return dir_.path(); }

  FakeLog log;
  FakeHttp http;
  FakeUrlOpener urls;
  FakeDarkMode darkMode;
  FakeFileDialogs files;
  FakePrintService printing;
  std::unique_ptr<AppState> state;
  std::unique_ptr<UiContext> context;
};

}  // namespace varnel::testing
