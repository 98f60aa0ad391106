/*
 * Checks the history list's search, order, day headers and tile texts on sales built in memory,
 * then the search through older days on disk. The in-memory tests make their sales with makeSale()
 * and compare positions, since that is what the index returns. The OlderDays tests share a fixture
 * that sells on four dates and restarts, so three days exist on disk without being loaded. They
 * then drive OlderSalesSearch by calling step() until it reports the end.
 */
#include "sales/history_list.h"

#include <gtest/gtest.h>

#include "ops/text_fold.h"
#include "sales/older_sales_search.h"
#include "sales/sales_test_util.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

// Each line gets quantity 1 and total 250, so a sale of two lines is worth 500 unless a test
// changes the line totals.
Sale makeSale(const std::string& number, LocalTime time, const std::string& customer,
              std::vector<std::string> lineNames, SaleKind kind = SaleKind::sale) {
  Sale sale = Sale::create();
  sale.number = number;
  sale.time = time;
  sale.customerName = customer;
  sale.kind = kind;
  for (auto& name : lineNames) {
    SaleLine line;
    line.name = name;
    line.qty = 1;
    line.total = 250;
    sale.lines.push_back(line);
  }
  return sale;
}

// Each case runs through both the field-by-field match and the joined index, which must agree. The
// index gets the text as typed because search() lowers it itself, while matchesHistoryQuery()
// needs lowerQuery() first. "  S-0000 " shows that spaces around the query do not count.
TEST(HistoryQuery, MatchesNumberCustomerOrLineNameWithoutRegardToCase) {
  const Sale sale = makeSale("S-000012", makeLocalTime(2025, 3, 5, 9), "Émile Zola", {"Oat MILK 1L", "Bread"});
  struct Case {
    const char* typed;
    bool found;
  } cases[] = {
      {"", true},          {"s-000012", true}, {"  S-0000 ", true}, {"émile", true},
      {"ÉMILE", true},     {"milk", true},     {"bread", true},     {"S-000013", false},
      {"zola bread", false},  // never across two fields
  };
  SalesHistoryIndex index;
  const std::vector<Sale> sales{sale};
  for (const Case& c : cases) {
    EXPECT_EQ(matchesHistoryQuery(sale, lowerQuery(c.typed)), c.found) << c.typed;
    EXPECT_EQ(index.search(sales, c.typed).matched, c.found ? 1u : 0u) << c.typed;
  }
}

// The sales are one minute apart in rising order, so a higher position means a later sale: of
// positions 0 to 300, the list keeps 300 down to 1.
TEST(HistoryQuery, ListsTheNewest300OfMoreMatchesNewestFirst) {
  std::vector<Sale> sales;
  for (int i = 0; i < 301; ++i) {
    sales.push_back(makeSale("S-" + std::to_string(100000 + i), makeLocalTime(2025, 1, 1) + std::chrono::minutes(i),
                             "", {"Tea"}));
  }
  SalesHistoryIndex index;
  SalesHistoryMatches all = index.search(sales, "tea");
  EXPECT_EQ(all.matched, 301u);
  ASSERT_EQ(all.shown.size(), 300u);
  EXPECT_EQ(all.shown.front(), 300u);  // the newest
  EXPECT_EQ(all.shown.back(), 1u);     // the oldest one is cut

  // Exactly as many sales as the limit: nothing is cut, and the count of matches equals the count
  // shown.
  sales.pop_back();
  SalesHistoryMatches exact = index.search(sales, "");
  EXPECT_EQ(exact.matched, 300u);
  EXPECT_EQ(exact.shown.size(), 300u);
}

TEST(HistoryQuery, AClockSetBackStillListsNewestFirst) {
  std::vector<Sale> sales{makeSale("S-1", makeLocalTime(2025, 3, 5, 12), "", {}),
                          makeSale("S-2", makeLocalTime(2025, 3, 5, 9), "", {}),
                          makeSale("S-3", makeLocalTime(2025, 3, 5, 10), "", {})};
  SalesHistoryIndex index;
  // The 12:00 sale at position 0 leads although it was stored first, followed by 10:00 and 9:00.
  EXPECT_EQ(index.search(sales, "").shown, (std::vector<size_t>{0, 2, 1}));
}

