/*
 * Checks how a stored sale is given back, in parts or whole, by calling refundSale through a small
 * fixture and comparing the returned refund with the shop's sales, stock, moves and balances. Most
 * tests put hand-made sales straight into data.sales, so the amounts to be shared out are known;
 * the last one sells through completeSale instead. Each refund is appended to data.sales and
 * lowers what the next one may take, so the order of calls within a test matters. Sales are
 * addressed by index, because that append can move the vector and leave references dangling.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ops/operations.h"
#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::expectRefused;
using testing::TestShop;

// A shop with one stored sale whose lines are given directly, so each test chooses its amounts.
struct RefundShop : TestShop {
  // The stock of 10 is the starting point for the sums in Restock; saleLine repeats the 500 and
  // the 120 as the line's unit price and unit cost.
  std::shared_ptr<Product> tea = addProduct("Tea", 500, 10, 120);
  std::shared_ptr<Customer> customer = addCustomer("Flo", 0);

  // The amounts are stored as given and need not match qty times unitPrice: refundSale shares out
  // the line's stored money and only copies the price, cost and tax rate. Without a productId the
  // line points at tea whatever its name, so a line called "Cup" still refers to tea.
  SaleLine saleLine(const std::string& name, double qty, int64_t gross, int64_t discount,
                    int64_t tax, int64_t total, const std::string& productId = "") {
    SaleLine l;
    l.productId = productId.empty() ? tea->id : productId;
    l.name = name;
    // Lacks the leading "#" of a refund marker, so a refund line that kept the sale line's sku
    // would be noticed.
    l.sku = "SKU-" + name;
    l.unit = "pc";
    l.qty = qty;
    l.unitPrice = 500;
    l.unitCost = 120;
    l.taxRate = 13;
    l.gross = gross;
    l.discount = discount;
    l.tax = tax;
    l.total = total;
    return l;
  }

  // Stores a sale with `lines` and returns its index in data.sales.
  size_t storeSale(std::vector<SaleLine> lines, bool withCustomer = true) {
    Sale s = Sale::create();
    s.number = "S-000009";
    // Earlier than the shop's clock, so a refund that copied the sale's time would differ from
    // now.
    s.time = now - std::chrono::hours(2);
    s.lines = std::move(lines);
    // The amount can stay 0 because refundSale does not read the sale's payments; what it pays
    // back is the sum of the refund's line totals.
    s.payments = {Payment{PayMethod::cash, 0}};
    if (withCustomer) {
      s.customerId = customer->id;
      s.customerName = customer->name;
    }
    s.taxMode = TaxMode::inclusive;
    data.sales.push_back(s);
    return data.sales.size() - 1;
  }

  // The keys of `q` are line indexes counted from 0. The sale is passed as a reference into
  // data.sales, which the call itself makes longer.
  Sale refund(size_t saleIndex, std::map<int, double> q, PayMethod m = PayMethod::cash,
              bool restock = false) {
    return ops.refundSale(data.sales[saleIndex], q, m, restock);
  }
};

// The four amounts that refundSale shares out separately, held together so that one comparison
// covers them all.
struct Money4 {
  int64_t gross, discount, tax, total;
  bool operator==(const Money4&) const = default;
};
Money4 money(const SaleLine& l) { return {l.gross, l.discount, l.tax, l.total}; }
// Lets a failed comparison print the amounts rather than the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Money4& m) {
  return os << "{" << m.gross << ", " << m.discount << ", " << m.tax << ", " << m.total << "}";
}

TEST(RefundSale, RecordsTheRefund) {
  RefundShop shop;
  const size_t i = shop.storeSale({shop.saleLine("Tea", 2, 1000, 100, 130, 1030),
                                   shop.saleLine("Cup", 1, 800, 0, 104, 904)});
  // A copy, not a reference: the refund below is appended to the same vector and may move the
  // sale.
  const std::string saleId = shop.data.sales[i].id;
  const Sale r = shop.refund(i, {{1, 1}});

  EXPECT_EQ(r.kind, SaleKind::refund);
  EXPECT_EQ(r.number, "R-000001");
  EXPECT_EQ(r.refundOf, saleId);
  EXPECT_EQ(r.note, "Refund of S-000009");
  EXPECT_EQ(r.time, shop.now);
  EXPECT_EQ(r.change, 0);
  EXPECT_EQ(r.customerId, shop.customer->id);
  EXPECT_EQ(r.customerName, "Flo");
  EXPECT_EQ(r.cashier, "Ana");
  EXPECT_EQ(r.taxMode, TaxMode::inclusive);
  EXPECT_EQ(r.payments, (std::vector<Payment>{Payment{PayMethod::cash, 904}}));
  ASSERT_EQ(r.lines.size(), 1u);
  const SaleLine& l = r.lines[0];
  EXPECT_EQ(l.sku, "#1");  // the marker, not the product's SKU
  EXPECT_EQ(l.name, "Cup");
  EXPECT_EQ(l.productId, shop.tea->id);
  EXPECT_EQ(l.unitPrice, 500);
  EXPECT_EQ(l.unitCost, 120);
  EXPECT_EQ(l.taxRate, 13);
  EXPECT_EQ(l.qty, 1);
  EXPECT_EQ(shop.data.sales.back(), r);
  EXPECT_EQ(shop.data.sales[i].id, saleId);
  EXPECT_EQ(shop.customer->balance, 0);  // cash, not credit
}

// `steps[k]` is the quantity of the k-th refund and `expected[k]` the money it must take. The
// steps use up `lineQty`, so the expected amounts add up to `line`.
struct RefundSeqCase {
  const char* what;
  double lineQty;
  Money4 line;
  std::vector<double> steps;
  std::vector<Money4> expected;
};

TEST(RefundSale, PartialRefundsAddUpToTheLine) {
  // Each refund takes the rounded share reached so far minus what earlier ones took. For the
  // thirds the shares of 1000 are 333 and 667, giving 333, then 334, and the last takes the
  // remaining 333. For the uneven parts, 999 * 2.5 / 7 rounds to 357 and 999 * 6.5 / 7 to 928,
  // giving 357, 571 and 71.
  const RefundSeqCase cases[] = {
      {"two halves", 2, {1000, 100, 130, 1030}, {1, 1},
       {{500, 50, 65, 515}, {500, 50, 65, 515}}},
      {"thirds: each takes its running share", 3, {1000, 0, 0, 1000}, {1, 1, 1},
       {{333, 0, 0, 333}, {334, 0, 0, 334}, {333, 0, 0, 333}}},
      // Rounded one by one, the first three quarters would each take 1 of the tax of 2, leaving
      // the last refund -1.
      {"quarters of a small tax never go below nothing", 4, {400, 0, 2, 402}, {1, 1, 1, 1},
       {{100, 0, 1, 101}, {100, 0, 0, 100}, {100, 0, 1, 101}, {100, 0, 0, 100}}},
      {"all of 1.5 at once equals the line", 1.5, {751, 11, 97, 837}, {1.5},
       {{751, 11, 97, 837}}},
      {"ten tenths of 1: the sum of 0.1s is not 1, yet the tenth is the rest", 1,
       {1000, 0, 0, 1000}, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
       {{100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100},
        {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100},
        {100, 0, 0, 100}, {100, 0, 0, 100}}},
      {"uneven parts of 7", 7, {999, 0, 0, 999}, {2.5, 4, 0.5},
       {{357, 0, 0, 357}, {571, 0, 0, 571}, {71, 0, 0, 71}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefundShop shop;
    const size_t i = shop.storeSale({shop.saleLine("Tea", c.lineQty, c.line.gross,
                                                   c.line.discount, c.line.tax, c.line.total)});
    Money4 sum{0, 0, 0, 0};
    for (size_t k = 0; k < c.steps.size(); ++k) {
      // Steps must run in order on the same sale, since each refund reads the earlier ones back
      // from data.sales.
      const Sale r = shop.refund(i, {{0, c.steps[k]}});
      ASSERT_EQ(r.lines.size(), 1u);
      EXPECT_EQ(money(r.lines[0]), c.expected[k]) << "refund " << k;
      EXPECT_EQ(r.payments[0].amount, r.lines[0].total);
      sum.gross += r.lines[0].gross;
      sum.discount += r.lines[0].discount;
      sum.tax += r.lines[0].tax;
      sum.total += r.lines[0].total;
    }
    EXPECT_EQ(sum, c.line);
    // Nothing is left to refund now.
    const double left = c.lineQty - refundedQtyByLine(shop.data, shop.data.sales[i])[0];
    // Not compared with 0, because ten times 0.1 adds up to slightly less than 1. refundSale
    // rounds the remainder to three decimals, so anything this small counts as nothing left.
    EXPECT_LE(left, 0.0005);
    expectRefused(shop, [&] { shop.refund(i, {{0, 0.001}}); },
                  "Only {qty} of {name} can still be refunded.");
  }
}

TEST(RefundSale, NeverPaysTwice) {
  RefundShop shop;
  const size_t i = shop.storeSale({shop.saleLine("Tea", 2, 1000, 0, 0, 1000)});
  shop.refund(i, {{0, 2}});
  // The refusal is matched by its text with the placeholders still in it; the values that fill
  // them are checked separately below.
  const OpError e = expectRefused(shop, [&] { shop.refund(i, {{0, 0.001}}); },
                                  "Only {qty} of {name} can still be refunded.");
  ASSERT_EQ(e.values().size(), 2u);
  EXPECT_EQ(e.values()[0].name, "qty");
  EXPECT_EQ(e.values()[0].value, "0");
  EXPECT_EQ(e.values()[1].name, "name");
  EXPECT_EQ(e.values()[1].value, "Tea");
  EXPECT_EQ(opErrorText(e), "Only 0 of Tea can still be refunded.");

  // Asking for more than what is left names what is left.
  RefundShop other;
  const size_t j = other.storeSale({other.saleLine("Tea", 2, 1000, 0, 0, 1000)});
  other.refund(j, {{0, 0.5}});
  // 2 - 0.5 leaves 1.5, so 1.6 is too much. The refusal stores nothing, and the 1.5 is still there
  // for the next refund.
  EXPECT_EQ(opErrorText(expectRefused(other, [&] { other.refund(j, {{0, 1.6}}); },
                                      "Only {qty} of {name} can still be refunded.")),
            "Only 1.5 of Tea can still be refunded.");
  // Within the tolerance of the rest is accepted and takes the rest exactly.
  const Sale r = other.refund(j, {{0, 1.5000000005}});
  // The first refund took 1000 * 0.5 / 2 = 250. The request exceeds 1.5 by 0.0000000005, less than
  // the tolerance, so it counts as the rest and gets 1000 - 250.
  EXPECT_EQ(r.lines[0].total, 750);
}

TEST(RefundSale, RefundedQtyByLineSeesEveryRefundOfTheSaleOnly) {
  RefundShop shop;
  const size_t i = shop.storeSale({shop.saleLine("A", 3, 300, 0, 0, 300),
                                   shop.saleLine("B", 2, 200, 0, 0, 200),
                                   shop.saleLine("C", 1, 100, 0, 0, 100)});
  const size_t other = shop.storeSale({shop.saleLine("A", 3, 300, 0, 0, 300)});
  shop.refund(i, {{0, 1}, {2, 1}});
  shop.refund(i, {{0, 0.5}});
  shop.refund(other, {{0, 3}});
  // Lines of a refund whose marker does not read as one of the sale's lines are ignored.
  Sale odd = Sale::create();
  odd.kind = SaleKind::refund;
  odd.refundOf = shop.data.sales[i].id;
  // In turn: past the last line, negative, no "#", not a number, nothing after the "#", and
  // finally a good marker, which adds 0.25 to line B.
  for (const char* sku : {"#7", "#-1", "3", "#x", "#", "#1"}) {
    SaleLine l;
    l.sku = sku;
    l.qty = 0.25;
    odd.lines.push_back(l);
  }
  // Added directly, since refundSale itself writes only markers of existing lines.
  shop.data.sales.push_back(odd);

  EXPECT_EQ(refundedQtyByLine(shop.data, shop.data.sales[i]), (std::vector<double>{1.5, 0.25, 1}));
  EXPECT_EQ(refundedQtyByLine(shop.data, shop.data.sales[other]), (std::vector<double>{3}));
}

TEST(RefundSale, Refusals) {
  RefundShop shop;
  const size_t i = shop.storeSale({shop.saleLine("Tea", 2, 1000, 0, 0, 1000)});
  const size_t noCustomer = shop.storeSale({shop.saleLine("Tea", 1, 500, 0, 0, 500)}, false);
  // Leaves 1 of the 2, which makes 1.5 too much in the cases below, and provides the refund that
  // the first case tries to refund.
  const Sale firstRefund = shop.refund(i, {{0, 1}});
  const size_t refundIndex = shop.data.sales.size() - 1;
  const double nan = std::numeric_limits<double>::quiet_NaN();

  struct Case {
    const char* what;
    size_t sale;
    std::map<int, double> q;
    PayMethod method;
    const char* message;
  };
  // Quantities that are not above 0, NaN included, are skipped before their index is looked at, so
  // indexes 5 and 1 lead to "Choose what to refund." and not "Unknown line." Infinity is above 0
  // and fails against the remainder instead.
  const Case cases[] = {
      {"a refund of a refund", refundIndex, {{0, 1}}, PayMethod::cash,
       "A refund cannot be refunded."},
      {"a line index past the end", i, {{1, 1}}, PayMethod::cash, "Unknown line."},
      {"a negative line index", i, {{-1, 1}}, PayMethod::cash, "Unknown line."},
      {"more than is left", i, {{0, 1.5}}, PayMethod::cash,
       "Only {qty} of {name} can still be refunded."},
      {"infinite quantity", i, {{0, INFINITY}}, PayMethod::cash,
       "Only {qty} of {name} can still be refunded."},
      {"nothing above 0", i, {{0, 0}, {5, -1}, {1, nan}}, PayMethod::cash,
       "Choose what to refund."},
      {"empty map", i, {}, PayMethod::cash, "Choose what to refund."},
      {"credit without a customer", noCustomer, {{0, 1}}, PayMethod::credit,
       "This sale has no customer account to credit."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(shop, [&] { shop.refund(c.sale, c.q, c.method, true); }, c.message);
  }
  // Skipped entries do not stop the others; a refused refund used up no number.
  const Sale r = shop.refund(i, {{0, 1}, {3, 0}});
  // refundSale asks for a number only after its other checks, and every case above fails one of
  // those first.
  EXPECT_EQ(r.number, "R-000002");
  EXPECT_EQ(firstRefund.number, "R-000001");
}

TEST(RefundSale, CreditGoesToTheStoredCustomer) {
  RefundShop shop;
  shop.customer->balance = 300;
  const size_t i = shop.storeSale({shop.saleLine("Tea", 2, 1000, 0, 0, 1000)});
  const Sale r = shop.refund(i, {{0, 1}}, PayMethod::credit);
  EXPECT_EQ(r.payments, (std::vector<Payment>{Payment{PayMethod::credit, 500}}));
  // A credit refund lowers the balance by the refunded total, here half of 1000: 300 - 500 = -200.
  EXPECT_EQ(shop.customer->balance, -200);  // the shop now owes the customer 200

  // The customer was deleted since: the credit would land on nobody, so it is refused...
  shop.data.customers.erase(shop.customer->id);
  // The sale still carries the customer's id; the refusal comes from looking that id up in
  // data.customers.
  expectRefused(shop, [&] { shop.refund(i, {{0, 1}}, PayMethod::credit); },
                "This sale has no customer account to credit.");
  // ...while a cash refund of the same sale still goes through.
  EXPECT_EQ(shop.refund(i, {{0, 1}}, PayMethod::cash).payments[0].amount, 500);
}

TEST(RefundSale, Restock) {
  RefundShop shop;
  auto untracked = shop.addProduct("Service", 900, 4, 0, false);
  auto gone = shop.addProduct("Old", 100, 2);
  const size_t i = shop.storeSale({shop.saleLine("Tea", 3, 1500, 0, 0, 1500),
                                   shop.saleLine("Service", 1, 900, 0, 0, 900, untracked->id),
                                   shop.saleLine("Old", 1, 100, 0, 0, 100, gone->id)});
  // The sale line keeps the id of a product that can no longer be found.
  shop.data.products.erase(gone->id);

  shop.refund(i, {{0, 1}}, PayMethod::cash, false);
  EXPECT_EQ(shop.tea->stock, 10);
  EXPECT_TRUE(shop.data.moves.empty());

  const Sale r = shop.refund(i, {{0, 1.5}, {1, 1}, {2, 1}}, PayMethod::cash, true);
  EXPECT_EQ(shop.tea->stock, 11.5);
  EXPECT_EQ(untracked->stock, 4);
  // All three lines are refunded, but Service does not track stock and Old is gone, so only tea
  // gets a move.
  ASSERT_EQ(shop.data.moves.size(), 1u);
  const StockMove& m = shop.data.moves[0];
  EXPECT_EQ(m.productId, shop.tea->id);
  EXPECT_EQ(m.productName, "Tea");
  EXPECT_EQ(m.delta, 1.5);
  EXPECT_EQ(m.reason, MoveReason::refund);
  EXPECT_EQ(m.time, shop.now);
  // The move refers to the refund's own number, not the sale's.
  EXPECT_EQ(m.ref, r.number);
  EXPECT_EQ(m.note, "");
  EXPECT_EQ(m.unitCost, 120);
}

TEST(RefundSale, RefundOfACompletedSaleEndToEnd) {
  TestShop shop;
  shop.data.settings.defaultTaxRate = 10;
  auto p = shop.addProduct("Jam", 333, 5, 100);
  auto q = shop.addProduct("Bun", 250, 8, 90);
  Cart cart = shop.cart({TestShop::line(p, 3), TestShop::line(q, 2)});
  cart.discount = Discount::ofAmount(100);
  const Sale sale = shop.ops.completeSale(cart, {Payment{PayMethod::cash, 2000}});
  const size_t index = shop.data.sales.size() - 1;
  // The stored sale is passed by reference while each refund is appended after it; with no spare
  // capacity the append moves the vector.
  const std::map<int, double> parts[] = {{{0, 1}, {1, 0.5}}, {{0, 1}, {1, 0.5}}, {{0, 1}, {1, 1}}};
  // Over the three rounds Jam gives back 1 + 1 + 1 = 3 and Bun 0.5 + 0.5 + 1 = 2, which is
  // everything sold.
  for (const auto& part : parts) {
    shop.data.sales.shrink_to_fit();
    shop.ops.refundSale(shop.data.sales[index], part, PayMethod::cash, true);
  }
  int64_t refundedTotal = 0;
  for (const Sale& s : shop.data.sales) {
    if (s.kind == SaleKind::refund) refundedTotal += s.payments[0].amount;
  }
  // Holds to the last unit although the cart discount is spread over the lines and each line is
  // refunded in three parts.
  EXPECT_EQ(refundedTotal, sale.lines[0].total + sale.lines[1].total);
  EXPECT_DOUBLE_EQ(p->stock, 5);
  EXPECT_DOUBLE_EQ(q->stock, 8);
}

}  // namespace
}  // namespace varnel
