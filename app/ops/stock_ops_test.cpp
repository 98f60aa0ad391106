/*
 * Exercises receiving, counting and storing products against a fresh test shop in each test or
 * table case. Products from addProduct are shared with the shop's data, so a change made by an
 * operation can be read back through the same pointer. Separate copies carrying the same id show
 * that operations look up the stored record instead of changing what they were given. Each stock
 * change is also checked through the moves it leaves in shop.data, and supplier payments through
 * the ledger entries.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ops/operations.h"
#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::expectRefused;
using testing::TestShop;

// Holds the product by shared pointer; a null one is allowed here so that the refusal of a line
// without a product can be tested.
ReceiveLine rl(const std::shared_ptr<Product>& p, double qty, int64_t unitCost) {
  return ReceiveLine{p, qty, unitCost};
}

// ---- receiveStock -------------------------------------------------------------------------

TEST(ReceiveStock, AveragesCostAndRaisesStock) {
  TestShop shop;
  auto p = shop.addProduct("Flour", 300, 5, 100);
  const StockReceipt r = shop.ops.receiveStock({rl(p, 10, 120)}, 1200, "INV-7", nullptr);
  EXPECT_EQ(r.total, 1200);
  EXPECT_EQ(r.time, shop.now);
  EXPECT_EQ(r.reference, "INV-7");
  EXPECT_EQ(p->cost, 113);  // (500 + 1200) / 15 = 113.33
  EXPECT_EQ(p->stock, 15);
  ASSERT_EQ(shop.data.moves.size(), 1u);
  const StockMove& m = shop.data.moves[0];
  EXPECT_EQ(m.productId, p->id);
  EXPECT_EQ(m.productName, "Flour");
  EXPECT_EQ(m.delta, 10);
  EXPECT_EQ(m.reason, MoveReason::receive);
  EXPECT_EQ(m.time, shop.now);
  EXPECT_EQ(m.ref, "INV-7");
  EXPECT_EQ(m.note, "");
  // The move keeps the delivery's own unit cost of 120, not the new average of 113 stored on the
  // product.
  EXPECT_EQ(m.unitCost, 120);
  EXPECT_TRUE(shop.data.entries.empty());
}

TEST(ReceiveStock, CostRules) {
  struct Case {
    const char* what;
    double stock;
    int64_t cost;
    bool track;
    std::vector<std::pair<double, int64_t>> lines;
    int64_t cost2;
    double stock2;
  };
  // In the two-line case the first line gives 1700 / 15, rounded to 113, and the second (113 * 15
  // + 5 * 200) / 20 = 134.75, rounded to 135. Without tracking, the stock of 6 still weighs in:
  // (600 + 600) / 8 = 150. Negative stock has no weight in the cost but does count in the
  // quantity: -3 + 10 = 7.
  const Case cases[] = {
      {"stock 0 takes the line's cost", 0, 100, true, {{4, 150}}, 150, 4},
      {"negative stock takes the line's cost", -3, 100, true, {{10, 90}}, 90, 7},
      {"two lines of one product apply in turn", 5, 100, true, {{10, 120}, {5, 200}}, 135, 20},
      {"cost changes without stock tracking", 6, 100, false, {{2, 300}}, 150, 6},
      {"fractional quantities round stock to 3 decimals", 0.1, 100, true, {{0.2, 100}}, 100, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestShop shop;
    auto p = shop.addProduct("P", 500, c.stock, c.cost, c.track);
    std::vector<ReceiveLine> lines;
    for (auto [q, u] : c.lines) lines.push_back(rl(p, q, u));
    // Paying 0 is accepted without a supplier whatever the total, so the table needs no amounts
    // paid.
    shop.ops.receiveStock(lines, 0, "", nullptr);
    EXPECT_EQ(p->cost, c.cost2);
    EXPECT_EQ(p->stock, c.stock2);
    // One move is written per line, even when two lines name the same product or its stock is not
    // tracked.
    EXPECT_EQ(shop.data.moves.size(), c.lines.size());
  }
}

TEST(ReceiveStock, EmptyReferenceNamesTheDay) {
  TestShop shop;
  auto p = shop.addProduct("P", 500);
  const StockReceipt r = shop.ops.receiveStock({rl(p, 1, 10)}, 10, "", nullptr);
  // The default reference uses the first ten characters of the ISO time, which is the day without
  // the hour.
  EXPECT_EQ(r.reference, "Receive 2025-03-05");
  EXPECT_EQ(shop.data.moves[0].ref, "Receive 2025-03-05");
}

TEST(ReceiveStock, SupplierBalanceAndLedgerEntry) {
  TestShop shop;
  auto p = shop.addProduct("P", 500, 0);
  auto s = shop.addSupplier("Mill Co", 100);
  shop.ops.receiveStock({rl(p, 50, 100)}, 2000, "D-1", s.get());
  // The starting balance of 100 plus the unpaid 5000 - 2000 gives 3100.
  EXPECT_EQ(s->balance, 3100);
  ASSERT_EQ(shop.data.entries.size(), 1u);
  const LedgerEntry& e = shop.data.entries[0];
  EXPECT_EQ(e.id.size(), 10u);
  EXPECT_EQ(e.party, "supplier");
  EXPECT_EQ(e.partyId, s->id);
  EXPECT_EQ(e.partyName, "Mill Co");
  EXPECT_EQ(e.amount, 2000);
  EXPECT_EQ(e.method, PayMethod::cash);
  EXPECT_EQ(e.time, shop.now);
  EXPECT_EQ(e.note, "D-1");
  EXPECT_EQ(shop.data.moves[0].note, "Mill Co");

  // Nothing paid: the whole total is owed and no entry is written.
  shop.ops.receiveStock({rl(p, 50, 100)}, 0, "D-2", s.get());
  // 3100 plus the full 5000 of the second delivery.
  EXPECT_EQ(s->balance, 8100);
  EXPECT_EQ(shop.data.entries.size(), 1u);
}

TEST(ReceiveStock, WorksOnStoredRecordsFoundById) {
  TestShop shop;
  auto stored = shop.addProduct("P", 500, 2, 100);
  // The copy shares the stored product's id but is a separate object, so the two can be told apart
  // after the call.
  auto copy = std::make_shared<Product>(*stored);
  auto supplierStored = shop.addSupplier("S");
  Supplier supplierCopy = *supplierStored;
  shop.ops.receiveStock({rl(copy, 2, 300)}, 0, "x", &supplierCopy);
  EXPECT_EQ(stored->stock, 4);
  // Two at 100 and two at 300 average to 800 / 4 = 200.
  EXPECT_EQ(stored->cost, 200);
  EXPECT_EQ(copy->stock, 2);
  // Two units at 300 with nothing paid leave 600 owed, booked on the stored supplier and not on
  // the copy.
  EXPECT_EQ(supplierStored->balance, 600);
  EXPECT_EQ(supplierCopy.balance, 0);

  // A product or supplier that is not stored is changed itself.
  auto loose = std::make_shared<Product>("Loose", 10);
  Supplier looseSupplier("Nobody");
  shop.ops.receiveStock({rl(loose, 3, 10)}, 0, "y", &looseSupplier);
  EXPECT_EQ(loose->stock, 3);
  EXPECT_EQ(looseSupplier.balance, 30);
  // Receiving changes a loose product but does not add it to the shop; storeProduct does that.
  EXPECT_FALSE(shop.data.products.contains(loose->id));
}

TEST(ReceiveStock, Refusals) {
  TestShop shop;
  auto p = shop.addProduct("P", 500, 5, 100);
  auto q = shop.addProduct("Q", 500, 5, 100);
  auto s = shop.addSupplier("S");
  // NaN is neither above nor below zero, so a plain test for quantities of zero or less would let
  // it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<ReceiveLine> lines;
    int64_t paid;
    Supplier* supplier;
    const char* message;
  };
  // The zero quantity sits behind a valid first line, so checking only the first line would miss
  // it. The amounts paid sit one unit outside the allowed range of 0 to 100, and 50 lies inside it
  // but needs a supplier for the rest.
  const Case cases[] = {
      {"no lines", {}, 0, nullptr, "Add at least one product."},
      {"a line without a product", {rl(nullptr, 1, 1)}, 0, nullptr, "Add at least one product."},
      {"second line of quantity 0", {rl(p, 10, 120), rl(q, 0, 10)}, 0, nullptr,
       "Quantities must be more than zero."},
      {"negative quantity", {rl(p, -1, 10)}, 0, nullptr, "Quantities must be more than zero."},
      {"NaN quantity", {rl(p, nan, 10)}, 0, nullptr, "Quantities must be more than zero."},
      {"infinite quantity", {rl(p, INFINITY, 10)}, 0, nullptr,
       "Quantities must be more than zero."},
      {"negative cost", {rl(p, 1, -1)}, 0, nullptr, "Cost cannot be negative."},
      {"paid below 0", {rl(p, 1, 100)}, -1, s.get(), "Paid amount must be between zero and the total."},
      {"paid above the total", {rl(p, 1, 100)}, 101, s.get(),
       "Paid amount must be between zero and the total."},
      {"part paid without a supplier", {rl(p, 1, 100)}, 50, nullptr,
       "Choose a supplier to record an unpaid balance."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(shop, [&] { shop.ops.receiveStock(c.lines, c.paid, "ref", c.supplier); },
                  c.message);
  }
  // Without a supplier, 0 and the whole total are both fine.
  EXPECT_EQ(shop.ops.receiveStock({rl(p, 1, 100)}, 0, "a", nullptr).total, 100);
  EXPECT_EQ(shop.ops.receiveStock({rl(p, 1, 100)}, 100, "b", nullptr).total, 100);
  // Ledger entries for deliveries are written only when there is a supplier, so even the fully
  // paid one leaves none.
  EXPECT_TRUE(shop.data.entries.empty());
}

// ---- countStock ---------------------------------------------------------------------------

TEST(CountStock, WritesTheDifference) {
  TestShop shop;
  auto p = shop.addProduct("P", 500, 7, 80);
  // Counting what is already there returns the time but writes no move.
  EXPECT_EQ(shop.ops.countStock(*p, "shelf", 7), shop.now);
  EXPECT_TRUE(shop.data.moves.empty());

  shop.ops.countStock(*p, "broken jar", 6.5);
  EXPECT_EQ(p->stock, 6.5);
  ASSERT_EQ(shop.data.moves.size(), 1u);
  const StockMove& m = shop.data.moves[0];
  EXPECT_EQ(m.productId, p->id);
  EXPECT_EQ(m.productName, "P");
  EXPECT_EQ(m.delta, -0.5);
  EXPECT_EQ(m.reason, MoveReason::count);
  EXPECT_EQ(m.time, shop.now);
  EXPECT_EQ(m.ref, "");
  EXPECT_EQ(m.note, "broken jar");
  // The move takes the product's current cost, since a count brings no price of its own.
  EXPECT_EQ(m.unitCost, 80);
}

TEST(CountStock, TakesAnyFiniteCount) {
  TestShop shop;
  // The last argument turns stock tracking off; countStock sets the stock regardless.
  auto untracked = shop.addProduct("U", 500, 2, 0, false);
  shop.ops.countStock(*untracked, "", -4);  // negative and untracked alike
  EXPECT_EQ(untracked->stock, -4);

  // As doubles, 0.1 + 0.2 comes out slightly above 0.3, so the raw difference to 0 would not equal
  // -0.3 exactly.
  auto p = shop.addProduct("P", 500, 0.1 + 0.2);
  Product copy = *p;
  shop.ops.countStock(copy, "", 0);  // a copy reaches the stored record
  EXPECT_EQ(p->stock, 0);
  EXPECT_EQ(shop.data.moves.back().delta, -0.3);  // rounded to 3 decimals

  expectRefused(shop, [&] { shop.ops.countStock(*p, "", std::numeric_limits<double>::quiet_NaN()); },
                "Enter a number.");
  expectRefused(shop, [&] { shop.ops.countStock(*p, "", INFINITY); }, "Enter a number.");
}

// ---- storeProduct and saleUsesProduct -----------------------------------------------------

TEST(StoreProduct, BarcodeMustBeUnique) {
  TestShop shop;
  auto other = shop.addProduct("Other", 100);
  // The pointer is shared with the shop, so this changes the stored product directly, without the
  // barcode check.
  other->barcode = "123";
  Product mine("Mine", 200);
  mine.barcode = "  123 ";
  const OpError e = expectRefused(shop, [&] { shop.ops.storeProduct(mine); },
                                  "Barcode {code} is already used by {name}.");
  // The thrown error keeps the template and its values apart; opErrorText puts them together.
  EXPECT_EQ(opErrorText(e), "Barcode 123 is already used by Other.");

  // Whole codes are compared, so sharing the prefix "123" is no clash.
  mine.barcode = "1234";
  shop.ops.storeProduct(mine);
  // Saving again with its own barcode is fine; case counts for others.
  EXPECT_NO_THROW(shop.ops.storeProduct(mine));
  Product third("Third", 1);
  third.barcode = "ABC";
  other->barcode = "abc";
  EXPECT_NO_THROW(shop.ops.storeProduct(third));
}

TEST(StoreProduct, OpeningStockOfANewTrackedProductOnly) {
  TestShop shop;
  auto first = shop.addProduct("First", 100);
  // Built directly and not through addProduct, so its id is not in the shop yet and storing it
  // counts as new.
  Product fresh("Fresh", 300);
  fresh.stock = 12;
  fresh.cost = 150;
  const auto move = shop.ops.storeProduct(fresh);
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->productId, fresh.id);
  EXPECT_EQ(move->productName, "Fresh");
  EXPECT_EQ(move->delta, 12);
  EXPECT_EQ(move->reason, MoveReason::adjust);
  EXPECT_EQ(move->note, "Opening stock");
  EXPECT_EQ(move->ref, "");
  EXPECT_EQ(move->unitCost, 150);
  EXPECT_EQ(move->time, shop.now);
  ASSERT_EQ(shop.data.moves.size(), 1u);
  // The returned move equals the one kept in the list, field for field.
  EXPECT_EQ(shop.data.moves[0], *move);
  EXPECT_EQ(shop.data.products.at(1)->id, fresh.id);  // new ids go to the end

  // Editing an existing product's stock writes no move and keeps its place.
  Product edited = *first;
  edited.stock = 40;
  EXPECT_FALSE(shop.ops.storeProduct(edited).has_value());
  EXPECT_EQ(shop.data.products.at(0)->stock, 40);
  EXPECT_EQ(first->stock, 40);  // the shared record itself is updated

  Product untracked("Untracked", 1);
  untracked.stock = 12;
  untracked.trackStock = false;
  EXPECT_FALSE(shop.ops.storeProduct(untracked).has_value());
  // Still only the opening move of the first store: the edit fails the test for a new id, the last
  // product the one for tracking.
  EXPECT_EQ(shop.data.moves.size(), 1u);
}

TEST(SaleUsesProduct, AnyLineCounts) {
  Sale s;
  SaleLine a, b;
  a.productId = "p1";
  b.productId = "p2";
  s.lines = {a, b};
  // The match is on the second line, so the search must go past the first.
  EXPECT_TRUE(saleUsesProduct(s, "p2"));
  EXPECT_FALSE(saleUsesProduct(s, "p3"));
  // A sale without lines uses no product.
  EXPECT_FALSE(saleUsesProduct(Sale{}, "p1"));
}

}  // namespace
}  // namespace varnel
