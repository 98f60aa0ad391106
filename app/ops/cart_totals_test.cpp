/*
 * Checks the cart arithmetic from the bottom up: the discount on one base, the split of a sale
 * discount over lines, then the totals of whole carts. The first two parts call pure functions
 * straight from tables of inputs and expected results, with one randomised run for amounts too
 * large to work out by hand. The totals table builds a new shop, its products and a cart for each
 * row and compares every line as well as the sums. The last two tests cover what a sale line takes
 * from its product and what happens beyond the range of `int64_t`.
 */
#include "ops/cart_totals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::TestShop;

// ---- discountAmount -----------------------------------------------------------------------

struct DiscountCase {
  const char* what;
  Discount discount;
  int64_t base;
  int64_t expected;
};

TEST(DiscountAmount, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A tenth of 5 is 0.5, which rounds away from zero to 1, while a tenth of 1234 is 123.4 and
  // gives 123. The NaN row reaches the fixed amount because a comparison with NaN is false, so
  // `percent > 0` fails just as it does for -5. The fixed -50 is clamped up to 0, so a discount
  // can never raise a price.
  const DiscountCase cases[] = {
      {"none", Discount::none(), 1000, 0},
      {"10% of 5 rounds the half up", Discount::ofPercent(10), 5, 1},
      {"10% of 1234", Discount::ofPercent(10), 1234, 123},
      {"fixed above the base takes the base", Discount::ofAmount(900), 500, 500},
      {"fixed within the base", Discount::ofAmount(120), 500, 120},
      {"percent on a base of 0", Discount::ofPercent(50), 0, 0},
      {"amount on a base of 0", Discount::ofAmount(100), 0, 0},
      {"amount on a negative base", Discount::ofAmount(100), -300, 0},
      {"150% takes the whole base", Discount::ofPercent(150), 800, 800},
      {"negative fixed takes nothing", Discount{0, -50}, 800, 0},
      {"percent wins over amount", Discount{10, 300}, 1000, 100},
      {"negative percent falls back to the amount", Discount{-5, 70}, 1000, 70},
      {"NaN percent falls back to the amount", Discount{nan, 70}, 1000, 70},
      {"infinite percent takes the base", Discount{INFINITY, 0}, 1000, 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(discountAmount(c.discount, c.base), c.expected) << c.what;
  }
}

// ---- spreadCartDiscount -------------------------------------------------------------------

struct SpreadCase {
  int64_t amount;
  std::vector<int64_t> nets;
  // One share per net, in line order; the comparison is on the whole vector, so a unit given to
  // the wrong line fails even when the sum is right.
  std::vector<int64_t> expected;
};

TEST(SpreadCartDiscount, Table) {
  // For 10 over 333 and 667 the real shares are 3.33 and 6.67. The floors 3 and 6 leave one unit
  // over, and it goes to the larger remainder, giving 3 and 7.
  const SpreadCase cases[] = {
      {100, {1000, 1000, 1000}, {34, 33, 33}},
      {10, {333, 667}, {3, 7}},
      {150, {500, 300, 200}, {75, 45, 30}},
      {5, {100, 200, 300}, {1, 2, 2}},  // remainders .833, .667, .5
      {2, {1, 1, 1}, {1, 1, 0}},        // equal remainders: earlier lines first
      {0, {500, 500}, {0, 0}},
      {100, {0, 0}, {0, 0}},
      {100, {-50, 20}, {0, 0}},  // nets sum below 0
      {7, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spreadCartDiscount(c.amount, c.nets), c.expected) << "amount " << c.amount;
  }
}

TEST(SpreadCartDiscount, SharesAlwaysAddUpEvenForHugeAmounts) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const size_t n = 1 + rng() % 6;
    std::vector<int64_t> nets(n);
    // Magnitudes from cents to ~1e17 so the products go far beyond 2^53.
    const int64_t scale = int64_t{1} << (rng() % 57);
    // Adding 1 keeps each net positive, so the sum is at least 1 and the modulo below never
    // divides by zero. Six nets of at most 2^56 stay under 2^59, so the plain sum cannot overflow.
    for (auto& v : nets) v = static_cast<int64_t>(rng() % static_cast<uint64_t>(scale)) + 1;
    const int64_t sum = std::accumulate(nets.begin(), nets.end(), int64_t{0});
    // The amount lies between 1 and the sum of the nets. The check that no share exceeds its net
    // depends on this, as a larger amount could not be spread within them.
    const int64_t amount = static_cast<int64_t>(rng() % static_cast<uint64_t>(sum)) + 1;
    const auto shares = spreadCartDiscount(amount, nets);
    ASSERT_EQ(shares.size(), n);
    // The typed zero matters: `std::accumulate` adds in the type of its start value, and a plain 0
    // would add in `int`.
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), int64_t{0}), amount);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_GE(shares[i], 0);
      EXPECT_LE(shares[i], nets[i]);
    }
  }
}

