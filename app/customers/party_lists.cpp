/*
 * Turns stored customers and suppliers into the rows, badges and totals their lists show, and
 * editor texts back into records. CustomerSearchIndex does its costly work in rebuild, which
 * lower-cases and sorts the names and fills rows_ and lowerNames_ at matching positions; find then
 * scans both and returns positions into rows_, which rowsFor copies out. Those positions belong to
 * the rebuild they were found in and must be asked for again after the next one. The form
 * functions work on a copy of the record and leave storing it to the caller.
 */
#include "customers/party_lists.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "io/money_text.h"
#include "io/text_util.h"
#include "model/placeholders.h"
#include "ops/product_search.h"
#include "ops/text_fold.h"

namespace varnel {

namespace {

template <class Map> int64_t sumPositive(const Map& records) {
  int64_t total = 0;
  for (const auto& record : records) {
    const int64_t balance = record->balance;
    if (balance <= 0) continue;
    // Compares with the room left before adding, because signed overflow is undefined behaviour.
    // The subtraction itself cannot overflow, since balances of zero or less were skipped above.
    if (total > std::numeric_limits<int64_t>::max() - balance) return std::numeric_limits<int64_t>::max();
    total += balance;
  }
  return total;
}

PartyRow rowOf(const std::string& id, const std::string& name, const std::string& phone,
               const std::string& email, int64_t balance) {
  return PartyRow{id, name, phone, contactLine(phone, email), balance};
}

std::string trimmed(std::string_view text) { return std::string(trimText(text)); }

}  // namespace

// Applies the same test to one record as CustomerSearchIndex::find applies to its prepared names,
// so a change to what is searched belongs in both.
bool customerMatchesSearch(const Customer& customer, std::string_view query) {
  if (query.empty()) return true;
  if (lowerText(customer.name).find(query) != std::string::npos) return true;
  return customer.phone.find(query) != std::string::npos;
}

std::string contactLine(std::string_view phone, std::string_view email) {
  std::string line(phone);
  if (!email.empty()) {
    if (!line.empty()) line += " \u00B7 ";
    line += email;
  }
  return line;
}

std::string shortName(std::string_view name, size_t maxCodePoints) {
  size_t count = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const size_t length = readCodePoint(name, i, cp);
    // Tested before counting, so the cut needs one code point beyond the limit: with a limit of 3,
    // "Ann" leaves the loop whole, while "Anna" stops at its fourth and gives "Ann…".
    if (count == maxCodePoints) return std::string(name.substr(0, i)) + "\u2026";
    ++count;
    i += length;
  }
  return std::string(name);
}

int64_t positiveBalanceTotal(const RecordMap<Customer>& customers) { return sumPositive(customers); }
int64_t positiveBalanceTotal(const RecordMap<Supplier>& suppliers) { return sumPositive(suppliers); }

BalanceBadge customerBadge(int64_t balance) {
  if (balance > 0) return {BalanceBadge::Tone::warning, trKey("Owes {n}"), balance};
  if (balance < 0) {
    // The most negative amount has no positive counterpart: show the largest one instead.
    const int64_t credit =
        balance == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -balance;
    return {BalanceBadge::Tone::positive, trKey("Credit {n}"), credit};
  }
  return {};
}

BalanceBadge supplierBadge(int64_t balance) {
  if (balance >= 1) return {BalanceBadge::Tone::warning, trKey("You owe {n}"), balance};
  return {};
}

