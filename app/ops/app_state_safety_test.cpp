// What the app state owes the stored data beyond a single save: saves that never depend on a
// screen, every save of an action attempted, a folder that cannot be made treated as a failed
// load, deleting a product without keeping history in memory, and numbers that never come round
// again after restoring an older backup.
#include <gtest/gtest.h>

#include <filesystem>

#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Shop {
  TempDir dir;
  LocalTime now = makeLocalTime(2026, 3, 5, 9, 0);
  std::vector<std::string> log;

  std::unique_ptr<AppState> open() {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    s.debugLog = [this](const std::string& entry) { log.push_back(entry); };
    auto app = std::make_unique<AppState>(s);
    app->startLoad();
    return app;
  }
  std::string file(const std::string& name) const { return dir.path() + "/varnel/" + name + ".json"; }

  static std::shared_ptr<Product> stock(AppState& app, const std::string& name, double qty) {
    Product p(name, 250);
    p.stock = qty;
    EXPECT_TRUE(app.saveProduct(p).ok());
    return app.data().products.find(p.id);
  }
  static ActionResult<Sale> sell(AppState& app, const std::shared_ptr<Product>& p,
                                 std::shared_ptr<Customer> customer = nullptr) {
    app.addToCart(p);
    if (customer) app.setCartCustomer(customer);
    const int64_t due = computeCartTotals(app.cart(), app.data().settings).total;
    return app.checkout({Payment{customer ? PayMethod::credit : PayMethod::cash, due}});
  }
};

TEST(AppStateSafety, AListenerThatThrowsNeitherStopsTheSavesNorTheOtherListeners) {
  Shop shop;
  auto app = shop.open();
  auto tea = Shop::stock(*app, "Tea", 5);
  int calls = 0;
  app->addListener([] { throw std::runtime_error("the list view broke"); });
  app->addListener([&] { ++calls; });
  auto sale = Shop::sell(*app, tea);
  EXPECT_TRUE(sale.save.ok());
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(fs::exists(shop.file(salesDocumentName(dayKey(shop.now)))));
  ASSERT_FALSE(shop.log.empty());
  EXPECT_NE(shop.log.back().find("the list view broke"), std::string::npos);
  EXPECT_EQ(shop.open()->data().sales.size(), 1u);
}

TEST(AppStateSafety, EverySaveOfAnActionIsAttemptedAndWhatFailedIsWrittenLater) {
  Shop shop;
  auto app = shop.open();
  auto tea = Shop::stock(*app, "Tea", 5);
  Customer maya("Maya");
  ASSERT_TRUE(app->saveCustomer(maya).ok());
  // The month's moves cannot be written; the customers saved after them still are.
  fs::create_directories(shop.file(movesDocumentName(monthKey(shop.now))) + ".tmp");
  auto sale = Shop::sell(*app, tea, app->data().customers.find(maya.id));
  ASSERT_FALSE(sale.save.ok());
  EXPECT_NE(sale.save.error->find("moves-2026-03.json"), std::string::npos) << *sale.save.error;
  EXPECT_NE(testing::readFileBytes(shop.file("customers.json")).find("\"balance\":250"), std::string::npos);

  // A restart before the disk is mended finds the balance and the stock with their moves all
  // the same: the intent record of the sale is still in the folder.
  {
    auto again = shop.open();
    EXPECT_EQ(again->data().customers.find(maya.id)->balance, 250);
    EXPECT_EQ(again->data().products.find(tea->id)->stock, 4);
  }
  fs::remove(shop.file(movesDocumentName(monthKey(shop.now))) + ".tmp");
  auto again = shop.open();
  EXPECT_EQ(again->data().moves.size(), 2u);  // the opening stock and the sale
  const std::string record = shop.dir.path() + "/varnel/intent.journal";
  EXPECT_TRUE(!fs::exists(record) || fs::file_size(record) == 0);
}

TEST(AppStateSafety, AFolderThatCannotBeCreatedIsAFailedLoadNotANewShop) {
  Shop shop;
  testing::writeFileBytes(shop.dir.path() + "/varnel", "a file where the folder goes");
  auto app = shop.open();
  ASSERT_TRUE(app->loadError());
  EXPECT_TRUE(app->savesBlocked());
}

TEST(AppStateSafety, DeletingAProductReadsOldDaysWithoutKeepingThem) {
  Shop shop;
  std::string soldId, neverSoldId;
  {
    auto app = shop.open();
    auto sold = Shop::stock(*app, "Tea", 5);
    auto neverSold = Shop::stock(*app, "Jam", 5);
    soldId = sold->id;
    neverSoldId = neverSold->id;
    Shop::sell(*app, sold);
  }
  shop.now += std::chrono::hours(24 * 200);  // the sale's day is no longer read at start-up
  auto app = shop.open();
  ASSERT_TRUE(app->data().sales.empty());
  const auto loaded = app->store().loadedDays();
  EXPECT_TRUE(app->deleteProduct(app->data().products.find(soldId)).ok());
  EXPECT_TRUE(app->deleteProduct(app->data().products.find(neverSoldId)).ok());
  EXPECT_EQ(app->store().loadedDays(), loaded);
  EXPECT_TRUE(app->data().sales.empty());
  ASSERT_TRUE(app->data().products.find(soldId));
  EXPECT_FALSE(app->data().products.find(soldId)->active);
  EXPECT_FALSE(app->data().products.find(neverSoldId));
}

TEST(AppStateSafety, NumbersNeverRepeatAfterRestoringAnOlderBackup) {
  Shop shop;
  auto app = shop.open();
  auto tea = Shop::stock(*app, "Tea", 10);
  Shop::sell(*app, tea);
  const std::string backup = app->buildBackupForApp();
  shop.now += std::chrono::hours(24);
  auto later = Shop::sell(*app, tea);
  Shop::sell(*app, tea);
  app->performRefund(later.value, {{0, 1}}, PayMethod::cash, true);

  app->restoreBackupAndReload(backup);
  EXPECT_EQ(app->data().sales.size(), 1u);
  auto next = Shop::sell(*app, app->data().products.find(tea->id));
  EXPECT_EQ(next.value.number, "S-000004");
  EXPECT_TRUE(next.save.ok());
  // The day the backup did not hold is kept aside, not merged into the restored history.
  auto again = shop.open();
  EXPECT_EQ(again->data().sales.size(), 2u);
  bool kept = false;
  for (const auto& e : fs::directory_iterator(shop.dir.path() + "/varnel"))
    kept = kept || e.path().filename().string().starts_with("sales-2026-03-06.json.json.replaced-");
  EXPECT_TRUE(kept);
  EXPECT_EQ(again->data().counters["refund"], 1);
}

}  // namespace
}  // namespace varnel
