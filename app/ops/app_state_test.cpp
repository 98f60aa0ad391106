// A whole day of trading driven through the app state on a temporary data folder, then read back
// by a fresh app state: every figure must come back the same. Also the guards around saving: a
// failed start-up load protects the stored documents, a failed save is reported apart from a
// refused operation, and a refund never pays out twice.
#include "ops/app_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <functional>
#include <set>

#include "ops/cart_totals.h"
#include "ops/product_search.h"
#include "model/placeholders.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

using testing::TempDir;

struct Harness {
  TempDir dir;
  LocalTime now = makeLocalTime(2026, 3, 5, 8, 0);
  std::vector<std::string> log;

  AppServices services() {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    s.debugLog = [this](const std::string& entry) { log.push_back(entry); };
    return s;
  }
  std::string docPath(const std::string& name) const { return dir.path() + "/varnel/" + name + ".json"; }
};

std::shared_ptr<Product> productBySku(AppState& app, const std::string& sku) {
  for (const auto& p : app.data().products)
    if (p->sku == sku) return p;
  return nullptr;
}

template <class Map> std::vector<std::string> mapJson(const Map& map) {
  std::vector<std::string> out;
  for (const auto& r : map) {
    std::string s;
    r->appendJson(s);
    out.push_back(s);
  }
  return out;
}

template <class T> std::vector<std::string> listJson(const std::vector<T>& items) {
  std::vector<std::string> out;
  for (const auto& r : items) {
    std::string s;
    r.appendJson(s);
    out.push_back(s);
  }
  return out;
}

