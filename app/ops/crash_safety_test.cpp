// Every action's saves are all or nothing across a crash. A small shop trades through a handful of
// actions on a data folder in memory; at every file step of every action the folder is cut off:
//   - by a power cut (every state it may leave: unflushed data lost, unflushed folder changes lost
//     from any point on),
//   - by a killed process (every finished step kept),
//   - by a failing disk (the step fails; the run goes on and later actions write what is owed).
// A new run on what is left must load without error, hold every action that had completed, hold
// the interrupted action wholly or not at all, and keep every figure in agreement: stock with its
// moves, balances with sales on account, refunds to the account and ledger payments, and numbers
// unique.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "model/rounding.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "storage/backup.h"
#include "storage/memory_file_ops_test_util.h"

namespace varnel {
namespace {

using testing::CrashStop;
using testing::FolderImage;
using testing::MemoryFileOps;

// The counts that tell which actions a folder holds.
struct Counts {
  size_t sales = 0, moves = 0, entries = 0, shifts = 0;
  int64_t teaPrice = 0;
  double teaStock = 0;
  int64_t customerBalance = 0, supplierBalance = 0;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << "{sales " << c.sales << ", moves " << c.moves << ", entries " << c.entries << ", shifts "
            << c.shifts << ", tea price " << c.teaPrice << ", tea stock " << c.teaStock << ", balances "
            << c.customerBalance << "/" << c.supplierBalance << "}";
}

// The actions of `trade` (counted from 1) that restore a backup.
bool isRestoreAction(size_t action) { return action == 10 || action == 13; }

struct ShopRun {
  std::shared_ptr<MemoryFileOps> ops;
  // The clock. A first run starts on the last day of a year: its second day of trade opens a new
  // day, month and year.
  LocalTime now;
  int64_t highestSale = 0;  // the highest sale number handed out and put on record
  std::vector<std::string> handedOut;  // every sale number handed out, in order
  bool undone = false;  // an action failed whole (its intent record could not be written)
  std::unique_ptr<AppState> app;

  // A run that starts at `at`: a restart runs at the time of the cut.
  explicit ShopRun(std::shared_ptr<MemoryFileOps> files, LocalTime at = makeLocalTime(2026, 12, 31, 9, 0))
      : ops(std::move(files)), now(at) {
    AppServices s;
    s.appSupportFolder = [] { return std::optional<std::string>("/home/shop"); };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    s.fileOps = ops;
    app = std::make_unique<AppState>(s);
    app->startLoad();
  }

  std::shared_ptr<Product> product(const std::string& name) {
    for (const auto& p : app->data().products)
      if (p->name == name) return p;
    return nullptr;
  }
  std::shared_ptr<Customer> customer() { return app->data().customers.at(0); }
  std::shared_ptr<Supplier> supplier() { return app->data().suppliers.at(0); }

  Counts counts() {
    Counts c{app->data().sales.size(), app->data().moves.size(), app->data().entries.size(),
             app->data().shifts.size()};
    if (auto tea = product("Tea")) {
      c.teaPrice = tea->price;
      c.teaStock = tea->stock;
    }
    if (!app->data().customers.empty()) c.customerBalance = customer()->balance;
    if (!app->data().suppliers.empty()) c.supplierBalance = supplier()->balance;
    return c;
  }

  ActionResult<Sale> sell(std::initializer_list<std::pair<const char*, int>> lines, bool onAccount) {
    for (const auto& [name, qty] : lines)
      for (int i = 0; i < qty; ++i) app->addToCart(product(name));
    if (onAccount) app->setCartCustomer(customer());
    const int64_t due = computeCartTotals(app->cart(), app->data().settings).total;
    ActionResult<Sale> sold;
    try {
      sold = app->checkout({Payment{onAccount ? PayMethod::credit : PayMethod::cash, due}});
    } catch (const StorageError&) {
      // The sale failed whole and its cart is back: the trade goes on without it.
      app->clearCart();
      throw;
    }
    // A sale whose saves were refused (after a restore that failed part-way) is not on record.
    if (!sold.save.blocked) highestSale = std::max<int64_t>(highestSale, std::stoll(sold.value.number.substr(2)));
    handedOut.push_back(sold.value.number);
    return sold;
  }

