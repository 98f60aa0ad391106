#include "storage/data_store.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/record_text_test_util.h"
#include "storage/memory_file_ops_test_util.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using varnel::testing::fileExists;
using varnel::testing::readFileBytes;
using varnel::testing::TempDir;
using varnel::testing::UnreadableFile;
using varnel::testing::writeFileBytes;
using varnel::testing::writerArray;

LocalTime at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0, int us = 0) {
  return makeLocalTime(y, mo, d, h, mi, s, us);
}

Sale sale(std::string id, LocalTime time, std::string number = "", std::string note = "") {
  Sale s;
  s.id = std::move(id);
  s.number = std::move(number);
  s.time = time;
  s.note = std::move(note);
  SaleLine line;
  line.productId = "p1";
  line.name = "Tea";
  line.qty = 1.5;
  line.unitPrice = 250;
  line.total = 375;
  s.lines.push_back(line);
  s.payments.push_back({PayMethod::card, 375});
  return s;
}

StockMove move(std::string ref, LocalTime time) {
  StockMove m;
  m.productId = "p1";
  m.delta = -1;
  m.reason = MoveReason::sale;
  m.ref = std::move(ref);
  m.time = time;
  return m;
}

LedgerEntry entry(std::string id, LocalTime time) {
  LedgerEntry e;
  e.id = std::move(id);
  e.party = "customer";
  e.partyId = "c1";
  e.amount = 500;
  e.time = time;
  return e;
}

Shift shift(std::string id, LocalTime openedAt) {
  Shift s;
  s.id = std::move(id);
  s.openedAt = openedAt;
  s.openingFloat = 1000;
  return s;
}

template <class T> std::vector<std::string> idsOf(const std::vector<T>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

std::vector<std::string> refsOf(const std::vector<StockMove>& moves) {
  std::vector<std::string> refs;
  for (const auto& m : moves) refs.push_back(m.ref);
  return refs;
}

class DataStoreTest : public ::testing::Test {
 protected:
  const LocalTime now_ = at(2025, 6, 3, 12);

  DataStore newStore() {
    return DataStore(
        DataFolder::createDataFolder([this] { return std::optional<std::string>(tmp_.path()); }));
  }
  std::string dataDir() const { return tmp_.path() + "/varnel"; }
  std::string fileOf(const std::string& name) const { return dataDir() + "/" + name + ".json"; }
  void putDoc(const std::string& name, const std::string& text) {
    fs::create_directories(dataDir());
    writeFileBytes(fileOf(name), text);
  }
  std::string docText(const std::string& name) const { return readFileBytes(fileOf(name)); }
  Json docJson(const std::string& name) const { return Json::parse(docText(name)); }
  std::vector<std::string> keptAside(const std::string& name) const {
    std::vector<std::string> found;
    if (!fs::exists(dataDir())) return found;
    const std::string prefix = name + ".json" + DataFolder::keptAsideSuffix();
    for (const auto& e : fs::directory_iterator(dataDir())) {
      std::string f = testing::pathText(e.path().filename());
      if (f.rfind(prefix, 0) == 0) found.push_back(testing::pathText(e.path()));
    }
    return found;
  }
  // A directory where the document's temporary file goes makes its next write fail.
  void blockWrites(const std::string& name) { fs::create_directories(fileOf(name) + ".tmp"); }
  void unblockWrites(const std::string& name) { fs::remove(fileOf(name) + ".tmp"); }

  TempDir tmp_;
};

// ---- Start-up load -----------------------------------------------------------------------

TEST_F(DataStoreTest, AFreshFolderLoadsTheDefaultStoreAndWritesNothing) {
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);

  EXPECT_EQ(data.settings, Settings{});
  EXPECT_TRUE(data.products.empty());
  EXPECT_TRUE(data.sales.empty());
  EXPECT_TRUE(data.shifts.empty());
  EXPECT_TRUE(data.held.empty());
  EXPECT_EQ(dumpJson(countersToJson(data.counters)), R"({"sale":0,"refund":0})");
  EXPECT_THAT(store.days(), IsEmpty());
  EXPECT_THAT(store.loadedDays(), IsEmpty());
  EXPECT_THAT(store.loadedMonths(), ElementsAre("2025-05", "2025-06"));
  EXPECT_THAT(store.loadedYears(), ElementsAre(2025));
  EXPECT_TRUE(fs::is_empty(dataDir()));
}

TEST_F(DataStoreTest, EverySavedDocumentLoadsBack) {
  ShopData data;
  data.settings.storeName = "Corner Shop";
  data.settings.currency = Currency{"EUR", "\xE2\x82\xAC", 2, true};
  data.settings.setupDone = true;
  Product tea("Tea", 250);
  tea.taxRate = 7.5;
  Product jam("Jam", 399);
  jam.stock = 2.125;
  data.products.put(tea);
  data.products.put(jam);
  data.customers.put(Customer("Ada"));
  data.suppliers.put(Supplier("Mill"));
  data.counters = {{"sale", 2}, {"refund", 1}, {"layaway", 4}};
  data.shifts = {shift("sh1", at(2025, 6, 2, 8)), shift("sh2", at(2025, 6, 3, 8))};
  Cart cart = Cart::create(at(2025, 6, 3, 11));
  cart.lines.push_back(CartLine{data.products.find(tea.id), 2, 250, Discount::ofPercent(10)});
  cart.customer = data.customers.at(0);
  cart.note = "back later";
  data.held.push_back(cart);
  data.sales = {sale("s1", at(2025, 6, 2, 9), "S-000001"), sale("s2", at(2025, 6, 3, 9), "S-000002"),
                sale("r1", at(2025, 6, 3, 10), "R-000001")};
  data.moves = {move("m-may", at(2025, 5, 31, 23)), move("m-jun", at(2025, 6, 3, 9))};
  data.entries = {entry("e1", at(2025, 6, 3, 9, 30))};

  DataStore store = newStore();
  store.saveSettings(data);
  store.saveProducts(data);
  store.saveCustomers(data);
  store.saveSuppliers(data);
  store.saveCounters(data);
  store.saveShifts(data);
  store.saveHeldSales(data);
  for (const auto& s : std::vector<Sale>(data.sales)) store.saveSalesDay(data, s.time);
  for (const auto& m : std::vector<StockMove>(data.moves)) store.saveMovesMonth(data, m.time);
  store.saveEntriesYear(data, at(2025, 6, 3));

  DataStore again = newStore();
  ShopData back = again.loadAllData(now_);
  EXPECT_EQ(back.settings, data.settings);
  ASSERT_EQ(back.products.size(), 2u);
  EXPECT_EQ(*back.products.at(0), tea);
  EXPECT_EQ(*back.products.at(1), jam);
  EXPECT_EQ(*back.customers.at(0), *data.customers.at(0));
  EXPECT_EQ(*back.suppliers.at(0), *data.suppliers.at(0));
  EXPECT_EQ(dumpJson(countersToJson(back.counters)), R"({"sale":2,"refund":1,"layaway":4})");
  EXPECT_EQ(back.shifts, data.shifts);
  ASSERT_EQ(back.held.size(), 1u);
  EXPECT_EQ(back.held[0].toJson(), cart.toJson());
  EXPECT_EQ(back.sales, data.sales);
  EXPECT_EQ(back.moves, data.moves);
  EXPECT_EQ(back.entries, data.entries);
  EXPECT_THAT(again.days(), ElementsAre("2025-06-02", "2025-06-03"));
}

TEST_F(DataStoreTest, StartupReadsTheDaysOfTheLast92DaysAndLaterOnes) {
  // 12:00 on 3 June minus 92 x 24 hours is 3 March.
  putDoc("days.json", R"(["2025-03-02","2025-03-03","2025-06-04"])");
  putDoc("sales-2025-03-02.json", writerArray(std::vector{sale("mar2", at(2025, 3, 2))}));
  putDoc("sales-2025-03-03.json", writerArray(std::vector{sale("mar3", at(2025, 3, 3, 0, 0))}));
  putDoc("sales-2025-06-04.json", writerArray(std::vector{sale("jun4", at(2025, 6, 4))}));

  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  EXPECT_THAT(idsOf(data.sales), ElementsAre("mar3", "jun4"));
  EXPECT_THAT(store.loadedDays(), ElementsAre("2025-03-03", "2025-06-04"));

  // A report that asks for 2 March reads it, in time order with the rest.
  store.loadSalesInRange(data, at(2025, 3, 1, 0), at(2025, 3, 2, 0));
  EXPECT_THAT(idsOf(data.sales), ElementsAre("mar2", "mar3", "jun4"));
  EXPECT_THAT(store.loadedDays(), ElementsAre("2025-03-02", "2025-03-03", "2025-06-04"));
}

