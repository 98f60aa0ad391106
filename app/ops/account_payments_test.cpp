/*
 * Checks that a payment lowers the party's balance by its amount and leaves one ledger entry, and
 * that a bad amount or method is refused with its exact message. Each test builds its own shop, so
 * balances and entries start fresh, and times are compared with that shop's settable clock.
 */
#include <gtest/gtest.h>

#include "ops/operations.h"
#include "ops/ops_test_shop.h"

namespace varnel {
namespace {

using testing::expectRefused;
using testing::TestShop;

TEST(CustomerPayment, LowersTheBalanceAndWritesAnEntry) {
  TestShop shop;
  auto c = shop.addCustomer("Gus", 2500);
  const LedgerEntry e = shop.ops.recordCustomerPayment(*c, 1000, PayMethod::card);
  EXPECT_EQ(c->balance, 1500);
  // Asserted rather than expected, since the next line indexes the list and must not run on an
  // empty one.
  ASSERT_EQ(shop.data.entries.size(), 1u);
  EXPECT_EQ(shop.data.entries[0], e);
  EXPECT_EQ(e.id.size(), 10u);
  EXPECT_EQ(e.party, "customer");
  EXPECT_EQ(e.partyId, c->id);
  EXPECT_EQ(e.partyName, "Gus");
  EXPECT_EQ(e.amount, 1000);
  EXPECT_EQ(e.method, PayMethod::card);
  EXPECT_EQ(e.time, shop.now);
  EXPECT_EQ(e.note, "");

  // Nothing caps a payment at the balance: 1500 - 2000 = -500.
  shop.ops.recordCustomerPayment(*c, 2000, PayMethod::cash);  // more than owed: credit
  EXPECT_EQ(c->balance, -500);
  EXPECT_NE(shop.data.entries[0].id, shop.data.entries[1].id);
}

TEST(CustomerPayment, EntryCarriesTheClocksYear) {
  TestShop shop;
  // The last second of a year, because the entry's year picks the document it is saved in.
  shop.now = makeLocalTime(2024, 12, 31, 23, 59, 59);
  auto c = shop.addCustomer("Hal", 100);
  const LedgerEntry e = shop.ops.recordCustomerPayment(*c, 100, PayMethod::mobile);
  EXPECT_EQ(yearOf(e.time), 2024);
}

TEST(SupplierPayment, IsAlwaysCash) {
  TestShop shop;
  auto s = shop.addSupplier("Ink Ltd", 700);
  // A separate object with the same id: the stored record must go from 700 to -300, not this copy.
  Supplier copy = *s;
  const LedgerEntry e = shop.ops.recordSupplierPayment(copy, 1000);  // found by id
  EXPECT_EQ(s->balance, -300);
  EXPECT_EQ(e.party, "supplier");
  EXPECT_EQ(e.partyId, s->id);
  EXPECT_EQ(e.partyName, "Ink Ltd");
  EXPECT_EQ(e.amount, 1000);
  EXPECT_EQ(e.method, PayMethod::cash);
  EXPECT_EQ(e.time, shop.now);
  EXPECT_EQ(e.note, "");
}

TEST(AccountPayments, Refusals) {
  TestShop shop;
  auto c = shop.addCustomer("Ivy", 500);
  auto s = shop.addSupplier("Jet", 500);
  // Amounts below 1 are refused, so 0 is the edge case.
  for (int64_t amount : {0, -1, -1000}) {
    SCOPED_TRACE(amount);
    expectRefused(shop, [&] { shop.ops.recordCustomerPayment(*c, amount, PayMethod::cash); },
                  "Enter an amount more than zero.");
    expectRefused(shop, [&] { shop.ops.recordSupplierPayment(*s, amount); },
                  "Enter an amount more than zero.");
  }
  // The amount is valid here, so only the method can cause the refusal.
  expectRefused(shop, [&] { shop.ops.recordCustomerPayment(*c, 100, PayMethod::credit); },
                "Choose how the customer paid.");
  // The amount is checked first.
  expectRefused(shop, [&] { shop.ops.recordCustomerPayment(*c, 0, PayMethod::credit); },
                "Enter an amount more than zero.");
}

}  // namespace
}  // namespace varnel
