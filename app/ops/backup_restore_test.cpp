// Backup and restore through the app state: weeks of trading across months and a new year backed up
// and restored into another app read back the same; a restore replaces memory, the cart and the
// language; a refused restore changes nothing; the load-error banner stays while saves resume.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "model/placeholders.h"
#include "storage/backup.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct Harness {
  TempDir dir;
  LocalTime now = makeLocalTime(2026, 1, 8, 9, 0);
  int notified = 0;
  int backups = 0;  // backup files saved beside the data folder

  AppServices services() {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view path) -> std::optional<std::string> {
      if (path == "assets/l10n/de.json") return std::string(R"({"Backup restored.":"Sicherung wiederhergestellt."})");
      return std::nullopt;
    };
    return s;
  }
  std::string dataDir() const { return dir.path() + "/varnel"; }
  std::string docPath(const std::string& name) const { return dataDir() + "/" + name + ".json"; }

  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dataDir())) {
      // An emptied intent record stays in place for the next action; it holds nothing.
      if (e.path().filename() == DataFolder::intentRecordFileName() && fs::file_size(e.path()) == 0) continue;
      out[e.path().filename().string()] = e.is_regular_file() ? testing::readFileBytes(e.path().string()) : "<dir>";
    }
    return out;
  }
};

// Everything in memory as JSON texts (the counters only when asked).
std::vector<std::string> memoryOf(AppState& app, bool withCounters = true) {
  std::vector<std::string> out;
  auto add = [&](const auto& record) {
    std::string s;
    record.appendJson(s);
    out.push_back(std::move(s));
  };
  const ShopData& d = app.data();
  add(d.settings);
  for (const auto& p : d.products) add(*p);
  for (const auto& c : d.customers) add(*c);
  for (const auto& s : d.suppliers) add(*s);
  for (const auto& s : d.sales) add(s);
  for (const auto& m : d.moves) add(m);
  for (const auto& e : d.entries) add(e);
  for (const auto& s : d.shifts) add(s);
  for (const auto& c : d.held) add(c);
  if (withCounters) out.push_back(dumpJson(countersToJson(d.counters)));
  for (const auto& day : app.store().days()) out.push_back(day);
  return out;
}