  // Runs an action; one that failed whole (StorageError, memory as before it) is reported as a
  // failed save and marks the run as gone off the reference's road.
  SaveOutcome attempt(const std::function<SaveOutcome()>& action) {
    try {
      return action();
    } catch (const StorageError& e) {
      undone = true;
      return SaveOutcome{e.what()};
    }
  }

  // Saves a backup to a file as the Settings screen does. A backup that could not be saved is
  // missing when it is restored, and that restore fails.
  std::optional<std::string> backupError;
  void saveBackup(const std::string& file) {
    try {
      app->saveBackupForApp(file);
    } catch (const StorageError& e) {
      backupError = e.what();
    }
  }

  // A restore by either road: the one action with the backup's text (restoreBackupAndReload), or
  // the Settings screen's, from the backup's file in two parts (the folder's work, then the app's).
  SaveOutcome restore(const std::string& textOrFile, bool settingsRoad) {
    try {
      if (settingsRoad) app->finishRestore(app->restoreFileInFolder(textOrFile));
      else app->restoreBackupAndReload(textOrFile);
      return {};
    } catch (const std::exception& e) {
      return SaveOutcome{e.what()};
    }
  }

  void setUp() {
    app->dataToLayOut().settings.setupDone = true;
    app->dataToLayOut().settings.cashierName = "Ana";
    app->saveSettingsChange(app->data().settings);
    Product tea("Tea", 250);
    tea.cost = 100;
    tea.stock = 10;
    app->saveProduct(tea);
    Product bread("Bread", 300);
    bread.stock = 5;
    app->saveProduct(bread);
    app->saveCustomer(Customer("Maya"));
    app->saveSupplier(Supplier("Farm"));
  }