TEST(AppStateDay, ADayOfTradingReadsBackTheSame) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  ASSERT_TRUE(app.loaded());
  ASSERT_FALSE(app.loadError());
  EXPECT_FALSE(app.data().settings.setupDone);

  app.dataToLayOut().settings.storeName = "Corner Shop";
  app.dataToLayOut().settings.defaultTaxRate = 10;
  app.dataToLayOut().settings.cashierName = "Ana";
  app.dataToLayOut().settings.setupDone = true;
  ASSERT_TRUE(app.saveSettingsChange(app.data().settings).ok());
  ASSERT_TRUE(app.addExampleProducts().ok());
  ASSERT_EQ(app.data().products.size(), 12u);

  Supplier supplierRecord("Fresh Farms");
  ASSERT_TRUE(app.saveSupplier(supplierRecord).ok());
  auto supplier = app.data().suppliers.find(supplierRecord.id);
  Customer customerRecord("Mrs Patel");
  ASSERT_TRUE(app.saveCustomer(customerRecord).ok());
  auto customer = app.data().customers.find(customerRecord.id);

  ASSERT_TRUE(app.openShiftAndSave(10000).ok());

  // A delivery of 20 croissants at 0.55, half paid: the rest is owed to the supplier.
  h.now += std::chrono::minutes(10);
  auto croissant = productBySku(app, "CRS");
  ASSERT_TRUE(croissant);
  double croissantsBefore = croissant->stock;
  auto received = app.receiveStockAndSave({ReceiveLine{croissant, 20, 55}}, 500, "INV-7", supplier);
  ASSERT_TRUE(received.save.ok());
  EXPECT_EQ(received.value, 1100);
  EXPECT_EQ(supplier->balance, 600);
  EXPECT_DOUBLE_EQ(croissant->stock, croissantsBefore + 20);

  // Sale 1: two croissants with a line discount, water, a sale discount; cash and card.
  h.now += std::chrono::minutes(20);
  auto water = productBySku(app, "WAT-500");
  ASSERT_TRUE(water);
  app.addToCart(croissant);
  app.addToCart(croissant);
  app.addToCart(water);
  ASSERT_EQ(app.cart().lines.size(), 2u);
  app.setLineDiscount(app.cart().lines[0].key, Discount::ofPercent(10));
  app.setCartDiscount(Discount::ofAmount(20));
  auto sale1 = app.checkout({Payment{PayMethod::card, 200}, Payment{PayMethod::cash, 1000}});
  ASSERT_TRUE(sale1.save.ok()) << *sale1.save.error;
  EXPECT_EQ(sale1.value.number, "S-000001");
  EXPECT_TRUE(app.cart().isCartEmpty());
  EXPECT_GT(sale1.value.change, 0);

  // Sale 2: on the customer's account.
  h.now += std::chrono::minutes(5);
  app.setCartCustomer(customer);
  ASSERT_TRUE(app.addByCode(water->sku));
  app.setLineQty(app.cart().lines[0].key, 3);
  int64_t due2 = computeCartTotals(app.cart(), app.data().settings).total;
  auto sale2 = app.checkout({Payment{PayMethod::credit, due2}});
  ASSERT_TRUE(sale2.save.ok());
  EXPECT_EQ(sale2.value.number, "S-000002");
  EXPECT_EQ(customer->balance, due2);

  // A partial refund of sale 1's croissants in cash, then the rest of that line.
  h.now += std::chrono::minutes(30);
  double croissantsBeforeRefund = croissant->stock;
  auto refund1 = app.performRefund(sale1.value, {{0, 1}}, PayMethod::cash, true);
  ASSERT_TRUE(refund1.save.ok());
  EXPECT_EQ(refund1.value.number, "R-000001");
  EXPECT_DOUBLE_EQ(croissant->stock, croissantsBeforeRefund + 1);
  auto refunded = app.refundedQtyFor(sale1.value);
  ASSERT_EQ(refunded.size(), 2u);
  EXPECT_DOUBLE_EQ(refunded[0], 1);
  auto refund2 = app.performRefund(sale1.value, {{0, 1}}, PayMethod::cash, false);
  ASSERT_TRUE(refund2.save.ok());
  EXPECT_EQ(refund2.value.total() + refund1.value.total(), sale1.value.lines[0].total);
  EXPECT_THROW(app.performRefund(sale1.value, {{0, 1}}, PayMethod::cash, false), OpError);

  // A count, payments on both accounts, cash moves, and the shift closed.
  h.now += std::chrono::minutes(10);
  ASSERT_TRUE(app.countStockAndSave(water, "Shelf count", 40).ok());
  EXPECT_DOUBLE_EQ(water->stock, 40);
  ASSERT_TRUE(app.recordCustomerPaymentAndSave(customer, 100, PayMethod::cash).ok());
  EXPECT_EQ(customer->balance, due2 - 100);
  ASSERT_TRUE(app.recordSupplierPaymentAndSave(supplier, 600).ok());
  EXPECT_EQ(supplier->balance, 0);
  ASSERT_TRUE(app.payInOutAndSave(-250, "Milk for the office").ok());
  h.now += std::chrono::hours(8);
  auto closed = app.closeShiftAndSave(12345);
  ASSERT_TRUE(closed.save.ok());
  EXPECT_TRUE(app.data().shifts.back().closedAt.has_value());

  // A held sale survives the restart; the current cart does not.
  app.addToCart(water);
  ASSERT_TRUE(app.holdCart().ok());
  app.addToCart(croissant);

  // Read the folder afresh the next morning.
  Harness& h2 = h;
  h2.now = makeLocalTime(2026, 3, 6, 8, 0);
  AppState again(h2.services());
  again.startLoad();
  ASSERT_FALSE(again.loadError());
  EXPECT_TRUE(again.cart().isCartEmpty());
  EXPECT_EQ(again.data().settings, app.data().settings);
  EXPECT_EQ(mapJson(again.data().products), mapJson(app.data().products));
  EXPECT_EQ(mapJson(again.data().customers), mapJson(app.data().customers));
  EXPECT_EQ(mapJson(again.data().suppliers), mapJson(app.data().suppliers));
  EXPECT_EQ(listJson(again.data().sales), listJson(app.data().sales));
  EXPECT_EQ(listJson(again.data().moves), listJson(app.data().moves));
  EXPECT_EQ(listJson(again.data().entries), listJson(app.data().entries));
  EXPECT_EQ(listJson(again.data().shifts), listJson(app.data().shifts));
  EXPECT_EQ(listJson(again.data().held), listJson(app.data().held));
  EXPECT_EQ(again.data().counters, app.data().counters);
  EXPECT_EQ(again.data().counters["sale"], 2);
  EXPECT_EQ(again.data().counters["refund"], 2);
}

