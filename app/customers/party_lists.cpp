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
    if (total > std::numeric_limits<int64_t>::max() - balance) return std::numeric_limits<int64_t>::max();
    total += balance;
  }
  return total;
}

PartyRow rowOf(const std::string& id, const std::string& name, const std::string& phone,
               const std::string& email, int64_t balance) {
  return PartyRow{id, name, contactLine(phone, email), balance};
}

std::string trimmed(std::string_view text) { return std::string(trimText(text)); }

}  // namespace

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
  entries_.clear();
  entries_.reserve(customers.size());
  for (const auto& c : customers) {
    entries_.push_back(Entry{rowOf(c->id, c->name, c->phone, c->email, c->balance),
                             lowerText(c->name), c->phone});
  }
  // The lower-case names are at hand: sort on them (their first bytes packed into one integer
  // first) rather than lower-casing both names at every comparison.
  std::vector<uint64_t> keys(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) keys[i] = codeUnitOrderPrefix(entries_[i].lowerName);
  std::vector<size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return compareCodeUnits(entries_[a].lowerName, entries_[b].lowerName) < 0;
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (size_t i : order) sorted.push_back(std::move(entries_[i]));
  entries_ = std::move(sorted);
}

std::vector<PartyRow> CustomerSearchIndex::rowsFor(std::string_view typed) const {
  const std::string query = lowerQuery(typed);
  std::vector<PartyRow> rows;
  if (query.empty()) {
    rows.reserve(entries_.size());
    for (const Entry& e : entries_) rows.push_back(e.row);
    return rows;
  }
  for (const Entry& e : entries_) {
    if (e.lowerName.find(query) != std::string::npos || e.phone.find(query) != std::string::npos) {
      rows.push_back(e.row);
    }
  }
  return rows;
}

std::vector<PartyRow> supplierRows(const RecordMap<Supplier>& suppliers) {
  std::vector<std::shared_ptr<Supplier>> sorted(suppliers.begin(), suppliers.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return compareByName(*a, *b) < 0; });
  std::vector<PartyRow> rows;
  rows.reserve(sorted.size());
  for (const auto& s : sorted) rows.push_back(rowOf(s->id, s->name, s->phone, s->email, s->balance));
  return rows;
}

std::optional<Customer> customerFromForm(const CustomerForm& form, const Customer* existing) {
  std::string name = trimmed(form.name);
  if (name.empty()) return std::nullopt;
  Customer customer = existing ? *existing : Customer(name);
  customer.name = std::move(name);
  customer.phone = trimmed(form.phone);
  customer.email = trimmed(form.email);
  customer.note = trimmed(form.note);
  return customer;
}

std::optional<Supplier> supplierFromForm(const SupplierForm& form, const Supplier* existing) {
  std::string name = trimmed(form.name);
  if (name.empty()) return std::nullopt;
  Supplier supplier = existing ? *existing : Supplier(name);
  supplier.name = std::move(name);
  supplier.phone = trimmed(form.phone);
  supplier.email = trimmed(form.email);
  return supplier;
}

std::string openingPaymentText(int64_t balance, const Currency& currency) {
  return balance >= 1 ? formatMoneyPlain(balance, currency) : std::string();
}

}  // namespace varnel