// Trades through the app's actions on the given days: shifts with cash moves, cash, card and
// account sales, refunds, deliveries with supplier payments, customer payments and stock counts,
// all drawn from a fixed seed; leaves one sale held and one being built.
void trade(AppState& app, Harness& h, uint64_t seed, const std::vector<LocalTime>& days) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  app.dataToLayOut().settings.storeName = "Corner Shop";
  app.dataToLayOut().settings.language = "de";
  app.dataToLayOut().settings.setupDone = true;
  app.dataToLayOut().settings.defaultTaxRate = 7;
  ASSERT_TRUE(app.saveSettingsChange(app.data().settings).ok());
  ASSERT_TRUE(app.addExampleProducts().ok());
  Customer customerRecord("Mrs Patel");
  ASSERT_TRUE(app.saveCustomer(customerRecord).ok());
  auto customer = app.data().customers.find(customerRecord.id);
  Supplier supplierRecord("Fresh Farms");
  ASSERT_TRUE(app.saveSupplier(supplierRecord).ok());
  auto supplier = app.data().suppliers.find(supplierRecord.id);
  auto product = [&] { return app.data().products.at(static_cast<size_t>(pick(static_cast<int>(app.data().products.size())))); };

  for (LocalTime day : days) {
    h.now = day;
    ASSERT_TRUE(app.openShiftAndSave(5000 + pick(5000)).ok());
    std::optional<Sale> last;
    for (int s = 0, sales = 2 + pick(4); s < sales; ++s) {
      h.now += std::chrono::minutes(5 + pick(40));
      for (int l = 0, lines = 1 + pick(3); l < lines; ++l) app.addToCart(product());
      if (pick(3) == 0) app.setLineQty(app.cart().lines[0].key, 2 + pick(3));
      if (pick(4) == 0) app.setCartDiscount(Discount::ofPercent(5));
      const int64_t due = computeCartTotals(app.cart(), app.data().settings).total;
      ActionResult<Sale> sale = [&] {
        if (pick(4) == 0) {
          app.setCartCustomer(customer);
          return app.checkout({Payment{PayMethod::credit, due}});
        }
        if (pick(2) == 0) return app.checkout({Payment{PayMethod::card, due}});
        return app.checkout({Payment{PayMethod::cash, due + (pick(2) ? 0 : 500)}});
      }();
      ASSERT_TRUE(sale.save.ok()) << *sale.save.error;
      last = sale.value;
    }
    if (last && pick(2) == 0) {
      h.now += std::chrono::minutes(3);
      ASSERT_TRUE(app.performRefund(*last, {{0, 1}}, PayMethod::cash, pick(2) == 0).save.ok());
    }
    h.now += std::chrono::minutes(10);
    auto received = app.receiveStockAndSave({ReceiveLine{product(), 6, 40 + pick(60)}}, pick(200), "INV", supplier);
    ASSERT_TRUE(received.save.ok());
    if (supplier->balance > 0) {
      ASSERT_TRUE(app.recordSupplierPaymentAndSave(supplier, supplier->balance).ok());
    }
    if (customer->balance > 0) {
      ASSERT_TRUE(app.recordCustomerPaymentAndSave(customer, 1 + pick(static_cast<int>(customer->balance)), PayMethod::card).ok());
    }
    ASSERT_TRUE(app.countStockAndSave(product(), "Shelf count", pick(50)).ok());
    ASSERT_TRUE(app.payInOutAndSave(pick(2) ? 300 : -200, "Change").ok());
    h.now += std::chrono::hours(6);
    ASSERT_TRUE(app.closeShiftAndSave(10000 + pick(20000)).save.ok());
  }
  app.addToCart(product());
  ASSERT_TRUE(app.holdCart().ok());
  app.addToCart(product());
}

std::vector<LocalTime> tradingDays() {
  // Three months, a new year between them, and one day long before the start-up window.
  return {makeLocalTime(2025, 6, 2, 8),   makeLocalTime(2025, 11, 28, 8), makeLocalTime(2025, 11, 29, 8),
          makeLocalTime(2025, 12, 31, 8), makeLocalTime(2026, 1, 2, 8),   makeLocalTime(2026, 1, 7, 8)};
}

TEST(BackupRestoreApp, TradingBackedUpAndRestoredIntoAnotherAppReadsBackTheSame) {
  for (uint64_t seed : {7u, 8u, 9u}) {
    Harness source;
    AppState shop(source.services());
    shop.startLoad();
    trade(shop, source, seed, tradingDays());
    if (::testing::Test::HasFatalFailure()) return;
    source.now = makeLocalTime(2026, 1, 8, 9, 0);
    const std::string text = shop.buildBackupForApp();

    Harness target;
    target.now = source.now;
    AppState other(target.services());
    other.startLoad();
    ASSERT_TRUE(other.saveProduct(Product("Only here", 100)).ok());
    EXPECT_TRUE(other.decodeAndRestoreBackup(text));

    // The folder holds the same documents byte for byte (the product of the other app is replaced).
    EXPECT_EQ(target.files(), source.files()) << seed;
    // Memory is what a start of the backed-up folder gives, and so is every older period.
    AppState reader(source.services());
    reader.startLoad();
    EXPECT_EQ(memoryOf(other), memoryOf(reader)) << seed;
    const LocalTime first = makeLocalTime(2025, 1, 1);
    other.store().loadSalesInRange(other.dataToLayOut(), first, target.now);
    reader.store().loadSalesInRange(reader.dataToLayOut(), first, source.now);
    other.store().loadMovesMonth(other.dataToLayOut(), "2025-06");
    reader.store().loadMovesMonth(reader.dataToLayOut(), "2025-06");
    EXPECT_EQ(memoryOf(other), memoryOf(reader)) << seed;
    EXPECT_FALSE(other.data().sales.empty());
    EXPECT_TRUE(other.cart().isCartEmpty());
  }
}