  // The actions under test; `done` is called after each one returns, with its save outcome.
  // Backups taken along the way are restored later, by both roads: the first drops a later day,
  // month and year (their sales, moves and ledger entries), the second, saved to a file and
  // restored from it, one sale of its own day.
  void trade(const std::function<void(const SaveOutcome&)>& done) {
    done(attempt([&] { return sell({{"Tea", 2}}, false).save; }));
    std::optional<Sale> onAccount;
    done(attempt([&] {
      auto sold = sell({{"Bread", 1}, {"Tea", 1}}, true);
      onAccount = sold.value;
      return sold.save;
    }));
    // A sale that failed whole has nothing to refund.
    done(onAccount ? attempt([&] { return app->performRefund(*onAccount, {{0, 1}}, PayMethod::credit, true).save; })
                   : SaveOutcome{"no sale to refund"});
    done(attempt([&] { return app->recordCustomerPaymentAndSave(customer(), 200, PayMethod::cash); }));
    const std::string lastYear = app->buildBackupForApp();
    done(attempt([&] { return app->receiveStockAndSave({ReceiveLine{product("Tea"), 5, 120}}, 200, "", supplier()).save; }));
    done(attempt([&] { return app->recordSupplierPaymentAndSave(supplier(), 100); }));
    done(attempt([&] { return app->countStockAndSave(product("Bread"), "shelf", 3); }));
    now += std::chrono::hours(24);  // a new day: its document joins the day list
    done(attempt([&] { return sell({{"Tea", 1}}, false).save; }));
    done(attempt([&] { return app->recordCustomerPaymentAndSave(customer(), 100, PayMethod::cash); }));
    const std::string thisMorning = "/home/shop/this-morning.json";
    saveBackup(thisMorning);
    done(restore(lastYear, false));  // 10
    done(attempt([&] { return sell({{"Tea", 1}}, false).save; }));
    Product tea = *product("Tea");
    tea.price = 275;
    done(attempt([&] { return app->saveProduct(tea); }));
    done(restore(thisMorning, true));  // 13
    done(attempt([&] { return sell({{"Tea", 1}}, false).save; }));
    done(attempt([&] { return app->openShiftAndSave(1000); }));
  }
};

// Every figure of the shop agrees with the records it comes from.
void expectFiguresAgree(const ShopData& data, const std::string& where) {
  for (const auto& p : data.products) {
    if (!p->trackStock) continue;
    double moved = 0;
    for (const auto& m : data.moves)
      if (m.productId == p->id) moved += m.delta;
    EXPECT_NEAR(p->stock, roundQty3(moved), 1e-9) << p->name << " stock vs moves, " << where;
  }
  for (const auto& c : data.customers) {
    int64_t owed = 0;
    for (const auto& s : data.sales) {
      if (s.customerId != c->id) continue;
      for (const auto& pay : s.payments)
        if (pay.method == PayMethod::credit) owed += s.kind == SaleKind::sale ? pay.amount : -pay.amount;
    }
    for (const auto& e : data.entries)
      if (e.party == "customer" && e.partyId == c->id) owed -= e.amount;
    EXPECT_EQ(c->balance, owed) << c->name << " balance, " << where;
  }
  for (const auto& s : data.suppliers) {
    int64_t owed = 0;
    for (const auto& m : data.moves)
      if (m.reason == MoveReason::receive && m.note == s->name)
        owed += roundHalfAway(m.delta * static_cast<double>(m.unitCost));
    for (const auto& e : data.entries)
      if (e.party == "supplier" && e.partyId == s->id) owed -= e.amount;
    EXPECT_EQ(s->balance, owed) << s->name << " balance, " << where;
  }
  std::set<std::string> numbers;
  for (const auto& s : data.sales) {
    EXPECT_TRUE(numbers.insert(s.number).second) << s.number << " twice, " << where;
    const char* key = s.kind == SaleKind::sale ? "sale" : "refund";
    const int64_t n = std::stoll(s.number.substr(2));
    EXPECT_GE(data.counters.at(key), n) << "counter below " << s.number << ", " << where;
    if (s.kind == SaleKind::sale) {
      auto refunded = refundedQtyByLine(data, s);
      for (size_t i = 0; i < refunded.size(); ++i)
        EXPECT_LE(refunded[i], s.lines[i].qty + 1e-9) << s.number << " refunded twice, " << where;
    }
  }
}

// The counts after set-up and after each action of a run without faults.
struct Reference {
  std::vector<Counts> after;  // [0]: after set-up
  std::vector<int64_t> highestSale;  // the highest sale number handed out, after each action
  int setUpSteps = 0;
  int steps = 0;
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    r.setUpSteps = ops->steps();
    r.after.push_back(run.counts());
    r.highestSale.push_back(0);
    run.trade([&](const SaveOutcome& saved) {
      EXPECT_TRUE(saved.ok()) << *saved.error;
      r.after.push_back(run.counts());
      r.highestSale.push_back(run.highestSale);
    });
    r.steps = ops->steps();
    // Each restore brings back the shop as its backup held it, and no number comes twice.
    EXPECT_EQ(r.after[10], r.after[4]);
    EXPECT_EQ(r.after[13], r.after[9]);
    EXPECT_EQ(std::set<std::string>(run.handedOut.begin(), run.handedOut.end()).size(), run.handedOut.size());
    return r;
  }();
  return ref;
}

// A new run on `image` holds the first `completed` actions and the next one wholly or not at all.
void expectRestartHolds(const FolderImage& image, size_t completed, const std::string& where, LocalTime at) {
  ShopRun again(std::make_shared<MemoryFileOps>(image), at);
  ASSERT_FALSE(again.app->loadError()) << where;
  const Counts loaded = again.counts();
  const auto& after = reference().after;
  const bool whole = loaded == after[completed];
  const bool next = completed + 1 < after.size() && loaded == after[completed + 1];
  EXPECT_TRUE(whole || next) << where << ": loaded " << loaded << ", expected " << after[completed]
                             << (completed + 1 < after.size() ? " or the next action's" : "");
  expectFiguresAgree(again.app->data(), where);
  // No number handed out comes again, though a restore dropped its sale.
  EXPECT_GE(again.app->data().counters.at("sale"), reference().highestSale[completed]) << where;
  // The loaded intent record was applied and emptied (or dropped when torn); the next start finds
  // the same.
  const FolderImage left = again.ops->visible();
  auto record = left.find("/home/shop/varnel/intent.journal");
  EXPECT_TRUE(record == left.end() || record->second.empty()) << where;
}

TEST(CrashSafety, EveryStatePowerCutsLeaveLoadsWithEveryFigureInAgreement) {
  const Reference& ref = reference();
  ASSERT_EQ(ref.after.size(), 16u);
  auto ops = std::make_shared<MemoryFileOps>();
  ShopRun run(ops);
  run.setUp();
  size_t completed = 0;
  int checked = 0;
  ops->onStep = [&](std::vector<FolderImage> images) {
    for (size_t i = 0; i < images.size(); ++i) {
      expectRestartHolds(images[i], completed,
                         "power cut at step " + std::to_string(ops->steps()) + " image " + std::to_string(i), run.now);
      ++checked;
    }
  };
  run.trade([&](const SaveOutcome&) { ++completed; });
  ops->onStep = nullptr;
  EXPECT_GT(checked, 100);
}

TEST(CrashSafety, AProcessKilledAtAnyStepLeavesAFolderThatLoadsWhole) {
  const Reference& ref = reference();
  for (int step = ref.setUpSteps + 1; step <= ref.steps; ++step) {
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    ops->faultAt(step, MemoryFileOps::Fault::stop);
    size_t completed = 0;
    try {
      run.trade([&](const SaveOutcome&) { ++completed; });
      ADD_FAILURE() << "no stop at step " << step;
    } catch (const CrashStop&) {
    }
    expectRestartHolds(ops->visible(), completed, "killed at step " + std::to_string(step), run.now);
  }
}

TEST(CrashSafety, AFailingStepIsReportedAndWrittenByTheNextActionOrTheNextStart) {
  const Reference& ref = reference();
  for (int step = ref.setUpSteps + 1; step <= ref.steps; ++step) {
    const std::string where = "failure at step " + std::to_string(step);
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    ops->faultAt(step, MemoryFileOps::Fault::fail);
    int failures = 0;
    size_t completed = 0;
    bool restoreFailed = false;
    run.trade([&](const SaveOutcome& saved) {
      ++completed;
      if (saved.ok()) return;
      // After a restore that failed part-way the saves are refused until the next start.
      // The first failure is the step's own (a backup that could not be saved fails before the
      // restore of it).
      const std::string first = run.backupError.value_or(*saved.error);
      if (++failures == 1) {
        EXPECT_NE(first.find("injected fault"), std::string::npos) << where << ": " << first;
      }
      if (isRestoreAction(completed)) restoreFailed = true;
    });
    expectFiguresAgree(run.app->data(), where + ", in the run");
    ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run.now);
    ASSERT_FALSE(again.app->loadError()) << where;
    expectFiguresAgree(again.app->data(), where + ", after a restart");
    EXPECT_GE(again.app->data().counters.at("sale"), run.highestSale) << where;
    if (restoreFailed) {
      // The trade went on from the shop the failed restore left (the old one, or, when part of
      // the backup was in place already, the backup's, saves refused until the next start
      // finished it); the next start holds one of them whole.
      continue;
    }
    if (run.undone) {
      // An action failed whole, in memory and on disk: the trade went on without it, and the next
      // start holds what the run held.
      EXPECT_EQ(again.counts(), run.counts()) << where;
      continue;
    }
    EXPECT_LE(failures, 1) << where;
    // The run itself holds everything, and so does the next start.
    EXPECT_EQ(run.counts(), ref.after.back()) << where;
    EXPECT_EQ(again.counts(), ref.after.back()) << where;
  }
}

