/*
 * Checks the search, ordering, badges, totals, name cutting and form rules of the customer and
 * supplier lists, with no window needed. Records are built in memory, and lists are compared by
 * name where order matters, since ids are generated. The fixture refills its map and index before
 * each of its tests, so one that erases or changes a customer leaves the others unaffected. Limits
 * such as the largest and smallest 64-bit amounts are tested beside everyday values.
 */
#include "customers/party_lists.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varnel {
namespace {

Customer customer(std::string name, std::string phone = "", int64_t balance = 0) {
  Customer c(std::move(name));
  c.phone = std::move(phone);
  c.balance = balance;
  return c;
}

// Reduces rows to their names, so that one comparison checks both the selection and the order.
std::vector<std::string> names(const std::vector<PartyRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

TEST(CustomerMatchesSearch, NameWithoutCasePhoneAsStoredNothingElse) {
  Customer c = customer("JoAnna Smith", "+44 0712 555");
  c.email = "jo@example.com";
  c.note = "prefers cash";
  struct Case {
    const char* query;  // as the list passes it: trimmed and lower-cased
    bool found;
  };
  // "0712" sits inside the phone and "+44" opens it, so any part of the number finds the customer.
  // "jo@" occurs in the email alone and "cash" in the note alone, which shows that neither is
  // searched.
  const Case cases[] = {
      {"", true},       {"ann", true},    {"joanna smith", true}, {"0712", true},
      {"+44", true},    {"jo@", false},   {"cash", false},        {"annx", false},
      {"ANN", false},  // the list lowers the query first; an upper-case query finds no lower-case name
  };
  for (const Case& c2 : cases) {
    EXPECT_EQ(customerMatchesSearch(c, c2.query), c2.found) << c2.query;
  }
  // Names are lowered through the Unicode mapping, not just ASCII.
  EXPECT_TRUE(customerMatchesSearch(customer("ÉLODIE"), "élo"));
  EXPECT_TRUE(customerMatchesSearch(customer("ΣΟΦΙΑ"), "σοφ"));
}

class CustomerIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored out of name order and in mixed case. "ANNE" goes in before "anne" to show how ties
    // fall, and "bob" is first, which a later test relies on when it erases position 0.
    for (const char* n : {"bob", "Joanna", "ANNE", "alice", "Zoë", "anne"}) customers.put(customer(n));
    customers.put(customer("Carl", "0712 333"));
    index.rebuild(customers);
  }
  RecordMap<Customer> customers;
  CustomerSearchIndex index;
};

TEST_F(CustomerIndexTest, OrdersByNameWithoutCaseAndKeepsStoredOrderForTies) {
  // Plain byte order would put the capitals first, as in "ANNE", "Carl", "Joanna", and "alice"
  // after them.
  EXPECT_EQ(names(index.rowsFor("")),
            (std::vector<std::string>{"alice", "ANNE", "anne", "bob", "Carl", "Joanna", "Zoë"}));
}

TEST_F(CustomerIndexTest, TypedTextIsTrimmedAndLowered) {
  // The query becomes "ann", which also finds the middle of "joanna"; the matches keep the index's
  // name order.
  EXPECT_EQ(names(index.rowsFor("  ANN \t")), (std::vector<std::string>{"ANNE", "anne", "Joanna"}));
  EXPECT_EQ(names(index.rowsFor("0712")), (std::vector<std::string>{"Carl"}));
  EXPECT_TRUE(index.rowsFor("nobody").empty());
  EXPECT_EQ(index.rowsFor("   ").size(), customers.size());
}

