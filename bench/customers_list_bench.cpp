// The Customers tab's list on Qt's offscreen platform: the time from a keystroke in the search field
// to the filtered list painted, and the time from a change of the data to the list refreshed.
//
// The 500 customers are the busy shop's own (generated once under /tmp, loaded as the app loads
// them); the stress list tops them up to 20,000 with generated customers. Names, phones and
// balances of the generated ones come from a fixed seed.
//
//   build/release/bench/varnel_customers_bench            # busy shop and stress list
//   build/release/bench/varnel_customers_bench --smoke    # the small shop only
//   build/release/bench/varnel_customers_bench --shots /tmp/shots/customers
//                                                          # screenshots instead of timings
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <array>
#include <filesystem>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "customers/parties_screen.h"
#include "customers/party_list_view.h"
#include "customers/party_sheets.h"
#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "bench_ui.h"
#include "ops/app_state.h"
#include "shop_generator.h"
#include "testsupport/temp_dir.h"

#ifndef VARNEL_SOURCE_DIR
#error "VARNEL_SOURCE_DIR must name the source tree"
#endif

namespace varnel::bench {
namespace {

// The shop's documents but its days of sales and months of stock moves, copied into a folder of
// its own: the screenshots change the language, which is saved, and the generated shop must stay
// as generated.
std::string copyWithoutPeriods(const std::string& supportDir, const std::string& into) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(into) / "varnel");
  for (const auto& entry : fs::directory_iterator(fs::path(supportDir) / "varnel")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sales-", 0) == 0 || name.rfind("moves-", 0) == 0 || name.rfind("days.", 0) == 0) continue;
    fs::copy_file(entry.path(), fs::path(into) / "varnel" / name);
  }
  return into;
}

// The generated shop loaded as the app loads it. The timed runs never save: the lists only read.
struct Shop {
  explicit Shop(const ShopSpec& spec, const std::string& copyInto = {})
      : supportDir(copyInto.empty() ? ensureGeneratedShop(spec)
                                    : copyWithoutPeriods(ensureGeneratedShop(spec), copyInto)),
        app(supportDir, readSourceAsset) {
    app.context->sheets.newCustomer = newCustomerSheet();
    app.context->sheets.newSupplier = newSupplierSheet();
  }

  std::string supportDir;
  BenchApp app;
};

constexpr std::array<const char*, 24> kFirst = {
    "Amina", "Joanna", "Anne", "Kwame", "Li", "María", "Olu", "Priya", "Sven", "Yuki", "Zainab", "Omar",
    "Fatima", "Hannah", "Ivan", "Chen", "Grace", "Luis", "Mehmet", "Nadia", "Pedro", "Rosa", "Tomás", "Wanjiru"};
constexpr std::array<const char*, 20> kLast = {
    "Achieng", "Banerjee", "Costa", "Dlamini", "Eriksen", "Fischer", "García", "Haddad", "Ibrahim",
    "Johansson", "Kimura", "Lopez", "Mensah", "Nguyen", "Okafor", "Petrov", "Quinn", "Rossi", "Singh", "Yilmaz"};

// Gives the shop's customers varied names, phones and balances (in memory only), and tops the list
// up to `total` customers.
void fillCustomers(AppState& state, size_t total, bool renameExisting) {
  std::mt19937_64 rng(20261217);
  auto make = [&](Customer& c, size_t i) {
    c.name = std::string(kFirst[rng() % kFirst.size()]) + " " + kLast[rng() % kLast.size()];
    if (i % 7 == 0) c.name += " " + std::to_string(i);
    c.phone = (rng() % 5 == 0) ? std::string() : "07" + std::to_string(10000000 + rng() % 89999999);
    c.email = (rng() % 3 == 0) ? std::to_string(i) + "@example.com" : std::string();
    const uint64_t roll = rng() % 100;
    c.balance = roll < 30 ? static_cast<int64_t>(100 + rng() % 50000)
                : roll < 35 ? -static_cast<int64_t>(100 + rng() % 5000)
                            : 0;
  };
  ShopData& data = state.dataToLayOut();
  if (renameExisting) {
    for (size_t i = 0; i < data.customers.size(); ++i) make(*data.customers.at(i), i);
  }
  for (size_t i = data.customers.size(); i < total; ++i) {
    Customer c("x");
    make(c, i);
    data.customers.put(c);
  }
}

