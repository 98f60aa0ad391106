#include "ops/cart_edit.h"

#include "model/rounding.h"

namespace varnel {

void addProduct(Cart& cart, const std::shared_ptr<Product>& product) {
  for (auto& line : cart.lines) {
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