TEST(HistoryQuery, TheIndexFollowsChangesOfTheSales) {
  std::vector<Sale> sales{makeSale("S-1", makeLocalTime(2025, 3, 5, 9), "Ana", {"Tea"})};
  SalesHistoryIndex index;
  EXPECT_EQ(index.search(sales, "coffee").matched, 0u);
  sales.push_back(makeSale("S-2", makeLocalTime(2025, 3, 5, 10), "", {"Coffee"}));
  EXPECT_EQ(index.search(sales, "coffee").matched, 1u);  // a longer list is indexed again
  // An edit in place keeps the vector's size and address, so the index cannot notice it without
  // the invalidate() below.
  sales[0].customerName = "Coffee Co";
  index.invalidate();
  EXPECT_EQ(index.search(sales, "coffee").matched, 2u);
}

// The sales are 61 seconds apart but on two dates, so they fall under separate headers. Newest
// first, the five rows are a header, S-3, S-2, a header and S-1.
TEST(HistoryRows, OneHeaderPerDayAndANewOneJustAfterMidnight) {
  std::vector<Sale> sales{makeSale("S-1", makeLocalTime(2025, 3, 4, 23, 59), "", {}),
                          makeSale("S-2", makeLocalTime(2025, 3, 5, 0, 0, 1), "", {}),
                          makeSale("S-3", makeLocalTime(2025, 3, 5, 14), "", {})};
  SalesHistoryIndex index;
  Translator english;
  auto rows = historyRows(sales, index.search(sales, "").shown, english);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].kind, SalesHistoryRow::Kind::dayHeader);
  EXPECT_EQ(rows[0].dayText, "5 Mar 2025");
  EXPECT_EQ(rows[1].position, 2u);
  EXPECT_EQ(rows[2].position, 1u);
  EXPECT_EQ(rows[3].kind, SalesHistoryRow::Kind::dayHeader);
  EXPECT_EQ(rows[3].dayText, "4 Mar 2025");
  EXPECT_EQ(rows[4].position, 0u);
}

TEST(SaleTile, ShowsNumberCustomerTimeItemsMethodsAndAmount) {
  Translator english;
  const Currency usd;
  Sale sale = makeSale("S-000042", makeLocalTime(2025, 3, 5, 14, 5), "Ana", {"Tea", "Milk"});
  // Quantities 1 and 1.5 add up to the 2.5 items expected below. The line's total stays 250, so
  // the amount is still $5.00.
  sale.lines[1].qty = 1.5;
  // Card is paid twice and first, so the tile must name it once and ahead of cash.
  sale.payments = {{PayMethod::card, 100}, {PayMethod::cash, 200}, {PayMethod::card, 200}};
  SaleTileText tile = saleTileText(sale, usd, english);
  EXPECT_EQ(tile.title, "S-000042 · Ana");
  EXPECT_EQ(tile.subtitle, "14:05 · 2.5 items · Card, Cash");
  EXPECT_EQ(tile.amount, "$5.00");
  EXPECT_FALSE(tile.refund);

  // Without a customer the title is the bare number, with no separator after it.
  Sale refund = makeSale("R-000001", makeLocalTime(2025, 3, 5, 15), "", {"Tea"}, SaleKind::refund);
  refund.payments = {{PayMethod::cash, 250}};
  tile = saleTileText(refund, usd, english);
  EXPECT_EQ(tile.title, "R-000001");
  EXPECT_EQ(tile.subtitle, "15:00 · 1 items · Cash");
  EXPECT_EQ(tile.amount, "-$2.50");
  EXPECT_TRUE(tile.refund);
}

// ---- Older days on disk ------------------------------------------------------------------------