TEST(AppStateGuards, AFailedStartupLoadNeverOverwritesStoredDocuments) {
  Harness h;
  std::filesystem::create_directories(h.dir.path() + "/varnel");
  testing::writeFileBytes(h.docPath("days.json"), R"({"a":1})");
  testing::writeFileBytes(h.docPath("products.json"), R"([{"id":"p1","name":"Tea","price":250}])");
  AppState app(h.services());
  app.startLoad();
  ASSERT_TRUE(app.loadError());
  EXPECT_EQ(*app.loadError(), kLoadErrorText);
  EXPECT_TRUE(app.data().products.empty());

  app.dataToLayOut().settings.storeName = "Overwritten";
  SaveOutcome saved = app.saveSettingsChange(app.data().settings);
  EXPECT_TRUE(saved.blocked);
  EXPECT_FALSE(testing::fileExists(h.docPath("settings.json")));
  EXPECT_THROW(app.addExampleProducts(), OpError);
  Product p("Coffee", 300);
  EXPECT_TRUE(app.saveProduct(p).blocked);
  EXPECT_EQ(testing::readFileBytes(h.docPath("products.json")), R"([{"id":"p1","name":"Tea","price":250}])");

  // Once the folder holds readable documents again, a reload lets saves through.
  testing::writeFileBytes(h.docPath("days.json"), "[]");
  app.reloadAfterRestore();
  EXPECT_FALSE(app.savesBlocked());
  EXPECT_EQ(app.data().products.size(), 1u);
  EXPECT_TRUE(app.loadError());  // the banner stays until the next start
  EXPECT_TRUE(app.saveSettingsChange(app.data().settings).ok());
}

// The start-up load failed: the banner stands, and no save replaces what the folder holds.
void expectLoadFailedAndSavesRefused(AppState& app) {
  ASSERT_TRUE(app.loadError());
  EXPECT_EQ(*app.loadError(), kLoadErrorText);
  EXPECT_TRUE(app.savesBlocked());
  EXPECT_TRUE(app.saveProduct(Product("Coffee", 300)).blocked);
}

// A catalogue above its size limit is not shown as an empty one: the load fails with the banner,
// nothing replaces the file, and a restore brings the shop back with the file kept aside.
TEST(AppStateGuards, ACatalogueAboveItsLimitFailsTheLoadAndIsNeverWrittenOver) {
  Harness h;
  std::filesystem::create_directories(h.dir.path() + "/varnel");
  const std::string head = R"([{"id":"p1","name":")", tail = R"(","price":250}])";
  const std::string big = head + std::string(kMaxDocumentBytes + 1 - head.size() - tail.size(), 'n') + tail;
  testing::writeFileBytes(h.docPath("products.json"), big);
  testing::writeFileBytes(h.docPath("settings.json"), R"({"storeName":"Corner","setupDone":true})");
  {
    AppState app(h.services());
    app.startLoad();
    expectLoadFailedAndSavesRefused(app);
    EXPECT_TRUE(app.saveSettingsChange(app.data().settings).blocked);
    EXPECT_THROW(app.addExampleProducts(), OpError);
  }
  EXPECT_TRUE(testing::readFileBytes(h.docPath("products.json")) == big);
  // The next start fails the same way; a backup within the limits then restores normally.
  AppState app(h.services());
  app.startLoad();
  ASSERT_TRUE(app.loadError());
  app.restoreBackupAndReload(
      R"({"format":"halvorn-varnel-backup","version":1,"docs":{"settings.json":{"storeName":"Corner","setupDone":true},)"
      R"("products.json":[{"id":"p2","name":"Tea","price":250}]}})");
  EXPECT_FALSE(app.savesBlocked());
  ASSERT_EQ(app.data().products.size(), 1u);
  EXPECT_EQ(app.data().products.at(0)->id, "p2");
  bool keptAside = false;
  for (const auto& e : std::filesystem::directory_iterator(h.dir.path() + "/varnel"))
    if (testing::pathText(e.path().filename()).starts_with("products.json.json" + DataFolder::keptAsideSuffix()))
      keptAside = testing::readFileBytes(testing::pathText(e.path())) == big;
  EXPECT_TRUE(keptAside);
}