TEST(BackupRestoreApp, ARestoreReplacesTheCartTheHeldSalesAndTheLanguage) {
  Harness source;
  AppState shop(source.services());
  shop.startLoad();
  trade(shop, source, 1, {makeLocalTime(2026, 1, 7, 8)});
  if (HasFatalFailure()) return;
  const std::string text = shop.buildBackupForApp();
  ASSERT_EQ(shop.data().held.size(), 1u);

  Harness target;
  AppState other(target.services());
  other.startLoad();
  Product tea("Tea", 250);
  ASSERT_TRUE(other.saveProduct(tea).ok());
  auto stored = other.data().products.find(tea.id);
  other.addToCart(stored);
  ASSERT_TRUE(other.holdCart().ok());
  other.addToCart(stored);  // a sale being built
  EXPECT_EQ(other.translator().currentLanguageCode(), "en");
  other.addListener([&] { ++target.notified; });

  EXPECT_TRUE(other.decodeAndRestoreBackup(text));
  EXPECT_EQ(target.notified, 1);
  EXPECT_TRUE(other.cart().isCartEmpty());
  ASSERT_EQ(other.data().held.size(), 1u);
  EXPECT_EQ(other.data().held.front().id, shop.data().held.front().id);
  EXPECT_FALSE(other.data().products.contains(tea.id));
  EXPECT_EQ(other.data().settings.storeName, "Corner Shop");
  EXPECT_EQ(other.translator().currentLanguageCode(), "de");
  EXPECT_EQ(other.translate("Backup restored."), "Sicherung wiederhergestellt.");
  // The operations work on the new data: the next sale number follows the backup's counters.
  other.addToCart(other.data().products.at(0));
  auto sale = other.checkout({Payment{PayMethod::cash, 100000}});
  ASSERT_TRUE(sale.save.ok());
  EXPECT_EQ(sale.value.number, "S-" + std::string(6 - std::to_string(shop.data().counters["sale"] + 1).size(), '0') +
                                   std::to_string(shop.data().counters["sale"] + 1));
}

TEST(BackupRestoreApp, ARefusedRestoreChangesNothing) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  Product tea("Tea", 250);
  ASSERT_TRUE(app.saveProduct(tea).ok());
  app.addToCart(app.data().products.find(tea.id));
  app.addListener([&] { ++h.notified; });
  const auto files = h.files();
  const auto memory = memoryOf(app);

  const std::string newer =
      R"({"format":"halvorn-varnel-backup","version":2,"docs":{"products.json":[]}})";
  const std::string unreadable =
      R"({"format":"halvorn-varnel-backup","version":1,"docs":{"products.json":[],"held.json":[{"id":1}]}})";
  const std::string notUtf8 =
      "{\"format\":\"halvorn-varnel-backup\",\"version\":1,\"docs\":{\"products.json\":[{\"name\":\"\xC0\xAF\"}]}}";
  for (const std::string& bytes : {newer, unreadable}) {
    EXPECT_THROW(app.decodeAndRestoreBackup(bytes), OpError);
    EXPECT_THROW(app.restoreBackupAndReload(bytes), OpError);
  }
  EXPECT_THROW(app.decodeAndRestoreBackup(notUtf8), BackupFormatError);
  EXPECT_EQ(h.files(), files);
  EXPECT_EQ(memoryOf(app), memory);
  EXPECT_EQ(app.cart().lines.size(), 1u);
  EXPECT_EQ(h.notified, 0);
  EXPECT_FALSE(app.savesBlocked());
}