void CustomerSearchIndex::rebuild(const RecordMap<Customer>& customers) {
  const size_t n = customers.size();
  std::vector<std::string> lower(n);
  std::vector<uint64_t> keys(n);
  for (size_t i = 0; i < n; ++i) {
    lower[i] = lowerText(customers.at(i)->name);
    keys[i] = codeUnitOrderPrefix(lower[i]);
  }
  // The lower-case names are at hand: sort on them (their first bytes packed into one integer
  // first) rather than lower-casing both names at every comparison.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts positions, not records, so keys and lower keep their places and stay valid for every
  // comparison. "ANNE" and "anne" both lower to "anne" and compare equal; the stable sort then
  // leaves them in stored order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return compareCodeUnits(lower[a], lower[b]) < 0;
  });
  auto rows = std::make_shared<std::vector<PartyRow>>();
  rows->reserve(n);
  lowerNames_.clear();
  lowerNames_.reserve(n);
  for (size_t i : order) {
    const Customer& c = *customers.at(i);
    rows->push_back(rowOf(c.id, c.name, c.phone, c.email, c.balance));
    // Each position occurs once in order, so the moved-from name is not read again.
    lowerNames_.push_back(std::move(lower[i]));
  }
  // Swapped in once filled; a model still holding the old pointer keeps the old rows.
  rows_ = std::move(rows);
}

std::vector<uint32_t> CustomerSearchIndex::find(std::string_view typed) const {
  std::vector<uint32_t> found;
  if (!rows_) return found;
  // Text of nothing but white space becomes an empty query, which matches every row.
  const std::string query = lowerQuery(typed);
  const std::vector<PartyRow>& rows = *rows_;
  found.reserve(query.empty() ? rows.size() : 64);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (query.empty() || lowerNames_[i].find(query) != std::string::npos ||
        rows[i].phone.find(query) != std::string::npos) {
      found.push_back(static_cast<uint32_t>(i));
    }
  }
  return found;
}

std::vector<PartyRow> CustomerSearchIndex::rowsFor(std::string_view typed) const {
  std::vector<PartyRow> out;
  for (uint32_t i : find(typed)) out.push_back((*rows_)[i]);
  return out;
}

PartyRows supplierRows(const RecordMap<Supplier>& suppliers) {
  std::vector<std::shared_ptr<Supplier>> sorted(suppliers.begin(), suppliers.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return compareByName(*a, *b) < 0; });
  auto rows = std::make_shared<std::vector<PartyRow>>();
  rows->reserve(sorted.size());
  for (const auto& s : sorted) rows->push_back(rowOf(s->id, s->name, s->phone, s->email, s->balance));
  return rows;
}

namespace {

// A text of the form: the stored value when the user left the field as it opened, else the text
// typed, without surrounding white space.
std::string formText(const std::string& typed, const std::string* opened, const std::string& stored) {
  // The comparison uses the text as typed, before trimming. If the phone opened as "555" and was
  // changed elsewhere to "777", a field still reading "555" yields "777"; one edited to " 556 "
  // yields "556".
  return opened && typed == *opened ? stored : trimmed(typed);
}

}  // namespace

std::optional<Customer> customerFromForm(const CustomerForm& form, const Customer* existing,
                                         const CustomerForm* opened) {
  if (!existing) opened = nullptr;
  // A copy of the existing record brings along what the form lacks, such as the id and balance.
  Customer customer = existing ? *existing : Customer(std::string());
  customer.name = formText(form.name, opened ? &opened->name : nullptr, customer.name);
  // Trimmed once more because formText may hand back a stored name untouched, and that could be
  // all white space.
  if (trimmed(customer.name).empty()) return std::nullopt;
  customer.phone = formText(form.phone, opened ? &opened->phone : nullptr, customer.phone);
  customer.email = formText(form.email, opened ? &opened->email : nullptr, customer.email);
  customer.note = formText(form.note, opened ? &opened->note : nullptr, customer.note);
  return customer;
}

std::optional<Supplier> supplierFromForm(const SupplierForm& form, const Supplier* existing,
                                         const SupplierForm* opened) {
  if (!existing) opened = nullptr;
  Supplier supplier = existing ? *existing : Supplier(std::string());
  supplier.name = formText(form.name, opened ? &opened->name : nullptr, supplier.name);
  if (trimmed(supplier.name).empty()) return std::nullopt;
  supplier.phone = formText(form.phone, opened ? &opened->phone : nullptr, supplier.phone);
  supplier.email = formText(form.email, opened ? &opened->email : nullptr, supplier.email);
  return supplier;
}

std::string openingPaymentText(int64_t balance, const Currency& currency) {
  return balance >= 1 ? formatMoneyPlain(balance, currency) : std::string();
}

}  // namespace varnel