// A catalogue that is there but cannot be read at start-up (an antivirus or a backup tool holds it
// without sharing) is not shown as an empty one whose next save replaces it: the load fails with
// the banner, saves are refused, and once the file is free again the next start has it all.
TEST(AppStateGuards, ACatalogueThatCannotBeReadFailsTheLoadAndIsNeverWrittenOver) {
  const std::string catalogue =
      R"([{"id":"p1","name":"Tea","price":250},{"id":"p2","name":"Milk","price":120}])";
  for (const auto way : testing::UnreadableFile::ways()) {
    SCOPED_TRACE(testing::UnreadableFile::nameOf(way));
    Harness h;
    std::filesystem::create_directories(h.dir.path() + "/varnel");
    testing::writeFileBytes(h.docPath("settings.json"), R"({"storeName":"Corner","setupDone":true})");
    testing::writeFileBytes(h.docPath("products.json"), catalogue);
    {
      testing::UnreadableFile held(h.docPath("products.json"), way);
      AppState app(h.services());
      app.startLoad();
      expectLoadFailedAndSavesRefused(app);
    }
    EXPECT_EQ(testing::readFileBytes(h.docPath("products.json")), catalogue);
    AppState app(h.services());
    app.startLoad();
    EXPECT_FALSE(app.loadError());
    EXPECT_EQ(app.data().products.size(), 2u);
  }
}

TEST(AppStateGuards, AFailedSaveIsReportedApartFromTheOperation) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  Product tea("Tea", 250);
  ASSERT_TRUE(app.saveProduct(tea).ok());
  auto stored = app.data().products.find(tea.id);

  // A folder where the held document's temporary file cannot be made.
  std::filesystem::create_directories(h.docPath("held.json") + ".tmp");
  app.addToCart(stored);
  SaveOutcome held = app.holdCart();
  ASSERT_FALSE(held.ok());
  EXPECT_FALSE(held.blocked);
  EXPECT_EQ(app.data().held.size(), 1u);  // memory keeps the change

  // A sale whose sales document cannot be written is still completed once, not twice.
  std::filesystem::create_directories(h.docPath(salesDocumentName(dayKey(h.now))) + ".tmp");
  app.addToCart(stored);
  auto sale = app.checkout({Payment{PayMethod::cash, 1000}});
  EXPECT_FALSE(sale.save.ok());
  EXPECT_EQ(sale.value.number, "S-000001");
  EXPECT_EQ(app.data().sales.size(), 1u);
  EXPECT_TRUE(app.cart().isCartEmpty());
  EXPECT_THROW(app.checkout({Payment{PayMethod::cash, 1000}}), OpError);
}

TEST(AppStateGuards, ARefundOnAnOlderDayCountsBeforePayingAgain) {
  Harness h;
  std::string saleId;
  {
    AppState app(h.services());
    app.startLoad();
    Product tea("Tea", 250);
    tea.stock = 10;
    ASSERT_TRUE(app.saveProduct(tea).ok());
    app.addToCart(app.data().products.find(tea.id));
    auto sale = app.checkout({Payment{PayMethod::cash, 250}});
    saleId = sale.value.id;
    h.now += std::chrono::hours(24);
    ASSERT_TRUE(app.performRefund(sale.value, {{0, 1}}, PayMethod::cash, true).save.ok());
  }
  // Months later neither day is in memory at start-up.
  h.now = makeLocalTime(2026, 9, 1, 9, 0);
  AppState later(h.services());
  later.startLoad();
  EXPECT_TRUE(later.data().sales.empty());
  later.store().loadSalesDay(later.dataToLayOut(), "2026-03-05");
  ASSERT_EQ(later.data().sales.size(), 1u);
  Sale original = later.data().sales.front();
  EXPECT_EQ(original.id, saleId);
  EXPECT_THROW(later.performRefund(original, {{0, 1}}, PayMethod::cash, true), OpError);
  EXPECT_EQ(later.refundedQtyFor(original), std::vector<double>{1});
}

