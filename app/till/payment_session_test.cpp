#include "till/payment_session.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

Currency usd() { return Currency{"USD", "$", 2, false}; }
Currency yen() { return Currency{"JPY", "\u00A5", 0, false}; }

std::vector<Payment> completed(const PaymentSession& s, bool customer = false) {
  auto result = s.paymentsToComplete(customer);
  if (auto* message = std::get_if<PaymentMessage>(&result)) {
    ADD_FAILURE() << "refused: " << message->text;
    return {};
  }
  return std::get<std::vector<Payment>>(result);
}

std::string refusal(const PaymentSession& s, bool customer = false) {
  auto result = s.paymentsToComplete(customer);
  auto* message = std::get_if<PaymentMessage>(&result);
  if (!message) return "(accepted)";
  std::string text = message->text;
  for (const auto& v : message->values) text += " [" + v.name + "=" + v.value + "]";
  return text;
}

TEST(QuickCashAmounts, CoverWhatIsDueInRoundSteps) {
  struct Case {
    int64_t remaining;
    Currency currency;
    std::vector<int64_t> expected;
  } cases[] = {
      {1234, usd(), {1234, 1500, 2000, 5000}},  // 100.00 would be the fifth
      {2000, usd(), {2000, 5000, 10000}},       // 5, 10 and 20 give 20.00 again
      {1234, yen(), {1234, 1235, 1240, 1250}},
      {1, usd(), {1, 500, 1000, 2000}},
      {0, usd(), {}},
      {-50, usd(), {}},
      {10000, usd(), {10000}},  // every step lands on 100.00
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quickCashAmounts(c.remaining, c.currency), c.expected) << c.remaining;
  }
}

TEST(PaymentSession, OpensWithTheDueInTheFieldAndCashSelected) {
  PaymentSession s(1234, usd());
  EXPECT_EQ(s.amountText(), "12.34");
  EXPECT_EQ(s.method(), PayMethod::cash);
  EXPECT_EQ(s.remaining(), 1234);
  EXPECT_FALSE(s.settled());
  EXPECT_EQ(s.offeredQuickAmounts(), (std::vector<int64_t>{1234, 1500, 2000, 5000}));
  s.setMethod(PayMethod::card);
  EXPECT_TRUE(s.offeredQuickAmounts().empty());
  EXPECT_EQ(s.amountText(), "12.34");  // a chip keeps the text
  s.setMethod(PayMethod::cash);
  s.pickQuickAmount(2000);
  EXPECT_EQ(s.amountText(), "20.00");
  EXPECT_TRUE(s.payments().empty());
}

TEST(PaymentSession, CashAboveTheDueGoesInWholeAndShowsTheChange) {
  PaymentSession s(750, usd());
  s.setAmountText("10.00");
  EXPECT_EQ(s.changeToGive(), 250);
  EXPECT_EQ(s.remaining(), 750);  // the summary keeps what is still due
  EXPECT_TRUE(s.enterCompletes());
  EXPECT_EQ(completed(s), (std::vector<Payment>{{PayMethod::cash, 1000}}));
  s.setMethod(PayMethod::card);
  EXPECT_EQ(s.changeToGive(), std::nullopt);  // only cash gives change
}

TEST(PaymentSession, ShortPaymentsAreRefusedWithWhatIsMissing) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"5.00", "Payment is short by {amount}. [amount=$2.50]"},
      {"", "Payment is short by {amount}. [amount=$7.50]"},
      {"   ", "Payment is short by {amount}. [amount=$7.50]"},
      {"abc", "Payment is short by {amount}. [amount=$7.50]"},
      {"-5", "Payment is short by {amount}. [amount=$7.50]"},
      {"7.49", "Payment is short by {amount}. [amount=$0.01]"},
      {"7.50", "(accepted)"},
  };
  for (const Case& c : cases) {
    PaymentSession s(750, usd());
    s.setMethod(PayMethod::card);
    s.setAmountText(c.text);
    EXPECT_EQ(refusal(s), c.expected) << c.text;
  }
  // Twenty digits, or ten thousand pasted, are nobody's amount of money.
  for (const std::string& digits : {std::string("12345678901234567890"), std::string(10000, '9')}) {
    PaymentSession pasted(750, usd());
    pasted.setAmountText(digits);
    EXPECT_EQ(refusal(pasted), "That was a scanned code, not an amount.");
    EXPECT_EQ(pasted.typed(), 0);
  }
}

TEST(PaymentSession, AddTakesOnlyAnAmountOfAtLeastOneUnit) {
  for (const char* bad : {"", "  ", "abc", "0", "0.001", "-3"}) {
    PaymentSession s(750, usd());
    s.setAmountText(bad);
    const auto message = s.add(false);
    ASSERT_TRUE(message) << bad;
    EXPECT_EQ(message->text, "Enter an amount.");
    EXPECT_TRUE(s.payments().empty());
    EXPECT_EQ(s.amountText(), bad);  // left as typed
  }
  // More decimals than the currency has are rounded to its minor unit.
  PaymentSession s(750, usd());
  s.setAmountText("1.006");
  EXPECT_FALSE(s.add(false));
  EXPECT_EQ(s.payments().back().amount, 101);
  // Money text reads an exponent as a number: checkout judges such an amount (only cash may
  // exceed the total).
  s.setAmountText("1e9");
  EXPECT_EQ(s.typed(), int64_t{100000000000});
}

