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
    auto sold = app->checkout({Payment{onAccount ? PayMethod::credit : PayMethod::cash, due}});
    // A sale whose saves were refused (after a restore that failed part-way) is not on record.
    if (!sold.save.blocked) highestSale = std::max<int64_t>(highestSale, std::stoll(sold.value.number.substr(2)));
    handedOut.push_back(sold.value.number);
    return sold;
  }

  // A restore by either road: the one action (restoreBackupAndReload), or the Settings screen's
  // two parts (the folder's work, then the app's).
  SaveOutcome restore(const std::string& backup, bool settingsRoad) {
    try {
      if (settingsRoad) app->finishRestore(app->restoreInFolder(backup));
      else app->restoreBackupAndReload(backup);
      return {};
    } catch (const std::exception& e) {
      return SaveOutcome{e.what()};
    }
  }

  void setUp() {
    app->data().settings.setupDone = true;
    app->data().settings.cashierName = "Ana";
    app->saveSettingsChange();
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
  // month and year (their sales, moves and ledger entries), the second one sale of its own day.
  void trade(const std::function<void(const SaveOutcome&)>& done) {
    done(sell({{"Tea", 2}}, false).save);
    auto onAccount = sell({{"Bread", 1}, {"Tea", 1}}, true);
    done(onAccount.save);
    done(app->performRefund(onAccount.value, {{0, 1}}, PayMethod::credit, true).save);
    done(app->recordCustomerPaymentAndSave(customer(), 200, PayMethod::cash));
    const std::string lastYear = app->buildBackupForApp();
    done(app->receiveStockAndSave({ReceiveLine{product("Tea"), 5, 120}}, 200, "", supplier()).save);
    done(app->recordSupplierPaymentAndSave(supplier(), 100));
    done(app->countStockAndSave(product("Bread"), "shelf", 3));
    now += std::chrono::hours(24);  // a new day: its document joins the day list
    done(sell({{"Tea", 1}}, false).save);
    done(app->recordCustomerPaymentAndSave(customer(), 100, PayMethod::cash));
    const std::string thisMorning = app->buildBackupForApp();
    done(restore(lastYear, false));  // 10
    done(sell({{"Tea", 1}}, false).save);
    Product tea = *product("Tea");
    tea.price = 275;
    done(app->saveProduct(tea));
    done(restore(thisMorning, true));  // 13
    done(sell({{"Tea", 1}}, false).save);
    done(app->openShiftAndSave(1000));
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
// `lastMayBeMissing`: the last completed action failed before any of its documents was written
// (its intent record could not be written): it may be wholly missing.
void expectRestartHolds(const FolderImage& image, size_t completed, const std::string& where, LocalTime at,
                        bool lastMayBeMissing = false) {
  ShopRun again(std::make_shared<MemoryFileOps>(image), at);
  ASSERT_FALSE(again.app->loadError()) << where;
  const Counts loaded = again.counts();
  const auto& after = reference().after;
  const bool whole = loaded == after[completed] || (lastMayBeMissing && loaded == after[completed - 1]);
  const bool next = completed + 1 < after.size() && loaded == after[completed + 1];
  EXPECT_TRUE(whole || next) << where << ": loaded " << loaded << ", expected " << after[completed]
                             << (completed + 1 < after.size() ? " or the next action's" : "");
  expectFiguresAgree(again.app->data(), where);
  // No number handed out comes again, though a restore dropped its sale.
  EXPECT_GE(again.app->data().counters.at("sale"), reference().highestSale[completed - (lastMayBeMissing ? 1 : 0)])
      << where;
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
      if (++failures == 1)
        EXPECT_NE(saved.error->find("injected fault"), std::string::npos) << where << ": " << *saved.error;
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
    bool unrecorded = false;
    FolderImage beforeAction = ops->visible();
    beforeAction.erase("/home/shop/varnel/intent.journal");
    beforeAction.erase("/home/shop/varnel/intent.journal.tmp");
    ops->onStep = [&](std::vector<FolderImage> images) {
      if (watching == 0) return;
      --watching;
      for (size_t i = 0; i < images.size(); ++i, ++checked)
        expectRestartHolds(images[i], completed,
                           "failure at step " + std::to_string(step) + ", power cut at step " +
                               std::to_string(ops->steps()) + " image " + std::to_string(i),
                           run.now, unrecorded);
    };
    bool diverged = false;
    run.trade([&](const SaveOutcome& saved) {
      ++completed;
      // A failed action that wrote none of its documents (its record failed) may be missing whole.
      FolderImage now = ops->visible();
      now.erase("/home/shop/varnel/intent.journal");
      now.erase("/home/shop/varnel/intent.journal.tmp");
      unrecorded = !saved.ok() && now == beforeAction;
      beforeAction = std::move(now);
      // A failed restore leaves the trade on another road than the reference's: not followed.
      if (!saved.ok() && isRestoreAction(completed)) diverged = true;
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
    other.app->data().settings.storeName = "Restored shop";
    other.app->saveSettingsChange();
    backup = other.app->buildBackupForApp();
  }
  const std::string record = "/home/shop/varnel/intent.journal";
  const std::string settings = "/home/shop/varnel/settings.json.json";
  int checked = 0;
  bool restoredSeen = false;
  for (int step = reference().setUpSteps + 1; step <= reference().steps; ++step) {
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    ops->faultAt(step, MemoryFileOps::Fault::fail);
    (void)run.sell({{"Tea", 1}, {"Bread", 1}}, true);
    ops->faultAt(0, MemoryFileOps::Fault::none);
    const FolderImage before = ops->visible();
    auto left = before.find(record);
    if (left == before.end() || left->second.empty()) continue;  // the failure left no record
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
    run.app->restoreBackupAndReload(backup);
    ops->onStep = nullptr;
    EXPECT_EQ(run.app->data().settings.storeName, "Restored shop");
  }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(restoredSeen);
}

// An action whose intent record cannot be written (a full or read-only disk) writes none of its
// documents: a crash then can never leave part of it. What it changed is owed, and the next action
// that can write its record writes it whole.
TEST(CrashSafety, AnActionWhoseRecordCannotBeWrittenWritesNothingOfIt) {
  struct Case {
    const char* what;
    std::function<SaveOutcome(ShopRun&)> act;
  } cases[] = {
      {"a delivery paid in part", [](ShopRun& run) {
         return run.app->receiveStockAndSave({ReceiveLine{run.product("Tea"), 5, 120}}, 200, "", run.supplier()).save;
       }},
      {"a sale on account", [](ShopRun& run) { return run.sell({{"Tea", 1}}, true).save; }},
      {"a customer payment",
       [](ShopRun& run) { return run.app->recordCustomerPaymentAndSave(run.customer(), 100, PayMethod::cash); }},
  };
  const std::string record = "/home/shop/varnel/intent.journal";
  auto documents = [&](const FolderImage& image) {
    FolderImage out = image;
    out.erase(record);
    out.erase(record + ".tmp");
    return out;
  };
  for (const auto& c : cases) {
    auto ops = std::make_shared<MemoryFileOps>();
    ShopRun run(ops);
    run.setUp();
    (void)run.sell({{"Bread", 1}}, false);  // the record's file is in place: it is written over
    const FolderImage before = ops->visible();
    ops->faultAt(ops->steps() + 1, MemoryFileOps::Fault::fail);
    EXPECT_FALSE(c.act(run).ok()) << c.what;
    ops->faultAt(0, MemoryFileOps::Fault::none);
    EXPECT_EQ(documents(ops->visible()), documents(before)) << c.what;
    // A restart now finds the shop as it was before the action, whole.
    {
      ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run.now);
      ASSERT_FALSE(again.app->loadError()) << c.what;
      expectFiguresAgree(again.app->data(), std::string(c.what) + ", restart before the next action");
    }
    // The next action writes it with its own.
    const Counts inRun = run.counts();
    EXPECT_TRUE(run.app->saveCustomer(Customer("Lena")).ok()) << c.what;
    ShopRun again(std::make_shared<MemoryFileOps>(ops->visible()), run.now);
    EXPECT_EQ(again.counts(), inRun) << c.what;
    expectFiguresAgree(again.app->data(), std::string(c.what) + ", after the next action");
  }
}

}  // namespace
}  // namespace varnel