TEST(BackupRestoreApp, TheLoadErrorBannerStaysWhileSavesResume) {
  Harness h;
  fs::create_directories(h.dataDir());
  testing::writeFileBytes(h.docPath("days.json"), R"({"a":1})");
  AppState app(h.services());
  app.startLoad();
  ASSERT_TRUE(app.loadError());
  ASSERT_TRUE(app.savesBlocked());

  // A backup that would fail the load again is refused, and saves stay blocked.
  EXPECT_THROW(app.restoreBackupAndReload(
                   R"({"format":"halvorn-varnel-backup","version":1,"docs":{"days.json":["2026-01-01",2]}})"),
               OpError);
  EXPECT_TRUE(app.savesBlocked());
  EXPECT_EQ(testing::readFileBytes(h.docPath("days.json")), R"({"a":1})");

  EXPECT_TRUE(app.decodeAndRestoreBackup(
      R"({"format":"halvorn-varnel-backup","version":1,"docs":{"days.json":[],"settings.json":{"storeName":"Back"}}})"));
  EXPECT_EQ(app.data().settings.storeName, "Back");
  EXPECT_EQ(app.loadError(), std::optional<std::string>(kLoadErrorText));
  EXPECT_TRUE(app.loaded());
  EXPECT_FALSE(app.savesBlocked());
  EXPECT_TRUE(app.saveSettingsChange(app.data().settings).ok());
}

TEST(BackupRestoreApp, APartlyWrittenRestoreBlocksSaves) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  // A non-empty folder in the place of the products' file: its rename fails after the settings'.
  fs::create_directories(h.docPath("products.json"));
  testing::writeFileBytes(h.docPath("products.json") + "/x", "x");
  const std::string text =
      R"({"format":"halvorn-varnel-backup","version":1,"docs":{"settings.json":{"storeName":"New"},"products.json":[]}})";
  EXPECT_THROW(app.restoreBackupAndReload(text), CommitIncomplete);
  EXPECT_TRUE(app.savesBlocked());
  EXPECT_TRUE(app.saveSettingsChange(app.data().settings).blocked);
  EXPECT_EQ(testing::readFileBytes(h.docPath("settings.json")), R"({"storeName":"New"})");

  fs::remove_all(h.docPath("products.json"));
  app.restoreBackupAndReload(text);
  EXPECT_FALSE(app.savesBlocked());
  EXPECT_EQ(app.data().settings.storeName, "New");
}

// The two roads to a restore: the one action with the backup's text, and the Settings screen's,
// which saves the backup to a file and restores it from a file in two parts.
enum class Road { action, settings };

// A backup taken by one road: its text, or the file it was saved to.
struct Backup {
  Road road;
  std::string textOrFile;
};

Backup takeBackup(AppState& app, Harness& h, Road road) {
  if (road == Road::action) return {road, app.buildBackupForApp()};
  const std::string file = h.dir.path() + "/backup-" + std::to_string(++h.backups) + ".json";
  app.saveBackupForApp(file);
  return {road, file};
}

void restoreBy(AppState& app, const Backup& backup) {
  if (backup.road == Road::action) app.restoreBackupAndReload(backup.textOrFile);
  else app.finishRestore(app.restoreFileInFolder(backup.textOrFile));
}

const char* nameOf(Road road) { return road == Road::action ? "restoreBackupAndReload" : "Settings screen"; }

// A shop of one product with stock 10, one sale made.
struct OneProductShop {
  Harness h;
  AppState app{h.services()};
  OneProductShop() {
    app.startLoad();
    Product tea("Tea", 250);
    tea.stock = 10;
    EXPECT_TRUE(app.saveProduct(tea).ok());
  }
  std::shared_ptr<Product> tea() { return app.data().products.at(0); }
  ActionResult<Sale> sell() {
    app.addToCart(tea());
    return app.checkout({Payment{PayMethod::cash, 250}});
  }
};

TEST(BackupRestoreApp, ASaleDroppedByARestoreNeverGivesItsNumberAgain) {
  for (Road road : {Road::action, Road::settings}) {
    SCOPED_TRACE(nameOf(road));
    OneProductShop shop;
    EXPECT_EQ(shop.sell().value.number, "S-000001");
    // Taken earlier the same day: the restore replaces this day's document and drops S-000002.
    const Backup morning = takeBackup(shop.app, shop.h, road);
    const std::string handedOut = shop.sell().value.number;
    EXPECT_EQ(handedOut, "S-000002");
    restoreBy(shop.app, morning);
    ASSERT_EQ(shop.app.data().sales.size(), 1u);
    EXPECT_EQ(shop.sell().value.number, "S-000003");
    // And after a restart too.
    AppState again(shop.h.services());
    again.startLoad();
    EXPECT_EQ(again.data().counters.at("sale"), 3);
  }
}