TEST(PaymentSession, SplitPaymentsRefillTheFieldWithWhatIsDue) {
  PaymentSession s(750, usd());
  s.setMethod(PayMethod::card);
  s.setAmountText("5.00");
  EXPECT_FALSE(s.add(false));
  EXPECT_EQ(s.amountText(), "2.50");
  s.setMethod(PayMethod::cash);
  EXPECT_EQ(s.remaining(), 250);
  EXPECT_EQ(completed(s), (std::vector<Payment>{{PayMethod::card, 500}, {PayMethod::cash, 250}}));
  EXPECT_EQ(s.payments().size(), 1u);  // completing hands over a copy

  // Up to the due: settled, the field empties and the entered payments go alone.
  s.setAmountText("2.50");
  EXPECT_FALSE(s.add(false));
  EXPECT_TRUE(s.settled());
  EXPECT_EQ(s.amountText(), "");
  s.setAmountText("99");  // ignored once settled
  EXPECT_EQ(completed(s), (std::vector<Payment>{{PayMethod::card, 500}, {PayMethod::cash, 250}}));

  // Removing brings what is due back into the field.
  s.remove(0);
  EXPECT_EQ(s.amountText(), "5.00");
  EXPECT_FALSE(s.settled());
  s.remove(7);  // a stale index is ignored
  EXPECT_EQ(s.payments().size(), 1u);
}

TEST(PaymentSession, AddAcceptsMoreThanIsDue) {
  PaymentSession s(40, usd());
  s.setAmountText("0.50");
  EXPECT_FALSE(s.add(false));
  EXPECT_TRUE(s.settled());
  EXPECT_EQ(-s.remaining(), 10);  // the summary's change
  EXPECT_EQ(s.amountText(), "");
}

TEST(PaymentSession, CustomerAccountNeedsACustomerOnTheSale) {
  PaymentSession s(750, usd());
  s.setMethod(PayMethod::credit);
  ASSERT_TRUE(s.add(false));
  EXPECT_EQ(s.add(false)->text, "Add a customer to the sale first.");
  EXPECT_EQ(refusal(s, false), "Add a customer to the sale first.");
  EXPECT_TRUE(s.payments().empty());
  EXPECT_EQ(completed(s, true), (std::vector<Payment>{{PayMethod::credit, 750}}));
  EXPECT_FALSE(s.add(true));
}

TEST(PaymentSession, EnterAddsBelowTheDueAndCompletesAtOrAboveIt) {
  PaymentSession s(750, usd());
  s.setAmountText("7.49");
  EXPECT_FALSE(s.enterCompletes());
  s.setAmountText("7.50");
  EXPECT_TRUE(s.enterCompletes());
  s.setAmountText("garbage");
  EXPECT_FALSE(s.enterCompletes());
}