TEST_F(DataStoreTest, DayListShapes) {
  struct Case {
    const char* text;  // nullptr: no document
    bool fails;
    std::vector<std::string> days;
  };
  const std::vector<Case> cases = {
      {nullptr, false, {}},
      {R"(["2025-06-02","2025-06-01"])", false, {"2025-06-02", "2025-06-01"}},  // document order
      {"[]", false, {}},
      {R"({"a":1})", true, {}},
      {"[1]", true, {}},
      {R"(["2025-06-01",2])", true, {}},
      {R"("2025-06-01")", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "absent");
    fs::remove_all(dataDir());
    if (c.text) putDoc("days.json", c.text);
    DataStore store = newStore();
    if (c.fails) {
      EXPECT_THROW(store.loadAllData(now_), ReadError);
    } else {
      store.loadAllData(now_);
      EXPECT_EQ(store.days(), c.days);
    }
  }
}

TEST_F(DataStoreTest, RecordListsOfTheWrongShape) {
  struct Case {
    const char* doc;
    const char* text;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"products.json", R"({"id":"x"})", false},
      {"products.json", "[1]", true},
      {"products.json", R"([{"id":"a"},[]])", true},
      {"customers.json", R"({"id":"x"})", false},
      {"customers.json", "[1]", true},
      {"suppliers.json", "[null]", true},
      {"shifts.json", R"("x")", false},
      {"shifts.json", "[true]", true},
      {"held.json", R"({"id":"x"})", false},
      {"held.json", "[1]", true},
      {"held.json", R"([{"id":"h","note":5}])", true},           // held carts are read strictly
      {"settings.json", R"({"currency":{"code":5}})", true},     // so is the currency
      {"settings.json", R"({"currency":{"decimals":"2"}})", true},
      {"moves-2025-06.json", "[1]", true},
      {"entries-2025.json", "[1]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.doc) + " " + c.text);
    fs::remove_all(dataDir());
    putDoc(c.doc, c.text);
    DataStore store = newStore();
    if (c.fails) {
      EXPECT_THROW(store.loadAllData(now_), ReadError);
    } else {
      ShopData data = store.loadAllData(now_);
      EXPECT_TRUE(data.products.empty());
      EXPECT_TRUE(data.customers.empty());
      EXPECT_TRUE(data.shifts.empty());
      EXPECT_TRUE(data.held.empty());
    }
  }
}

TEST_F(DataStoreTest, AListedDayInTheWindowWithANonObjectSaleFailsTheLoad) {
  putDoc("days.json", R"(["2025-06-01"])");
  putDoc("sales-2025-06-01.json", "[1]");
  DataStore store = newStore();
  EXPECT_THROW(store.loadAllData(now_), ReadError);
  EXPECT_THAT(store.loadedDays(), ElementsAre("2025-06-01"));  // marked before reading, stays marked
}

TEST_F(DataStoreTest, ALaterDuplicateIdReplacesTheRecordInItsFirstPlace) {
  putDoc("products.json", R"([{"id":"x","name":"First","price":100},{"id":"y","name":"Other"},)"
                          R"({"id":"x","name":"Second","price":250}])");
  ShopData data = newStore().loadAllData(now_);
  ASSERT_EQ(data.products.size(), 2u);
  EXPECT_EQ(data.products.at(0)->id, "x");
  EXPECT_EQ(data.products.at(0)->name, "Second");
  EXPECT_EQ(data.products.at(0)->price, 250);
  EXPECT_EQ(data.products.at(1)->id, "y");
}