TEST_F(CustomerIndexTest, RowsCarryIdsAndFollowARebuild) {
  auto rows = index.rowsFor("carl");
  ASSERT_EQ(rows.size(), 1u);
  auto stored = customers.find(rows[0].id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Carl");
  EXPECT_EQ(rows[0].contact, "0712 333");

  // find gave a shared pointer to the stored record, so this write changes the map. The index
  // holds copies, and shows 700 after the next rebuild.
  stored->balance = 700;
  customers.erase(customers.at(0)->id);  // "bob"
  index.rebuild(customers);
  EXPECT_EQ(index.rowsFor("carl")[0].balance, 700);
  EXPECT_TRUE(index.rowsFor("bob").empty());
}

TEST(ContactLine, JoinsOnlyWhatIsThere) {
  EXPECT_EQ(contactLine("555", "a@b.c"), "555 \u00B7 a@b.c");
  EXPECT_EQ(contactLine("555", ""), "555");
  EXPECT_EQ(contactLine("", "a@b.c"), "a@b.c");
  EXPECT_EQ(contactLine("", ""), "");
}

TEST(ShortName, CutsLongNamesAtAWholeCodePoint) {
  EXPECT_EQ(shortName("Ann", 3), "Ann");
  EXPECT_EQ(shortName("Anna", 3), "Ann\u2026");
  // Sixty one-byte letters, then the ellipsis, which takes three bytes in UTF-8.
  EXPECT_EQ(shortName(std::string(10000, 'W')).size(), 60u + 3u);
  // Two-, three- and four-byte code points are never split.
  EXPECT_EQ(shortName("\u00E9\u00E9\u00E9", 2), "\u00E9\u00E9\u2026");
  EXPECT_EQ(shortName("\u0645\u062D\u0645\u062F", 3), "\u0645\u062D\u0645\u2026");
  EXPECT_EQ(shortName("\U0001F600\U0001F600", 1), "\U0001F600\u2026");
  EXPECT_EQ(shortName("", 5), "");
}

TEST(PositiveBalanceTotal, CountsOnlyWhatIsOwedAndNeverWraps) {
  RecordMap<Supplier> suppliers;
  // Adds 1000 and 250; the credit of 400 is left out, not taken off.
  for (int64_t b : {1000, -400, 0, 250}) {
    Supplier s("s");
    s.balance = b;
    suppliers.put(s);
  }
  EXPECT_EQ(positiveBalanceTotal(suppliers), 1250);

  RecordMap<Customer> customers;
  // The first balance reaches the maximum exactly, so the 5 that follows has no room left.
  customers.put(customer("a", "", std::numeric_limits<int64_t>::max()));
  customers.put(customer("b", "", 5));
  EXPECT_EQ(positiveBalanceTotal(customers), std::numeric_limits<int64_t>::max());
}

TEST(BalanceBadges, CustomerOwesOrHasCreditSupplierOnlyWhenOwed) {
  struct Case {
    int64_t balance;
    BalanceBadge::Tone customerTone;
    std::string customerText;
    int64_t customerAmount;
    bool supplierBadge;
  };
  using T = BalanceBadge::Tone;
  // The balance in the last row has no positive counterpart: the smallest value is one further
  // from zero than the largest, so the credit is expected at the largest.
  const Case cases[] = {
      {0, T::none, "", 0, false},
      {-500, T::positive, "Credit {n}", 500, false},
      {1, T::warning, "Owes {n}", 1, true},
      {1250, T::warning, "Owes {n}", 1250, true},
      {std::numeric_limits<int64_t>::min(), T::positive, "Credit {n}",
       std::numeric_limits<int64_t>::max(), false},
  };
  for (const Case& c : cases) {
    const BalanceBadge b = customerBadge(c.balance);
    EXPECT_EQ(b.tone, c.customerTone) << c.balance;
    EXPECT_EQ(std::string(b.text), c.customerText) << c.balance;
    EXPECT_EQ(b.amount, c.customerAmount) << c.balance;
    const BalanceBadge s = supplierBadge(c.balance);
    EXPECT_EQ(!s.text.empty(), c.supplierBadge) << c.balance;
    if (c.supplierBadge) {
      EXPECT_EQ(std::string(s.text), "You owe {n}");
      EXPECT_EQ(s.amount, c.balance);
      EXPECT_EQ(s.tone, T::warning);
    }
  }
}

TEST(SupplierRows, AllByNameWithoutCase) {
  RecordMap<Supplier> suppliers;
  for (const char* n : {"beta", "Alpha", "gamma"}) suppliers.put(Supplier(n));
  EXPECT_EQ(names(*supplierRows(suppliers)), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(CustomerFromForm, BlankNameIsRefusedTextsAreTrimmed) {
  // The last blank is a no-break space and an ideographic space, so trimming has to know Unicode
  // white space as well.
  for (const char* blank : {"", "   ", "\t\n", "\u00A0\u3000"}) {
    EXPECT_FALSE(customerFromForm({blank, "1", "", ""}, nullptr)) << blank;
  }
  const auto made = customerFromForm({"  Ann Lee ", " 0712 ", " a@b.c ", " VIP  "}, nullptr);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Ann Lee");
  EXPECT_EQ(made->phone, "0712");
  EXPECT_EQ(made->email, "a@b.c");
  EXPECT_EQ(made->note, "VIP");
  EXPECT_EQ(made->balance, 0);
  EXPECT_EQ(made->id.size(), 10u);
  // Two new customers never share an id.
  EXPECT_NE(customerFromForm({"x", "", "", ""}, nullptr)->id, made->id);
}

TEST(CustomerFromForm, EditingKeepsIdAndBalance) {
  Customer stored = customer("Old", "1", -250);
  stored.note = "keep?";
  // No opened texts are passed, so every field counts as typed and the empty ones clear the stored
  // phone and note.
  const auto edited = customerFromForm({"New", "", "", ""}, &stored);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->id, stored.id);
  EXPECT_EQ(edited->balance, -250);
  EXPECT_EQ(edited->name, "New");
  EXPECT_EQ(edited->phone, "");
  EXPECT_EQ(edited->note, "");
}

TEST(SupplierFromForm, SameRules) {
  EXPECT_FALSE(supplierFromForm({"  ", "1", "2"}, nullptr));
  Supplier stored("Old");
  stored.balance = 900;
  const auto edited = supplierFromForm({" Acme ", " 55 ", ""}, &stored);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->id, stored.id);
  EXPECT_EQ(edited->balance, 900);
  EXPECT_EQ(edited->name, "Acme");
  EXPECT_EQ(edited->phone, "55");
}

TEST(OpeningPaymentText, WhatIsOwedWithoutSymbolOrGrouping) {
  Currency usd;  // the default store currency: two decimals
  Currency yen = usd;
  // With no decimals a minor unit is a whole yen, so 1500 prints without a point.
  yen.decimals = 0;
  EXPECT_EQ(openingPaymentText(1250, usd), "12.50");
  EXPECT_EQ(openingPaymentText(123456789, usd), "1234567.89");
  EXPECT_EQ(openingPaymentText(1, usd), "0.01");
  EXPECT_EQ(openingPaymentText(0, usd), "");
  EXPECT_EQ(openingPaymentText(-500, usd), "");
  EXPECT_EQ(openingPaymentText(1500, yen), "1500");
}

}  // namespace
}  // namespace varnel