// Opening an old sale reads the refunds of its later days from disk without keeping those days:
// what is left to refund, and the money of the refund that takes the rest, count them all the same.
TEST(AppStateGuards, RefundsOnDaysNotInMemoryCountWithoutLoadingTheDays) {
  Harness h;
  const LocalTime saleTime = h.now;
  Sale original;
  {
    AppState app(h.services());
    app.startLoad();
    Product tea("Tea", 333);
    tea.stock = 10;
    ASSERT_TRUE(app.saveProduct(tea).ok());
    for (int i = 0; i < 3; ++i) app.addToCart(app.data().products.find(tea.id));
    original = app.checkout({Payment{PayMethod::cash, 999}}).value;
    ASSERT_EQ(original.lines.size(), 1u);
    ASSERT_EQ(original.lines[0].total, 999);
    h.now += std::chrono::hours(24);
    auto first = app.performRefund(original, {{0, 1}}, PayMethod::cash, true);
    ASSERT_TRUE(first.save.ok());
    EXPECT_EQ(first.value.lines[0].total, 333);
    h.now += std::chrono::hours(24);
    app.addToCart(app.data().products.find(tea.id));
    ASSERT_TRUE(app.checkout({Payment{PayMethod::cash, 333}}).save.ok());
  }
  h.now = makeLocalTime(2026, 9, 1, 9, 0);
  AppState later(h.services());
  later.startLoad();
  later.store().loadSalesDay(later.dataToLayOut(), dayKey(saleTime));
  ASSERT_EQ(later.data().sales.size(), 1u);
  const std::set<std::string> loadedDays = later.store().loadedDays();

  EXPECT_EQ(later.refundedQtyFor(original), std::vector<double>{1});
  EXPECT_EQ(later.data().sales.size(), 1u);  // nothing of the later days was kept
  EXPECT_EQ(later.store().loadedDays(), loadedDays);

  EXPECT_THROW(later.performRefund(original, {{0, 3}}, PayMethod::cash, true), OpError);
  auto rest = later.performRefund(original, {{0, 2}}, PayMethod::cash, true);
  ASSERT_TRUE(rest.save.ok());
  EXPECT_EQ(rest.value.lines[0].total, 666);  // exactly what the first refund left
  EXPECT_EQ(later.refundedQtyFor(original), std::vector<double>{3});
  EXPECT_FALSE(later.store().loadedDays().count(dayKey(saleTime + std::chrono::hours(24))));
  EXPECT_EQ(later.data().sales.size(), 2u);
}

TEST(AppStateCart, MergeRuleAndHeldSales) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  Product bread("Bread", 300);
  ASSERT_TRUE(app.saveProduct(bread).ok());
  auto stored = app.data().products.find(bread.id);

  app.addToCart(stored);
  app.setLineDiscount(app.cart().lines[0].key, Discount::ofPercent(10));
  app.addToCart(stored);
  app.addToCart(stored);
  ASSERT_EQ(app.cart().lines.size(), 2u);
  EXPECT_DOUBLE_EQ(app.cart().lines[1].qty, 2);
  app.setLinePrice(app.cart().lines[1].key, 0);
  app.addToCart(stored);
  ASSERT_EQ(app.cart().lines.size(), 3u);
  app.setLineQty(app.cart().lines[2].key, 0);
  EXPECT_EQ(app.cart().lines.size(), 2u);

  // Hold, start another, resume the first: the second goes to the end of the held list.
  std::string firstId = app.cart().id;
  ASSERT_TRUE(app.holdCart().ok());
  app.addToCart(stored);
  std::string secondId = app.cart().id;
  auto resumed = app.resumeHeld(app.data().held.front().key);
  ASSERT_TRUE(resumed.value && resumed.save.ok());
  EXPECT_EQ(app.cart().id, firstId);
  ASSERT_EQ(app.data().held.size(), 1u);
  EXPECT_EQ(app.data().held.front().id, secondId);
  // Resuming while the current cart is empty drops it, customer and all.
  app.clearCart();
  app.setCartCustomer(std::make_shared<Customer>("Walk-in"));
  ASSERT_TRUE(app.resumeHeld(app.data().held.front().key).value);
  EXPECT_TRUE(app.data().held.empty());
  EXPECT_FALSE(app.deleteHeld(app.cart().key).value);  // not a held cart: refused
}

// The search sees what the catalogue's actions did at once: an edited name, a deleted product, and
// the catalogue a restart loads.
TEST(AppStateSearch, FindsProductsAsTheActionsLeftThem) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  Product tea("Green tea", 250);
  ASSERT_TRUE(app.saveProduct(tea).ok());
  Product bread("Rye bread", 300);
  ASSERT_TRUE(app.saveProduct(bread).ok());
  ASSERT_EQ(searchProducts(app.data(), "green", kTillPanelLimit).size(), 1u);

  tea.name = "Jasmine tea";
  ASSERT_TRUE(app.saveProduct(tea).ok());
  EXPECT_TRUE(searchProducts(app.data(), "green", kTillPanelLimit).empty());
  auto found = searchProducts(app.data(), "jasmine", kTillPanelLimit);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], app.data().products.find(tea.id));

  ASSERT_TRUE(app.deleteProduct(app.data().products.find(bread.id)).ok());
  EXPECT_TRUE(searchProducts(app.data(), "rye", kTillPanelLimit).empty());
  EXPECT_EQ(searchProducts(app.data(), "", kTillPanelLimit).size(), 1u);

  AppState again(h.services());
  again.startLoad();
  found = searchProducts(again.data(), "tea", kTillPanelLimit);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], again.data().products.find(tea.id));
  EXPECT_TRUE(searchProducts(again.data(), "rye", kTillPanelLimit).empty());
}

