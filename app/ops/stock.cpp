// Stock changes outside sales and refunds: receiving deliveries, counting the shelf and the opening
// stock of a new product. Every change of a product's stock leaves a StockMove with its reason, so a
// product's stock history can be read from the moves.
#include <cmath>
#include <utility>

#include "model/record_id.h"
#include "model/rounding.h"
#include "model/money_math.h"
#include "model/placeholders.h"
#include "ops/operations.h"

namespace varnel {

namespace {

// Narrows the half-open range from b to e from both ends. A string of blanks only ends with b
// equal to e and gives an empty result.
std::string trimBlanks(const std::string& s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

bool saleUsesProduct(const Sale& sale, const std::string& productId) {
  for (const SaleLine& line : sale.lines) {
    if (line.productId == productId) return true;
  }
  return false;
}

StockReceipt Operations::receiveStock(const std::vector<ReceiveLine>& lines, int64_t paid,
                                      const std::string& reference, Supplier* supplier) {
  if (lines.empty()) throw OpError("Add at least one product.");
  const LocalTime now = clock_();
  std::string ref = reference.empty() ? "Receive " + formatIsoTime(now).substr(0, 10) : reference;

  // All lines are checked before anything is changed, so one bad line refuses the whole delivery
  // without touching stock, cost or moves.
  for (const ReceiveLine& line : lines) {
    if (!line.product) throw OpError("Add at least one product.");
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // is refused too; isfinite then catches infinity.
    if (!(line.qty > 0) || !std::isfinite(line.qty)) {
      throw OpError("Quantities must be more than zero.");
    }
    if (line.unitCost < 0) throw OpError("Cost cannot be negative.");
  }

  int64_t total = 0;
  for (const ReceiveLine& line : lines) {
    // Each line is rounded to whole money units before adding, so the total is a sum of line
    // amounts.
    total = addMoney(total, roundHalfAway(line.qty * static_cast<double>(line.unitCost)));
  }
  if (paid < 0 || paid > total) {
    throw OpError("Paid amount must be between zero and the total.");
  }
  // With no supplier there is no balance to carry a debt, so only nothing or the full total is
  // accepted.
  if (supplier == nullptr && paid != 0 && paid != total) {
    throw OpError("Choose a supplier to record an unpaid balance.");
  }

  // The stored supplier with the given one's id, or the given one when it is not stored.
  Supplier* party = nullptr;
  if (supplier != nullptr) {
    std::shared_ptr<Supplier> stored = data_.suppliers.find(supplier->id);
    party = stored ? stored.get() : supplier;
  }
  const std::string supplierName = party != nullptr ? party->name : std::string();
  for (const ReceiveLine& line : lines) {
    // The lookup by id lets a caller pass a copy and still change the stored product. It runs per
    // line, so a product listed twice builds on the stock and cost its first line left.
    std::shared_ptr<Product> stored = data_.products.find(line.product->id);
    Product& product = stored ? *stored : *line.product;
    // Zero or negative stock has no weight in the average, so the new cost is then simply the
    // line's. Otherwise 5 at 100 plus 10 at 120 gives 1700 / 15 = 113.33, stored as 113.
    const double old = product.stock > 0 ? product.stock : 0;
    if (old > 0) {
      product.cost = roundHalfAway(
          (static_cast<double>(product.cost) * old + line.qty * static_cast<double>(line.unitCost)) /
          (old + line.qty));
    } else {
      product.cost = line.unitCost;
    }
    // Without stock tracking the quantity stays, yet the cost above changes and the move below is
    // still written.
    if (product.trackStock) product.stock = roundQty3(product.stock + line.qty);

    StockMove move;
    move.productId = product.id;
    move.productName = product.name;
    move.delta = line.qty;
    move.reason = MoveReason::receive;
    move.time = now;
    move.ref = ref;
    move.note = supplierName;
    move.unitCost = line.unitCost;
    data_.moves.push_back(std::move(move));
  }

  if (party != nullptr) {
    // Only the unpaid part is added: a total of 5000 with 2000 paid raises the balance by 3000.
    // The paid part becomes a cash entry, which the shift summary takes off the expected cash.
    party->balance = addMoney(party->balance, total - paid);
    if (paid > 0) {
      LedgerEntry entry;
      entry.id = newRecordId();
      entry.party = "supplier";
      entry.partyId = party->id;
      entry.partyName = party->name;
      entry.amount = paid;
      entry.method = PayMethod::cash;
      entry.time = now;
      entry.note = ref;
      data_.entries.push_back(std::move(entry));
    }
  }

  return StockReceipt{total, now, std::move(ref)};
}

LocalTime Operations::countStock(Product& given, const std::string& reason, double counted) {
  if (!std::isfinite(counted)) throw OpError("Enter a number.");
  const LocalTime now = clock_();
  std::shared_ptr<Product> stored = data_.products.find(given.id);
  Product& product = stored ? *stored : given;

  const double delta = counted - product.stock;
  // A count that matches exactly leaves no move. Otherwise going from 7 to 6.5 records -0.5.
  if (delta == 0) return now;
  product.stock = roundQty3(product.stock + delta);

  StockMove move;
  move.productId = product.id;
  move.productName = product.name;
  move.delta = roundQty3(delta);
  move.reason = MoveReason::count;
  move.time = now;
  move.ref = "";
  move.note = reason;
  move.unitCost = product.cost;
  data_.moves.push_back(std::move(move));
  return now;
}

std::optional<StockMove> Operations::storeProduct(const Product& product) {
  // Blanks around the code are ignored in the comparison, so "  123 " clashes with a stored "123".
  // An empty code skips the check, so many products can go without one.
  const std::string code = trimBlanks(product.barcode);
  if (!code.empty()) {
    for (const auto& other : data_.products) {
      if (other->id == product.id) continue;
      if (other->barcode == code) {
        throw OpError("Barcode {code} is already used by {name}.",
                      {{"code", code}, {"name", other->name}});
      }
    }
  }

  std::optional<StockMove> opening;
  // This must be asked before the put below, after which the id would be found and a new product
  // could not be told from an edited one.
  if (!data_.products.contains(product.id) && product.trackStock && product.stock != 0) {
    StockMove move;
    move.productId = product.id;
    move.productName = product.name;
    move.delta = product.stock;
    move.reason = MoveReason::adjust;
    move.time = clock_();
    move.ref = "";
    move.note = "Opening stock";
    move.unitCost = product.cost;
    // The list gets a copy first; the original is then moved into the result.
    data_.moves.push_back(move);
    opening = std::move(move);
  }
  data_.products.put(product);
  return opening;
}

}  // namespace varnel
