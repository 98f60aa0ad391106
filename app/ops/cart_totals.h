// Cart totals: the one computation that turns a cart into money. Each line's gross, its own
// discount, its share of the sale discount and its tax under the store's tax mode, and the sums.
// The cart panel, the payment sheet and completing a sale all call it, so the till, the payment and
// the receipt always show the same amounts. Money is rounded line by line (never on a sum) with
// `roundHalfAway`. Everything here is pure.
#pragma once

#include <cstdint>
#include <vector>

#include "model/records.h"

namespace varnel {

// Never stored: what a cart comes to.
struct CartTotals {
  int64_t gross = 0;     // sum of the lines' gross
  int64_t discount = 0;  // line discounts plus the shares of the sale discount
  int64_t tax = 0;
  int64_t total = 0;     // what the customer pays
  std::vector<SaleLine> lines;  // one per cart line, in cart order
};

// The money `discount` takes off `base`: 0 when base is below 1; a positive percentage (capped at
// 100) wins over a fixed amount; the result always lies between 0 and base.
int64_t discountAmount(const Discount& discount, int64_t base);

// Splits `amount` over lines in proportion to their `nets` by largest remainder: one share per
// line, in line order, adding up to `amount` (all 0 when amount is 0 or the nets sum to 0 or less).
std::vector<int64_t> spreadCartDiscount(int64_t amount, const std::vector<int64_t>& nets);

// The tax rate a line pays: the product's own rate, else the store default. A rate that is not a
// finite number above -100 (which would divide by zero or flip the sign of an inclusive price) counts
// as 0.
double effectiveTaxRate(const Product* product, const Settings& settings);

// The totals of `cart` under the store `settings` (tax mode and default rate).
CartTotals computeCartTotals(const Cart& cart, const Settings& settings);

}  // namespace varnel