TEST(BackupRestoreApp, ARestoreFromAnEarlierMonthPutsAsideTheLaterMonthsMovesAndEntries) {
  for (Road road : {Road::action, Road::settings}) {
    SCOPED_TRACE(nameOf(road));
    OneProductShop shop;
    shop.app.saveCustomer(Customer("Maya"));
    shop.sell();
    const Backup january = takeBackup(shop.app, shop.h, road);
    shop.h.now = makeLocalTime(2026, 2, 2, 9, 0);
    shop.sell();
    ASSERT_TRUE(shop.app.recordCustomerPaymentAndSave(shop.app.data().customers.at(0), 100, PayMethod::cash).ok());
    shop.h.now = makeLocalTime(2027, 1, 2, 9, 0);  // a new year: its entries document is new too
    ASSERT_TRUE(shop.app.recordCustomerPaymentAndSave(shop.app.data().customers.at(0), 50, PayMethod::cash).ok());
    shop.h.now = makeLocalTime(2026, 2, 3, 9, 0);
    ASSERT_TRUE(fs::exists(shop.h.docPath("moves-2026-02.json")));

    restoreBy(shop.app, january);
    EXPECT_FALSE(fs::exists(shop.h.docPath("sales-2026-02-02.json")));
    EXPECT_FALSE(fs::exists(shop.h.docPath("moves-2026-02.json")));
    EXPECT_FALSE(fs::exists(shop.h.docPath("entries-2027.json")));
    EXPECT_FALSE(fs::exists(shop.h.docPath("entries-2026.json"))) << "made after the backup, in its year";
    // Nothing is lost: they are kept under other names.
    size_t keptAside = 0;
    for (const auto& [name, _] : shop.h.files()) keptAside += name.find(".replaced-") != std::string::npos;
    EXPECT_EQ(keptAside, 4u);
    // Stock and balances agree with the moves and entries on record, now and after a restart.
    AppState again(shop.h.services());
    again.startLoad();
    for (AppState* app : {&shop.app, &again}) {
      double moved = 0;
      for (const auto& m : app->data().moves) moved += m.delta;
      EXPECT_EQ(app->data().products.at(0)->stock, moved);
      EXPECT_EQ(app->data().products.at(0)->stock, 9);
      EXPECT_TRUE(app->data().entries.empty());
      EXPECT_EQ(app->data().customers.at(0)->balance, 0);
    }
  }
}