// An action whose saves failed part-way leaves its record on disk to finish it; the next action
// writes a record that holds both. A power cut while that record is written must not lose the
// first one: the failed action is still whole after the restart.
TEST(CrashSafety, APowerCutAfterAFailedStepKeepsTheFailedActionWhole) {
  const Reference& ref = reference();
  int checked = 0;
  for (int step = ref.setUpSteps + 1; step <= ref.steps; ++step) {
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    ops->faultAt(step, MemoryFileOps::Fault::fail);
    size_t completed = 0;
    // The steps that write the next action's record (a new file renamed over the old one, with
    // its flushes); the documents after it are the other tests' concern.
    int watching = 0;
    ops->onStep = [&](std::vector<FolderImage> images) {
      if (watching == 0) return;
      --watching;
      for (size_t i = 0; i < images.size(); ++i, ++checked)
        expectRestartHolds(images[i], completed,
                           "failure at step " + std::to_string(step) + ", power cut at step " +
                               std::to_string(ops->steps()) + " image " + std::to_string(i),
                           run.now);
    };
    bool diverged = false;
    run.trade([&](const SaveOutcome& saved) {
      ++completed;
      // A failed restore, or an action that failed whole (its record could not be written), leaves
      // the trade on another road than the reference's: not followed.
      if (!saved.ok() && (isRestoreAction(completed) || run.undone)) diverged = true;
      // Watch the action after the failed one only.
      watching = saved.ok() || diverged ? 0 : 6;
    });
    ops->onStep = nullptr;
  }
  EXPECT_GT(checked, 100);
}

