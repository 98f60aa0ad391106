/*
 * Exercises document numbering and the completion of a sale on a small shop held in memory. Each
 * test sets up products, customers and counters, calls `shop.ops`, then reads both the returned
 * sale and `shop.data` to see what was recorded. The sales tests follow one sale through its
 * effects: payments and change, the stored record, stock moves and the customer's balance. The
 * refusals come last and check the message given, and that a refused sale uses up no number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ops/operations.h"
#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::expectRefused;
using testing::TestShop;

Payment pay(PayMethod m, int64_t amount) { return Payment{m, amount}; }
const PayMethod cash = PayMethod::cash, card = PayMethod::card, credit = PayMethod::credit,
                mobile = PayMethod::mobile;

// ---- Numbering ----------------------------------------------------------------------------

TEST(NextDocumentNumber, PadsToSixDigitsAndKeepsMore) {
  TestShop shop;
  EXPECT_EQ(shop.ops.nextDocumentNumber("sale", "S"), "S-000001");
  EXPECT_EQ(shop.ops.nextDocumentNumber("sale", "S"), "S-000002");
  EXPECT_EQ(shop.ops.nextDocumentNumber("refund", "R"), "R-000001");
  // The counter holds the last number given out, not the next one. Sales and refunds count apart,
  // so the refund above started at 1 again.
  EXPECT_EQ(shop.data.counters["sale"], 2);

  // Six digits are a minimum width: the next number has seven and must not be cut, or it would
  // repeat an earlier one.
  shop.data.counters["sale"] = 999999;
  EXPECT_EQ(shop.ops.nextDocumentNumber("sale", "S"), "S-1000000");

  EXPECT_EQ(shop.ops.nextDocumentNumber("layaway", "L"), "L-000001");  // a missing key counts as 0
  EXPECT_EQ(shop.data.counters["layaway"], 1);
}

// The next number follows the higher of the stored counter and the numbers already on record for
// that kind. With the counter at 3 and S-000041 on record, the answer is 42.
TEST(NextDocumentNumber, NeverGivesOutANumberTwice) {
  TestShop shop;
  // The counters came back stale (or unreadable) while the sales of the day are in memory.
  Sale old = Sale::create();
  old.number = "S-000041";
  shop.data.sales.push_back(old);
  Sale refund = Sale::create();
  refund.kind = SaleKind::refund;
  refund.number = "R-000007";
  shop.data.sales.push_back(refund);
  shop.data.counters["sale"] = 3;
  shop.data.counters["refund"] = -5;  // a damaged document

  EXPECT_EQ(shop.ops.nextDocumentNumber("sale", "S"), "S-000042");
  // The counter itself moves up to 42, so it is no longer behind the sales after one call.
  EXPECT_EQ(shop.data.counters["sale"], 42);
  EXPECT_EQ(shop.ops.nextDocumentNumber("refund", "R"), "R-000008");

  // A counter ahead of the sales is simply followed.
  shop.data.counters["sale"] = 100;
  EXPECT_EQ(shop.ops.nextDocumentNumber("sale", "S"), "S-000101");
}

TEST(NextDocumentNumber, RefusesRatherThanWrapAround) {
  TestShop shop;
  // One more than this does not fit, and signed overflow is undefined in C++, so the call has to
  // refuse before adding.
  shop.data.counters["sale"] = std::numeric_limits<int64_t>::max();
  expectRefused(shop, [&] { shop.ops.nextDocumentNumber("sale", "S"); },
                "No more document numbers are available.");
}

// ---- completeSale: payments ---------------------------------------------------------------

struct PaymentCase {
  const char* what;
  int64_t price;  // one line of quantity 1, exclusive tax at `rate`
  double rate;
  std::vector<Payment> payments;
  // What the sale keeps: the cash entry comes first, already less the change, so in each row these
  // amounts add up to the sale's total.
  std::vector<Payment> stored;
  int64_t change;
};

TEST(CompleteSale, PaymentsAndChange) {
  // In the first row 1000 plus 15% is 1150. Card 1000 and cash 500 make 1500, so 350 goes back and
  // 150 of the cash is kept. In the second row the change equals the cash, and no cash entry of 0
  // is left behind.
  const PaymentCase cases[] = {
      {"card then cash with change: cash first, net of change", 1000, 15,
       {pay(card, 1000), pay(cash, 500)}, {pay(cash, 150), pay(card, 1000)}, 350},
      {"change uses up all the cash", 1000, 0,
       {pay(card, 1000), pay(cash, 200)}, {pay(card, 1000)}, 200},
      {"several cash payments merge", 1000, 0, {pay(cash, 600), pay(cash, 400)}, {pay(cash, 1000)}, 0},
      {"payments of 0 or less are dropped", 1000, 0,
       {pay(mobile, 0), pay(card, -5), pay(mobile, 1000)}, {pay(mobile, 1000)}, 0},
      {"a total of 0 needs no payment", 0, 15, {}, {}, 0},
      {"non-cash payments keep their order", 1000, 0,
       {pay(mobile, 300), pay(cash, 100), pay(PayMethod::other, 200), pay(card, 400)},
       {pay(cash, 100), pay(mobile, 300), pay(PayMethod::other, 200), pay(card, 400)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new shop for each row, so the check for exactly one recorded sale holds and no row sees
    // another's counters.
    TestShop shop;
    shop.data.settings.defaultTaxRate = c.rate;
    auto p = shop.addProduct("Item", c.price);
    const Sale sale = shop.ops.completeSale(shop.cart({TestShop::line(p, 1)}), c.payments);
    EXPECT_EQ(sale.payments, c.stored);
    EXPECT_EQ(sale.change, c.change);
    ASSERT_EQ(shop.data.sales.size(), 1u);
    EXPECT_EQ(shop.data.sales[0], sale);
  }
}

TEST(CompleteSale, RecordsTheSale) {
  TestShop shop;
  // With tax included the total stays 999 and the payment below is exact. Tax on top would add 200
  // and leave the sale short. The tax carved out is 999 - 833 = 166, as 999 / 1.2 is 832.5.
  shop.data.settings.taxMode = TaxMode::inclusive;
  shop.data.settings.defaultTaxRate = 20;
  auto customer = shop.addCustomer("Bea");
  auto p = shop.addProduct("Soap", 999);
  Cart cart = shop.cart({TestShop::line(p, 1)}, customer);
  cart.note = "gift wrap";
  const Sale sale = shop.ops.completeSale(cart, {pay(cash, 999)});

  EXPECT_EQ(sale.id.size(), 10u);
  EXPECT_EQ(sale.number, "S-000001");
  EXPECT_EQ(sale.kind, SaleKind::sale);
  EXPECT_EQ(sale.time, shop.now);
  ASSERT_EQ(sale.lines.size(), 1u);
  EXPECT_EQ(sale.lines[0].tax, 166);
  EXPECT_EQ(sale.customerId, customer->id);
  EXPECT_EQ(sale.customerName, "Bea");
  EXPECT_EQ(sale.cashier, "Ana");
  EXPECT_EQ(sale.refundOf, std::nullopt);
  EXPECT_EQ(sale.note, "gift wrap");
  EXPECT_EQ(sale.taxMode, TaxMode::inclusive);
  EXPECT_EQ(customer->balance, 0);  // nothing on account

  const Sale second = shop.ops.completeSale(shop.cart({TestShop::line(p, 1)}), {pay(card, 999)});
  EXPECT_EQ(second.number, "S-000002");
  EXPECT_FALSE(second.customerId.has_value());
  EXPECT_EQ(second.customerName, "");
}

// Covers which lines touch the stock: both lines of the tracked product do, each with a move of
// its own, while the untracked and the deleted product leave none.
TEST(CompleteSale, TakesTrackedItemsOutOfStock) {
  TestShop shop;
  auto tracked = shop.addProduct("Milk", 100, 3, 60);
  auto untracked = shop.addProduct("Service", 500, 7, 0, false);
  auto gone = shop.addProduct("Old", 100, 4);
  Cart cart = shop.cart({TestShop::line(tracked, 5), TestShop::line(untracked, 1),
                         TestShop::line(gone, 1), TestShop::line(tracked, 0.25)});
  // The cart shares ownership of the product, so its line can still be sold after the catalogue
  // drops the record.
  shop.data.products.erase(gone->id);
  const Sale sale = shop.ops.completeSale(cart, {pay(cash, 1200)});

  // 3 - 5 - 0.25 = -2.25: both lines of the same product are taken off, and nothing stops the sale
  // at 0.
  EXPECT_DOUBLE_EQ(tracked->stock, -2.25);  // stock may go below zero
  EXPECT_EQ(untracked->stock, 7);
  ASSERT_EQ(shop.data.moves.size(), 2u);
  const StockMove& m = shop.data.moves[0];
  EXPECT_EQ(m.productId, tracked->id);
  EXPECT_EQ(m.productName, "Milk");
  EXPECT_EQ(m.delta, -5);
  EXPECT_EQ(m.reason, MoveReason::sale);
  EXPECT_EQ(m.time, shop.now);
  // The move carries the sale's number, which ties the change in stock to the document that caused
  // it.
  EXPECT_EQ(m.ref, sale.number);
  EXPECT_EQ(m.note, "");
  EXPECT_EQ(m.unitCost, 60);
  EXPECT_EQ(shop.data.moves[1].delta, -0.25);
}

// Only the part paid by `credit` is added to the balance: 200 + 500 = 700, with the 500 in cash
// left out. The account payment is given first but stored after the cash.
TEST(CompleteSale, PutsTheAccountPartOnTheCustomer) {
  TestShop shop;
  auto customer = shop.addCustomer("Cy", 200);
  auto p = shop.addProduct("Rice", 1000);
  shop.ops.completeSale(shop.cart({TestShop::line(p, 1)}, customer),
                        {pay(credit, 500), pay(cash, 500)});
  EXPECT_EQ(customer->balance, 700);
  ASSERT_EQ(shop.data.sales.size(), 1u);
  EXPECT_EQ(shop.data.sales[0].payments, (std::vector<Payment>{pay(cash, 500), pay(credit, 500)}));
}

// The id stays on the sale although the customer is no longer on record. This works only because
// nothing goes on account; the refusals below include the same situation with a `credit` payment.
TEST(CompleteSale, ACustomerDeletedMeanwhileStillBuysWithoutAccount) {
  TestShop shop;
  auto customer = shop.addCustomer("Dee");
  auto p = shop.addProduct("Rice", 1000);
  Cart cart = shop.cart({TestShop::line(p, 1)}, customer);
  shop.data.customers.erase(customer->id);
  const Sale sale = shop.ops.completeSale(cart, {pay(card, 1000)});
  EXPECT_EQ(sale.customerId, customer->id);
}

// ---- completeSale: refusals ---------------------------------------------------------------

TEST(CompleteSale, Refusals) {
  TestShop shop;
  // Without tax the total equals the price, so the payments in the rows can be read against 1000
  // directly.
  shop.data.settings.defaultTaxRate = 0;
  auto p = shop.addProduct("Pen", 1000);
  auto customer = shop.addCustomer("Eve");
  auto line = [&](double qty, int64_t price = 1000) { return TestShop::line(p, qty, price); };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  struct Case {
    const char* what;
    Cart cart;
    std::vector<Payment> payments;
    const char* message;
  };
  // This customer is in the cart but was never added to the shop's records, so there is no account
  // to charge.
  Cart deletedCustomer = shop.cart({line(1)}, std::make_shared<Customer>("Ghost"));
  // Lines are checked before payments: the infinite quantity comes with no payment at all, yet is
  // refused for its quantity and not as short. A card payment of 1200 on 1000 is refused because
  // change is given from cash only.
  const Case cases[] = {
      {"no lines", shop.cart({}), {pay(cash, 10)}, "Add at least one product."},
      {"quantity 0", shop.cart({line(1), line(0)}), {pay(cash, 1000)},
       "Quantities must be more than zero."},
      {"negative quantity", shop.cart({line(-1)}), {}, "Quantities must be more than zero."},
      {"NaN quantity", shop.cart({line(nan)}), {}, "Quantities must be more than zero."},
      {"infinite quantity", shop.cart({line(INFINITY)}), {}, "Quantities must be more than zero."},
      {"negative price", shop.cart({line(1, -1)}), {}, "Prices cannot be negative."},
      {"first failing line decides", shop.cart({line(1, -1), line(0)}), {},
       "Prices cannot be negative."},
      {"short", shop.cart({line(1)}), {pay(cash, 990)}, "Payment is short by {amount}."},
      {"card above the total", shop.cart({line(1)}), {pay(card, 1200)},
       "Only cash can be more than the total (to give change)."},
      {"account without a customer", shop.cart({line(1)}), {pay(credit, 1000)},
       "Choose a customer to put this sale on their account."},
      {"account for a customer no longer on record", deletedCustomer, {pay(credit, 1000)},
       "Choose a customer to put this sale on their account."},
  };
  // All rows run on the same shop, so anything a refused sale left behind would carry over to the
  // next row and to the sale after the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(shop, [&] { shop.ops.completeSale(c.cart, c.payments); }, c.message);
  }
  // A refused sale uses up no number.
  EXPECT_EQ(shop.ops.completeSale(shop.cart({line(1)}, customer), {pay(credit, 1000)}).number,
            "S-000001");
}

TEST(CompleteSale, ShortPaymentNamesTheMissingMoney) {
  TestShop shop;
  auto p = shop.addProduct("Pen", 1000);
  const OpError e = expectRefused(
      shop, [&] { shop.ops.completeSale(shop.cart({TestShop::line(p, 1)}), {pay(cash, 990)}); },
      "Payment is short by {amount}.");
  // The message keeps its `{amount}` placeholder, and the value travels beside it, already
  // formatted as money: 1000 - 990 = 10 minor units, or $0.10. `opErrorText` puts the two
  // together.
  ASSERT_EQ(e.values().size(), 1u);
  EXPECT_EQ(e.values()[0].name, "amount");
  EXPECT_EQ(e.values()[0].value, "$0.10");
  EXPECT_EQ(opErrorText(e), "Payment is short by $0.10.");
}

TEST(CompleteSale, AnAbsurdTotalCannotBePaid) {
  TestShop shop;
  // A million of these come to 1e21, far above the range of `int64_t`. The total stops at the
  // maximum, near 9.2e18, so a payment of 1e15 is still short; a total that wrapped to a small or
  // negative number could have been accepted.
  auto p = shop.addProduct("Gold", 1'000'000'000'000'000);
  expectRefused(shop,
                [&] {
                  shop.ops.completeSale(shop.cart({TestShop::line(p, 1'000'000)}),
                                        {pay(cash, 1'000'000'000'000'000)});
                },
                "Payment is short by {amount}.");
}

}  // namespace
}  // namespace varnel
