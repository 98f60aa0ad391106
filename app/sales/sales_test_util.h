// A shop for the Sales tab's tests: an app state over a temporary data folder with a clock the test
// moves, fakes for the platform services, sales made through the real checkout, a restart over the
// same folder (so older days stay on disk), and a fresh read of the folder to check what was saved.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/ui_context.h"
#include "frame/ui_context_test_util.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "storage/data_store.h"
#include "testsupport/temp_dir.h"

// Readable failure messages for QString values.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace varnel::testing {

class SalesApp {
  TempDir dir_;

 public:
  LocalTime now = makeLocalTime(2025, 3, 5, 10, 30);

  FakeLog log;
  FakeHttp http;
  FakeUrlOpener urls;
  FakeDarkMode darkMode;
  FakeFileDialogs files;
  FakePrintService printing;
  std::unique_ptr<AppState> state;
  std::unique_ptr<UiContext> ctx;
  // The app's bundled files (language files); none unless a test gives them.
  AssetReader assets = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  // The data folder's file operations from the next restart on; none: the system's.
  std::shared_ptr<FileOps> fileOps;

  SalesApp() { restart(); }

  AppServices services() {
    AppServices s;
    const std::string folder = dir_.path();
    s.appSupportFolder = [folder]() -> std::optional<std::string> { return folder; };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [this](std::string_view path) { return assets(path); };
    s.debugLog = [this](const std::string& entry) { log.write(entry); };
    s.fileOps = fileOps;
    return s;
  }

  // A new app state over the same folder, loaded as at start-up (the last 92 days in memory).
  void restart() {
    ctx.reset();
    state = std::make_unique<AppState>(services());
    state->startLoad();
    state->data().settings.cashierName = "Ana";
    ctx = std::make_unique<UiContext>(UiContext{*state, log, http, urls, darkMode, files, printing});
  }

  std::string folder() const { return dir_.path() + "/varnel"; }

  std::shared_ptr<Product> product(const std::string& name, int64_t price, double stock = 10,
                                   bool trackStock = true) {
    Product p(name, price);
    p.stock = stock;
    p.trackStock = trackStock;
    EXPECT_TRUE(state->saveProduct(p).ok());
    return state->data().products.find(p.id);
  }

  std::shared_ptr<Customer> customer(const std::string& name) {
    Customer c(name);
    EXPECT_TRUE(state->saveCustomer(c).ok());
    return state->data().customers.find(c.id);
  }

  // A sale at `now` of the products and quantities, paid in full by the method.
  Sale sell(const std::vector<std::pair<std::shared_ptr<Product>, double>>& lines,
            PayMethod method = PayMethod::cash, std::shared_ptr<Customer> customer = nullptr) {
    return sellInFull(*state, lines, method, std::move(customer));
  }

  // Everything the folder holds, read by a store of its own.
  ShopData readBack() {
    DataStore fresh(DataFolder::createDataFolder(services().appSupportFolder));
    ShopData data = fresh.loadAllData(now);
    if (!fresh.days().empty()) {
      fresh.loadSalesInRange(data, *parseTimeOrNull(fresh.days().front()), now);
    }
    return data;
  }
};

// The visible push button of `root` with the text, or null.
inline QPushButton* visibleButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

}  // namespace varnel::testing