// A restore replaces the data that a record left by a failed action belongs to. In every state a
// power cut may leave during the restore, a restored document never stands beside that record,
// which the next start would apply over it.
TEST(CrashSafety, APowerCutDuringARestoreNeverLeavesAnOldRecordBesideRestoredDocuments) {
  std::string backup;
  {
    ShopRun other(std::make_shared<MemoryFileOps>());
    other.setUp();
    other.app->dataToLayOut().settings.storeName = "Restored shop";
    other.app->saveSettingsChange(other.app->data().settings);
    backup = other.app->buildBackupForApp();
  }
  const std::string record = "/home/shop/varnel/intent.journal";
  const std::string settings = "/home/shop/varnel/settings.json.json";
  const std::string backupFile = "/home/shop/backup.json";
  int checked = 0;
  bool restoredSeen = false;
  for (const bool settingsRoad : {false, true}) {
    for (int step = reference().setUpSteps + 1; step <= reference().steps; ++step) {
      auto ops = std::make_shared<MemoryFileOps>();
      ShopRun run(ops);
      run.setUp();
      ops->faultAt(step, MemoryFileOps::Fault::fail);
      try {
        (void)run.sell({{"Tea", 1}, {"Bread", 1}}, true);
      } catch (const StorageError&) {
        // Its record could not be written: the sale failed whole.
      }
      ops->faultAt(0, MemoryFileOps::Fault::none);
      const FolderImage before = ops->visible();
      auto left = before.find(record);
      if (left == before.end() || left->second.empty()) continue;  // the failure left no record
      if (settingsRoad) ops->writeFile(backupFile, backup, /*flush=*/true);
      ops->onStep = [&](std::vector<FolderImage> images) {
        for (const auto& image : images) {
          ++checked;
          auto doc = image.find(settings);
          if (doc == image.end() || doc->second.find("Restored shop") == std::string::npos) continue;
          restoredSeen = true;
          auto kept = image.find(record);
          // The record beside them may be the restore's own, never the failed action's.
          EXPECT_TRUE(kept == image.end() || kept->second.empty() || !decodeIntent(kept->second))
              << "failure at step " << step << ", power cut at step " << ops->steps();
        }
      };
      EXPECT_TRUE(run.restore(settingsRoad ? backupFile : backup, settingsRoad).ok());
      ops->onStep = nullptr;
      EXPECT_EQ(run.app->data().settings.storeName, "Restored shop");
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(restoredSeen);
}

// Everything the app holds in memory, as text: the records, the counters and the current cart.
std::string memoryText(AppState& app) {
  const ShopData& d = app.data();
  std::string out;
  d.settings.appendJson(out);
  auto records = [&](const auto& map) {
    for (const auto& r : map) r->appendJson(out);
    out += "|";
  };
  auto list = [&](const auto& items) {
    for (const auto& r : items) r.appendJson(out);
    out += "|";
  };
  records(d.products);
  records(d.customers);
  records(d.suppliers);
  list(d.sales);
  list(d.moves);
  list(d.entries);
  list(d.shifts);
  list(d.held);
  out += dumpJson(countersToJson(d.counters));
  app.cart().appendJson(out);
  return out;
}

// An action whose intent record cannot be written (a full or read-only disk) fails whole: none of
// its documents is written, so a crash can never leave part of it, and memory is as it was before
// the action, so the screens never show what the folder may never get. Every action that writes
// a record is tried, on its own and after an earlier action whose record could not be emptied (so
// that even an action of one document writes a record).
TEST(CrashSafety, AnActionWhoseRecordCannotBeWrittenFailsWholeOnDiskAndInMemory) {
  struct Case {
    const char* what;
    bool recordsAlone;  // writes a record on its own (more than one document, or a day of sales)
    std::function<void(ShopRun&)> before;  // what the action needs, done first
    std::function<void(ShopRun&)> act;
  };
  const auto nothing = [](ShopRun&) {};
  const auto fillCart = [](ShopRun& run) {
    run.app->addToCart(run.product("Tea"));
    run.app->addToCart(run.product("Bread"));
    run.app->setCartCustomer(run.customer());
  };
  auto pay = [](ShopRun& run, PayMethod method) {
    const int64_t due = computeCartTotals(run.app->cart(), run.app->data().settings).total;
    (void)run.app->checkout({Payment{method, due}});
  };
  // The last sale on account (a cash sale may have come after it).
  auto accountSale = [](ShopRun& run) {
    const auto& sales = run.app->data().sales;
    return *std::find_if(sales.rbegin(), sales.rend(), [](const Sale& s) { return s.customerId.has_value(); });
  };
  const std::vector<Case> cases = {
      {"a cash sale", true, fillCart, [&](ShopRun& run) { pay(run, PayMethod::cash); }},
      {"a sale on account", true, fillCart, [&](ShopRun& run) { pay(run, PayMethod::credit); }},
      {"a refund to the account", true, [](ShopRun& run) { (void)run.sell({{"Tea", 2}}, true); },
       [=](ShopRun& run) { (void)run.app->performRefund(accountSale(run), {{0, 1}}, PayMethod::credit, true); }},
      {"a delivery paid in part", true, nothing,
       [](ShopRun& run) {
         (void)run.app->receiveStockAndSave({ReceiveLine{run.product("Tea"), 5, 120}}, 200, "", run.supplier());
       }},
      {"a supplier payment", true, nothing, [](ShopRun& run) { (void)run.app->recordSupplierPaymentAndSave(run.supplier(), 100); }},
      {"a customer payment", true, nothing,
       [](ShopRun& run) { (void)run.app->recordCustomerPaymentAndSave(run.customer(), 100, PayMethod::cash); }},
      {"a stock count", true, nothing, [](ShopRun& run) { (void)run.app->countStockAndSave(run.product("Tea"), "shelf", 4); }},
      {"a new product with stock", true, nothing,
       [](ShopRun& run) {
         Product jam("Jam", 400);
         jam.stock = 6;
         (void)run.app->saveProduct(jam);
       }},
      {"a product's new price", false, nothing,
       [](ShopRun& run) {
         Product tea = *run.product("Tea");
         tea.price = 275;
         (void)run.app->saveProduct(tea);
       }},
      {"a product deleted", false, [](ShopRun& run) { (void)run.app->saveProduct(Product("Jam", 400)); },
       [](ShopRun& run) { (void)run.app->deleteProduct(run.product("Jam")); }},
      {"a new customer", false, nothing, [](ShopRun& run) { (void)run.app->saveCustomer(Customer("Lena")); }},
      {"a customer deleted", false, [](ShopRun& run) { (void)run.app->saveCustomer(Customer("Lena")); },
       [](ShopRun& run) { (void)run.app->deleteCustomer(run.app->data().customers.at(1)); }},
      {"a new supplier", false, nothing, [](ShopRun& run) { (void)run.app->saveSupplier(Supplier("Mill")); }},
      {"a settings change", false, nothing,
       [](ShopRun& run) {
         Settings renamed = run.app->data().settings;
         renamed.storeName = "Renamed";
         (void)run.app->saveSettingsChange(renamed);
       }},
      {"a language change", false, nothing, [](ShopRun& run) { (void)run.app->setLanguage("de"); }},
      {"a shift opened", false, nothing, [](ShopRun& run) { (void)run.app->openShiftAndSave(1000); }},
      {"cash paid in", false, [](ShopRun& run) { (void)run.app->openShiftAndSave(1000); },
       [](ShopRun& run) { (void)run.app->payInOutAndSave(500, "change"); }},
      {"a shift closed", false, [](ShopRun& run) { (void)run.app->openShiftAndSave(1000); },
       [](ShopRun& run) { (void)run.app->closeShiftAndSave(1000); }},
      {"an import", false, nothing,
       [](ShopRun& run) {
         (void)run.app->applyImport(buildImportTable({{"Name", "Price"}, {"Tea", "3"}, {"Honey", "5"}}));
       }},
  };
  const std::string record = "/home/shop/varnel/intent.journal";
  auto documents = [&](const FolderImage& image) {
    FolderImage out = image;
    out.erase(record);
    out.erase(record + ".tmp");
    return out;
  };
  // The shop each case starts from: set up, and one sale made (the record's file is in place and
  // is written over); then what the action needs and, when asked, a customer payment whose record
  // could not be emptied after its documents were written.
  auto start = [&](const Case& c, bool afterUnemptied) {
    auto run = std::make_unique<ShopRun>(std::make_shared<MemoryFileOps>());
    auto prepare = [&](ShopRun& shop) {
      shop.setUp();
      (void)shop.sell({{"Bread", 1}}, false);
      c.before(shop);
    };
    prepare(*run);
    if (afterUnemptied) {
      // The same payment in a twin shop tells how many steps it takes: its last one, the
      // emptying of its record, fails here.
      ShopRun twin(std::make_shared<MemoryFileOps>());
      prepare(twin);
      const int from = twin.ops->steps();
      (void)twin.app->recordCustomerPaymentAndSave(twin.customer(), 50, PayMethod::cash);
      run->ops->faultAt(run->ops->steps() + (twin.ops->steps() - from), MemoryFileOps::Fault::fail);
      EXPECT_TRUE(run->app->recordCustomerPaymentAndSave(run->customer(), 50, PayMethod::cash).ok());
      run->ops->faultAt(0, MemoryFileOps::Fault::none);
    }
    return run;
  };
  for (const auto& c : cases) {
    for (const bool afterUnemptied : {false, true}) {
      if (!afterUnemptied && !c.recordsAlone) continue;
      const std::string shop = std::string(c.what) + (afterUnemptied ? ", after a record not emptied" : "");
      // The steps that write the action's record are those before its first document: writing it
      // (in place, or as a new file renamed over the old one) and flushing it.
      std::vector<std::pair<int, std::string>> recordSteps;  // counted from the action's start
      {
        auto twin = start(c, afterUnemptied);
        const int from = twin->ops->steps();
        c.act(*twin);
        for (int step = from + 1; step <= twin->ops->steps(); ++step) {
          if (twin->ops->stepName(step).find(".json.json") != std::string::npos) break;
          recordSteps.emplace_back(step - from, twin->ops->stepName(step));
        }
      }
      ASSERT_GE(recordSteps.size(), 2u) << shop;
      for (const auto& [failing, what] : recordSteps) {
        auto run = start(c, afterUnemptied);
        const auto& ops = run->ops;
        const std::string where = shop + ", failing: " + what;
        const FolderImage before = ops->visible();
        const std::string memory = memoryText(*run->app);
        ops->faultAt(ops->steps() + failing, MemoryFileOps::Fault::fail);
        EXPECT_THROW(c.act(*run), StorageError) << where;
        ops->faultAt(0, MemoryFileOps::Fault::none);
        EXPECT_EQ(documents(ops->visible()), documents(before)) << where;
        EXPECT_EQ(memoryText(*run->app), memory) << where;
        EXPECT_FALSE(run->app->savesBlocked()) << where;
        // The cart holds the catalogue's own records again.
        for (const auto& line : run->app->cart().lines)
          EXPECT_EQ(line.product, run->app->data().products.find(line.product->id)) << where;
        // A restart now finds the shop as memory holds it, whatever the failed write left: in
        // every state a power cut may leave, and as the running program left it.
        for (const FolderImage& image : ops->crashImages()) {
          ShopRun again(std::make_shared<MemoryFileOps>(image), run->now);
          ASSERT_FALSE(again.app->loadError()) << where;
          EXPECT_EQ(again.counts(), run->counts()) << where << ", power cut";
        }
        {
          ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run->now);
          ASSERT_FALSE(again.app->loadError()) << where;
          EXPECT_EQ(again.counts(), run->counts()) << where;
          expectFiguresAgree(again.app->data(), where + ", restart before the next action");
        }
        // The action can be made again once the disk takes it, and the next start finds it.
        c.act(*run);
        ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run->now);
        EXPECT_EQ(again.counts(), run->counts()) << where;
        expectFiguresAgree(again.app->data(), where + ", after the action made again");
      }
    }
  }
}