TEST(PaymentSession, CashThatWouldGiveABanknoteOrMoreInChangeIsRefused) {
  const std::string far = "That is far more than is due. Check the amount.";
  const struct {
    const char* name;
    Currency currency;
    int64_t due;
    PayMethod method;
    const char* typed;
    bool accepted;
  } cases[] = {
      {"a 100 note for 7.50", usd(), 750, PayMethod::cash, "100", true},
      {"change just under 10,000.00", usd(), 750, PayMethod::cash, "10007.49", true},
      {"change of 10,000.00", usd(), 750, PayMethod::cash, "10007.50", false},
      {"five whole digits far above", usd(), 750, PayMethod::cash, "12345", false},
      {"a 10,000 yen note for 50 yen", yen(), 50, PayMethod::cash, "10000", true},
      {"a million yen over", yen(), 50, PayMethod::cash, "1000050", false},
      // Only cash gives change; the sale itself refuses any other method above the total.
      {"card is left to the sale", usd(), 750, PayMethod::card, "12345", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentSession s(c.due, c.currency);
    s.setMethod(c.method);
    s.setAmountText(c.typed);
    EXPECT_EQ(refusal(s), c.accepted ? "(accepted)" : far);
    // An amount that would be refused shows no change to hand back.
    if (!c.accepted) {
      EXPECT_EQ(s.changeToGive(), std::nullopt);
    }
    PaymentSession adding(c.due, c.currency);
    adding.setMethod(c.method);
    adding.setAmountText(c.typed);
    const auto added = adding.add(false);
    EXPECT_EQ(added ? added->text : "(accepted)", c.accepted ? "(accepted)" : far);
    EXPECT_EQ(adding.payments().size(), c.accepted ? 1u : 0u);
  }
  // What counts is what is still due: after 5.00 on the card, 10,002.50 in cash gives exactly
  // the refused change.
  PaymentSession split(750, usd());
  split.setMethod(PayMethod::card);
  split.setAmountText("5");
  ASSERT_FALSE(split.add(false));
  split.setMethod(PayMethod::cash);
  split.setAmountText("10002.49");
  EXPECT_EQ(refusal(split), "(accepted)");
  split.setAmountText("10002.50");
  EXPECT_EQ(refusal(split), far);
}

TEST(PaymentSession, TextNoPersonTypesAsMoneyIsAScannedCode) {
  const Currency kwd{"KWD", "KD", 3, false};
  const struct {
    const char* text;
    Currency currency;
    int64_t remaining;
    bool code;
  } cases[] = {
      // Leading zeros before a nonzero digit: product codes, or "05" that nobody writes.
      {"0000000000048", usd(), 405, true},
      {"0000000000017", usd(), 405, true},
      {"036000291452", usd(), 750, true},
      {"05", usd(), 405, true},
      {"0005", usd(), 405, true},
      {"05.00", usd(), 405, true},
      {"$007", usd(), 405, true},
      // A zero before the decimal mark, or zeros alone, are how people write small amounts.
      {"0", usd(), 405, false},
      {"00", usd(), 405, false},
      {"0.50", usd(), 405, false},
      {"0,50", usd(), 405, false},
      {"$0.05", usd(), 405, false},
      {"10", usd(), 405, false},
      {"1,000.00", usd(), 405, false},
      {"", usd(), 405, false},
      {"abc", usd(), 405, false},
      // Whole digits beyond cash far above what is due (10,004.05 here: five digits).
      {"10000", usd(), 405, false},
      {"99999.99", usd(), 405, false},
      {"100000", usd(), 405, true},
      {"4006381333931", usd(), 405, true},
      {"96385074", usd(), 405, true},
      {"0000000000000", usd(), 405, true},
      // The bound follows what is due and the currency's decimals.
      {"125000", usd(), 12500000, false},
      {"1000000", yen(), 50, false},
      {"10000000", yen(), 50, true},
      {"1000", kwd, 1000, false},
      {"10000", kwd, 1000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notTypedAsMoney(c.text, c.remaining, c.currency), c.code) << c.text;
  }

  // Whatever the method, such text pays nothing, shows no change and is refused as a code.
  const std::string scanned = "That was a scanned code, not an amount.";
  for (PayMethod method : {PayMethod::cash, PayMethod::card}) {
    PaymentSession s(405, usd());
    s.setMethod(method);
    s.setAmountText("0000000000048");
    EXPECT_EQ(s.typed(), 0);
    EXPECT_EQ(s.changeToGive(), std::nullopt);
    EXPECT_FALSE(s.enterCompletes());  // Enter goes to "Add", which refuses it
    EXPECT_EQ(refusal(s), scanned);
    const auto added = s.add(false);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->text, scanned);
    EXPECT_TRUE(s.payments().empty());
    EXPECT_EQ(s.amountText(), "0000000000048");  // left to be seen
  }
  // Amounts below one unit still pay.
  PaymentSession small(40, usd());
  small.setAmountText("0.50");
  EXPECT_EQ(small.changeToGive(), 10);
  EXPECT_EQ(completed(small), (std::vector<Payment>{{PayMethod::cash, 50}}));
}

TEST(ScanDetector, TellsAScannersBurstFromTyping) {
  // Times in milliseconds of each character key before Enter.
  const struct {
    const char* name;
    std::vector<int64_t> keys;
    bool scan;
  } cases[] = {
      {"13 digits 1 ms apart", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
      {"a scanner at 40 ms a key", {0, 40, 80, 120, 160, 200}, true},
      {"four keys at the gap", {0, 50, 100, 150}, true},
      {"three keys are too few", {0, 1, 2}, false},
      {"typed 80 ms apart", {0, 80, 160, 240, 320}, false},
      {"typed, then a burst of four", {0, 100, 200, 201, 202, 203}, true},
      {"one slow key breaks the burst", {0, 1, 2, 60, 61}, false},
      {"a burst, then a key typed by hand", {0, 1, 2, 3, 200}, false},
      {"Enter alone", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanDetector detector;
    for (int64_t at : c.keys) detector.key(at);
    EXPECT_EQ(detector.enterEndsScan(), c.scan);
  }
  // A burst starts afresh after a pause; clearing forgets it.
  ScanDetector d;
  EXPECT_TRUE(d.key(0));
  EXPECT_FALSE(d.key(1));
  EXPECT_TRUE(d.key(100));
  for (int64_t at : {101, 102, 103}) d.key(at);
  EXPECT_TRUE(d.enterEndsScan());
  d.clear();
  EXPECT_FALSE(d.enterEndsScan());
}

}  // namespace
}  // namespace varnel