class OlderDays : public ::testing::Test {
 protected:
  // Sales on three old days and one recent day, then a restart: only the recent day is in memory.
  void SetUp() override {
    tea = app.product("Tea", 250);
    rice = app.product("Basmati rice", 900);
    at(2024, 6, 1);
    app.sell({{tea, 1}});  // S-000001
    at(2024, 7, 1);
    app.sell({{rice, 2}});  // S-000002
    at(2024, 8, 1);
    app.sell({{tea, 1}});  // S-000003
    at(2025, 3, 1);
    app.sell({{tea, 3}});  // S-000004
    // Moves the clock on without a sale, so the restart happens four days after the last sale and
    // months after the older ones.
    at(2025, 3, 5);
    app.restart();
  }
  // Noon keeps a sale well away from either edge of its date.
  void at(int y, int m, int d) { app.now = makeLocalTime(y, m, d, 12); }
  bool inMemory(const std::string& number) {
    for (const Sale& s : app.state->data().sales)
      if (s.number == number) return true;
    return false;
  }

  testing::SalesApp app;
  std::shared_ptr<Product> tea, rice;
};

TEST_F(OlderDays, LoadsOnlyTheDaysThatHoldAMatch) {
  ASSERT_FALSE(inMemory("S-000002"));
  OlderSalesSearch search(*app.state, " BASMATI ");
  EXPECT_EQ(search.total(), 3u);
  EXPECT_EQ(search.days().front(), "2024-08-01");  // newest first
  // A budget of zero must still make progress on each call, or this loop would never end.
  while (!search.step(std::chrono::milliseconds(0))) {
  }
  EXPECT_EQ(search.found(), 1u);
  EXPECT_EQ(search.loaded(), std::vector<std::string>{"2024-07-01"});
  EXPECT_TRUE(inMemory("S-000002"));
  EXPECT_FALSE(inMemory("S-000001"));
  EXPECT_FALSE(inMemory("S-000003"));
}

// A query of spaces leaves nothing to look for, so the search is finished before its first step.
// Once the whole range is loaded, a real query has no days left, and its first step reports the
// end.
TEST_F(OlderDays, NothingToLookForOrNothingLeftOnDisk) {
  OlderSalesSearch empty(*app.state, "   ");
  EXPECT_TRUE(empty.finished());
  app.state->store().loadSalesInRange(app.state->dataToLayOut(), makeLocalTime(2024, 1, 1), app.now);
  OlderSalesSearch none(*app.state, "tea");
  EXPECT_EQ(none.total(), 0u);
  EXPECT_TRUE(none.step(std::chrono::milliseconds(5)));
}

TEST_F(OlderDays, ADamagedDayIsPassedOverAndKept) {
  const std::string damaged = app.folder() + "/sales-2024-07-01.json.json";
  // The text breaks off in the middle of the JSON but still holds a number that fits the query, so
  // the day is not passed over merely for lacking a match.
  testing::writeFileBytes(damaged, "[{\"number\":\"S-000002\",\"lines\":[");
  OlderSalesSearch search(*app.state, "s-00000");
  while (!search.step(std::chrono::milliseconds(1))) {
  }
  EXPECT_EQ(search.found(), 2u);
  EXPECT_TRUE(std::filesystem::exists(damaged));
  EXPECT_TRUE(inMemory("S-000001"));
  EXPECT_TRUE(inMemory("S-000003"));
}

// The search must report the day by its date, load nothing from it and still come to an end. Each
// way of blocking the file gets a fresh search, which works because the day was never loaded in
// the round before.
TEST_F(OlderDays, ADayThatCannotBeReadIsCountedAndLeftAsItIs) {
  const std::string day = app.folder() + "/sales-2024-07-01.json.json";
  const std::string stored = testing::readFileBytes(day);
  for (const auto way : testing::UnreadableFile::ways()) {
    SCOPED_TRACE(testing::UnreadableFile::nameOf(way));
    testing::UnreadableFile held(day, way);
    OlderSalesSearch search(*app.state, "basmati");
    while (!search.step(std::chrono::milliseconds(1))) {
    }
    EXPECT_EQ(search.found(), 0u);
    EXPECT_EQ(search.unreadable(), std::vector<std::string>{"2024-07-01"});
    EXPECT_FALSE(inMemory("S-000002"));
    // The file has to be readable again before its bytes can be compared with those stored at the
    // start.
    held.release();
    EXPECT_EQ(testing::readFileBytes(day), stored);
  }
}

}  // namespace
}  // namespace varnel
