// Changing the sale being built: the merge rule of the cart (adding a product raises the first
// line that sells the very same thing, same product, no line discount, the catalogue price,
// instead of starting a new line), and the limits every change of a line or of the sale keeps.
//
// The limits are what the till can show and read back: a line's quantity at most what a quantity
// field reads, and each line's gross, the sale's gross and the sale's total at most the largest
// amount money text reads. A cart past them could still be shown, but its total could never be
// typed as a payment, and the line editor would refuse the line's own figures.
#pragma once

#include <memory>
#include <string_view>

#include "model/placeholders.h"
#include "model/records.h"

namespace varnel {

// What a change that would take a line or the sale past the limits is refused with: the line
// editor's message, whichever control asked for the change.
inline constexpr std::string_view kCartLimitText = trKey("Check the quantity and price.");

// Whether every line of `cart`, and the sale as a whole, keep within the limits.
bool cartWithinLimits(const Cart& cart, const Settings& settings);

// Whether the change that made `after` out of `before` may stand: `after` keeps within the
// limits, or nothing of it that is past them has grown. A cart that came past them another way
// (a held sale stored long ago, a tax rate raised since) can so still be brought down.
bool cartChangeAllowed(const Cart& before, const Cart& after, const Settings& settings);

// Runs `change` on a copy of `cart` and keeps the result when `cartChangeAllowed`; otherwise
// throws OpError(kCartLimitText) and `cart` is as it was. Neither notifies nor saves.
template <class Change>
void changeCartWithinLimits(Cart& cart, const Settings& settings, Change&& change) {
  Cart after = cart;
  change(after);
  if (!cartChangeAllowed(cart, after, settings)) throw OpError(std::string(kCartLimitText));
  cart = std::move(after);
}

// Adds one of `product` to `cart`: the first line of the same product id with no line discount and
// a unit price equal to the product's current price gets one more (rounded to 3 decimals);
// otherwise a new line of quantity 1 at the product's price is appended. No limit is checked here
// (see changeCartWithinLimits). Neither notifies nor saves.
void addProduct(Cart& cart, const std::shared_ptr<Product>& product);

}  // namespace varnel