// A window like the app's: the page under an overlay host.
struct Window {
  explicit Window(QWidget* page, int width, int height) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    page->setParent(&window);
    column->addWidget(page);
    host = new OverlayHost(&window);
    window.resize(width, height);
    window.show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  QWidget window;
  OverlayHost* host = nullptr;
};

// What a cashier types while looking for a customer, and takes back.
constexpr std::array<const char*, 8> kKeystrokes = {"a", "an", "ann", "anne", "ann", "an", "07", ""};

void runKeystrokes(benchmark::State& st, size_t customers) {
  Shop shop(smokeRun() ? smokeShop() : busyShop());
  fillCustomers(*shop.app.state, customers, false);
  auto* list = new CustomersList(*shop.app.context);
  Window w(list, 1280, 720);
  size_t next = 0;
  int64_t shownRows = 0;
  for (auto _ : st) {
    list->searchField()->setText(QString::fromLatin1(kKeystrokes[next++ % kKeystrokes.size()]));
    QCoreApplication::processEvents();  // the coalesced refresh
    list->view()->viewport()->repaint();
    shownRows += list->model()->rowCount();
  }
  st.counters["customers"] = static_cast<double>(shop.app.state->data().customers.size());
  st.counters["rows_shown"] = benchmark::Counter(static_cast<double>(shownRows),
                                                 benchmark::Counter::kAvgIterations);
}

void BM_CustomersKeystroke_BusyShop(benchmark::State& st) { runKeystrokes(st, 500); }
void BM_CustomersKeystroke_Stress20000(benchmark::State& st) { runKeystrokes(st, 20000); }

// A payment elsewhere: one balance changes, the app state notifies, the list refreshes in place.
void runChange(benchmark::State& st, size_t customers) {
  Shop shop(smokeRun() ? smokeShop() : busyShop());
  fillCustomers(*shop.app.state, customers, false);
  auto* list = new CustomersList(*shop.app.context);
  Window w(list, 1280, 720);
  int64_t balance = 0;
  for (auto _ : st) {
    shop.app.state->data().customers.at(0)->balance = ++balance;
    shop.app.state->notify();
    QCoreApplication::processEvents();
    list->view()->viewport()->repaint();
  }
}

void BM_CustomersRefreshAfterChange_BusyShop(benchmark::State& st) { runChange(st, 500); }
void BM_CustomersRefreshAfterChange_Stress20000(benchmark::State& st) { runChange(st, 20000); }

BENCHMARK(BM_CustomersKeystroke_BusyShop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersKeystroke_Stress20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersRefreshAfterChange_BusyShop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersRefreshAfterChange_Stress20000)->Unit(benchmark::kMillisecond);

// ---- Screenshots ------------------------------------------------------------------------------

void save(QWidget& window, const QString& folder, const QString& name) {
  Window::settle();
  window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void closeSheet(Window& w) {
  if (QWidget* top = w.host->topLayer()) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(top, &escape);
  }
  Window::settle();
}

