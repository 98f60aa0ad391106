// What the customer and supplier lists show and what their sheets read, worked out without a
// window: which customers a search finds and in what order, the totals over the balances, the line
// under a name, the badge beside it, and the records the editors make from their fields.
//
// Balances are money in minor units: a customer's is above zero while the customer owes the shop
// and below zero while the shop holds credit for the customer; a supplier's is above zero while the
// shop owes the supplier.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace varnel {

// True when `query` (already trimmed and in lower case) is empty, or the customer's name in lower
// case contains it, or the phone, as stored, contains it. The email and the note are not searched.
bool customerMatchesSearch(const Customer& customer, std::string_view query);

// "phone · email", each part only when it is not empty.
std::string contactLine(std::string_view phone, std::string_view email);

// The name as a title or question shows it: at most `maxCodePoints` code points, cut at a whole
// code point and ended with "…" when it was longer. The record keeps its whole name.
std::string shortName(std::string_view name, size_t maxCodePoints = 60);

// The sum of the balances above zero, whatever a search shows; it stops at the largest amount
// rather than wrapping round.
int64_t positiveBalanceTotal(const RecordMap<Customer>& customers);
int64_t positiveBalanceTotal(const RecordMap<Supplier>& suppliers);

// The pill at the end of a row: what it says (an English text with the placeholder {n}), the
// amount for {n}, and its colour.
struct BalanceBadge {
  enum class Tone { none, warning, positive };
  Tone tone = Tone::none;
  std::string_view text;  // empty when there is no badge
  int64_t amount = 0;
};
// "Owes {n}" in the warning colour while the customer owes, "Credit {n}" (minus the balance) in the
// positive colour while the shop holds credit, nothing at zero.
BalanceBadge customerBadge(int64_t balance);
// "You owe {n}" in the warning colour from 1 minor unit up; nothing at zero or below.
BalanceBadge supplierBadge(int64_t balance);

// One row of a list: a copy of what the card shows, and the record's id to look it up again by.
struct PartyRow {
  std::string id;
  std::string name;
  std::string phone;    // as stored, for the search
  std::string contact;  // contactLine of the phone and email
  int64_t balance = 0;
};

// The rows of a list, shared between the list and its model: a refresh swaps in a new vector
// rather than changing one that the view still reads.
using PartyRows = std::shared_ptr<const std::vector<PartyRow>>;

// The customers ordered by name, prepared once per change of the data so that each keystroke in
// the search field only scans lower-case names and copies no record. Ties of name keep the stored
// order.
class CustomerSearchIndex {
 public:
  void rebuild(const RecordMap<Customer>& customers);
  size_t size() const { return rows_ ? rows_->size() : 0; }
  // Every customer's row, by name.
  const PartyRows& rows() const { return rows_; }
  // The positions in rows() of the customers that the typed text finds (trimmed and lower-cased
  // here), in order.
  std::vector<uint32_t> find(std::string_view typed) const;
  // The same as copies of the rows.
  std::vector<PartyRow> rowsFor(std::string_view typed) const;

 private:
  PartyRows rows_;
  std::vector<std::string> lowerNames_;  // beside rows_, position by position
};

// Every supplier, ordered by name (ties keep the stored order).
PartyRows supplierRows(const RecordMap<Supplier>& suppliers);

// ---- Editors ----------------------------------------------------------------------------------

// The texts of the customer editor, as typed.
struct CustomerForm {
  std::string name;
  std::string phone;
  std::string email;
  std::string note;
};

// The texts of the supplier editor, as typed.
struct SupplierForm {
  std::string name;
  std::string phone;
  std::string email;
};

// The record to save: `existing` (the stored record as it is now, or none for a new customer, who
// gets a new id and a balance of 0) with the four texts, each without surrounding white space. The
// balance is never taken from the form. None when the name is blank. With `opened` (the texts the
// editor opened with) only the texts the user changed are taken; the others keep the stored
// record's values of now, so that a change made elsewhere while the editor was open stays.
std::optional<Customer> customerFromForm(const CustomerForm& form, const Customer* existing,
                                         const CustomerForm* opened = nullptr);
std::optional<Supplier> supplierFromForm(const SupplierForm& form, const Supplier* existing,
                                         const SupplierForm* opened = nullptr);

// What a payment's amount field starts with: the balance without symbol or grouping when it is at
// least 1 minor unit (what is owed), else nothing.
std::string openingPaymentText(int64_t balance, const Currency& currency);

}  // namespace varnel
