// What the payment sheet works out, without a window: the payments entered so far, the selected
// method, the amount field's text and what follows from them (paid, still due, change, the quick
// cash amounts), and the checks of "Add", Enter and "Complete sale".
//
// The session records nothing: its payments live only until the sheet closes. What "Complete
// sale" hands to checkout is a copy, so a refused checkout leaves the session as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/placeholders.h"
#include "model/records.h"

namespace varnel {

// A refusal to show as an error message: the English text (its own translation key) and the
// values of its placeholders.
struct PaymentMessage {
  std::string text;
  Placeholders values;
};

// Cash can overpay by less than one banknote: nobody hands over a note more than is needed. No
// banknote in use is worth a million minor units of its currency (10,000.00 where there are
// cents, 1,000,000 where there are none, 1,000.000 with three decimals; the largest notes are
// far below that in each), so cash whose change would reach this was not counted out: a barcode
// read into the field, or a slip of the keys. It is refused rather than stored as a sale.
inline constexpr int64_t kMaxCashChange = 1'000'000;

// Keys that follow each other faster than this are a barcode scanner typing, not a person: a
// scanner sends a code a few milliseconds per key (slow settings 40 ms), while even fast typing
// leaves 60 ms or more between two keys. A held key's repeats are no burst: the field tells them
// apart by the event's own flag.
inline constexpr int64_t kScanKeyGapMillis = 50;
// A scan is at least this many characters (the shortest product codes have four digits).
inline constexpr int kScanMinKeys = 4;

// The refusal of text that came from a scanner rather than from a person counting money.
inline constexpr std::string_view kScannedCodeText = trKey("That was a scanned code, not an amount.");

// Tells a scanner's burst from typing by the times of the keys of a text field.
class ScanDetector {
 public:
  // A key that types a character arrived at this time (milliseconds of the key events' own
  // clock). True when it starts a new burst: the field's text before it is what the burst
  // replaced.
  bool key(int64_t atMillis);
  // Enter arrived: true when the keys just before it were a burst of at least kScanMinKeys keys,
  // each following the one before within kScanKeyGapMillis. How late the Enter itself comes
  // does not matter: a scanner may send it after a pause, or leave it to the cashier.
  bool enterEndsScan() const;
  // A person acted on the field (an editing key, a click, the sheet set its text): what came
  // before is no burst.
  void clear();

 private:
  int64_t last_ = -1;
  int run_ = 0;
};

// True when no person types this text as an amount of money, whatever the timing of its keys:
// its first digits are a zero before another digit that leads to a nonzero one ("05", "0005",
// a code such as "0000000000048"; "0", "00", "0.50" and "0,50" are amounts as people write
// them), or it has more whole digits than any cash that is not far above the remaining amount
// (`kMaxCashChange` over it) could have, as a 12- or 13-digit product code has.
bool notTypedAsMoney(std::string_view text, int64_t remaining, const Currency& currency);

// Up to four suggested cash amounts for what is still due (r, at least 1 minor unit): r itself,
// then the smallest whole multiples of 5, 10, 20, 50 and 100 currency units that cover it, each
// once. Empty when nothing is due.
std::vector<int64_t> quickCashAmounts(int64_t remaining, const Currency& currency);

class PaymentSession {
 public:
  // The due is fixed when the sheet opens; the amount field starts with it.
  PaymentSession(int64_t due, Currency currency);

  int64_t due() const { return due_; }
  const Currency& currency() const { return currency_; }
  const std::vector<Payment>& payments() const { return payments_; }
  PayMethod method() const { return method_; }
  // Choosing a method keeps the amount field's text.
  void setMethod(PayMethod method) { method_ = method; }
  const std::string& amountText() const { return amountText_; }
  void setAmountText(std::string text) { amountText_ = std::move(text); }
  // On while checkout runs: a second "Complete sale" does nothing meanwhile.
  bool busy() const { return busy_; }
  void setBusy(bool busy) { busy_ = busy; }

  int64_t paid() const;
  // Negative when more than the due has been entered.
  int64_t remaining() const { return due_ - paid(); }
  // Nothing is left to pay.
  bool settled() const { return remaining() < 1; }
  // What the field holds as money; 0 when it is not an amount (a negative amount counts as
  // none: it never pays anything, and text no person types as money is none either).
  int64_t typed() const;
  // The change to hand back for the typed cash, when cash is selected and more than what is due
  // is typed; none for an amount that would be refused.
  std::optional<int64_t> changeToGive() const;
  // The quick amounts to offer: only for cash while something is due.
  std::vector<int64_t> offeredQuickAmounts() const;
  // A quick amount fills the field; it does not add a payment.
  void pickQuickAmount(int64_t amount);

  // "Add": appends a payment of the typed amount in the selected method and refills the field
  // with what is still due (empty when nothing is). A refusal changes nothing.
  std::optional<PaymentMessage> add(bool cartHasCustomer);
  // "Remove" on an entered payment; the field is refilled with what is due again.
  void remove(size_t index);
  // Enter in the amount field completes the sale when the typed amount covers what is due, and
  // adds it as a payment otherwise.
  bool enterCompletes() const { return typed() >= remaining(); }
  // "Complete sale": the payments to hand to checkout (the entered ones, plus the typed amount in
  // the selected method while something is due), or why not. Changes nothing.
  std::variant<std::vector<Payment>, PaymentMessage> paymentsToComplete(bool cartHasCustomer) const;

 private:
  std::optional<int64_t> parsedAmount() const;
  void refillField();
  // The field's text came from a scanner, not from a person.
  bool textIsCode() const;
  // Cash of this amount against what is due now would give change of a banknote or more.
  bool cashFarAboveDue(int64_t amount) const;

  int64_t due_;
  Currency currency_;
  std::vector<Payment> payments_;
  PayMethod method_ = PayMethod::cash;
  std::string amountText_;
  bool busy_ = false;
};

}  // namespace varnel
