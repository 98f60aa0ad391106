// Refunds. A refund is a Sale of kind refund that points back at its sale; each of its lines names
// the sale line it gives back by the marker "#<index>" in its sku, so every refund of a line can be
// found again and the last one can take exactly what is left of the line's money.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "io/money_text.h"
#include "model/record_id.h"
#include "model/rounding.h"
#include "model/money_math.h"
#include "model/placeholders.h"
#include "ops/operations.h"

namespace varnel {

namespace {

// A requested quantity within this of what is left counts as all of it.
constexpr double kQtyTolerance = 0.000000001;

// The sale-line index a refund line's marker reads as, when it is one of `lineCount` lines.
std::optional<size_t> markerIndex(const std::string& sku, size_t lineCount) {
  if (sku.size() < 2 || sku[0] != '#') return std::nullopt;
  int64_t i = 0;
  const char* first = sku.data() + 1;
  const char* last = sku.data() + sku.size();
  auto [ptr, ec] = std::from_chars(first, last, i);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  if (i < 0 || static_cast<uint64_t>(i) >= lineCount) return std::nullopt;
  return static_cast<size_t>(i);
}

bool isRefundOf(const Sale& candidate, const std::string& saleId) {
  return candidate.kind == SaleKind::refund && candidate.refundOf && *candidate.refundOf == saleId;
}

std::string marker(size_t index) { return "#" + std::to_string(index); }

// The refunds of `sale` in memory, then those of `more` that are not in memory too.
std::vector<const Sale*> refundsOf(const ShopData& data, const Sale& sale, const std::vector<Sale>& more) {
  std::vector<const Sale*> found;
  std::unordered_set<std::string_view> ids;
  for (const Sale& other : data.sales) {
    if (!isRefundOf(other, sale.id)) continue;
    found.push_back(&other);
    ids.insert(other.id);
  }
  for (const Sale& other : more) {
    if (isRefundOf(other, sale.id) && ids.insert(other.id).second) found.push_back(&other);
  }
  return found;
}

}  // namespace

std::vector<double> refundedQtyByLine(const ShopData& data, const Sale& sale,
                                      const std::vector<Sale>& alsoRefunds) {
  std::vector<double> refunded(sale.lines.size(), 0.0);
  for (const Sale* other : refundsOf(data, sale, alsoRefunds)) {
    for (const SaleLine& line : other->lines) {
      if (auto i = markerIndex(line.sku, refunded.size())) refunded[*i] += line.qty;
    }
  }
  return refunded;
}

Sale Operations::refundSale(const Sale& saleIn, const std::map<int, double>& quantities,
                            PayMethod method, bool restock, const std::vector<Sale>& refundsOnDisk) {
  // `saleIn` may live in data.sales, which grows below; work on a copy.
  const Sale sale = saleIn;
  if (sale.kind == SaleKind::refund) throw OpError("A refund cannot be refunded.");

  const std::vector<double> refunded = refundedQtyByLine(data_, sale, refundsOnDisk);
  // Pointers into data.sales: valid until the refund is appended at the end.
  const std::vector<const Sale*> earlier = refundsOf(data_, sale, refundsOnDisk);

  std::vector<SaleLine> lines;
  for (const auto& entry : quantities) {
    const int index = entry.first;
    const double qty = entry.second;
    if (!(qty > 0)) continue;
    if (index < 0 || static_cast<size_t>(index) >= sale.lines.size()) throw OpError("Unknown line.");
    const size_t i = static_cast<size_t>(index);
    const SaleLine& line = sale.lines[i];
    double remaining = roundQty3(line.qty - refunded[i]);
    if (!std::isfinite(remaining)) remaining = 0;
    if (!(qty <= remaining + kQtyTolerance)) {
      throw OpError("Only {qty} of {name} can still be refunded.",
                    {{"qty", formatQty(remaining)}, {"name", line.name}});
    }

    SaleLine out;
    out.productId = line.productId;
    out.name = line.name;
    out.sku = marker(i);
    out.unit = line.unit;
    out.qty = qty;
    out.unitPrice = line.unitPrice;
    out.unitCost = line.unitCost;
    out.taxRate = line.taxRate;
    // What the earlier refunds of this line took, field by field.
    int64_t taken[4] = {0, 0, 0, 0};
    for (const Sale* prior : earlier) {
      for (const SaleLine& pl : prior->lines) {
        if (pl.sku != out.sku) continue;
        taken[0] = addMoney(taken[0], pl.gross);
        taken[1] = addMoney(taken[1], pl.discount);
        taken[2] = addMoney(taken[2], pl.tax);
        taken[3] = addMoney(taken[3], pl.total);
      }
    }
    const bool rest = std::fabs(qty - remaining) < kQtyTolerance;
    // The running share of the line refunded so far, rounded once, minus what earlier refunds
    // took: each refund stays between nothing and what is left of the line, and the refunds of a
    // whole line add up to it exactly. The refund that takes the rest of the line gets the rest.
    auto part = [&](int64_t value, int64_t before) {
      const int64_t left = subMoney(value, before);
      if (rest) return left;
      const int64_t share = roundHalfAway((static_cast<double>(value) * (refunded[i] + qty)) / line.qty);
      const int64_t p = subMoney(share, before);
      return left >= 0 ? std::clamp<int64_t>(p, 0, left) : std::clamp<int64_t>(p, left, 0);
    };
    out.gross = part(line.gross, taken[0]);
    out.discount = part(line.discount, taken[1]);
    out.tax = part(line.tax, taken[2]);
    out.total = part(line.total, taken[3]);
    lines.push_back(std::move(out));
  }
  if (lines.empty()) throw OpError("Choose what to refund.");

  int64_t total = 0;
  for (const SaleLine& l : lines) total = addMoney(total, l.total);

  // Credit needs a customer who is still on record, so the credit never lands on nobody.
  std::shared_ptr<Customer> accountHolder;
  if (sale.customerId) accountHolder = data_.customers.find(*sale.customerId);
  if (method == PayMethod::credit && !accountHolder) {
    throw OpError("This sale has no customer account to credit.");
  }

  const LocalTime now = clock_();
  std::string number = nextDocumentNumber("refund", "R");  // the last check: may still refuse

  Sale refund;
  refund.id = newRecordId();
  refund.number = std::move(number);
  refund.kind = SaleKind::refund;
  refund.time = now;
  refund.lines = std::move(lines);
  refund.payments = {Payment{method, total}};
  refund.change = 0;
  refund.customerId = sale.customerId;
  refund.customerName = sale.customerName;
  refund.cashier = data_.settings.cashierName;
  refund.refundOf = sale.id;
  refund.note = "Refund of " + sale.number;
  refund.taxMode = sale.taxMode;

  if (restock) {
    for (const SaleLine& line : refund.lines) {
      auto product = data_.products.find(line.productId);
      if (!product || !product->trackStock) continue;
      product->stock = roundQty3(product->stock + line.qty);
      StockMove move;
      move.productId = product->id;
      move.productName = product->name;
      move.delta = line.qty;
      move.reason = MoveReason::refund;
      move.time = now;
      move.ref = refund.number;
      move.note = "";
      move.unitCost = line.unitCost;
      data_.moves.push_back(std::move(move));
    }
  }

  if (method == PayMethod::credit) accountHolder->balance = subMoney(accountHolder->balance, total);

  data_.sales.push_back(refund);
  return refund;
}

}  // namespace varnel
