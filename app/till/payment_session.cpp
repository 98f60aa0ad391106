/*
 * Keeps the state of paying one sale: the payments entered so far, the chosen method and the text
 * of the amount field, with a separate detector that tells a scanner's fast keys from typing. What
 * remains, the change and the quick amounts are worked out from that state on each call, so they
 * can't go stale. add() moves the field into the list and refills it, while paymentsToComplete()
 * counts the field in without changing the session. Both return a message instead of throwing, and
 * both refuse text that reads as a scanned code before they parse it as money.
 */
#include "till/payment_session.h"

#include <algorithm>
#include <cmath>

#include "io/money_text.h"

namespace varnel {

namespace {

constexpr std::string_view kEnterAmount = trKey("Enter an amount.");
constexpr std::string_view kNeedCustomer = trKey("Add a customer to the sale first.");
constexpr std::string_view kShort = trKey("Payment is short by {amount}.");
constexpr std::string_view kFarAbove = trKey("That is far more than is due. Check the amount.");

}  // namespace

// Returns true when this key starts a new run: the first key after clear(), one that comes later
// than the allowed gap, or one whose time lies before the last, as after a clock change. Otherwise
// the run grows by one.
bool ScanDetector::key(int64_t atMillis) {
  const bool fresh = last_ < 0 || atMillis < last_ || atMillis - last_ > kScanKeyGapMillis;
  run_ = fresh ? 1 : run_ + 1;
  last_ = atMillis;
  return fresh;
}

bool ScanDetector::enterEndsScan() const { return last_ >= 0 && run_ >= kScanMinKeys; }

void ScanDetector::clear() {
  last_ = -1;
  run_ = 0;
}

namespace {

// A plain range check takes any char, while std::isdigit needs non-negative values and would be
// undefined for bytes of UTF-8 text that are negative as char.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How many decimal digits the whole number has (1 for 0).
int digitCount(int64_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

}  // namespace

// Returns true for text that reads as a code rather than an amount, by a leading zero or by too
// many whole digits. Text without digits returns false and is left to the amount's parser.
bool notTypedAsMoney(std::string_view text, int64_t remaining, const Currency& currency) {
  // The first run of digits, as written: a comma or a point after a lone zero ends it, so "0.50"
  // and "0,50" start with a zero that people write, while "05" does not.
  const size_t first = text.find_first_of("0123456789");
  if (first == std::string_view::npos) return false;
  size_t end = first;
  bool nonzero = false;
  while (end < text.size() && isDigit(text[end])) {
    nonzero = nonzero || text[end] != '0';
    ++end;
  }
  // "05" is caught here; "0" and "00" are not, since they hold no other digit.
  if (text[first] == '0' && end - first > 1 && nonzero) return true;

  // The whole digits: every digit before the decimal point (or an exponent), grouping marks and
  // blanks passed over as the amount's reader passes them over.
  int whole = 0;
  for (char c : text) {
    if (c == '.' || c == 'e' || c == 'E') break;
    if (isDigit(c)) ++whole;
  }
  // Only the number of digits is compared, so an amount that is too large but no longer than the
  // limit passes here and is left to cashFarAboveDue().
  const int64_t largest = (std::max<int64_t>(remaining, 0) + kMaxCashChange) / currencyFactor(currency);
  return whole > digitCount(largest);
}

// Offers the exact remainder, then the remainder rounded up to multiples of 5, 10, 20, 50 and 100
// whole units, without duplicates. With two decimals, 1749 gives 1749, 2000, 5000 and 10000, as
// the first three steps all round to 2000.
std::vector<int64_t> quickCashAmounts(int64_t remaining, const Currency& currency) {
  std::vector<int64_t> amounts;
  if (remaining < 1) return amounts;
  const int64_t factor = currencyFactor(currency);
  std::vector<int64_t> candidates{remaining};
  for (int64_t step : {5, 10, 20, 50, 100}) {
    const int64_t unit = step * factor;
    const double multiples = std::ceil(static_cast<double>(remaining) / static_cast<double>(unit));
    candidates.push_back(static_cast<int64_t>(multiples) * unit);
  }
  for (int64_t amount : candidates) {
    if (amount <= 0) continue;
    if (std::find(amounts.begin(), amounts.end(), amount) != amounts.end()) continue;
    amounts.push_back(amount);
    // With 1230 left, 1500, 2000 and 5000 fill the list and 10000 is dropped.
    if (amounts.size() == 4) break;
  }
  return amounts;
}

// The field starts with the whole sum due, so one exact payment needs no typing. It is formatted
// with currency_ because the parameter has been moved from.
PaymentSession::PaymentSession(int64_t due, Currency currency)
    : due_(due), currency_(std::move(currency)), amountText_(formatMoneyPlain(due, currency_)) {}

int64_t PaymentSession::paid() const {
  int64_t sum = 0;
  for (const Payment& p : payments_) sum += p.amount;
  return sum;
}

std::optional<int64_t> PaymentSession::parsedAmount() const {
  return parseMoney(amountText_, currency_);
}

bool PaymentSession::textIsCode() const { return notTypedAsMoney(amountText_, remaining(), currency_); }

// Code-like, unreadable and negative text all count as zero, so changeToGive() shows nothing for
// them.
int64_t PaymentSession::typed() const {
  if (textIsCode()) return 0;
  const auto amount = parsedAmount();
  return amount && *amount > 0 ? *amount : 0;
}

std::optional<int64_t> PaymentSession::changeToGive() const {
  if (method_ != PayMethod::cash || settled()) return std::nullopt;
  const int64_t over = typed() - remaining();
  // The change of an amount that "Complete sale" would refuse is no change to give.
  if (over <= 0 || cashFarAboveDue(typed())) return std::nullopt;
  return over;
}

std::vector<int64_t> PaymentSession::offeredQuickAmounts() const {
  if (method_ != PayMethod::cash || settled()) return {};
  return quickCashAmounts(remaining(), currency_);
}

void PaymentSession::pickQuickAmount(int64_t amount) { amountText_ = formatMoneyPlain(amount, currency_); }

// The limit itself is already too much: change equal to kMaxCashChange is refused. Methods other
// than cash never count as far above.
bool PaymentSession::cashFarAboveDue(int64_t amount) const {
  const int64_t left = std::max<int64_t>(remaining(), 0);
  return method_ == PayMethod::cash && amount - left >= kMaxCashChange;
}

// Once nothing is left the field is emptied, where remove() writes the remainder even when it is
// zero.
void PaymentSession::refillField() {
  const int64_t left = remaining();
  amountText_ = left < 1 ? std::string() : formatMoneyPlain(left, currency_);
}

// Returns nothing on success. Each refusal returns before the list or the field is touched, so the
// cashier can correct the text in place.
std::optional<PaymentMessage> PaymentSession::add(bool cartHasCustomer) {
  if (textIsCode()) return PaymentMessage{std::string(kScannedCodeText), {}};
  const auto amount = parsedAmount();
  if (!amount || *amount < 1) return PaymentMessage{std::string(kEnterAmount), {}};
  if (method_ == PayMethod::credit && !cartHasCustomer) {
    return PaymentMessage{std::string(kNeedCustomer), {}};
  }
  if (cashFarAboveDue(*amount)) return PaymentMessage{std::string(kFarAbove), {}};
  payments_.push_back({method_, *amount});
  refillField();
  return std::nullopt;
}

void PaymentSession::remove(size_t index) {
  if (index >= payments_.size()) return;
  payments_.erase(payments_.begin() + static_cast<std::ptrdiff_t>(index));
  // What is due again, also when that is nothing.
  amountText_ = formatMoneyPlain(remaining(), currency_);
}

// When nothing remains, the field is ignored whatever it holds. Otherwise its amount must cover
// the rest in one go: with 749 left, 500 is refused as short by 249.
std::variant<std::vector<Payment>, PaymentMessage> PaymentSession::paymentsToComplete(
    bool cartHasCustomer) const {
  std::vector<Payment> payments = payments_;
  const int64_t left = remaining();
  if (left > 0) {
    if (textIsCode()) return PaymentMessage{std::string(kScannedCodeText), {}};
    const auto amount = parsedAmount();
    // A negative amount pays nothing: the whole remainder is short.
    const int64_t given = amount && *amount > 0 ? *amount : 0;
    if (given < left) {
      return PaymentMessage{std::string(kShort),
                            {{"amount", formatMoney(left - given, currency_)}}};
    }
    if (method_ == PayMethod::credit && !cartHasCustomer) {
      return PaymentMessage{std::string(kNeedCustomer), {}};
    }
    if (cashFarAboveDue(given)) return PaymentMessage{std::string(kFarAbove), {}};
    // The amount goes in as given, 1000 and not the 749 left, so the returned payments can add up
    // to more than is due.
    payments.push_back({method_, given});
  }
  return payments;
}

}  // namespace varnel
