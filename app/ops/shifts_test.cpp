/*
 * Checks the life of a cash shift and the arithmetic of its summary against a test shop whose
 * clock the tests move by hand through shop.now. Some tests go through the operations, so
 * refusals, stored state and returned copies can be compared. Others push sales and ledger entries
 * straight into shop.data, which lets them choose times and payment methods freely. The summary
 * reads those lists afresh on each call, so records added after a shift has closed still count if
 * their time falls inside its window.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ops/operations.h"
#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using std::chrono::microseconds;
using std::chrono::minutes;
using testing::expectRefused;
using testing::TestShop;

// The time is passed in rather than taken from the shop's clock, so a sale can be placed anywhere
// around a shift's window. No lines are filled in, since the summary reads only kind, time and
// payments.
Sale storedSale(LocalTime t, std::vector<Payment> payments, SaleKind kind = SaleKind::sale) {
  Sale s = Sale::create();
  s.kind = kind;
  s.time = t;
  s.payments = std::move(payments);
  return s;
}

// The id, party id and name stay unset because the summary looks only at party, amount, method and
// time.
LedgerEntry entry(const std::string& party, int64_t amount, PayMethod m, LocalTime t) {
  LedgerEntry e;
  e.party = party;
  e.amount = amount;
  e.method = m;
  e.time = t;
  return e;
}

TEST(Shifts, OpenMoveClose) {
  TestShop shop;
  EXPECT_EQ(findOpenShift(shop.data), nullptr);
  const Shift opened = shop.ops.openShift(0);  // a float of 0 is fine
  EXPECT_EQ(opened.id.size(), 10u);
  EXPECT_EQ(opened.openedAt, shop.now);
  EXPECT_EQ(opened.openingFloat, 0);
  EXPECT_EQ(opened.cashier, "Ana");
  EXPECT_FALSE(opened.closedAt.has_value());
  EXPECT_FALSE(opened.counted.has_value());
  EXPECT_TRUE(opened.moves.empty());
  ASSERT_EQ(shop.data.shifts.size(), 1u);
  // Comparing addresses proves that the stored shift itself is found, not a copy.
  EXPECT_EQ(findOpenShift(shop.data), &shop.data.shifts[0]);

  shop.now += minutes(5);
  const CashMove in = shop.ops.recordCashMove(500, "change float");
  EXPECT_EQ(in.time, shop.now);
  shop.ops.recordCashMove(-200, "milk money");
  ASSERT_EQ(shop.data.shifts[0].moves.size(), 2u);
  EXPECT_EQ(shop.data.shifts[0].moves[0], in);
  EXPECT_EQ(shop.data.shifts[0].moves[1].amount, -200);
  EXPECT_EQ(shop.data.shifts[0].moves[1].reason, "milk money");

  shop.now += minutes(5);
  const ShiftSummary closed = shop.ops.closeShift(0);  // counting 0 is fine
  EXPECT_EQ(closed.shift.closedAt, shop.now);
  // A count of 0 is a real value, distinct from the empty counted of a shift that is still open.
  EXPECT_EQ(closed.shift.counted, 0);
  EXPECT_EQ(closed.shift, shop.data.shifts[0]);
  EXPECT_EQ(closed.cashMoves, 300);
  // Float 0 plus moves of 500 and -200 gives 300. The counted 0 plays no part in the expected
  // cash.
  EXPECT_EQ(closed.expectedCash, 300);
  EXPECT_EQ(findOpenShift(shop.data), nullptr);

  // A new shift can open at once.
  shop.ops.openShift(1000);
  EXPECT_EQ(shop.data.shifts.size(), 2u);
  EXPECT_EQ(findOpenShift(shop.data), &shop.data.shifts[1]);
}

TEST(Shifts, Refusals) {
  TestShop shop;
  expectRefused(shop, [&] { shop.ops.recordCashMove(100, "x"); }, "Open a shift first.");
  expectRefused(shop, [&] { shop.ops.closeShift(100); }, "No shift is open.");
  expectRefused(shop, [&] { shop.ops.openShift(-1); }, "The opening float cannot be negative.");
  shop.ops.openShift(100);
  expectRefused(shop, [&] { shop.ops.openShift(100); }, "A shift is already open.");
  // Both rules are broken here. The open shift is checked before the float, so its message wins.
  expectRefused(shop, [&] { shop.ops.openShift(-1); }, "A shift is already open.");
  expectRefused(shop, [&] { shop.ops.recordCashMove(0, "x"); }, "Enter an amount.");
  expectRefused(shop, [&] { shop.ops.closeShift(-1); }, "The counted cash cannot be negative.");
}

TEST(Shifts, FindOpenShiftTakesTheFirstInListOrder) {
  // The list is built by hand because openShift would refuse the second open shift.
  ShopData data;
  Shift closed = Shift::create("a", LocalTime{}, 0);
  closed.closedAt = LocalTime{} + minutes(1);
  Shift first = Shift::create("b", LocalTime{}, 0);
  Shift second = Shift::create("c", LocalTime{}, 0);
  data.shifts = {closed, first, second};
  ASSERT_NE(findOpenShift(data), nullptr);
  EXPECT_EQ(findOpenShift(data)->cashier, "b");
  // The const reference selects the const overload, which must agree with the other one.
  const ShopData& view = data;
  EXPECT_EQ(findOpenShift(view)->cashier, "b");
}

TEST(ShiftSummary, ExpectedCash) {
  TestShop shop;
  shop.ops.openShift(10000);
  // Ten minutes after opening; the clock later moves 50 minutes past opening, so these records
  // fall inside the window.
  const LocalTime t = shop.now + minutes(10);
  shop.data.sales.push_back(storedSale(t, {Payment{PayMethod::cash, 1150}}));
  shop.data.sales.push_back(
      storedSale(t, {Payment{PayMethod::card, 800}, Payment{PayMethod::credit, 200}}));
  shop.data.sales.push_back(storedSale(t, {Payment{PayMethod::cash, 500}}, SaleKind::refund));
  shop.data.sales.push_back(storedSale(t, {Payment{PayMethod::card, 300}}, SaleKind::refund));
  shop.data.entries.push_back(entry("customer", 3000, PayMethod::cash, t));
  shop.data.entries.push_back(entry("customer", 4000, PayMethod::card, t));  // not cash
  shop.data.entries.push_back(entry("supplier", 2000, PayMethod::cash, t));
  shop.now += minutes(20);
  shop.ops.recordCashMove(500, "in");
  shop.ops.recordCashMove(-200, "out");

  shop.now += minutes(30);
  const ShiftSummary s = shop.ops.summarizeShift(shop.data.shifts[0]);  // open: up to now
  EXPECT_EQ(s.cashSales, 1150);
  EXPECT_EQ(s.cashRefunds, 500);
  EXPECT_EQ(s.customerCash, 3000);
  EXPECT_EQ(s.supplierCash, 2000);
  EXPECT_EQ(s.cashMoves, 300);
  EXPECT_EQ(s.saleCount, 2);  // the card sale counts, refunds do not
  // 10000 + 1150 + 3000 + 300 - 500 - 2000 = 11950. The card and credit payments leave the drawer
  // alone.
  EXPECT_EQ(s.expectedCash, 11950);
  EXPECT_EQ(s.shift, shop.data.shifts[0]);
}

TEST(ShiftSummary, WindowIncludesBothEndsToTheMicrosecond) {
  TestShop shop;
  const LocalTime opened = shop.now;
  shop.ops.openShift(0);
  shop.now += minutes(60);
  const LocalTime closedAt = shop.now;
  shop.ops.closeShift(0);
  const microseconds us(1);
  // One microsecond before opening and one after closing fall outside, while the two exact ends
  // count. That leaves two sales of 100 and two entries of 10.
  for (LocalTime t : {opened - us, opened, closedAt, closedAt + us}) {
    shop.data.sales.push_back(storedSale(t, {Payment{PayMethod::cash, 100}}));
    shop.data.entries.push_back(entry("customer", 10, PayMethod::cash, t));
  }
  shop.now += minutes(60);  // a closed shift ends at its closing time, not now
  const ShiftSummary s = shop.ops.summarizeShift(shop.data.shifts[0]);
  EXPECT_EQ(s.saleCount, 2);
  EXPECT_EQ(s.cashSales, 200);
  EXPECT_EQ(s.customerCash, 20);
}

TEST(ShiftSummary, PaymentsThroughOperationsMoveTheDrawer) {
  TestShop shop;
  shop.ops.openShift(5000);
  auto c = shop.addCustomer("Kit", 1000);
  auto s = shop.addSupplier("Lux", 1000);
  shop.ops.recordCustomerPayment(*c, 400, PayMethod::card);  // not cash: no change
  // This payment of 700 reaches the summary as a cash ledger entry with a party other than
  // "customer".
  shop.ops.recordSupplierPayment(*s, 700);                   // always cash
  auto p = shop.addProduct("P", 1000);
  shop.ops.completeSale(shop.cart({TestShop::line(p, 1)}), {Payment{PayMethod::cash, 2000}});
  const ShiftSummary sum = shop.ops.closeShift(5300);
  EXPECT_EQ(sum.cashSales, 1000);  // the stored cash is net of the change
  EXPECT_EQ(sum.supplierCash, 700);
  EXPECT_EQ(sum.customerCash, 0);
  // 5000 float + 1000 sale - 700 to the supplier = 5300; the 400 paid by card is left out.
  EXPECT_EQ(sum.expectedCash, 5300);
}

}  // namespace
}  // namespace varnel