// ---- computeCartTotals --------------------------------------------------------------------

struct LineIn {
  double qty;
  int64_t unitPrice;
  Discount discount = Discount::none();
  // Empty means the product has no rate of its own and pays the store default; 0.0 is a rate like
  // any other and wins over that default.
  std::optional<double> productRate = std::nullopt;
};
struct LineOut {
  int64_t gross, discount, tax, total;
};
struct TotalsCase {
  const char* what;
  TaxMode mode;
  double defaultRate;
  std::vector<LineIn> lines;
  Discount cartDiscount;
  std::vector<LineOut> expected;
  // Written out by hand rather than added up from `expected`, so a mistake in the summing shows on
  // its own.
  LineOut sums;
};

TEST(ComputeCartTotals, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TaxMode ex = TaxMode::exclusive, in = TaxMode::inclusive;
  // In the row with both discounts the nets are 1000 - 100 = 900 and 300 - 50 = 250. A tenth of
  // 1150 is 115, split 90 and 25, which leaves 810 and 225. Dividing by 1.2 gives 675 and 187.5,
  // rounded to 188, so the taxes are 135 and 37.
  const TotalsCase cases[] = {
      {"empty cart", ex, 15, {}, Discount::none(), {}, {0, 0, 0, 0}},
      {"1.5 at 333 rounds 499.5 away from zero", ex, 0, {{1.5, 333}}, {}, {{500, 0, 0, 500}},
       {500, 0, 0, 500}},
      {"exclusive adds tax on top", ex, 15, {{1, 1000}}, {}, {{1000, 0, 150, 1150}},
       {1000, 0, 150, 1150}},
      {"inclusive carves tax out: 999/1.2 = 832.5 -> 833", in, 20, {{1, 999}}, {},
       {{999, 0, 166, 999}}, {999, 0, 166, 999}},
      {"10% line discount on a gross of 5 takes 1", ex, 0, {{1, 5, Discount::ofPercent(10)}}, {},
       {{5, 1, 0, 4}}, {5, 1, 0, 4}},
      {"sale discount of 100 over three equal lines", ex, 10,
       {{1, 1000}, {1, 1000}, {1, 1000}}, Discount::ofAmount(100),
       {{1000, 34, 97, 1063}, {1000, 33, 97, 1064}, {1000, 33, 97, 1064}},
       {3000, 100, 291, 3191}},
      {"line and sale discounts together, inclusive", in, 20,
       {{2, 500, Discount::ofPercent(10)}, {1, 300, Discount::ofAmount(50)}},
       Discount::ofPercent(10), {{1000, 190, 135, 810}, {300, 75, 37, 225}},
       {1300, 265, 172, 1035}},
      {"tax is rounded line by line, not on the sum", ex, 10, {{1, 5}, {1, 5}, {1, 5}}, {},
       {{5, 0, 1, 6}, {5, 0, 1, 6}, {5, 0, 1, 6}}, {15, 0, 3, 18}},
      {"own rate 0 pays no tax under a store default", ex, 15, {{1, 1000, {}, 0.0}}, {},
       {{1000, 0, 0, 1000}}, {1000, 0, 0, 1000}},
      {"own rate wins over the store default", ex, 15, {{1, 1000, {}, 7.5}}, {},
       {{1000, 0, 75, 1075}}, {1000, 0, 75, 1075}},
      {"sale discount when every net is 0 does nothing", ex, 0,
       {{1, 1000, Discount::ofPercent(100)}}, Discount::ofAmount(50), {{1000, 1000, 0, 0}},
       {1000, 1000, 0, 0}},
      {"a negative rate above -100 is kept", ex, 0, {{1, 1000, {}, -10.0}}, {},
       {{1000, 0, -100, 900}}, {1000, 0, -100, 900}},
      // Rates that cannot be a tax (division by zero, sign flip, not a number) count as 0.
      {"inclusive rate -100", in, 0, {{1, 1000, {}, -100.0}}, {}, {{1000, 0, 0, 1000}},
       {1000, 0, 0, 1000}},
      {"exclusive rate -150", ex, 0, {{1, 1000, {}, -150.0}}, {}, {{1000, 0, 0, 1000}},
       {1000, 0, 0, 1000}},
      {"NaN rate", in, 0, {{1, 1000, {}, nan}}, {}, {{1000, 0, 0, 1000}}, {1000, 0, 0, 1000}},
      {"infinite store rate", ex, INFINITY, {{1, 1000}}, {}, {{1000, 0, 0, 1000}},
       {1000, 0, 0, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestShop shop;
    Settings settings;
    settings.taxMode = c.mode;
    settings.defaultTaxRate = c.defaultRate;
    std::vector<CartLine> lines;
    for (const auto& l : c.lines) {
      auto p = shop.addProduct("P", l.unitPrice, 0, 0, true, l.productRate);
      lines.push_back(TestShop::line(p, l.qty, l.unitPrice, l.discount));
    }
    Cart cart = shop.cart(lines);
    cart.discount = c.cartDiscount;
    const CartTotals t = computeCartTotals(cart, settings);
    // Must be an ASSERT, because the loop below indexes `expected` by the line count of the
    // result.
    ASSERT_EQ(t.lines.size(), c.expected.size());
    for (size_t i = 0; i < t.lines.size(); ++i) {
      EXPECT_EQ(t.lines[i].gross, c.expected[i].gross) << "line " << i;
      EXPECT_EQ(t.lines[i].discount, c.expected[i].discount) << "line " << i;
      EXPECT_EQ(t.lines[i].tax, c.expected[i].tax) << "line " << i;
      EXPECT_EQ(t.lines[i].total, c.expected[i].total) << "line " << i;
      // Holds in the NaN and infinite rows too, since the line stores the rate actually applied,
      // which is 0 there, and not the raw one.
      EXPECT_TRUE(std::isfinite(t.lines[i].taxRate));
    }
    EXPECT_EQ(t.gross, c.sums.gross);
    EXPECT_EQ(t.discount, c.sums.discount);
    EXPECT_EQ(t.tax, c.sums.tax);
    EXPECT_EQ(t.total, c.sums.total);
  }
}

// The cart price of 400 differs from the product's 450, so the test can tell which of the two the
// line took.
TEST(ComputeCartTotals, LinesCarryTheProductAndTheCartPrice) {
  TestShop shop;
  auto p = shop.addProduct("Tea", 450, 3, 210, true);
  p->unit = "box";
  Settings settings;
  settings.defaultTaxRate = 8;
  const CartTotals t = computeCartTotals(shop.cart({TestShop::line(p, 2, 400)}), settings);
  ASSERT_EQ(t.lines.size(), 1u);
  const SaleLine& l = t.lines[0];
  EXPECT_EQ(l.productId, p->id);
  EXPECT_EQ(l.name, "Tea");
  EXPECT_EQ(l.sku, "SKU-Tea");
  EXPECT_EQ(l.unit, "box");
  EXPECT_EQ(l.qty, 2);
  EXPECT_EQ(l.unitPrice, 400);  // the cart's price, not the product's
  EXPECT_EQ(l.unitCost, 210);
  EXPECT_EQ(l.taxRate, 8);  // the store default at the time of computing

  // The catalogue's record is shared with the cart, so a later edit is seen.
  p->taxRate = 0;
  p->name = "Green tea";
  const CartTotals again = computeCartTotals(shop.cart({TestShop::line(p, 2, 400)}), settings);
  EXPECT_EQ(again.lines[0].name, "Green tea");
  // The product's own rate of 0 now beats the store's 8, although the settings are unchanged.
  EXPECT_EQ(again.tax, 0);
}

TEST(ComputeCartTotals, AbsurdAmountsSaturateInsteadOfWrapping) {
  TestShop shop;
  auto p = shop.addProduct("Gold", 1'000'000'000'000'000);
  Settings settings;
  settings.defaultTaxRate = 20;
  // Each line is 1e15 times 1e6, or 1e21, while `int64_t` ends near 9.2e18. A wrapped sum could
  // turn negative and look like a cheap sale; here gross and total must stop at the maximum.
  const CartTotals t = computeCartTotals(
      shop.cart({TestShop::line(p, 1'000'000), TestShop::line(p, 1'000'000)}), settings);
  EXPECT_EQ(t.gross, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(t.total, std::numeric_limits<int64_t>::max());
  EXPECT_GT(t.tax, 0);
}

}  // namespace
}  // namespace varnel
