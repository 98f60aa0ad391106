/*
 * Measures a cart against the limits by working out its totals, and judges a change by comparing
 * the figures before and after it. A new cart within the limits passes at once; the earlier cart
 * is totalled only when the new one is past them.
 */
#include "ops/cart_edit.h"

#include <cstdint>
#include <unordered_map>

#include "io/money_text.h"
#include "model/rounding.h"
#include "ops/cart_totals.h"

namespace varnel {

namespace {

// Negating INT64_MIN would overflow, so it becomes INT64_MAX.
int64_t magnitude(int64_t value) { return value >= 0 ? value : value == INT64_MIN ? INT64_MAX : -value; }

bool qtyPast(double qty) { return !(qty <= kLargestQuantity); }  // NaN counts as past

// The figures of a cart that the limits apply to, with the cart they were worked out for.
struct Figures {
  // Held by reference: the cart must outlive this object and keep its lines, since totals.lines is
  // read by the same index.
  const Cart& cart;
  CartTotals totals;
  int64_t most;

  Figures(const Cart& c, const Settings& settings)
      : cart(c), totals(computeCartTotals(c, settings)), most(largestMoneyAmount(settings.currency)) {}
  bool linePast(size_t i) const { return qtyPast(cart.lines[i].qty) || magnitude(totals.lines[i].gross) > most; }
  bool grossPast() const { return magnitude(totals.gross) > most; }
  bool totalPast() const { return magnitude(totals.total) > most; }
  bool within() const {
    for (size_t i = 0; i < cart.lines.size(); ++i)
      if (linePast(i)) return false;
    return !grossPast() && !totalPast();
  }
};

}  // namespace

bool cartWithinLimits(const Cart& cart, const Settings& settings) { return Figures(cart, settings).within(); }

bool cartChangeAllowed(const Cart& before, const Cart& after, const Settings& settings) {
  const Figures now(after, settings);
  if (now.within()) return true;
  // Past the limits already: allowed only when nothing that is past them grew.
  const Figures was(before, settings);
  // With a limit of 1000, a gross of 1500 may fall to 1400 but not rise to 1600.
  if (now.grossPast() && magnitude(now.totals.gross) > magnitude(was.totals.gross)) return false;
  if (now.totalPast() && magnitude(now.totals.total) > magnitude(was.totals.total)) return false;
  // Lines are matched by key, not position, so removing an earlier line does not pair the wrong
  // ones.
  std::unordered_map<CartKey, size_t> earlier;
  for (size_t i = 0; i < before.lines.size(); ++i) earlier.emplace(before.lines[i].key, i);
  for (size_t i = 0; i < after.lines.size(); ++i) {
    if (!now.linePast(i)) continue;
    const auto found = earlier.find(after.lines[i].key);
    if (found == earlier.end()) return false;  // a new line past the limits
    const CartLine& old = before.lines[found->second];
    // The negated comparison also refuses a NaN quantity, old or new.
    if (qtyPast(after.lines[i].qty) && !(after.lines[i].qty <= old.qty)) return false;
    if (magnitude(now.totals.lines[i].gross) > now.most &&
        magnitude(now.totals.lines[i].gross) > magnitude(was.totals.lines[found->second].gross))
      return false;
  }
  return true;
}

void addProduct(Cart& cart, const std::shared_ptr<Product>& product) {
  for (auto& line : cart.lines) {
    // A line without a product is skipped; `product` itself must not be null.
    if (line.product && line.product->id == product->id && line.discount.percent == 0 && line.discount.amount == 0 &&
        line.unitPrice == product->price) {
      line.qty = roundQty3(line.qty + 1);
      return;
    }
  }
  CartLine line;
  line.product = product;
  line.qty = 1;
  line.unitPrice = product->price;
  cart.lines.push_back(std::move(line));
}

}  // namespace varnel