// The two lists, each sheet, at two widths, light and dark, in English and Arabic.
int takeShots(const QString& folder) {
  QDir().mkpath(folder);
  testing::TempDir copy;
  Shop shop(busyShop(), copy.path());
  // As loaded: the busy shop's own customers.
  {
    auto* screen = new PartiesScreen(*shop.app.context);
    Window w(screen, 1280, 720);
    save(w.window, folder, QStringLiteral("busy-shop-as-generated"));
  }
  fillCustomers(*shop.app.state, 500, true);
  // A few suppliers that are owed, one with credit.
  int64_t owed = 0;
  for (const auto& s : shop.app.state->data().suppliers) s->balance = (owed++ % 3 == 0) ? 125000 + owed * 100 : 0;
  if (!shop.app.state->data().suppliers.empty()) shop.app.state->data().suppliers.at(1)->balance = -2500;
  const std::string someone = shop.app.state->data().customers.at(3)->id;
  shop.app.state->data().customers.at(3)->balance = 1250;
  const std::string supplier = shop.app.state->data().suppliers.empty() ? std::string()
                                                                      : shop.app.state->data().suppliers.at(0)->id;

  // A name of 10,000 characters with no place to break, and one in a right-to-left script.
  {
    Customer longName(std::string(10000, 'W'));
    longName.phone = std::string(10000, '9');
    longName.balance = 99999999;
    shop.app.state->dataToLayOut().customers.put(longName);
    Customer arabic("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD9\x84\xD9\x8A \xF0\x9F\x98\x80");
    arabic.balance = -1500;
    shop.app.state->dataToLayOut().customers.put(arabic);
    for (int width : {1280, 360}) {
      auto* screen = new PartiesScreen(*shop.app.context);
      Window w(screen, width, width == 1280 ? 720 : 740);
      screen->customers()->searchField()->setText(QStringLiteral("www"));
      save(w.window, folder, QStringLiteral("long-name-list-%1").arg(width));
      openCustomerPayment(*shop.app.context, screen, longName.id);
      save(w.window, folder, QStringLiteral("long-name-payment-%1").arg(width));
      closeSheet(w);
      screen->customers()->handleCustomerMenu(kMenuDelete, longName.id);
      save(w.window, folder, QStringLiteral("long-name-delete-%1").arg(width));
      closeSheet(w);
      screen->customers()->searchField()->setText(QString::fromUtf8("\xD9\x85\xD8\xAD"));
      save(w.window, folder, QStringLiteral("arabic-name-%1").arg(width));
    }
    shop.app.state->dataToLayOut().customers.erase(longName.id);
    shop.app.state->dataToLayOut().customers.erase(arabic.id);
  }

  struct Size {
    const char* name;
    int width, height;
  };
  const Size sizes[] = {{"wide", 1280, 720}, {"narrow", 360, 740}};
  for (const char* language : {"en", "ar"}) {
    shop.app.state->setLanguage(language);  // not saved: the folder's settings stay as generated
    QApplication::setLayoutDirection(std::strcmp(language, "ar") == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    for (bool dark : {false, true}) {
      applyTheme(dark ? darkTheme() : lightTheme());
      for (const Size& size : sizes) {
        const QString tag = QStringLiteral("%1-%2-%3")
                                .arg(QString::fromLatin1(language), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                     QString::fromLatin1(size.name));
        auto* screen = new PartiesScreen(*shop.app.context);
        Window w(screen, size.width, size.height);
        save(w.window, folder, QStringLiteral("customers-") + tag);
        screen->customers()->searchField()->setText(QStringLiteral("ann"));
        Window::settle();
        save(w.window, folder, QStringLiteral("customers-search-") + tag);
        screen->customers()->searchField()->setText(QStringLiteral("nobody at all"));
        Window::settle();
        save(w.window, folder, QStringLiteral("customers-none-") + tag);
        screen->customers()->searchField()->clear();
        Window::settle();

        openCustomerPayment(*shop.app.context, screen, someone);
        save(w.window, folder, QStringLiteral("payment-") + tag);
        closeSheet(w);
        openCustomerEditor(*shop.app.context, screen, someone);
        save(w.window, folder, QStringLiteral("customer-editor-") + tag);
        closeSheet(w);

        screen->showTab(1);
        save(w.window, folder, QStringLiteral("suppliers-") + tag);
        if (!supplier.empty()) {
          openSupplierPayment(*shop.app.context, screen, supplier);
          save(w.window, folder, QStringLiteral("supplier-payment-") + tag);
          closeSheet(w);
        }
        openSupplierEditor(*shop.app.context, screen, std::string());
        save(w.window, folder, QStringLiteral("supplier-editor-") + tag);
        closeSheet(w);
      }
    }
  }
  return 0;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv, varnel::bench::takeShots);
}
