/*
 * Hands out document numbers and turns a paid cart into a stored sale, working directly on the
 * caller's ShopData. completeSale checks lines, payments and customer first, then takes a number,
 * which is the last step that can refuse with an OpError. Only after that do stock, moves, the
 * customer's balance and the sales list change, so a refusal leaves the shop data as it was. A new
 * check therefore belongs before the call for the number.
 */
#include "ops/operations.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "io/money_text.h"
#include "model/record_id.h"
#include "model/rounding.h"
#include "ops/cart_totals.h"
#include "model/money_math.h"
#include "model/placeholders.h"

namespace varnel {

namespace {

// The number of a document number "<prefix>-<digits>", when `number` has that form and fits.
std::optional<int64_t> documentNumberValue(const std::string& number, const std::string& prefix) {
  // Requires at least one character after the dash, so "S-" is refused and the read of *first
  // below stays inside the text.
  if (number.size() <= prefix.size() + 1) return std::nullopt;
  if (number.compare(0, prefix.size(), prefix) != 0 || number[prefix.size()] != '-') {
    return std::nullopt;
  }
  const char* first = number.data() + prefix.size() + 1;
  const char* last = number.data() + number.size();
  // from_chars accepts a minus sign, so without this test "S--5" would count as -5.
  if (*first < '0' || *first > '9') return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

}  // namespace

Operations::Operations(ShopData& data, Clock clock) : data_(data), clock_(std::move(clock)) {
  // Calling an empty std::function throws, so a default is put in place here.
  if (!clock_) clock_ = nowLocal;
}

std::string Operations::nextDocumentNumber(const std::string& key, const std::string& prefix) {
  int64_t last = 0;
  if (auto it = data_.counters.find(key); it != data_.counters.end()) last = std::max(last, it->second);
  // A counters document that could not be read, or one older than the sales, must not make a
  // number come round again.
  if (data_.sales.size() < salesSeen_) {
    // With fewer sales than last time, salesSeen_ no longer marks where new ones begin, so the
    // scan restarts from the first.
    highestSeen_.clear();
    salesSeen_ = 0;
  }
  if (salesSeen_ == 0 || data_.sales.size() > salesSeen_) {
    for (size_t i = salesSeen_; i < data_.sales.size(); ++i) {
      const std::string& number = data_.sales[i].number;
      const auto dash = number.find('-');
      if (dash == std::string::npos) continue;
      const std::string kind = number.substr(0, dash);
      if (auto used = documentNumberValue(number, kind)) {
        // Maxima are kept for each prefix met, not just the one asked for, since these sales are
        // not scanned again for another prefix.
        int64_t& h = highestSeen_[kind];
        h = std::max(h, *used);
      }
    }
    salesSeen_ = data_.sales.size();
  }
  // The larger source wins: a counter at 7 with S-000012 among the sales gives S-000013.
  if (auto it = highestSeen_.find(prefix); it != highestSeen_.end()) last = std::max(last, it->second);
  // Tested before the addition, which would overflow, and before the counter is written.
  if (last == std::numeric_limits<int64_t>::max()) {
    throw OpError("No more document numbers are available.");
  }
  const int64_t n = last + 1;
  data_.counters[key] = n;

  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, n);
  std::string_view text(digits, static_cast<size_t>(res.ptr - digits));
  std::string number = prefix;
  number += '-';
  if (text.size() < 6) number.append(6 - text.size(), '0');
  number += text;
  return number;
}

Sale Operations::completeSale(const Cart& cart, const std::vector<Payment>& payments) {
  if (cart.lines.empty()) throw OpError("Add at least one product.");
  for (const CartLine& line : cart.lines) {
    // A quantity that is not a finite number is no quantity at all.
    if (!(line.qty > 0) || !std::isfinite(line.qty)) {
      throw OpError("Quantities must be more than zero.");
    }
    if (line.unitPrice < 0) throw OpError("Prices cannot be negative.");
  }

  CartTotals totals = computeCartTotals(cart, data_.settings);

  std::vector<Payment> counted;
  int64_t paid = 0, cash = 0, account = 0;
  for (const Payment& p : payments) {
    if (p.amount <= 0) continue;
    counted.push_back(p);
    paid = addMoney(paid, p.amount);
    if (p.method == PayMethod::cash) cash = addMoney(cash, p.amount);
    if (p.method == PayMethod::credit) account = addMoney(account, p.amount);
  }

  if (paid < totals.total) {
    throw OpError("Payment is short by {amount}.",
                  {{"amount", formatMoney(totals.total - paid, data_.settings.currency)}});
  }
  // paid - cash is the part not paid in cash. For a total of 1000, a card payment of 1100 is
  // refused, while card 600 with cash 500 passes and gives 100 change.
  if (paid - cash > totals.total) {
    throw OpError("Only cash can be more than the total (to give change).");
  }
  // The account part needs a customer who is still on record: the debt must land on someone.
  std::shared_ptr<Customer> accountHolder;
  if (cart.customer) accountHolder = data_.customers.find(cart.customer->id);
  if (account > 0 && !accountHolder) {
    throw OpError("Choose a customer to put this sale on their account.");
  }

  const int64_t change = paid - totals.total;
  std::vector<Payment> stored;
  stored.reserve(counted.size() + 1);
  // Cash payments merge into one entry, placed first. The checks above keep change between 0 and
  // the cash given; when all the cash goes back, no cash entry is stored.
  if (cash - change > 0) stored.push_back(Payment{PayMethod::cash, cash - change});
  for (const Payment& p : counted) {
    if (p.method != PayMethod::cash) stored.push_back(p);
  }

  const LocalTime now = clock_();
  std::string number = nextDocumentNumber("sale", "S");  // the last check: may still refuse

  Sale sale;
  sale.id = newRecordId();
  sale.number = std::move(number);
  sale.kind = SaleKind::sale;
  sale.time = now;
  sale.lines = std::move(totals.lines);
  sale.payments = std::move(stored);
  sale.change = change;
  if (cart.customer) {
    sale.customerId = cart.customer->id;
    sale.customerName = cart.customer->name;
  }
  sale.cashier = data_.settings.cashierName;
  sale.refundOf = std::nullopt;
  sale.note = cart.note;
  sale.taxMode = data_.settings.taxMode;

  for (const CartLine& line : cart.lines) {
    if (!line.product) continue;
    // The stock to change is that of the stored record, so the product is looked up by id and
    // skipped when it is no longer there.
    auto product = data_.products.find(line.product->id);
    if (!product || !product->trackStock) continue;
    product->stock = roundQty3(product->stock - line.qty);
    StockMove move;
    move.productId = product->id;
    move.productName = product->name;
    move.delta = -line.qty;
    move.reason = MoveReason::sale;
    move.time = now;
    move.ref = sale.number;
    move.note = "";
    // Copies the cost at the time of sale, so a later cost change does not alter this move.
    move.unitCost = product->cost;
    data_.moves.push_back(std::move(move));
  }

  // A positive account part has already been refused without a stored customer, so accountHolder
  // is not null here.
  if (account > 0) accountHolder->balance = addMoney(accountHolder->balance, account);

  data_.sales.push_back(sale);
  return sale;
}

}  // namespace varnel
