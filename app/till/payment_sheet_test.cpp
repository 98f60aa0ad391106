/*
 * Drives the payment sheet with key presses and mouse clicks, then checks what the cashier sees,
 * what is stored and what the till is told afterwards. Each test puts a product in the cart, opens
 * the sheet with pay() and works on it by object name. The widget helpers look only in the top
 * layer, so once a sale completes the same calls read the completion sheet instead. Stored prices
 * and payments are whole cents, so 750 is what the sheet shows as $7.50.
 */
#include "till/checkout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <filesystem>

#include "storage/data_store.h"
#include "till/payment_test_util.h"

namespace varnel {
namespace {

using testing::TestWindow;

// Adds nothing of its own: it gives these tests their suite name, while set-up and helpers stay in
// the shared fixture, built anew for each test.
class PaymentSheet : public testing::PaymentFixture {};

TEST_F(PaymentSheet, CashAboveTheDueCompletesWithChangeAndTheCompletionSheet) {
  app.state->addToCart(stocked("Coffee", 750));
  pay();
  ASSERT_NE(amount(), nullptr);
  EXPECT_EQ(amount()->text(), QStringLiteral("7.50"));
  EXPECT_TRUE(amount()->hasFocus());
  EXPECT_EQ(label("paymentStateCaption"), QStringLiteral("Still due"));
  EXPECT_EQ(label("paymentStateAmount"), QStringLiteral("$7.50"));
  EXPECT_EQ(find<MoneyField>("paymentAmount")->label(), QStringLiteral("Cash received"));

  // Typed digits replace the prefilled due, as a scanner read would.
  QTest::keyClicks(amount(), QStringLiteral("10"));
  TestWindow::settle();
  EXPECT_EQ(amount()->text(), QStringLiteral("10"));
  EXPECT_EQ(label("changeToGive"), QStringLiteral("Change to give: $2.50"));
  EXPECT_EQ(label("paymentStateAmount"), QStringLiteral("$7.50"));  // still due until completed

  // Return in the amount field completes the sale by itself; neither button is clicked here.
  QTest::keyClick(amount(), Qt::Key_Return);
  TestWindow::settle();
  ASSERT_EQ(app.state->data().sales.size(), 1u);
  const Sale& sale = app.state->data().sales.back();
  // Of the 1000 handed over, only the 750 that settles the sale is stored as the payment. The 250
  // handed back is kept apart in change, so the payments add up to the total.
  EXPECT_EQ(sale.payments, (std::vector<Payment>{{PayMethod::cash, 750}}));
  EXPECT_EQ(sale.change, 250);
  EXPECT_TRUE(app.state->cart().isCartEmpty());
  EXPECT_EQ(window->host()->layerCount(), 1);  // the payment sheet made way for the completion sheet
  EXPECT_EQ(label("giveChange"), QStringLiteral("Give change: $2.50"));
  // The sale is stored by now, but neither callback runs while the completion sheet is still open.
  EXPECT_TRUE(events.empty());

  click("closeSaleComplete");
  EXPECT_EQ(window->host()->layerCount(), 0);
  // The order counts: afterSale comes first and the focus goes back last.
  EXPECT_EQ(events, (std::vector<std::string>{"afterSale", "refocus"}));
}

TEST_F(PaymentSheet, SplitPaymentAddsCardThenCompletesWithCash) {
  app.state->addToCart(stocked("Coffee", 750));
  pay();
  click("method_card");
  EXPECT_EQ(find<MoneyField>("paymentAmount")->label(), QStringLiteral("Card received"));
  EXPECT_TRUE(find<QWidget>("quickAmounts")->isHidden());
  typeAmount(QStringLiteral("5"));
  click("addPayment");
  // The field is filled again with what is left: 750 - 500 = 250.
  EXPECT_EQ(amount()->text(), QStringLiteral("2.50"));
  EXPECT_EQ(top()->findChildren<QWidget*>(QStringLiteral("enteredPayment")).size(), 1);
  click("method_cash");
  EXPECT_EQ(amount()->text(), QStringLiteral("2.50"));  // a chip keeps the text
  EXPECT_EQ(label("paymentStateAmount"), QStringLiteral("$2.50"));
  // The 2.50 still in the field counts as the cash payment without "addPayment" being clicked
  // first.
  click("completeSale");
  ASSERT_EQ(app.state->data().sales.size(), 1u);
  // Cash is stored first although the card payment was entered first, so this order is not the
  // order of entry.
  EXPECT_EQ(app.state->data().sales.back().payments,
            (std::vector<Payment>{{PayMethod::cash, 250}, {PayMethod::card, 500}}));
  EXPECT_EQ(label("giveChange"), QString());  // paid exactly: no change line
}

TEST_F(PaymentSheet, RefusalsKeepTheSheetAndTheCart) {
  app.state->addToCart(stocked("Coffee", 750));
  pay();
  // An empty amount is judged by the button: "completeSale" counts it as nothing paid, so the
  // whole 7.50 is short, while 5.00 by card leaves 2.50. "addPayment" needs an amount above zero,
  // so both "abc" and "-3" are refused.
  struct Case {
    const char* method;
    const char* typed;
    const char* button;
    const char* expected;
  } cases[] = {
      {"method_card", "5.00", "completeSale", "Payment is short by $2.50."},
      {"method_card", "", "completeSale", "Payment is short by $7.50."},
      {"method_card", "abc", "addPayment", "Enter an amount."},
      {"method_cash", "-3", "addPayment", "Enter an amount."},
      {"method_credit", "7.50", "addPayment", "Add a customer to the sale first."},
      {"method_credit", "7.50", "completeSale", "Add a customer to the sale first."},
  };
  // All cases run on the same open sheet. Each refusal must therefore leave no entered payment
  // behind, or the amount due in the next case would be different.
  for (const Case& c : cases) {
    click(c.method);
    typeAmount(QString::fromUtf8(c.typed));
    click(c.button);
    EXPECT_EQ(message(), QString::fromUtf8(c.expected)) << c.method << " " << c.typed;
    EXPECT_TRUE(window->host()->messageIsError());
    EXPECT_EQ(amount()->text(), QString::fromUtf8(c.typed));
    EXPECT_TRUE(top()->findChildren<QWidget*>(QStringLiteral("enteredPayment")).isEmpty());
  }
  EXPECT_TRUE(app.state->data().sales.empty());
  EXPECT_EQ(app.state->cart().lines.size(), 1u);
  EXPECT_EQ(window->host()->layerCount(), 1);

  // With a customer on the sale the same payment goes through.
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();
  Customer customer("Bea");
  ASSERT_TRUE(app.state->saveCustomer(customer).ok());
  app.state->setCartCustomer(app.state->data().customers.find(customer.id));
  pay();
  click("method_credit");
  // Nothing is typed this time: the new sheet is prefilled with the full 7.50, which goes on
  // credit.
  click("completeSale");
  ASSERT_EQ(app.state->data().sales.size(), 1u);
  EXPECT_EQ(app.state->data().sales.back().payments, (std::vector<Payment>{{PayMethod::credit, 750}}));
}

TEST_F(PaymentSheet, QuickAmountsFillTheFieldOnly) {
  app.state->addToCart(stocked("Basket", 1234));
  pay();
  QStringList texts;
  for (auto* b : find<QWidget>("quickAmounts")->findChildren<QPushButton*>(QStringLiteral("quickAmount"))) {
    texts << b->text();
  }
  // The exact due comes first, followed by rounder sums above it in rising order.
  EXPECT_EQ(texts, (QStringList{"$12.34", "$15.00", "$20.00", "$50.00"}));
  // Index 2 is the $20.00 button, by the order checked just above.
  QPushButton* twenty = find<QWidget>("quickAmounts")->findChildren<QPushButton*>(QStringLiteral("quickAmount"))[2];
  QTest::mouseClick(twenty, Qt::LeftButton);
  TestWindow::settle();
  EXPECT_EQ(amount()->text(), QStringLiteral("20.00"));
  // 20.00 - 12.34 = 7.66, worked out from the field alone, as no payment has been entered yet.
  EXPECT_EQ(label("changeToGive"), QStringLiteral("Change to give: $7.66"));
  EXPECT_TRUE(top()->findChildren<QWidget*>(QStringLiteral("enteredPayment")).isEmpty());
}

TEST_F(PaymentSheet, OverpaidSummaryAndRemove) {
  app.state->addToCart(stocked("Gum", 40));
  pay();
  typeAmount(QStringLiteral("0.50"));
  click("addPayment");
  EXPECT_EQ(label("paymentStateCaption"), QStringLiteral("Change"));
  // 50 paid against 40 due leaves 10 cents of change, now shown in the summary since the payment
  // is entered.
  EXPECT_EQ(label("paymentStateAmount"), QStringLiteral("$0.10"));
  // The field is hidden, not deleted, so amount() still finds it.
  EXPECT_FALSE(amount()->isVisible());  // nothing left to type
  auto* remove = top()->findChild<QToolButton*>(QStringLiteral("removePayment"));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove"));
  QTest::mouseClick(remove, Qt::LeftButton);
  TestWindow::settle();
  EXPECT_TRUE(amount()->isVisible());
  // Removing the only payment makes the full 40 cents due again, and the field is prefilled with
  // it, not with the 0.50 typed before.
  EXPECT_EQ(amount()->text(), QStringLiteral("0.40"));
  EXPECT_EQ(label("paymentStateCaption"), QStringLiteral("Still due"));
}

TEST_F(PaymentSheet, ARefusedCheckoutChangesNothing) {
  app.state->addToCart(stocked("Coffee", 750));
  pay();
  click("method_card");
  typeAmount(QStringLiteral("9.00"));
  click("addPayment");
  // Adding 9.00 by card against 7.50 is accepted; the refusal comes only here, when the sale is
  // completed. The entered payment stays listed afterwards.
  click("completeSale");
  EXPECT_EQ(message(), QStringLiteral("Only cash can be more than the total (to give change)."));
  EXPECT_TRUE(app.state->data().sales.empty());
  EXPECT_EQ(app.state->cart().lines.size(), 1u);
  EXPECT_EQ(top()->findChildren<QWidget*>(QStringLiteral("enteredPayment")).size(), 1);
}

TEST_F(PaymentSheet, ClosingWithoutASaleOnlyRefocuses) {
  app.state->addToCart(stocked("Coffee", 750));
  pay();
  typeAmount(QStringLiteral("3"));
  click("addPayment");
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();
  EXPECT_EQ(window->host()->layerCount(), 0);
  // No afterSale here: the 3.00 entered is dropped with the sheet, and only the focus is handed
  // back.
  EXPECT_EQ(events, (std::vector<std::string>{"refocus"}));
  EXPECT_TRUE(app.state->data().sales.empty());
  EXPECT_EQ(app.state->cart().lines.size(), 1u);
}

TEST_F(PaymentSheet, AFailedSaveAfterTheSaleStillShowsTheReceiptOnce) {
  app.state->addToCart(stocked("Coffee", 750));
  // The day's sales document cannot be written: its temporary file's place is a folder.
  const std::string folder = app.folder() + "/varnel/";
  // The folder is made after the product is saved and before the sale, and its name uses the same
  // clock as the app state, so it blocks that day's sales document.
  std::filesystem::create_directories(folder + salesDocumentName(dayKey(app.state->now())) + ".json.tmp");
  pay();
  click("completeSale");
  // The sale is in memory even though its document could not be written.
  ASSERT_EQ(app.state->data().sales.size(), 1u);
  EXPECT_EQ(window->host()->layerCount(), 1);
  EXPECT_NE(find<QWidget>("saleCompleteBody"), nullptr);  // the completion sheet, not the payment sheet
  EXPECT_EQ(find<QWidget>("completeSale"), nullptr);      // no second "Complete sale"
  // Only the start of the message is checked; the rest describes the particular error.
  EXPECT_TRUE(message().startsWith(QStringLiteral("Something went wrong: "))) << message().toStdString();
  EXPECT_TRUE(window->host()->messageIsError());
  EXPECT_FALSE(app.log.entries.empty());
  EXPECT_TRUE(app.state->cart().isCartEmpty());
}

}  // namespace
}  // namespace varnel
