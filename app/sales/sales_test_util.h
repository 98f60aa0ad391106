// A shop for the Sales tab's tests: an app state over a temporary data folder with a clock the test
// moves, fakes for the platform services, sales made through the real checkout, a restart over the
// same folder (so older days stay on disk), and a fresh read of the folder to check what was saved.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/ui_context.h"
#include "frame/ui_context_test_util.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "storage/data_store.h"
#include "storage/file_ops.h"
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
    state->dataToLayOut().settings.cashierName = "Ana";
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

// The system's file operations, noting the thread of every read of a day of sales; a read of the
// day `gated` off the window's thread waits until the test lets it go.
class DayReadGate final : public FileOps {
 public:
  explicit DayReadGate(std::string gated) : gated_(std::move(gated)) {}
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // The threads that read days of sales, since the last call.
  std::vector<std::thread::id> dayReaders() {
    std::lock_guard lock(mutex_);
    return std::exchange(readers_, {});
  }

  void makeDirectory(const std::string& path) override { ops_->makeDirectory(path); }
  bool isDirectory(const std::string& path) override { return ops_->isDirectory(path); }
  bool exists(const std::string& path) override { return ops_->exists(path); }
  void writeFile(const std::string& path, std::string_view bytes, bool flush) override {
    ops_->writeFile(path, bytes, flush);
  }
  void flushFile(const std::string& path) override { ops_->flushFile(path); }
  void overwriteFile(const std::string& path, std::string_view bytes, bool flush) override {
    ops_->overwriteFile(path, bytes, flush);
  }
  void rename(const std::string& from, const std::string& to) override { ops_->rename(from, to); }
  void removeFile(const std::string& path) override { ops_->removeFile(path); }
  void syncDirectory(const std::string& dir) override { ops_->syncDirectory(dir); }
  std::vector<std::string> listDirectory(const std::string& dir) override { return ops_->listDirectory(dir); }
  std::unique_ptr<Output> createNewFile(const std::string& path, const std::string& likeFile) override {
    return ops_->createNewFile(path, likeFile);
  }
  std::unique_ptr<Input> openForReading(const std::string& path) override { return ops_->openForReading(path); }
  Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                size_t& size) override {
    if (path.find("/sales-") != std::string::npos) {
      std::unique_lock lock(mutex_);
      readers_.push_back(std::this_thread::get_id());
      // Never on the window's thread: that would only stop the test.
      if (path.find(gated_) != std::string::npos && std::this_thread::get_id() != windowThread_) {
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
      }
    }
    return ops_->readFile(path, maxBytes, padding, buffer, size);
  }

 private:
  std::shared_ptr<FileOps> ops_ = systemFileOps();
  std::string gated_;
  std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<std::thread::id> readers_;
};

// S-000001 of 3 green tea on 1 Jun 2024, one of them refunded on 2 Jun (R-000001), and a sale on
// 5 Mar 2025; then a restart, after which only the last day is in memory.
inline void sellARefundedSaleLongAgo(SalesApp& app) {
  auto tea = app.product("Green tea", 250);
  app.now = makeLocalTime(2024, 6, 1, 12);
  const Sale old = app.sell({{tea, 3}});
  app.now = makeLocalTime(2024, 6, 2, 12);
  EXPECT_TRUE(app.state->performRefund(old, {{0, 1}}, PayMethod::cash, true).save.ok());
  app.now = makeLocalTime(2025, 3, 5, 10);
  app.sell({{tea, 1}});
  app.restart();
}

// The visible push button of `root` with the text, or null.
inline QPushButton* visibleButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

}  // namespace varnel::testing