// A backup taken before the shop's first sale holds no day list, and one taken before anything but
// the settings holds no catalogue, customers or suppliers either: a restore of either leaves the
// folder wholly the backup's. What the device made after it (sales, stock moves, ledger entries,
// records, shifts, held sales) is put aside, never left beside the backup's catalogue and balances.
TEST(BackupRestoreApp, ABackupOfAShopWithoutSalesRestoresWhole) {
  struct Case {
    const char* what;
    bool customers;  // the backup holds a customer, a supplier and a product
  };
  for (const Case& c : {Case{"taken before the first sale", true}, Case{"taken after the set-up only", false}}) {
    for (Road road : {Road::action, Road::settings}) {
      SCOPED_TRACE(std::string(c.what) + ", " + nameOf(road));
      Harness h;
      AppState app(h.services());
      app.startLoad();
      Settings settings = app.data().settings;
      settings.storeName = "Corner Shop";
      settings.setupDone = true;
      ASSERT_TRUE(app.saveSettingsChange(settings).ok());
      if (c.customers) {
        ASSERT_TRUE(app.saveCustomer(Customer("Maya")).ok());
        ASSERT_TRUE(app.saveSupplier(Supplier("Farm")).ok());
        ASSERT_TRUE(app.saveProduct(Product("Tea", 250)).ok());
      }
      const Backup backup = takeBackup(app, h, road);

      // The trade after it: a new product with stock, a customer buying it on account and paying
      // part, a delivery from a new supplier, a shift and a held sale.
      Product jam("Jam", 300);
      jam.stock = 5;
      ASSERT_TRUE(app.saveProduct(jam).ok());
      Customer lena("Lena");
      ASSERT_TRUE(app.saveCustomer(lena).ok());
      Supplier mill("Mill");
      ASSERT_TRUE(app.saveSupplier(mill).ok());
      ASSERT_TRUE(app.openShiftAndSave(1000).ok());
      h.now += std::chrono::hours(1);
      app.addToCart(app.data().products.find(jam.id));
      app.setCartCustomer(app.data().customers.find(lena.id));
      const int64_t due = computeCartTotals(app.cart(), app.data().settings).total;
      ASSERT_TRUE(app.checkout({Payment{PayMethod::credit, due}}).save.ok());
      ASSERT_TRUE(app.recordCustomerPaymentAndSave(app.data().customers.find(lena.id), 100, PayMethod::cash).ok());
      ASSERT_TRUE(app.receiveStockAndSave({ReceiveLine{app.data().products.find(jam.id), 4, 120}}, 0, "",
                                          app.data().suppliers.find(mill.id))
                      .save.ok());
      app.addToCart(app.data().products.find(jam.id));
      ASSERT_TRUE(app.holdCart().ok());

      restoreBy(app, backup);
      // The same backup restored into a folder of its own is what the shop must be now, and after
      // a restart.
      Harness elsewhere;
      elsewhere.now = h.now;
      AppState reference(elsewhere.services());
      reference.startLoad();
      restoreBy(reference, backup);
      ASSERT_EQ(reference.data().products.size(), c.customers ? 1u : 0u);
      EXPECT_EQ(memoryOf(app, false), memoryOf(reference, false));
      AppState again(h.services());
      again.startLoad();
      EXPECT_FALSE(again.loadError());
      EXPECT_EQ(memoryOf(again, false), memoryOf(reference, false));
      EXPECT_TRUE(again.data().sales.empty());
      EXPECT_TRUE(again.data().moves.empty());
      EXPECT_TRUE(again.data().entries.empty());
      // Nothing is lost: what went aside is kept under other names. The numbers handed out are
      // not handed out again.
      size_t keptAside = 0;
      for (const auto& [name, _] : h.files()) keptAside += name.find(".replaced-") != std::string::npos;
      EXPECT_EQ(keptAside, c.customers ? 6u : 9u);
      EXPECT_EQ(again.data().counters.at("sale"), 1);
    }
  }
}

TEST(BackupRestoreApp, BothRoadsDropTheSavesOwedBeforeTheRestore) {
  for (Road road : {Road::action, Road::settings}) {
    SCOPED_TRACE(nameOf(road));
    OneProductShop shop;
    const Backup before = takeBackup(shop.app, shop.h, road);
    // The sale's day cannot be written: its saves are owed, with its record on disk.
    const std::string day = shop.h.docPath(salesDocumentName(dayKey(shop.h.now)));
    fs::create_directories(day + ".tmp");
    EXPECT_FALSE(shop.sell().save.ok());
    fs::remove(day + ".tmp");

    restoreBy(shop.app, before);
    ASSERT_TRUE(shop.app.data().sales.empty());
    // The next action writes only its own documents: no day of the dropped sale comes back.
    EXPECT_TRUE(shop.app.saveCustomer(Customer("Maya")).ok());
    EXPECT_FALSE(fs::exists(day));
    if (fs::exists(shop.h.docPath("days.json")))
      EXPECT_EQ(testing::readFileBytes(shop.h.docPath("days.json")), "[]");
    AppState again(shop.h.services());
    again.startLoad();
    EXPECT_TRUE(again.data().sales.empty());
    EXPECT_EQ(again.data().products.at(0)->stock, 10);
  }
}

}  // namespace
}  // namespace varnel