TEST_F(DataStoreTest, Counters) {
  struct Case {
    const char* text;
    const char* loaded;
  };
  const std::vector<Case> cases = {
      {R"({"sale":"12","refund":3.9})", R"({"sale":0,"refund":3})"},
      {R"({"layaway":7,"sale":12,"refund":-1.5,"flag":true,"none":null})",
       R"({"sale":12,"refund":-1,"layaway":7})"},
      {"[5]", R"({"sale":0,"refund":0})"},
      {"{}", R"({"sale":0,"refund":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    putDoc("counters.json", c.text);
    ShopData data = newStore().loadAllData(now_);
    EXPECT_EQ(dumpJson(countersToJson(data.counters)), c.loaded);
  }
}

TEST_F(DataStoreTest, CountersAreRaisedToTheHighestLoadedNumberAndNeverLowered) {
  putDoc("counters.json", R"({"sale":5,"refund":9})");
  putDoc("days.json", R"(["2025-01-02","2025-06-02","2025-06-03"])");
  // Out of the start-up window: not read, so not counted.
  putDoc("sales-2025-01-02.json", writerArray(std::vector{sale("old", at(2025, 1, 2), "S-000999")}));
  putDoc("sales-2025-06-02.json", writerArray(std::vector{sale("a", at(2025, 6, 2), "S-000123")}));
  putDoc("sales-2025-06-03.json",
         writerArray(std::vector{sale("b", at(2025, 6, 3, 9), "R-000007"),
                             sale("c", at(2025, 6, 3, 10), "X-000500"),
                             sale("d", at(2025, 6, 3, 11), "S-abc"), sale("e", at(2025, 6, 3, 11), "")}));

  ShopData data = newStore().loadAllData(now_);
  EXPECT_EQ(data.counters["sale"], 123);
  EXPECT_EQ(data.counters["refund"], 9);
}

// ---- Days of sales -----------------------------------------------------------------------

TEST_F(DataStoreTest, ADayThatListsASaleAlreadyInMemoryAddsOnlyTheOthers) {
  putDoc("sales-2025-02-01.json",
         writerArray(std::vector{sale("b", at(2025, 2, 1, 9)), sale("a", at(2025, 2, 1, 10), "", "disk"),
                             sale("c", at(2025, 2, 1, 11))}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  data.sales.push_back(sale("a", at(2025, 2, 1, 10), "", "memory"));

  store.loadSalesDay(data, "2025-02-01");
  EXPECT_THAT(idsOf(data.sales), ElementsAre("b", "a", "c"));
  EXPECT_EQ(data.sales[1].note, "memory");

  // Read once per run: a second call leaves memory alone.
  putDoc("sales-2025-02-01.json", writerArray(std::vector{sale("z", at(2025, 2, 1, 12))}));
  store.loadSalesDay(data, "2025-02-01");
  EXPECT_EQ(data.sales.size(), 3u);
}

TEST_F(DataStoreTest, SalesAlreadyInMemoryAreSkippedWhereverTheyStandInTheDay) {
  // Each sale of a day is looked up only after the next one is read; the first, the last, runs
  // of known sales and all of them must still be the ones left out.
  const struct {
    std::vector<std::string> inMemory;
    std::vector<std::string> kept;
  } cases[] = {
      {{}, {"a", "b", "c", "d", "e"}},
      {{"a"}, {"a", "b", "c", "d", "e"}},
      {{"e"}, {"a", "b", "c", "d", "e"}},
      {{"a", "e"}, {"a", "b", "c", "d", "e"}},
      {{"b", "c"}, {"a", "b", "c", "d", "e"}},
      {{"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
      {{"a", "c", "e"}, {"a", "b", "c", "d", "e"}},
  };
  std::vector<Sale> day;
  for (const char* id : {"a", "b", "c", "d", "e"})
    day.push_back(sale(id, at(2025, 2, 1, 9) + std::chrono::minutes(day.size()), "", "disk"));
  putDoc("sales-2025-02-01.json", writerArray(day));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inMemory));
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    for (const auto& d : day)
      if (std::find(c.inMemory.begin(), c.inMemory.end(), d.id) != c.inMemory.end()) {
        Sale mine = d;
        mine.note = "memory";
        data.sales.push_back(mine);
      }
    store.loadSalesDay(data, "2025-02-01");
    EXPECT_THAT(idsOf(data.sales), ::testing::ElementsAreArray(c.kept));
    for (const auto& s : data.sales) {
      const bool known = std::find(c.inMemory.begin(), c.inMemory.end(), s.id) != c.inMemory.end();
      EXPECT_EQ(s.note, known ? "memory" : "disk") << s.id;
    }
  }
}

TEST_F(DataStoreTest, TwoRecordsOfOneDayWithTheSameIdAreBothKeptAndBothWrittenBack) {
  putDoc("days.json", R"(["2025-06-03"])");
  putDoc("sales-2025-06-03.json", writerArray(std::vector{sale("dup", at(2025, 6, 3, 9), "S-000001", "one"),
                                                      sale("dup", at(2025, 6, 3, 10), "S-000002", "two")}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  ASSERT_EQ(data.sales.size(), 2u);

  data.sales.push_back(sale("new", at(2025, 6, 3, 11), "S-000003"));
  store.saveSalesDay(data, at(2025, 6, 3, 11));
  EXPECT_EQ(docJson("sales-2025-06-03.json").size(), 3u);
}

TEST_F(DataStoreTest, ADayWhoseReadFailedIsNotTriedAgain) {
  putDoc("sales-2025-01-05.json", "[1]");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  EXPECT_THROW(store.loadSalesDay(data, "2025-01-05"), ReadError);
  EXPECT_NO_THROW(store.loadSalesDay(data, "2025-01-05"));
  EXPECT_TRUE(store.loadedDays().count("2025-01-05"));
}

TEST_F(DataStoreTest, ARangeThatFailsHalfwayLeavesTheSalesInTimeOrder) {
  putDoc("days.json", R"(["2025-01-01","2025-01-02","2025-06-03"])");
  putDoc("sales-2025-01-01.json", writerArray(std::vector{sale("jan1", at(2025, 1, 1))}));
  putDoc("sales-2025-01-02.json", "[1]");
  putDoc("sales-2025-06-03.json", writerArray(std::vector{sale("today", at(2025, 6, 3, 9))}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);

  EXPECT_THROW(store.loadSalesInRange(data, at(2025, 1, 1), at(2025, 1, 2)), ReadError);
  EXPECT_THAT(idsOf(data.sales), ElementsAre("jan1", "today"));
}

TEST_F(DataStoreTest, ARangeUsesTheListedDaysBothEndsIncluded) {
  putDoc("days.json", R"(["2025-01-01","2025-01-02","2025-01-03","2025-01-04"])");
  for (int d = 1; d <= 4; ++d) {
    std::string key = "2025-01-0" + jsonIntText(d);
    putDoc("sales-" + key + ".json", writerArray(std::vector{sale(key, at(2025, 1, d))}));
  }
  // A day whose document is in the folder belongs to the list even when "days.json" misses it.
  putDoc("sales-2025-01-05.json", writerArray(std::vector{sale("unlisted", at(2025, 1, 5))}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  store.loadSalesInRange(data, at(2025, 1, 2, 23, 59), at(2025, 1, 4, 0, 0));
  EXPECT_THAT(idsOf(data.sales), ElementsAre("2025-01-02", "2025-01-03", "2025-01-04"));
  store.loadSalesInRange(data, at(2025, 1, 5, 0, 0), at(2025, 1, 5, 0, 0));
  EXPECT_THAT(idsOf(data.sales), ElementsAre("2025-01-02", "2025-01-03", "2025-01-04", "unlisted"));
}

TEST_F(DataStoreTest, TheFirstSaleOfADayKeepsTheDayListAscendingAfterTheClockWasSetBack) {
  putDoc("days.json", R"(["2025-06-01","2025-06-03"])");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);

  data.sales.push_back(sale("back", at(2025, 5, 20, 10)));
  store.saveSalesDay(data, at(2025, 5, 20, 10));
  EXPECT_EQ(docText("days.json"), R"(["2025-05-20","2025-06-01","2025-06-03"])");
  EXPECT_THAT(store.days(), ElementsAre("2025-05-20", "2025-06-01", "2025-06-03"));
  EXPECT_TRUE(store.loadedDays().count("2025-05-20"));

  // A day already listed does not rewrite the list: a blocked write of it is never attempted.
  blockWrites("days.json");
  data.sales.push_back(sale("back2", at(2025, 5, 20, 11)));
  EXPECT_NO_THROW(store.saveSalesDay(data, at(2025, 5, 20, 11)));
  EXPECT_THAT(idsOf(newStore().loadAllData(at(2025, 5, 20, 12)).sales), ElementsAre("back", "back2"));
}

TEST_F(DataStoreTest, ADayDocumentHoldsExactlyThatDaysSalesInListOrder) {
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  data.sales = {sale("before", at(2025, 6, 2, 23, 59, 59, 999999)),
                sale("late", at(2025, 6, 3, 23, 59, 59, 999999)), sale("first", at(2025, 6, 3, 0, 0)),
                sale("after", at(2025, 6, 4, 0, 0))};
  store.saveSalesDay(data, at(2025, 6, 3, 8));
  EXPECT_EQ(docText("sales-2025-06-03.json"), writerArray(std::vector{data.sales[1], data.sales[2]}));
}

TEST_F(DataStoreTest, PeriodDocumentsHoldExactlyTheirMonthAndYear) {
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  data.moves = {move("may", at(2025, 5, 31, 23, 59, 59, 999999)), move("jun1", at(2025, 6, 1, 0)),
                move("jun30", at(2025, 6, 30, 23, 59)), move("jul", at(2025, 7, 1, 0))};
  data.entries = {entry("2024", at(2024, 12, 31, 23, 59)), entry("2025a", at(2025, 1, 1, 0)),
                  entry("2025b", at(2025, 12, 31, 23, 59)), entry("2026", at(2026, 1, 1, 0))};
  store.saveMovesMonth(data, at(2025, 6, 15));
  store.saveEntriesYear(data, at(2025, 6, 15));
  EXPECT_EQ(docText("moves-2025-06.json"), writerArray(std::vector{data.moves[1], data.moves[2]}));
  EXPECT_EQ(docText("entries-2025.json"), writerArray(std::vector{data.entries[1], data.entries[2]}));
}

TEST_F(DataStoreTest, ASaverMarksItsPeriodSoALaterLoadDoesNotReadItAgain) {
  DataStore store = newStore();
  ShopData data;
  data.moves = {move("m", at(2025, 8, 1))};
  data.sales = {sale("s", at(2025, 8, 1))};
  store.saveMovesMonth(data, at(2025, 8, 1));
  store.saveSalesDay(data, at(2025, 8, 1));
  store.loadMovesMonth(data, "2025-08");
  store.loadSalesInRange(data, at(2025, 8, 1), at(2025, 8, 1));
  EXPECT_EQ(data.moves.size(), 1u);
  EXPECT_EQ(data.sales.size(), 1u);
}

// ---- Failed writes -----------------------------------------------------------------------

TEST_F(DataStoreTest, AFailedDayListWriteIsRetriedByTheNextSave) {
  putDoc("days.json", R"(["2025-06-01"])");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);

  blockWrites("days.json");
  data.sales.push_back(sale("s1", at(2025, 6, 3, 10)));
  EXPECT_THROW(store.saveSalesDay(data, at(2025, 6, 3, 10)), StorageError);
  EXPECT_EQ(docText("days.json"), R"(["2025-06-01"])");
  EXPECT_EQ(docJson("sales-2025-06-03.json").size(), 1u);
  // The day stays in the list in memory, so a later day's save cannot write a list without it.
  EXPECT_THAT(store.days(), ElementsAre("2025-06-01", "2025-06-03"));
  // A restart now still finds the day: its document is in the folder.
  EXPECT_THAT(idsOf(newStore().loadAllData(now_).sales), ElementsAre("s1"));

  unblockWrites("days.json");
  data.sales.push_back(sale("s2", at(2025, 6, 4, 11)));
  store.saveSalesDay(data, at(2025, 6, 4, 11));
  EXPECT_EQ(docText("days.json"), R"(["2025-06-01","2025-06-03","2025-06-04"])");

  // After a restart the day is in the history.
  EXPECT_THAT(idsOf(newStore().loadAllData(now_).sales), ElementsAre("s1", "s2"));
}

TEST_F(DataStoreTest, AFailedDayWriteLeavesTheOldDocumentAndTheDayList) {
  putDoc("days.json", R"(["2025-06-01"])");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  data.sales.push_back(sale("s1", at(2025, 6, 3, 10)));
  store.saveSalesDay(data, at(2025, 6, 3, 10));
  const std::string saved = docText("sales-2025-06-03.json");

  // The day is now listed; make the next day new and its sales document unwritable.
  blockWrites("sales-2025-06-04.json");
  data.sales.push_back(sale("s2", at(2025, 6, 4, 10)));
  EXPECT_THROW(store.saveSalesDay(data, at(2025, 6, 4, 10)), StorageError);
  EXPECT_FALSE(fileExists(fileOf("sales-2025-06-04.json")));
  EXPECT_EQ(docText("days.json"), R"(["2025-06-01","2025-06-03"])");
  EXPECT_THAT(store.days(), ElementsAre("2025-06-01", "2025-06-03"));

  blockWrites("sales-2025-06-03.json");
  data.sales.push_back(sale("s3", at(2025, 6, 3, 11)));
  EXPECT_THROW(store.saveSalesDay(data, at(2025, 6, 3, 11)), StorageError);
  EXPECT_EQ(docText("sales-2025-06-03.json"), saved);

  unblockWrites("sales-2025-06-04.json");
  store.saveSalesDay(data, at(2025, 6, 4, 10));
  EXPECT_EQ(docText("days.json"), R"(["2025-06-01","2025-06-03","2025-06-04"])");
}

// ---- Periods not in memory ---------------------------------------------------------------

TEST_F(DataStoreTest, SavingAPeriodNotInMemoryKeepsItsStoredRecords) {
  // The clock was set back by months: February, and the entries of 2023, were never loaded.
  putDoc("days.json", R"(["2025-02-10","2025-06-03"])");
  putDoc("sales-2025-02-10.json",
         writerArray(std::vector{sale("feb1", at(2025, 2, 10, 9)), sale("feb2", at(2025, 2, 10, 16))}));
  putDoc("moves-2025-02.json", writerArray(std::vector{move("fm1", at(2025, 2, 1)), move("fm2", at(2025, 2, 20))}));
  putDoc("entries-2023.json", writerArray(std::vector{entry("e2023", at(2023, 3, 1))}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  ASSERT_TRUE(data.sales.empty());
  ASSERT_TRUE(data.moves.empty());

  data.sales.push_back(sale("feb-new", at(2025, 2, 10, 12)));
  data.moves.push_back(move("fm-new", at(2025, 2, 10, 12)));
  data.entries.push_back(entry("e-new", at(2023, 5, 5)));
  store.saveSalesDay(data, at(2025, 2, 10, 12));
  store.saveMovesMonth(data, at(2025, 2, 10, 12));
  store.saveEntriesYear(data, at(2023, 5, 5));

  EXPECT_THAT(idsOf(data.sales), ElementsAre("feb1", "feb-new", "feb2"));
  EXPECT_EQ(docText("sales-2025-02-10.json"), writerArray(data.sales));
  EXPECT_EQ(docText("moves-2025-02.json"),
            writerArray(std::vector{move("fm1", at(2025, 2, 1)), move("fm-new", at(2025, 2, 10, 12)),
                                move("fm2", at(2025, 2, 20))}));
  EXPECT_EQ(docText("entries-2023.json"),
            writerArray(std::vector{entry("e2023", at(2023, 3, 1)), entry("e-new", at(2023, 5, 5))}));
  EXPECT_EQ(docText("days.json"), R"(["2025-02-10","2025-06-03"])");
}

TEST_F(DataStoreTest, AnUnreadablePeriodIsKeptAsideWhenItIsRewritten) {
  struct Case {
    const char* label;
    std::string text;
  };
  const std::vector<Case> cases = {{"wrong shape", "[1]"}, {"not JSON", "[{"}, {"not a list", "{}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dataDir());
    putDoc("days.json", R"(["2025-02-10"])");
    putDoc("sales-2025-02-10.json", c.text);
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);

    data.sales.push_back(sale("new", at(2025, 2, 10)));
    store.saveSalesDay(data, at(2025, 2, 10));
    EXPECT_EQ(docText("sales-2025-02-10.json"), writerArray(data.sales));
    auto aside = keptAside("sales-2025-02-10.json");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFileBytes(aside[0]), c.text);
  }
}

// ---- Documents that failed the load or could not be used ---------------------------------

TEST_F(DataStoreTest, ADocumentThatFailedTheLoadIsKeptAsideBeforeItIsReplaced) {
  putDoc("days.json", R"({"a":1})");
  DataStore store = newStore();
  EXPECT_THROW(store.loadAllData(now_), ReadError);

  ShopData empty;
  empty.sales.push_back(sale("s", now_));
  store.saveSalesDay(empty, now_);
  EXPECT_EQ(docText("days.json"), R"(["2025-06-03"])");
  auto aside = keptAside("days.json");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFileBytes(aside[0]), R"({"a":1})");
}

TEST_F(DataStoreTest, DocumentsThatLoadAsNothingAreKeptAsideBeforeTheirNextSave) {
  struct Case {
    const char* doc;
    const char* text;
    void (DataStore::*save)(const ShopData&);
  };
  const std::string deep =
      R"([{"id":"a","name":)" + std::string(300, '[') + std::string(300, ']') + "}]";
  const std::vector<Case> cases = {
      {"settings.json", "[1]", &DataStore::saveSettings},
      {"products.json", R"({"id":"x"})", &DataStore::saveProducts},
      {"products.json", deep.c_str(), &DataStore::saveProducts},
      {"customers.json", R"([{"id":"a"})", &DataStore::saveCustomers},
      {"counters.json", "[7]", &DataStore::saveCounters},
      {"shifts.json", "\xFF\xFE", &DataStore::saveShifts},
      {"held.json", R"("x")", &DataStore::saveHeldSales},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    fs::remove_all(dataDir());
    putDoc(c.doc, c.text);
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    (store.*c.save)(data);
    auto aside = keptAside(c.doc);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFileBytes(aside[0]), c.text);
  }
}

TEST_F(DataStoreTest, ReadableDocumentsAreNotKeptAside) {
  putDoc("products.json", R"([{"id":"a"}])");
  putDoc("counters.json", R"({"sale":1})");
  putDoc("held.json", "");
  putDoc("shifts.json", "null");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  store.saveProducts(data);
  store.saveCounters(data);
  store.saveHeldSales(data);
  store.saveShifts(data);
  for (const char* doc : {"products.json", "counters.json", "held.json", "shifts.json"})
    EXPECT_THAT(keptAside(doc), IsEmpty()) << doc;
}

TEST_F(DataStoreTest, NestingIsReadTo256Levels) {
  // One array, one object, and 254 levels of nesting in a field: 256 in all.
  putDoc("products.json", R"([{"id":"a","name":)" + std::string(254, '[') + std::string(254, ']') + "}]");
  ShopData data = newStore().loadAllData(now_);
  EXPECT_EQ(data.products.size(), 1u);

  putDoc("products.json", R"([{"id":"a","name":)" + std::string(255, '[') + std::string(255, ']') + "}]");
  EXPECT_TRUE(newStore().loadAllData(now_).products.empty());
  putDoc("products.json", std::string(1'000'000, '['));
  EXPECT_TRUE(newStore().loadAllData(now_).products.empty());
}

TEST_F(DataStoreTest, IntegersBeyond64BitsReadAsTheyDoEverywhereElse) {
  putDoc("products.json", R"([{"id":"a","name":"Big","price":100000000000000000000000}])");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  ASSERT_EQ(data.products.size(), 1u);
  EXPECT_EQ(data.products.at(0)->name, "Big");
  EXPECT_EQ(data.products.at(0)->price, INT64_MAX);
  EXPECT_TRUE(store.folder().readDocument("products.json"));
}

TEST_F(DataStoreTest, MalformedOrInfiniteNumbersStillMakeTheDocumentUnreadable) {
  for (const char* text : {R"([{"id":"a","price":012}])", R"([{"id":"a","stock":1e400}])"}) {
    SCOPED_TRACE(text);
    putDoc("products.json", text);
    DataStore store = newStore();
    EXPECT_TRUE(store.loadAllData(now_).products.empty());
    EXPECT_EQ(store.folder().readDocument("products.json"), std::nullopt);
  }
}

// ---- Shifts, months and years, restore ---------------------------------------------------

TEST_F(DataStoreTest, The201stShiftPushesTheFirstOutOfTheDocumentOnly) {
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  for (int i = 0; i < 201; ++i)
    data.shifts.push_back(shift("sh" + jsonIntText(i), at(2025, 1, 1) + std::chrono::hours{i}));
  store.saveShifts(data);
  EXPECT_EQ(data.shifts.size(), 201u);

  Json stored = docJson("shifts.json");
  ASSERT_EQ(stored.size(), 200u);
  EXPECT_EQ(stored.front()["id"], "sh1");
  EXPECT_EQ(stored.back()["id"], "sh200");

  ShopData next = newStore().loadAllData(now_);
  ASSERT_EQ(next.shifts.size(), 200u);
  EXPECT_EQ(next.shifts.front().id, "sh1");
}

TEST_F(DataStoreTest, OnNewYearsDayTheLoadReadsDecemberAndTheYearBefore) {
  putDoc("moves-2026-01.json", writerArray(std::vector{move("jan", at(2026, 1, 1, 8))}));
  putDoc("moves-2025-12.json",
         writerArray(std::vector{move("dec31", at(2025, 12, 31)), move("dec1", at(2025, 12, 1))}));
  putDoc("moves-2025-11.json", writerArray(std::vector{move("nov", at(2025, 11, 30))}));
  putDoc("entries-2026.json", writerArray(std::vector{entry("e2026", at(2026, 1, 1, 8))}));
  putDoc("entries-2025.json", writerArray(std::vector{entry("e2025", at(2025, 7, 1))}));
  putDoc("entries-2024.json", writerArray(std::vector{entry("e2024", at(2024, 7, 1))}));

  DataStore store = newStore();
  ShopData data = store.loadAllData(at(2026, 1, 1, 9));
  EXPECT_THAT(refsOf(data.moves), ElementsAre("dec1", "dec31", "jan"));
  EXPECT_THAT(idsOf(data.entries), ElementsAre("e2025", "e2026"));
  EXPECT_THAT(store.loadedMonths(), ElementsAre("2025-12", "2026-01"));
  EXPECT_THAT(store.loadedYears(), ElementsAre(2025, 2026));
}

TEST_F(DataStoreTest, MonthsOfOneYearReadTheYearOnce) {
  putDoc("entries-2025.json", writerArray(std::vector{entry("e", at(2025, 2, 1))}));
  ShopData data = newStore().loadAllData(now_);
  EXPECT_THAT(idsOf(data.entries), ElementsAre("e"));
}

TEST_F(DataStoreTest, AfterTheMarksAreClearedTheNextLoadReadsEverythingAgain) {
  putDoc("days.json", R"(["2025-06-03"])");
  putDoc("sales-2025-06-03.json", writerArray(std::vector{sale("a", at(2025, 6, 3, 9))}));
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  ASSERT_EQ(data.sales.size(), 1u);

  // A restore puts other documents in place (and keeps the days it does not list aside).
  std::filesystem::remove(fileOf("sales-2025-06-03.json"));
  putDoc("days.json", R"(["2025-06-02"])");
  putDoc("sales-2025-06-02.json", writerArray(std::vector{sale("b", at(2025, 6, 2, 9))}));
  putDoc("moves-2025-06.json", writerArray(std::vector{move("m", at(2025, 6, 1))}));
  store.clearLoadedMarks();
  ShopData restored = store.loadAllData(now_);
  EXPECT_THAT(idsOf(restored.sales), ElementsAre("b"));
  EXPECT_THAT(store.days(), ElementsAre("2025-06-02"));
  EXPECT_EQ(restored.moves.size(), 1u);
}

// ---- Never losing a day, a number or a record ----------------------------------------------


TEST_F(DataStoreTest, ADamagedDayListStillFindsEveryDayOnDisk) {
  putDoc("sales-2025-01-05.json", writerArray(std::vector{sale("old", at(2025, 1, 5), "S-000001")}));
  putDoc("sales-2025-06-02.json", writerArray(std::vector{sale("recent", at(2025, 6, 2), "S-000002")}));
  for (const std::string damaged : {"[\"2025-01-05\"", "", "\xFF\xFE"}) {
    SCOPED_TRACE(damaged);
    putDoc("days.json", damaged);
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    EXPECT_THAT(store.days(), ElementsAre("2025-01-05", "2025-06-02"));
    EXPECT_THAT(idsOf(data.sales), ElementsAre("recent"));
    // The next save of a day writes the whole list again.
    data.sales.push_back(sale("today", at(2025, 6, 3, 9), "S-000003"));
    store.saveSalesDay(data, at(2025, 6, 3, 9));
    EXPECT_EQ(docText("days.json"), R"(["2025-01-05","2025-06-02","2025-06-03"])");
    fs::remove(fileOf("sales-2025-06-03.json"));
  }
}

TEST_F(DataStoreTest, CountersGoAboveTheNewestDayOnDiskEvenOutsideTheStartupWindow) {
  // No sale in the last 92 days, and the counters lost.
  putDoc("days.json", R"(["2024-11-02"])");
  putDoc("sales-2024-11-02.json", writerArray(std::vector{sale("a", at(2024, 11, 2), "S-000050"),
                                                      sale("b", at(2024, 11, 2, 13), "R-000004")}));
  // A day written just before a crash, whose listing in days.json was lost.
  putDoc("sales-2024-12-01.json", writerArray(std::vector{sale("c", at(2024, 12, 1), "S-000051")}));
  putDoc("counters.json", "{\"sale\":");
  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  EXPECT_TRUE(data.sales.empty());
  EXPECT_EQ(data.counters["sale"], 51);
  // The newest day holds no refund: the refund counter stays as stored (lost: 0). A refund is
  // numbered above every refund of the days in memory and of the newest day.
  EXPECT_EQ(data.counters["refund"], 0);
}

TEST_F(DataStoreTest, RecordsWhoseTimeIsNotOfTheirPeriodAreWrittenBackWhereTheyWereRead) {
  Json day = Json::parse(writerArray(std::vector{sale("good", at(2025, 6, 2, 9), "S-000001"),
                                             sale("other-day", at(2025, 6, 1, 23, 30), "S-000002")}));
  Json badTime = Json::parse(writerArray(std::vector{sale("bad-time", at(2025, 6, 2, 10), "S-000003")}))[0];
  badTime["time"] = "yesterday";
  day.push_back(badTime);
  putDoc("days.json", R"(["2025-06-01","2025-06-02"])");
  putDoc("sales-2025-06-02.json", dumpJson(day));
  putDoc("sales-2025-06-01.json", writerArray(std::vector{sale("first", at(2025, 6, 1, 8), "S-000000")}));
  Json month = Json::parse(writerArray(std::vector{move("june", at(2025, 6, 2)), move("may", at(2025, 5, 31))}));
  putDoc("moves-2025-06.json", dumpJson(month));
  putDoc("moves-2025-05.json", "[]");
  Json year = Json::parse(writerArray(std::vector{entry("e1", at(2025, 2, 1))}));
  year[0]["time"] = 17;
  putDoc("entries-2025.json", dumpJson(year));

  DataStore store = newStore();
  ShopData data = store.loadAllData(now_);
  ASSERT_EQ(data.sales.size(), 4u);
  data.sales.push_back(sale("new", at(2025, 6, 2, 11), "S-000004"));
  data.moves.push_back(move("new", at(2025, 6, 2, 11)));
  store.saveSalesDay(data, at(2025, 6, 2, 11));
  store.saveSalesDay(data, at(2025, 6, 1, 11));
  store.saveMovesMonth(data, at(2025, 6, 2, 11));
  store.saveMovesMonth(data, at(2025, 5, 2, 11));
  store.saveEntriesYear(data, at(2025, 6, 2, 11));

  auto ids = [&](const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : docJson(name)) out.push_back(e.value("id", e.value("ref", "")));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_THAT(ids("sales-2025-06-02.json"), ElementsAre("bad-time", "good", "new", "other-day"));
  EXPECT_THAT(ids("sales-2025-06-01.json"), ElementsAre("first"));
  EXPECT_THAT(ids("moves-2025-06.json"), ElementsAre("june", "may", "new"));
  EXPECT_EQ(docText("moves-2025-05.json"), "[]");
  EXPECT_THAT(ids("entries-2025.json"), ElementsAre("e1"));
}

TEST_F(DataStoreTest, ABusyMonthAboveEightMegabytesIsSavedAndReadBack) {
  // A month 15% busier than a busy shop's largest (7.3 MB) passes the 8 MiB of other documents.
  ShopData data;
  DataStore store = newStore();
  data = store.loadAllData(now_);
  StockMove m = move("S-000001", at(2025, 6, 1));
  m.productName = "Green tea, loose leaf, 250 g tin";
  m.note = "";
  std::string one;
  m.appendJson(one);
  const size_t count = 8'500'000 / one.size() + 1;
  data.moves.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    m.time = at(2025, 6, 1) + std::chrono::seconds(static_cast<int64_t>(i * 20));
    data.moves.push_back(m);
  }
  store.saveMovesMonth(data, at(2025, 6, 2));
  ASSERT_GT(fs::file_size(fileOf("moves-2025-06.json")), kMaxDocumentBytes);
  EXPECT_EQ(newStore().loadAllData(now_).moves.size(), count);
  // The fixed documents keep their limit.
  EXPECT_THROW(store.folder().writeDocumentText("products.json", std::string(kMaxDocumentBytes + 1, ' ')),
               DocumentTooLarge);
  EXPECT_THROW(store.folder().writeDocumentText("moves-2025-07.json", std::string(kMaxPeriodDocumentBytes + 1, ' ')),
               DocumentTooLarge);
}

// A document above its limit was not written by this app: the load fails on it, rather than show
// the shop without it, and the file stays as it is. One at exactly its limit loads.
TEST_F(DataStoreTest, ADocumentAboveItsLimitFailsTheLoadAndOneAtItsLimitLoads) {
  // A list of one record whose name fills the document up to `bytes`.
  auto listOf = [](size_t bytes) {
    const std::string head = R"([{"id":"r1","name":")", tail = R"("}])";
    return head + std::string(bytes - head.size() - tail.size(), 'n') + tail;
  };
  struct Case {
    const char* name;
    size_t limit;
  } cases[] = {{"products.json", kMaxDocumentBytes},
               {"customers.json", kMaxDocumentBytes},
               {"suppliers.json", kMaxDocumentBytes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataDir());
    putDoc(c.name, listOf(c.limit + 1));
    DataStore store = newStore();
    EXPECT_THROW(store.loadAllData(now_), ReadError);
    EXPECT_EQ(docText(c.name).size(), c.limit + 1);

    putDoc(c.name, listOf(c.limit));
    ShopData data = newStore().loadAllData(now_);
    EXPECT_EQ(data.products.size() + data.customers.size() + data.suppliers.size(), 1u);
  }
  // A recent day of sales above its own limit fails the load as well.
  fs::remove_all(dataDir());
  putDoc("days.json", R"(["2025-06-02"])");
  putDoc("sales-2025-06-02.json", std::string(kMaxPeriodDocumentBytes + 1, ' '));
  EXPECT_THROW(newStore().loadAllData(now_), ReadError);
}

// What the whole-document reading gives for a list of stock moves: nothing for text that is not
// JSON or not an array, a read error for an element that is not an object, else every record.
struct PlainMoves {
  bool readError = false;
  std::vector<StockMove> moves;
};
PlainMoves plainMoves(const std::string& text) {
  PlainMoves out;
  if (text.starts_with("\xEF\xBB\xBF")) return out;
  auto json = parseJson(text);
  if (!json || !json->is_array()) return out;
  for (const auto& e : *json) {
    if (!e.is_object()) return PlainMoves{true, {}};
    out.moves.push_back(StockMove::read(NjView(&e)));
  }
  return out;
}

TEST_F(DataStoreTest, ALargePeriodDocumentReadsAsTheWholeDocumentWould) {
  // Large documents are parsed a piece at a time; whatever their text, the load must give what
  // reading the whole text at once gives. Names hold the characters that cut the text into pieces.
  std::vector<std::string> elements;
  for (int i = 0; i < 8000; ++i) {
    StockMove m = move("S-" + std::to_string(i), at(2025, 6, 1) + std::chrono::seconds(i * 30));
    m.productName = i % 3 ? "Tea, [green] {loose}" : "Say \"hi\", \\ then ]}";
    // Runs of backslashes of every length, so that escapes fall at every place in a word.
    if (i % 7 == 0) m.productName = std::string(i % 13, '\\') + "\"],{" + std::string(i % 5, '\\');
    std::string text;
    m.appendJson(text);
    elements.push_back(std::move(text));
  }
  auto join = [&](const std::string& separator, size_t from = 0, size_t to = 8000) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i == from ? "" : separator) + elements[i];
    return out;
  };
  const std::string half1 = join(",", 0, 4000), half2 = join(",", 4000, 8000);
  StockMove longMove = move("S-long", at(2025, 6, 2));
  longMove.productName = std::string(300'000, 'x');
  std::string longName;
  longMove.appendJson(longName);
  std::string bigNumber = elements[7999];
  bigNumber.replace(bigNumber.rfind(':') + 1, std::string::npos, "100000000000000000000000}");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"compact", "[" + join(",") + "]"},
      {"blanks between everything", " \n\t[ " + join(" ,\r\n ") + " \n] \n"},
      {"a trailing comma", "[" + join(",") + ",]"},
      {"an empty element in the middle", "[" + half1 + ",," + half2 + "]"},
      // A record longer than a piece ends its piece at the comma after it; the blanks that follow,
      // also longer than a piece, are a piece of their own that holds no element.
      {"only blanks between two commas",
       "[" + half1 + "," + longName + "," + std::string(300'000, ' ') + "," + half2 + "]"},
      {"a number as the last element", "[" + join(",") + ",1]"},
      {"a number first and broken JSON last", "[1," + join(",") + R"(,{"a":}])"},
      {"text after the array", "[" + join(",") + "]x"},
      {"no closing bracket", "[" + join(",")},
      {"a closing brace for the array", "[" + join(",") + "}"},
      {"an integer beyond 64 bits last", "[" + join(",", 0, 7999) + "," + bigNumber + "]"},
      {"an object around the list", R"({"moves":[)" + join(",") + "]}"},
      {"a byte-order mark", "\xEF\xBB\xBF[" + join(",") + "]"},
      {"a stray quote", "[" + half1 + ",\"" + half2 + "]"},
      {"a backslash outside the strings", "[" + half1 + ",\\" + half2 + "]"},
      {"a string that runs to the end", "[" + join(",") + ",\"open\\\"]"},
      {"blanks that shift the text against 64-byte blocks", std::string(37, ' ') + "[" + join(",") + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.text.size(), 1'100'000u);
    putDoc("moves-2025-06.json", c.text);
    const PlainMoves expected = plainMoves(c.text);
    DataStore store = newStore();
    if (expected.readError) {
      EXPECT_THROW(store.loadAllData(now_), ReadError);
      continue;
    }
    ShopData data = store.loadAllData(now_);
    ASSERT_EQ(data.moves.size(), expected.moves.size());
    EXPECT_TRUE(data.moves == expected.moves);
  }
}

TEST_F(DataStoreTest, ALargeDayWithALineThatIsNotAnObjectFailsOnlyWhenTheWholeDayIsJson) {
  std::string sales;
  for (int i = 0; i < 4000; ++i) {
    if (i) sales += ",";
    sale("s" + std::to_string(i), at(2025, 6, 3, 9) + std::chrono::seconds(i)).appendJson(sales);
  }
  ASSERT_GT(sales.size(), 1'100'000u);
  const std::string badLine = R"({"id":"bad","lines":[1]})";
  putDoc("days.json", R"(["2025-06-03"])");

  putDoc("sales-2025-06-03.json", "[" + badLine + "," + sales + "]");
  EXPECT_THROW(newStore().loadAllData(now_), ReadError);

  putDoc("sales-2025-06-03.json", "[" + badLine + "," + sales + ",]");
  EXPECT_TRUE(newStore().loadAllData(now_).sales.empty());

  putDoc("sales-2025-06-03.json", "[" + sales + "]");
  ShopData data = newStore().loadAllData(now_);
  ASSERT_EQ(data.sales.size(), 4000u);
  EXPECT_EQ(data.sales.back().id, "s3999");
  EXPECT_EQ(data.counters["sale"], 0);
}

TEST_F(DataStoreTest, ADocumentLoadsTheSameRecordsWhicheverReaderTakesIt) {
  // Sales and moves in plain JSON are read in one pass; what that reader leaves alone (here a
  // repeated key, in one record only) sends the whole document through the general parse
  // instead. Both must give the same records.
  ShopData data;
  Sale first = sale("s1", at(2025, 6, 3, 9), "S-000001");
  first.lines[0].unit = "kg";
  first.lines[0].qty = 0.976;
  first.customerId = "c1";
  first.customerName = "Zo\xC3\xAB";
  Sale refund = sale("r1", at(2025, 6, 3, 10), "R-000001", "\xE7\xB7\x91\xE8\x8C\xB6");
  refund.kind = SaleKind::refund;
  refund.refundOf = "s1";
  refund.lines[0].qty = -0.0;
  refund.payments[0].amount = -375;
  data.sales = {first, refund};
  for (MoveReason reason : kAllMoveReasons) {
    StockMove m = move(std::string(enumName(reason)), at(2025, 6, 2, 8));
    m.productName = "Tea";
    m.reason = reason;
    m.delta = reason == MoveReason::count ? -0.0 : 0.976;
    data.moves.push_back(m);
  }
  DataStore store = newStore();
  store.saveSalesDay(data, first.time);
  store.saveMovesMonth(data, at(2025, 6, 2));
  const std::string salesText = docText("sales-2025-06-03.json"), movesText = docText("moves-2025-06.json");
  ASSERT_NE(salesText.find("\"Tea\""), std::string::npos);

  // The first "Tea" of each document (a line's name, a move's product name) written otherwise.
  auto rewriteFirstTea = [](std::string text, const std::string& as) {
    text.replace(text.find("\"Tea\""), 5, as);
    return text;
  };
  const struct {
    const char* what;
    std::string written;  // JSON text of the name and what follows it
    std::string name;     // the name it reads as
  } cases[] = {{"as written", R"("Tea")", "Tea"},
               {"a letter escaped", R"("T\u0065a")", "Tea"},
               {"an escaped quote", R"("Te\"a")", "Te\"a"},
               // The later value of a key wins on the general road.
               {"a key repeated", R"("Tea","name":"Tea","productName":"Tea")", "Tea"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    putDoc("sales-2025-06-03.json", rewriteFirstTea(salesText, c.written));
    putDoc("moves-2025-06.json", rewriteFirstTea(movesText, c.written));
    ShopData expected = data;
    expected.sales[0].lines[0].name = c.name;
    expected.moves[0].productName = c.name;
    ShopData back = newStore().loadAllData(now_);
    EXPECT_EQ(back.sales, expected.sales);
    EXPECT_EQ(back.moves, expected.moves);
    // The writer's text tells -0.0 from 0.0, which == does not.
    EXPECT_EQ(writerArray(back.sales), writerArray(expected.sales));
    EXPECT_EQ(writerArray(back.moves), writerArray(expected.moves));
  }
}

TEST_F(DataStoreTest, AnIntentRecordIsAppliedOnceAndATornOneIsDropped) {
  putDoc("products.json", R"([{"id":"p1","name":"Tea","price":250,"stock":10.0}])");
  putDoc("moves-2025-06.json", writerArray(std::vector{move("S-000001", at(2025, 6, 3, 9))}));
  ActionIntent intent;
  for (const char* name : {"sales-2025-06-03.json", "counters.json", "products.json", "moves-2025-06.json"})
    intent.addDocument(name);
  intent.sales.push_back(sale("s2", at(2025, 6, 3, 10), "S-000002"));
  Product tea;
  tea.id = "p1";
  tea.name = "Tea";
  tea.price = 250;
  tea.stock = 8;
  intent.products.push_back(tea);
  // One product on two lines: two equal moves, both to be kept.
  intent.moves = {move("S-000002", at(2025, 6, 3, 10)), move("S-000002", at(2025, 6, 3, 10))};
  intent.counters["sale"] = 2;
  const std::string text = encodeIntent(intent);

  {
    // Torn: cut anywhere, the record is dropped and nothing of it applied.
    newStore().folder().writeIntentRecord(text.substr(0, text.size() - 3));
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    EXPECT_TRUE(data.sales.empty());
    EXPECT_FALSE(fileExists(dataDir() + "/intent.journal"));
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The crash came after the moves were written the first time round; a second start applies
    // the same record again (its removal lost) and changes nothing.
    newStore().folder().writeIntentRecord(text);
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    EXPECT_THAT(idsOf(data.sales), ElementsAre("s2"));
    EXPECT_EQ(data.products.find("p1")->stock, 8);
    EXPECT_EQ(data.moves.size(), 3u);
    EXPECT_EQ(data.counters["sale"], 2);
    // Emptied in place for the next action to write over.
    EXPECT_EQ(readFileBytes(dataDir() + "/intent.journal"), "");
    EXPECT_EQ(docJson("moves-2025-06.json").size(), 3u);
    EXPECT_EQ(docText("days.json"), R"(["2025-06-03"])");
  }
}

// Folding a later action into an earlier one (a save that failed and is carried on): each
// product, customer and supplier stands once, the later copy in the earlier one's place, new ones
// after in their order; a removal drops the earlier copy and a later copy takes the removal back.
TEST(ActionIntentMerge, LaterRecordsReplaceInPlaceAndNewOnesFollow) {
  auto product = [](const char* id, int64_t price) {
    Product p;
    p.id = id;
    p.price = price;
    return p;
  };
  auto pairs = [](const std::vector<Product>& list) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& p : list) out.emplace_back(p.id, p.price);
    return out;
  };
  using Pairs = std::vector<std::pair<std::string, int64_t>>;
  struct Case {
    const char* what;
    std::vector<Product> earlier, later;
    std::vector<std::string> removedLater;
    Pairs expected;
  };
  const std::vector<Case> cases = {
      {"replaced in place", {product("a", 1), product("b", 2)}, {product("a", 10)}, {}, {{"a", 10}, {"b", 2}}},
      {"new after, in order", {product("a", 1)}, {product("c", 3), product("b", 2)}, {}, {{"a", 1}, {"c", 3}, {"b", 2}}},
      {"twice in the later one: its last copy", {product("a", 1)}, {product("b", 2), product("a", 5), product("b", 7)},
       {}, {{"a", 5}, {"b", 7}}},
      {"removed later", {product("a", 1), product("b", 2)}, {}, {"a"}, {{"b", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActionIntent earlier, later;
    earlier.products = c.earlier;
    later.products = c.later;
    later.removedProducts = c.removedLater;
    earlier.merge(later);
    EXPECT_EQ(pairs(earlier.products), c.expected);
  }
  // A large action folds in once per record: 20,000 products each replaced by the later copy.
  ActionIntent big, again;
  for (int i = 0; i < 20'000; ++i) {
    big.products.push_back(product(("p" + std::to_string(i)).c_str(), i));
    again.products.push_back(product(("p" + std::to_string(19'999 - i)).c_str(), -i));
  }
  big.merge(again);
  ASSERT_EQ(big.products.size(), 20'000u);
  EXPECT_EQ(big.products.front().price, -19'999);
  EXPECT_EQ(big.products.back().price, 0);
}

TEST_F(DataStoreTest, AFolderFlushThatFailsIsReported) {
  auto files = std::make_shared<testing::MemoryFileOps>();
  DataStore store(DataFolder::createDataFolder([] { return std::optional<std::string>("/shop"); }, files));
  ShopData data = store.loadAllData(now_);
  const int before = files->steps();
  // Steps of a write: write, flush, rename, folder flush.
  files->faultAt(before + 4, testing::MemoryFileOps::Fault::fail);
  EXPECT_THROW(store.saveSettings(data), StorageError);
  files->faultAt(0, testing::MemoryFileOps::Fault::none);
  EXPECT_NO_THROW(store.saveSettings(data));
}


// ---- Files that are there but cannot be read -----------------------------------------------

// Only a file that is not there reads as absent. One that is there but cannot be read (another
// program holds it, access is denied, the disk fails) fails the load, as one above its limit does:
// shown empty, the shop's records would be replaced by the next save. Nothing is written over it
// or moved aside; once it reads again, the shop loads whole.
TEST_F(DataStoreTest, AFileThatCannotBeReadFailsTheLoadAndIsNeverWrittenOver) {
  const std::string products = R"([{"id":"p1","name":"Tea","price":250}])";
  struct Case {
    const char* file;  // in the data folder
    std::string bytes;
  };
  const Case cases[] = {
      {"products.json.json", products},
      {"days.json.json", R"(["2025-06-02"])"},
      {"sales-2025-06-02.json.json", writerArray(std::vector{sale("s1", at(2025, 6, 2), "S-000001")})},
      {"moves-2025-06.json.json", writerArray(std::vector{move("S-000001", at(2025, 6, 2))})},
      {"entries-2025.json.json", writerArray(std::vector{entry("e1", at(2025, 2, 1))})},
      {"intent.journal", "not a record the load would drop unread"},
  };
  for (const auto way : UnreadableFile::ways()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + ", " + UnreadableFile::nameOf(way));
      fs::remove_all(dataDir());
      putDoc("products.json", products);
      putDoc("days.json", R"(["2025-06-02"])");
      fs::create_directories(dataDir());
      writeFileBytes(dataDir() + "/" + c.file, c.bytes);
      DataStore store = newStore();
      {
        UnreadableFile held(dataDir() + "/" + c.file, way);
        EXPECT_THROW(store.loadAllData(now_), StorageError);
        // The app refuses saves after a failed load; the folder refuses this one on its own too.
        ShopData one;
        one.products.put(Product("Coffee", 300));
        if (std::string(c.file) == "products.json.json") EXPECT_THROW(store.saveProducts(one), StorageError);
      }
      EXPECT_EQ(readFileBytes(dataDir() + "/" + c.file), c.bytes);
      const std::string file = c.file;
      if (!file.ends_with(".json.json")) continue;  // the record: not a record, dropped once it reads
      EXPECT_THAT(keptAside(file.substr(0, file.size() - 5)), IsEmpty());
      ShopData data = newStore().loadAllData(now_);
      EXPECT_EQ(data.products.size(), 1u);
    }
  }
}

// A period read after the start (a report's older day, a month or a year not in memory) that is
// there but cannot be read gives its error, and is not written from what memory holds of it: a
// save of that period reads it again first, and fails while it still cannot be read.
TEST_F(DataStoreTest, APeriodThatCannotBeReadLaterIsNeverRewrittenFromMemory) {
  struct Case {
    const char* doc;
    std::string stored;
    std::function<void(DataStore&, ShopData&)> load;
    std::function<void(ShopData&)> add;  // a record of that period made now (a clock set back)
    std::function<void(DataStore&, ShopData&)> save;
    std::string whole;  // the document once both are written
  };
  const Sale oldSale = sale("old", at(2025, 1, 5, 9), "S-000001");
  const Sale newSale = sale("new", at(2025, 1, 5, 10), "S-000002");
  const StockMove oldMove = move("S-000001", at(2025, 1, 5, 9)), newMove = move("S-000002", at(2025, 1, 5, 10));
  const LedgerEntry oldEntry = entry("e-old", at(2023, 3, 1)), newEntry = entry("e-new", at(2023, 4, 1));
  const Case cases[] = {
      {"sales-2025-01-05.json", writerArray(std::vector{oldSale}),
       [](DataStore& store, ShopData& data) { store.loadSalesInRange(data, at(2025, 1, 5), at(2025, 1, 5)); },
       [&](ShopData& data) { data.sales.push_back(newSale); },
       [&](DataStore& store, ShopData& data) { store.saveSalesDay(data, newSale.time); },
       writerArray(std::vector{oldSale, newSale})},
      {"moves-2025-01.json", writerArray(std::vector{oldMove}),
       [](DataStore& store, ShopData& data) { store.loadMovesMonth(data, "2025-01"); },
       [&](ShopData& data) { data.moves.push_back(newMove); },
       [&](DataStore& store, ShopData& data) { store.saveMovesMonth(data, newMove.time); },
       writerArray(std::vector{oldMove, newMove})},
      {"entries-2023.json", writerArray(std::vector{oldEntry}),
       [](DataStore& store, ShopData& data) { store.loadEntriesYear(data, 2023); },
       [&](ShopData& data) { data.entries.push_back(newEntry); },
       [&](DataStore& store, ShopData& data) { store.saveEntriesYear(data, newEntry.time); },
       writerArray(std::vector{oldEntry, newEntry})},
  };
  for (const auto way : UnreadableFile::ways()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.doc) + ", " + UnreadableFile::nameOf(way));
      fs::remove_all(dataDir());
      putDoc("days.json", R"(["2025-01-05"])");
      putDoc(c.doc, c.stored);
      DataStore store = newStore();
      ShopData data = store.loadAllData(now_);
      UnreadableFile held(fileOf(c.doc), way);
      EXPECT_THROW(c.load(store, data), StorageError);
      // A record of that period made now is not saved over the stored ones.
      c.add(data);
      EXPECT_THROW(c.save(store, data), StorageError);
      held.release();
      EXPECT_EQ(docText(c.doc), c.stored);
      EXPECT_THAT(keptAside(c.doc), IsEmpty());
      // Once it reads, the next save reads it first and writes the stored records with the new.
      c.save(store, data);
      EXPECT_EQ(docText(c.doc), c.whole);
    }
  }
}

// Looking through days not in memory (is a product on any sale, which refunds has a sale had)
// gives no answer from a day that cannot be read: the product is not deleted for lack of its
// sales, and a sale is not refunded again for lack of its refunds.
TEST_F(DataStoreTest, ALookThroughOlderDaysStopsAtADayThatCannotBeRead) {
  Sale original = sale("s1", at(2025, 1, 5, 9), "S-000001");
  Sale refund = sale("r1", at(2025, 1, 6, 9), "R-000001");
  refund.kind = SaleKind::refund;
  refund.refundOf = "s1";
  putDoc("days.json", R"(["2025-01-05","2025-01-06"])");
  putDoc("sales-2025-01-05.json", writerArray(std::vector{original}));
  putDoc("sales-2025-01-06.json", writerArray(std::vector{refund}));
  for (const auto way : UnreadableFile::ways()) {
    SCOPED_TRACE(UnreadableFile::nameOf(way));
    DataStore store = newStore();
    ShopData data = store.loadAllData(now_);
    {
      UnreadableFile held(fileOf("sales-2025-01-06.json"), way);
      EXPECT_THROW(store.refundsOfSaleOnDisk("s1", "2025-01-05"), StorageError);
    }
    {
      UnreadableFile held(fileOf("sales-2025-01-05.json"), way);
      EXPECT_THROW(store.anySaleUsesProduct(data, "p1"), StorageError);
    }
    EXPECT_EQ(store.refundsOfSaleOnDisk("s1", "2025-01-05").size(), 1u);
    EXPECT_TRUE(store.anySaleUsesProduct(data, "p1"));
  }
}


}  // namespace
}  // namespace varnel