// A screen keeps a line's or a held cart's key across notifications; once that line or cart is
// gone (removed, or an earlier one removed so that the rest moved up), the key is refused and never
// lands on the element that took its place.
TEST(AppStateCart, StaleKeysAreRefusedAndNeverReachAnotherLine) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  std::vector<std::shared_ptr<Product>> products;
  for (const char* name : {"Bread", "Milk", "Tea"}) {
    Product p(name, 100);
    ASSERT_TRUE(app.saveProduct(p).ok());
    products.push_back(app.data().products.find(p.id));
    app.addToCart(products.back());
  }
  int notified = 0;
  app.addListener([&] { ++notified; });
  const CartKey bread = app.cart().lines[0].key;
  const CartKey milk = app.cart().lines[1].key;

  // The editor's road with a quantity that removes the line: the price and discount that follow
  // must not reach Milk, which moved into Bread's place.
  EXPECT_TRUE(app.setLineQty(bread, 0));
  EXPECT_FALSE(app.setLinePrice(bread, 5));
  EXPECT_FALSE(app.setLineDiscount(bread, Discount::ofPercent(50)));
  EXPECT_FALSE(app.setLineQty(bread, 2));
  EXPECT_FALSE(app.removeLine(bread));
  EXPECT_EQ(notified, 1);
  ASSERT_EQ(app.cart().lines.size(), 2u);
  EXPECT_EQ(app.cart().lines[0].key, milk);
  EXPECT_EQ(app.cart().lines[0].unitPrice, 100);
  EXPECT_TRUE(app.cart().lines[0].discount.isNone());
  EXPECT_DOUBLE_EQ(app.cart().lines[0].qty, 1);

  // A quantity that is not a number is refused rather than read as "0 or below".
  EXPECT_FALSE(app.setLineQty(milk, std::nan("")));
  EXPECT_FALSE(app.setLineQty(milk, INFINITY));
  EXPECT_EQ(app.cart().lines.size(), 2u);

  // A line of a cart that was put on hold is not a line of the current cart.
  ASSERT_TRUE(app.holdCart().ok());
  app.addToCart(products[1]);
  EXPECT_FALSE(app.setLinePrice(milk, 1));
  EXPECT_EQ(app.cart().lines[0].unitPrice, 100);
  EXPECT_EQ(app.data().held[0].lines[0].unitPrice, 100);

  // Held carts: delete the first while a screen still holds the second's key and a stale key of
  // the first. The stale key resumes nothing; the kept key resumes exactly its own sale.
  ASSERT_TRUE(app.holdCart().ok());
  app.addToCart(products[2]);
  ASSERT_TRUE(app.holdCart().ok());
  ASSERT_EQ(app.data().held.size(), 3u);
  const CartKey first = app.data().held[0].key;
  const CartKey second = app.data().held[1].key;
  const std::string secondId = app.data().held[1].id;
  ASSERT_TRUE(app.deleteHeld(first).value);
  auto stale = app.resumeHeld(first);
  EXPECT_FALSE(stale.value);
  EXPECT_EQ(app.data().held.size(), 2u);
  EXPECT_TRUE(app.cart().isCartEmpty());
  EXPECT_FALSE(app.deleteHeld(first).value);
  EXPECT_EQ(app.data().held.size(), 2u);
  ASSERT_TRUE(app.resumeHeld(second).value);
  EXPECT_EQ(app.cart().id, secondId);
  EXPECT_EQ(app.cart().key, second);
}

