// Payments that settle account balances: a customer paying towards what they owe, the shop paying
// a supplier. Each leaves a LedgerEntry, which the shift summary counts when it was made in cash.
#include <utility>

#include "model/record_id.h"
#include "model/money_math.h"
#include "model/placeholders.h"
#include "ops/operations.h"

namespace varnel {

LedgerEntry Operations::recordCustomerPayment(Customer& given, int64_t amount, PayMethod method) {
  if (amount < 1) throw OpError("Enter an amount more than zero.");
  if (method == PayMethod::credit) throw OpError("Choose how the customer paid.");

  std::shared_ptr<Customer> stored = data_.customers.find(given.id);
  Customer& customer = stored ? *stored : given;
  customer.balance = subMoney(customer.balance, amount);

  LedgerEntry entry;
  entry.id = newRecordId();
  entry.party = "customer";
  entry.partyId = customer.id;
  entry.partyName = customer.name;
  entry.amount = amount;
  entry.method = method;
  entry.time = clock_();
  entry.note = "";
  data_.entries.push_back(entry);
  return entry;
}

LedgerEntry Operations::recordSupplierPayment(Supplier& given, int64_t amount) {
  if (amount < 1) throw OpError("Enter an amount more than zero.");

  std::shared_ptr<Supplier> stored = data_.suppliers.find(given.id);
  Supplier& supplier = stored ? *stored : given;
  supplier.balance = subMoney(supplier.balance, amount);

  LedgerEntry entry;
  entry.id = newRecordId();
  entry.party = "supplier";
  entry.partyId = supplier.id;
  entry.partyName = supplier.name;
  entry.amount = amount;
  entry.method = PayMethod::cash;
  entry.time = clock_();
  entry.note = "";
  data_.entries.push_back(entry);
  return entry;
}

}  // namespace varnel