// When not even the record that takes the failed one's place can be written (another program
// holds the record's file, the disk went read-only), the folder may still hold the action that was
// put back: nothing more is saved over it in this run, and the banner asks for a restore. A write
// that left the record torn leaves nothing a start would do: the shop goes on.
TEST(CrashSafety, AnActionPutBackWhoseRecordCannotBeReplacedRefusesSavesOnlyWhenTheFolderMayHoldIt) {
  const std::string record = "/home/shop/varnel/intent.journal";
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> fails;
    bool blocked;
  };
  const Case cases[] = {
      {"the record written whole but not flushed",
       [&](const std::string& what) {
         return what == "cannot flush " + record || what.find(record + ".tmp") != std::string::npos;
       },
       true},
      {"the record torn by its write",
       [&](const std::string& what) { return what.find(record) != std::string::npos; }, false},
  };
  for (const Case& c : cases) {
    for (const bool onAccount : {false, true}) {
      const std::string where = std::string(c.what) + (onAccount ? ", on account" : ", cash");
      auto ops = std::make_shared<MemoryFileOps>();
      ShopRun run(ops);
      run.setUp();
      (void)run.sell({{"Bread", 1}}, false);
      const FolderImage before = ops->visible();
      const Counts counts = run.counts();
      ops->failWhen = c.fails;
      EXPECT_THROW((void)run.sell({{"Tea", 2}}, onAccount), StorageError) << where;
      ops->failWhen = nullptr;
      EXPECT_EQ(run.counts(), counts) << where;
      EXPECT_EQ(run.app->savesBlocked(), c.blocked) << where;
      if (!c.blocked) {
        // A start now finds the shop without the sale.
        ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run.now);
        EXPECT_EQ(again.counts(), counts) << where;
      }
      SaveOutcome saved = run.app->recordCustomerPaymentAndSave(run.customer(), 100, PayMethod::cash);
      if (c.blocked) {
        // Later actions change memory, but nothing reaches the folder.
        EXPECT_EQ(run.app->loadError(), std::optional<std::string>(kLoadErrorText)) << where;
        EXPECT_TRUE(saved.blocked) << where;
        EXPECT_EQ(saved.error, std::optional<std::string>(kSavesBlockedText)) << where;
        auto documentsOf = [&](FolderImage image) {
          std::erase_if(image, [&](const auto& file) { return file.first.starts_with(record); });
          return image;
        };
        EXPECT_EQ(documentsOf(ops->visible()), documentsOf(before)) << where;
      } else {
        // The next action writes its whole record over the torn one, and a start finds it alone.
        EXPECT_TRUE(saved.ok()) << where;
        EXPECT_FALSE(run.app->loadError()) << where;
        ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run.now);
        EXPECT_EQ(again.counts(), run.counts()) << where;
      }
    }
  }
}

