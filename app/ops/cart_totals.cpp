#include "ops/cart_totals.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/rounding.h"
#include "model/money_math.h"

namespace varnel {

int64_t discountAmount(const Discount& discount, int64_t base) {
  if (base < 1) return 0;
  int64_t amount;
  if (discount.percent > 0) {
    double p = std::min(discount.percent, 100.0);
    amount = roundHalfAway((static_cast<double>(base) * p) / 100);
  } else {
    amount = discount.amount;
  }
  return std::clamp<int64_t>(amount, 0, base);
}

std::vector<int64_t> spreadCartDiscount(int64_t amount, const std::vector<int64_t>& nets) {
  const size_t n = nets.size();
  std::vector<int64_t> shares(n, 0);
  int64_t sum = 0;
  for (int64_t net : nets) sum = addMoney(sum, net);
  if (amount == 0 || sum <= 0 || n == 0) return shares;

  std::vector<double> remainders(n, 0);
  int64_t given = 0;
  for (size_t i = 0; i < n; ++i) {
    // The product is exact in 128 bits; only the division is done in reals.
    __int128 product = static_cast<__int128>(amount) * nets[i];
    double x = static_cast<double>(product) / static_cast<double>(sum);
    double f = std::floor(x);
    shares[i] = roundHalfAway(f);  // f is whole; this only guards the range
    remainders[i] = x - f;
    given = addMoney(given, shares[i]);
  }

  // Largest remainder first; equal remainders keep line order.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });

  // Normally 0 <= left < n. Very large amounts can make the real division round a share across a
  // whole unit, so the floors may overshoot; whole rounds go to every line and the rest down the
  // ranking (from its bottom when units must be taken back), so the shares always add up.
  const int64_t left = subMoney(amount, given);
  const int64_t lines = static_cast<int64_t>(n);
  const int64_t rounds = left / lines;
  const int64_t rest = left % lines;
  if (rounds != 0) {
    for (int64_t& share : shares) share = addMoney(share, rounds);
  }
  for (int64_t k = 0; k < rest; ++k) shares[order[k]] = addMoney(shares[order[k]], 1);
  for (int64_t k = 0; k < -rest; ++k) shares[order[n - 1 - k]] = subMoney(shares[order[n - 1 - k]], 1);
  return shares;
}

double effectiveTaxRate(const Product* product, const Settings& settings) {
  double rate = (product != nullptr && product->taxRate) ? *product->taxRate
                                                         : settings.defaultTaxRate;
  if (!std::isfinite(rate) || !(rate > -100)) return 0;
  return rate;
}

CartTotals computeCartTotals(const Cart& cart, const Settings& settings) {
  CartTotals totals;
  if (cart.lines.empty()) return totals;

  const size_t n = cart.lines.size();
  std::vector<int64_t> grosses(n), owns(n), nets(n);
  int64_t netSum = 0;
  for (size_t i = 0; i < n; ++i) {
    const CartLine& line = cart.lines[i];
    grosses[i] = roundHalfAway(line.qty * static_cast<double>(line.unitPrice));
    owns[i] = discountAmount(line.discount, grosses[i]);
    nets[i] = grosses[i] - owns[i];  // own lies in 0..gross, or is 0
    netSum = addMoney(netSum, nets[i]);
  }
  const int64_t cartDiscount = discountAmount(cart.discount, netSum);
  const std::vector<int64_t> shares = spreadCartDiscount(cartDiscount, nets);

  totals.lines.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const CartLine& line = cart.lines[i];
    const Product* product = line.product.get();
    const int64_t g = subMoney(nets[i], shares[i]);
    const double rate = effectiveTaxRate(product, settings);

    SaleLine out;
    if (product != nullptr) {
      out.productId = product->id;
      out.name = product->name;
      out.sku = product->sku;
      out.unit = product->unit;
      out.unitCost = product->cost;
    }
    out.qty = line.qty;
    out.unitPrice = line.unitPrice;
    out.taxRate = rate;
    out.gross = grosses[i];
    out.discount = addMoney(owns[i], shares[i]);
    if (settings.taxMode == TaxMode::inclusive) {
      // Shelf prices include tax: carve it out of the discounted amount, in exactly this order.
      const double divisor = rate / 100 + 1;
      out.tax = subMoney(g, roundHalfAway(static_cast<double>(g) / divisor));
      out.total = g;
    } else {
      out.tax = roundHalfAway((static_cast<double>(g) * rate) / 100);
      out.total = addMoney(g, out.tax);
    }

    totals.gross = addMoney(totals.gross, out.gross);
    totals.discount = addMoney(totals.discount, out.discount);
    totals.tax = addMoney(totals.tax, out.tax);
    totals.total = addMoney(totals.total, out.total);
    totals.lines.push_back(std::move(out));
  }
  return totals;
}

}  // namespace varnel
