// The limits of a cart: no line or sale beyond what the till can show and read back as a payment,
// and a cart that came past them another way can still be brought down.
#include "ops/cart_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::TestShop;

// The largest amount in a currency of two decimals: 1e12 whole units.
constexpr int64_t kMost = 100'000'000'000'000;
constexpr int64_t kHighPrice = 9'999'999'999;  // 99,999,999.99

TEST(CartLimits, LinesAndTheSaleStayWithinWhatMoneyTextReads) {
  TestShop shop;
  auto gold = shop.addProduct("Gold", kHighPrice);
  auto taxed = shop.addProduct("Taxed", 100, 10, 0, true, 10.0);
  const struct {
    const char* what;
    std::vector<CartLine> lines;
    TaxMode mode;
    int decimals;
    bool within;
  } cases[] = {
      {"10,000 at the highest price", {TestShop::line(gold, 10'000)}, TaxMode::exclusive, 2, true},
      {"one more of them", {TestShop::line(gold, 10'001)}, TaxMode::exclusive, 2, false},
      {"exactly the largest amount", {TestShop::line(gold, 1'000'000, 100'000'000)}, TaxMode::exclusive, 2, true},
      {"one minor unit more", {TestShop::line(gold, 1, kMost + 1)}, TaxMode::exclusive, 2, false},
      {"a quantity above what a field reads", {TestShop::line(gold, 1'000'001, 1)}, TaxMode::exclusive, 2, false},
      {"two lines within, the sale above",
       {TestShop::line(gold, 1, kMost / 2 + 1), TestShop::line(gold, 1, kMost / 2)}, TaxMode::exclusive, 2, false},
      {"tax added on top takes the sale above", {TestShop::line(taxed, 1, kMost - 10)}, TaxMode::exclusive, 2, false},
      {"tax included stays within", {TestShop::line(taxed, 1, kMost - 10)}, TaxMode::inclusive, 2, true},
      {"no decimals: 1e12 units", {TestShop::line(gold, 1, 1'000'000'000'000)}, TaxMode::exclusive, 0, true},
      {"no decimals: one more", {TestShop::line(gold, 1, 1'000'000'000'001)}, TaxMode::exclusive, 0, false},
      {"three decimals: 1e12 units", {TestShop::line(gold, 1, kMost * 10)}, TaxMode::exclusive, 3, true},
      {"an empty cart", {}, TaxMode::exclusive, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings = shop.data.settings;
    settings.taxMode = c.mode;
    settings.currency.decimals = c.decimals;
    EXPECT_EQ(cartWithinLimits(shop.cart(c.lines), settings), c.within);
  }
}

// Each road that adds to a line or the sale, applied where one more would go past: refused with
// the line editor's message, the cart exactly as it was. The same change within the limits goes
// through.
TEST(CartLimits, AChangePastTheLimitsIsRefusedAndChangesNothing) {
  TestShop shop;
  auto gold = shop.addProduct("Gold", kHighPrice);
  const Settings& settings = shop.data.settings;
  const std::function<void(Cart&)> changes[] = {
      [&](Cart& c) { addProduct(c, gold); },
      [](Cart& c) { c.lines[0].qty += 1; },
      [](Cart& c) { c.lines[0].unitPrice += 1'000'000; },
      [&](Cart& c) { c.lines.push_back(TestShop::line(gold, 1)); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    Cart cart = shop.cart({TestShop::line(gold, 10'000)});
    const CartKey key = cart.lines[0].key;
    try {
      changeCartWithinLimits(cart, settings, changes[i]);
      ADD_FAILURE() << "not refused";
    } catch (const OpError& e) {
      EXPECT_EQ(e.message(), "Check the quantity and price.");
    }
    ASSERT_EQ(cart.lines.size(), 1u);
    EXPECT_EQ(cart.lines[0].key, key);
    EXPECT_DOUBLE_EQ(cart.lines[0].qty, 10'000);
    EXPECT_EQ(cart.lines[0].unitPrice, kHighPrice);

    Cart small = shop.cart({TestShop::line(gold, 2)});
    changeCartWithinLimits(small, settings, changes[i]);
    EXPECT_TRUE(cartWithinLimits(small, settings));
  }
}

// A cart already past the limits (a held sale stored long ago, a tax rate raised since): every
// change that brings it down is taken, none that makes what is past them larger.
TEST(CartLimits, ACartAlreadyPastTheLimitsCanOnlyComeDown) {
  TestShop shop;
  auto gold = shop.addProduct("Gold", kHighPrice);
  auto bread = shop.addProduct("Bread", 250);
  const Cart before = shop.cart({TestShop::line(gold, 20'000), TestShop::line(bread, 1)});
  const Settings& settings = shop.data.settings;
  ASSERT_FALSE(cartWithinLimits(before, settings));
  const struct {
    const char* what;
    std::function<void(Cart&)> change;
    bool allowed;
  } cases[] = {
      {"less of the line past them", [](Cart& c) { c.lines[0].qty -= 1; }, true},
      {"a lower price on it", [](Cart& c) { c.lines[0].unitPrice -= 1; }, true},
      {"a sale discount", [](Cart& c) { c.discount = Discount::ofPercent(10); }, true},
      {"the other line removed", [](Cart& c) { c.lines.pop_back(); }, true},
      {"more of the line past them", [](Cart& c) { c.lines[0].qty += 1; }, false},
      {"more of another line: the sale grows", [](Cart& c) { c.lines[1].qty += 1; }, false},
      {"a new line", [&](Cart& c) { c.lines.push_back(TestShop::line(bread, 1)); }, false},
      {"down to within the limits", [](Cart& c) { c.lines[0].qty = 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cart after = before;
    c.change(after);
    EXPECT_EQ(cartChangeAllowed(before, after, settings), c.allowed);
  }
}

}  // namespace
}  // namespace varnel