// A restore whose documents are all in place has landed, even when its record cannot be removed
// afterwards (another program holds it): memory is the backup's, and the next save writes onto the
// backup's documents, never the shop of before the restore.
TEST(CrashSafety, ARestoreWhoseRecordCannotBeRemovedHasLanded) {
  for (const bool settingsRoad : {false, true}) {
    const std::string where = settingsRoad ? "restored from a file" : "restored from the text";
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    const Counts backedUp = run.counts();
    const std::string file = "/home/shop/backup.json";
    std::string text;
    if (settingsRoad) run.app->saveBackupForApp(file);
    else text = run.app->buildBackupForApp();
    Product jam("Jam", 400);
    jam.stock = 3;
    ASSERT_TRUE(run.app->saveProduct(jam).ok());
    ops->failWhen = [](const std::string& what) { return what == "cannot remove /home/shop/varnel/intent.journal"; };
    EXPECT_TRUE(run.restore(settingsRoad ? file : text, settingsRoad).ok()) << where;
    EXPECT_FALSE(run.app->savesBlocked()) << where;
    EXPECT_FALSE(run.product("Jam")) << where;
    EXPECT_EQ(run.counts(), backedUp) << where;
    // A start before anything else is written finishes the record again: the same shop.
    for (const FolderImage& image : {ops->visible(), ops->crashImages().front()}) {
      ShopRun again(std::make_shared<MemoryFileOps>(image), run.now);
      EXPECT_EQ(again.counts(), backedUp) << where;
      EXPECT_FALSE(again.product("Jam")) << where;
    }
    ASSERT_TRUE(run.app->saveProduct(Product("Honey", 500)).ok()) << where;
    ops->failWhen = nullptr;
    // In every state a power cut now leaves, the catalogue is the backup's with the new product.
    std::vector<FolderImage> images = ops->crashImages();
    images.push_back(ops->visible());
    for (const FolderImage& image : images) {
      ShopRun again(std::make_shared<MemoryFileOps>(image), run.now);
      ASSERT_FALSE(again.app->loadError()) << where;
      EXPECT_FALSE(again.product("Jam")) << where;
      EXPECT_TRUE(again.product("Honey")) << where;
      EXPECT_EQ(again.counts(), backedUp) << where;
      expectFiguresAgree(again.app->data(), where);
    }
  }
}

}  // namespace
}  // namespace varnel