// Every cart action that adds to a line or the sale keeps them within what the till can read back
// as a payment: past that it throws the line editor's message, and the cart and the listeners see
// nothing of it.
TEST(AppStateCart, EveryRoadThatAddsKeepsTheLimits) {
  Harness h;
  AppState app(h.services());
  app.startLoad();
  Product gold("Gold", 9'999'999'999);  // 99,999,999.99
  gold.barcode = "4006381333931";
  ASSERT_TRUE(app.saveProduct(gold).ok());
  auto stored = app.data().products.find(gold.id);
  app.addToCart(stored);
  const CartKey line = app.cart().lines[0].key;
  ASSERT_TRUE(app.setLineQty(line, 10'000));
  int notified = 0;
  app.addListener([&] { ++notified; });
  const struct {
    const char* what;
    std::function<void()> act;
  } roads[] = {
      {"a tap", [&] { app.addToCart(stored); }},
      {"a scan", [&] { app.addByCode("4006381333931"); }},
      {"More", [&] { app.setLineQty(line, 10'001); }},
      {"a higher price", [&] { app.setLinePrice(line, 10'000'000'001); }},
      {"the line editor", [&] { app.setLine(line, 10'001, 9'999'999'999, Discount::none()); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    try {
      road.act();
      ADD_FAILURE() << "not refused";
    } catch (const OpError& e) {
      EXPECT_EQ(e.message(), "Check the quantity and price.");
    }
    ASSERT_EQ(app.cart().lines.size(), 1u);
    EXPECT_DOUBLE_EQ(app.cart().lines[0].qty, 10'000);
    EXPECT_EQ(app.cart().lines[0].unitPrice, 9'999'999'999);
  }
  EXPECT_EQ(notified, 0);
  // The editor judges the line as saved: a higher quantity at a lower price is taken at once.
  EXPECT_TRUE(app.setLine(line, 20'000, 100, Discount::ofPercent(5)));
  EXPECT_EQ(notified, 1);
  EXPECT_DOUBLE_EQ(app.cart().lines[0].qty, 20'000);
  EXPECT_EQ(app.cart().lines[0].discount, Discount::ofPercent(5));
  // Taking a line away is never refused.
  EXPECT_TRUE(app.setLineQty(line, 0));
  EXPECT_TRUE(app.cart().isCartEmpty());
}

TEST(AppStateStartup, LanguageFollowsTheDeviceUntilSet) {
  Harness h;
  AppServices s = h.services();
  s.preferredLocales = [] { return std::vector<std::string>{"de-DE", "en-US"}; };
  s.readAsset = [](std::string_view path) -> std::optional<std::string> {
    if (path == "assets/l10n/de.json") return std::string(R"({"Jan":"Jan.","Mar":"März"})");
    return std::nullopt;
  };
  AppState app(s);
  int notified = 0;
  app.addListener([&] { ++notified; });
  app.startLoad();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(app.translator().currentLanguageCode(), "de");
  EXPECT_EQ(app.translate("Mar"), "März");
  ASSERT_TRUE(app.setLanguage("xx").ok());
  EXPECT_EQ(app.translate("Mar"), "Mar");
  EXPECT_EQ(app.data().settings.language, "xx");
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// The last evening of a busy month and the first sale of the next: a month of 460 sales a day of
// three to four lines (its stock moves pass 8 MiB) is put in place, then the app trades through
// the month's end. Everything reads back the same, stock agrees with its moves and the customer's
// balance with the account sales.
TEST(AppStateDay, AMonthEndAtBusyShopVolume) {
  Harness h;
  h.now = makeLocalTime(2026, 3, 31, 20, 0);
  {
    // The documents are written straight to the folder (unflushed, unlike the app's saves), so
    // that setting the month up takes little of the test's time.
    std::filesystem::create_directories(h.dir.path() + "/varnel");
    auto put = [&](const std::string& name, const std::string& text) { testing::writeFileBytes(h.docPath(name), text); };
    auto listText = [](const auto& items) {
      std::string out = "[";
      for (const auto& item : items) {
        if (out.size() > 1) out.push_back(',');
        item.appendJson(out);
      }
      return out + "]";
    };
    ShopData data;
    std::string days = "[";
    data.settings.setupDone = true;
    for (int i = 0; i < 300; ++i) {
      Product p("Product number " + std::to_string(i) + " with a longer name", 100 + i);
      p.sku = "SKU-" + std::to_string(i);
      p.stock = 1'000'000;
      p.cost = 50 + i;
      data.products.put(p);
    }
    int64_t number = 0;
    for (int day = 1; day <= 31; ++day) {
      std::vector<Sale> ofDay;
      for (int s = 0; s < 460; ++s) {
        Sale sale = Sale::create();
        sale.number = "S-" + std::to_string(1'000'000 + ++number).substr(1);
        sale.time = makeLocalTime(2026, 3, day, 8, 0) + std::chrono::seconds(s * 90);
        sale.cashier = "Ana";
        int64_t total = 0;
        for (int l = 0; l < 3 + (s % 2); ++l) {
          const auto& p = data.products.at(static_cast<size_t>((s * 7 + l * 13 + day) % 300));
          SaleLine line;
          line.productId = p->id;
          line.name = p->name;
          line.sku = p->sku;
          line.qty = 1;
          line.unitPrice = line.gross = line.total = p->price;
          line.unitCost = p->cost;
          total += line.total;
          sale.lines.push_back(line);
          p->stock -= 1;
          StockMove move;
          move.productId = p->id;
          move.productName = p->name;
          move.delta = -1;
          move.reason = MoveReason::sale;
          move.time = sale.time;
          move.ref = sale.number;
          move.unitCost = p->cost;
          data.moves.push_back(move);
        }
        sale.payments.push_back({PayMethod::cash, total});
        ofDay.push_back(std::move(sale));
      }
      const std::string key = dayKey(makeLocalTime(2026, 3, day, 12, 0));
      put(salesDocumentName(key), listText(ofDay));
      days += (day > 1 ? ",\"" : "\"") + key + "\"";
    }
    put("days.json", days + "]");
    put("moves-2026-03.json", listText(data.moves));
    std::vector<Product> products;
    for (const auto& p : data.products) products.push_back(*p);
    put("products.json", listText(products));
    std::string settings;
    data.settings.appendJson(settings);
    put("settings.json", settings);
    put("counters.json", "{\"sale\":" + std::to_string(number) + ",\"refund\":0}");
    ASSERT_GT(std::filesystem::file_size(h.docPath("moves-2026-03.json")), kMaxDocumentBytes);
  }

  AppState app(h.services());
  app.startLoad();
  ASSERT_FALSE(app.loadError());
  ASSERT_EQ(app.data().sales.size(), 31u * 460u);
  std::map<std::string, double> stockBefore;
  for (const auto& p : app.data().products) stockBefore[p->id] = p->stock;
  const size_t movesBefore = app.data().moves.size();

  Customer maya("Maya");
  ASSERT_TRUE(app.saveCustomer(maya).ok());
  auto product = [&](size_t i) { return app.data().products.at(i); };
  for (size_t i = 0; i < 4; ++i) app.addToCart(product(i * 11));
  auto cash = app.checkout({Payment{PayMethod::cash, 100'000}});
  ASSERT_TRUE(cash.save.ok()) << *cash.save.error;
  EXPECT_EQ(cash.value.number, "S-014261");
  app.addToCart(product(5));
  app.setCartCustomer(app.data().customers.find(maya.id));
  auto account = app.checkout({Payment{PayMethod::credit, computeCartTotals(app.cart(), app.data().settings).total}});
  ASSERT_TRUE(account.save.ok());
  ASSERT_TRUE(app.performRefund(cash.value, {{0, 1}}, PayMethod::cash, true).save.ok());
  ASSERT_TRUE(app.receiveStockAndSave({ReceiveLine{product(7), 24, 60}}, 0, "", nullptr).save.ok());
  h.now = makeLocalTime(2026, 4, 1, 8, 5);
  app.addToCart(product(9));
  auto april = app.checkout({Payment{PayMethod::card, product(9)->price}});
  ASSERT_TRUE(april.save.ok());
  EXPECT_EQ(april.value.number, "S-014263");

  AppState again(h.services());
  again.startLoad();
  ASSERT_FALSE(again.loadError());
  EXPECT_EQ(again.data().sales.size(), app.data().sales.size());
  EXPECT_EQ(listJson(again.data().moves), listJson(app.data().moves));
  EXPECT_EQ(mapJson(again.data().products), mapJson(app.data().products));
  EXPECT_EQ(again.data().customers.find(maya.id)->balance, account.value.total());
  EXPECT_EQ(again.data().counters["sale"], 14263);
  // Stock moved exactly by the month end's moves.
  std::map<std::string, double> moved;
  for (size_t i = movesBefore; i < again.data().moves.size(); ++i)
    moved[again.data().moves[i].productId] += again.data().moves[i].delta;
  for (const auto& p : again.data().products)
    EXPECT_NEAR(p->stock, stockBefore[p->id] + moved[p->id], 1e-9) << p->name;
  const std::string record = h.dir.path() + "/varnel/intent.journal";
  EXPECT_TRUE(!std::filesystem::exists(record) || std::filesystem::file_size(record) == 0);
}

}  // namespace
}  // namespace varnel
