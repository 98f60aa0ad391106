// The merge rule of the cart: adding a product raises the first line that sells the very same
// thing (same product, no line discount, the catalogue price) instead of starting a new line.
#pragma once

#include <memory>

#include "model/records.h"

namespace varnel {

// Adds one of `product` to `cart`: the first line of the same product id with no line discount and
// a unit price equal to the product's current price gets one more (rounded to 3 decimals);
// otherwise a new line of quantity 1 at the product's price is appended. Neither notifies nor saves.
void addProduct(Cart& cart, const std::shared_ptr<Product>& product);

}  // namespace varnel
