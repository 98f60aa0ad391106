#include "sales/refund_form.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel {
namespace {

SaleLine line(const std::string& name, double qty, int64_t total) {
  SaleLine l;
  l.name = name;
  l.qty = qty;
  l.total = total;
  return l;
}

// Three lines: 2 of Tea (10.00), 4 of Milk (8.00), 1 of Bread (3.00); paid by card.
Sale threeLines() {
  Sale sale = Sale::create();
  sale.number = "S-000007";
  sale.lines = {line("Tea", 2, 1000), line("Milk", 4, 800), line("Bread", 1, 300)};
  sale.payments = {{PayMethod::card, 2100}};
  return sale;
}

TEST(RefundForm, OpensWithEveryLineAtItsRemainingQuantity) {
  RefundForm form(threeLines(), {0, 0, 0}, false);
  ASSERT_EQ(form.lines().size(), 3u);
  EXPECT_EQ(form.lines()[1].text, "4");
  EXPECT_TRUE(form.lines()[2].chosen);
  EXPECT_EQ(form.method(), PayMethod::card);
  EXPECT_TRUE(form.restock());
  EXPECT_EQ(form.estimate(), 2100);
  RefundForm::Submission all = form.read();
  EXPECT_FALSE(all.refusal);
  EXPECT_EQ(all.quantities, (std::map<int, double>{{0, 2}, {1, 4}, {2, 1}}));
}

TEST(RefundForm, ListsWhatIsLeftAndNeverMoreThanThat) {
  // 3 of the 4 Milk and all the Bread came back earlier.
  RefundForm form(threeLines(), {0, 3, 1}, false);
  ASSERT_EQ(form.lines().size(), 2u);
  const RefundForm::Line* milk = form.line(1);
  ASSERT_TRUE(milk);
  EXPECT_EQ(milk->text, "1");
  EXPECT_EQ(milk->remaining, 1);
  EXPECT_EQ(form.line(2), nullptr);

  form.setChosen(0, false);
  form.setText(1, "2");  // more than is left: the estimate keeps one unit's share
  EXPECT_EQ(form.estimate(), 200);
  RefundForm::Submission refused = form.read();
  ASSERT_TRUE(refused.refusal);
  EXPECT_EQ(refused.refusal->message(), "Enter a quantity up to {qty} for {name}.");
  EXPECT_EQ(fillPlaceholders(refused.refusal->message(), refused.refusal->values()),
            "Enter a quantity up to 1 for Milk.");
  EXPECT_TRUE(refused.quantities.empty());
}

TEST(RefundForm, EveryChosenFieldIsReadAgainOnRefund) {
  struct Case {
    const char* typed;
    bool refused;
    double qty;
  } cases[] = {
      {"", true, 0},
      {"   ", true, 0},
      {"abc", true, 0},
      {"1e9", true, 0},
      {"-1", true, 0},
      {"12345678901234567890", true, 0},
      {"1.5.5", true, 0},
      {"1111111111111111111111111111111111111111111111111111111111111111111111111111", true, 0},
      {"2.001", true, 0},
      {"0.5", false, 0.5},
      // A comma is a decimal mark, as the till reads quantities: never 15, never 1,500.
      {" 1,5 ", false, 1.5},
      {"1,500", false, 1.5},
      {"1,234.5", true, 0},
      {"2", false, 2},
      {"2.0004", false, 2},
  };
  for (const Case& c : cases) {
    RefundForm form(threeLines(), {0, 0, 0}, false);
    form.setText(0, "1");     // a good value first ...
    form.setText(0, c.typed);  // ... then what the field shows now
    // The field says so as it is typed, and the form is not ready to refund.
    EXPECT_EQ(form.textRefusal(0).has_value(), c.refused) << c.typed;
    EXPECT_EQ(form.allTextsRead(), !c.refused) << c.typed;
    RefundForm::Submission s = form.read();
    EXPECT_EQ(s.refusal.has_value(), c.refused) << c.typed;
    if (c.refused) {
      EXPECT_EQ(fillPlaceholders(s.refusal->message(), s.refusal->values()),
                "Enter a quantity up to 2 for Tea.")
          << c.typed;
    } else {
      EXPECT_EQ(s.quantities.at(0), c.qty) << c.typed;
    }
  }
}

TEST(RefundForm, OnlyAChosenLinesTextHoldsTheRefundBack) {
  RefundForm form(threeLines(), {0, 0, 0}, false);
  form.setText(1, "7");  // 4 of Milk were sold
  ASSERT_TRUE(form.textRefusal(1));
  EXPECT_EQ(fillPlaceholders(form.textRefusal(1)->message(), form.textRefusal(1)->values()),
            "Enter a quantity up to 4 for Milk.");
  EXPECT_FALSE(form.allTextsRead());
  EXPECT_FALSE(form.textRefusal(0));
  form.setChosen(1, false);  // a line left out does not count, whatever its field showed
  EXPECT_FALSE(form.textRefusal(1));
  EXPECT_TRUE(form.allTextsRead());
  form.setChosen(1, true);  // ticked again: back at what is left
  EXPECT_TRUE(form.allTextsRead());
  EXPECT_FALSE(form.textRefusal(42));
}

TEST(RefundForm, ALineTypedAsZeroIsLeftOut) {
  RefundForm form(threeLines(), {0, 0, 0}, false);
  form.setText(1, "0");
  form.setText(2, "0.000");
  EXPECT_EQ(form.estimate(), 1000);
  EXPECT_EQ(form.read().quantities, (std::map<int, double>{{0, 2}}));

  form.setText(0, "0.0004");  // nothing at three decimals
  RefundForm::Submission none = form.read();
  ASSERT_TRUE(none.refusal);
  EXPECT_EQ(none.refusal->message(), "Choose at least one item.");
  EXPECT_EQ(form.estimate(), 0);
}

TEST(RefundForm, UntickingEveryLineLeavesNothingToRefund) {
  RefundForm form(threeLines(), {0, 0, 0}, false);
  for (int i = 0; i < 3; ++i) form.setChosen(i, false);
  EXPECT_EQ(form.read().refusal->message(), "Choose at least one item.");
  EXPECT_EQ(form.estimate(), 0);

  // Ticking again brings the full rest back, at the end of the order.
  form.setText(2, "0");
  form.setChosen(2, true);
  form.setChosen(0, true);
  EXPECT_EQ(form.chosenOrder(), (std::vector<int>{2, 0}));
  EXPECT_EQ(form.line(2)->text, "1");
  EXPECT_EQ(form.estimate(), 1300);
}

TEST(RefundForm, EstimatesAPartOfALineInProportion) {
  Sale sale = Sale::create();
  sale.lines = {line("Cheese", 2, 1000)};
  RefundForm form(sale, {}, false);
  form.setText(0, "0.5");
  EXPECT_EQ(form.estimate(), 250);
}

TEST(RefundForm, StoreCreditOnlyForACustomerStillOnFile) {
  Sale onAccount = threeLines();
  onAccount.payments = {{PayMethod::credit, 2100}};
  onAccount.customerId = "c1";

  RefundForm withCustomer(onAccount, {}, true);
  EXPECT_EQ(withCustomer.method(), PayMethod::credit);
  EXPECT_EQ(withCustomer.offeredMethods(),
            (std::vector<PayMethod>{PayMethod::cash, PayMethod::card, PayMethod::mobile,
                                    PayMethod::credit, PayMethod::other}));

  // The customer was deleted since: the credit would go nowhere.
  RefundForm deleted(onAccount, {}, false);
  EXPECT_EQ(deleted.method(), PayMethod::cash);
  deleted.setMethod(PayMethod::credit);
  EXPECT_EQ(deleted.method(), PayMethod::cash);
  EXPECT_EQ(deleted.offeredMethods().size(), 4u);

  Sale noCustomer = threeLines();
  noCustomer.payments.clear();
  RefundForm none(noCustomer, {}, true);
  EXPECT_EQ(none.method(), PayMethod::cash);
  EXPECT_EQ(std::count(none.offeredMethods().begin(), none.offeredMethods().end(), PayMethod::credit), 0);
}

}  // namespace
}  // namespace varnel
