// The till from one customer to the next, with a barcode scanner at the keyboard: a code read into
// the payment's amount is never taken as money, and the next customer's first scan while "Sale
// complete" is still open lands in the new cart. Keys and clicks go through the window's own event
// queue, each key with its own time stamp.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWindow>

#include "frame/controls.h"
#include "till/till_test_util.h"

namespace varnel {
namespace {

using testing::KeyStrokes;
using testing::TillFixture;

// The example catalogue's codes: thirteen digits, most of them leading zeros.
constexpr const char* kWaterCode = "0000000000017";
constexpr const char* kCheeseCode = "0000000000048";
constexpr const char* kMilkCode = "5012345678900";
const QString kScanned = QStringLiteral("That was a scanned code, not an amount.");

// A till with water at 4.05 (the sale the cashier completes) and milk for the next customer.
class Counter {
 public:
  explicit Counter(int width = 1280) : till(width, 800), keys(till.window->windowHandle()) {
    water = coded("Water", 405, kWaterCode);
    milk = coded("Milk", 129, kMilkCode);
    coded("Cheese", 350, kCheeseCode);
  }

  std::shared_ptr<Product> coded(const char* name, int64_t price, const char* code) {
    testing::ProductSpec spec;
    spec.name = name;
    spec.price = price;
    spec.barcode = code;
    return till.product(spec);
  }
  bool wide() const { return till.screen->wide(); }

  void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(till.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(till.window.get(), widget->rect().center()));
    till.settle();
  }

  // Water scanned into the cart and the payment sheet opened by a click on "Pay".
  void openPayment() {
    // The narrow till leaves the focus to the cashier: a tap in the field first.
    if (!wide()) click(till.search());
    keys.scan(QString::fromLatin1(kWaterCode));
    ASSERT_EQ(till.cart().lines.size(), 1u);
    if (!wide()) click(till.screen->cartBar());
    click(till.cartPanel()->payButton());
    ASSERT_NE(amount(), nullptr);
    ASSERT_TRUE(amount()->hasFocus());
  }
  // The water paid with 5.00 typed by hand: "Sale complete" shows.
  void completeSale() {
    openPayment();
    keys.type(QStringLiteral("5"), 150);
    keys.enter(300);
    ASSERT_EQ(till.state().data().sales.size(), 1u);
    ASSERT_EQ(till.host->layerCount(), 1);
    ASSERT_NE(till.inSheet<QWidget>("closeSaleComplete"), nullptr);
  }

  QLineEdit* amount() {
    auto* field = till.inSheet<MoneyField>("paymentAmount");
    return field ? field->lineEdit() : nullptr;
  }
  QString changeLine() {
    auto* label = till.inSheet<QLabel>("changeToGive");
    return label && label->isVisible() ? label->text() : QString();
  }
  QPushButton* quickAmount(const QString& text) {
    QWidget* layer = till.host->topLayer();
    if (!layer) return nullptr;
    for (auto* button : layer->findChildren<QPushButton*>(QStringLiteral("quickAmount"))) {
      if (button->text() == text && button->isVisible()) return button;
    }
    return nullptr;
  }
  double qtyOf(const std::shared_ptr<Product>& product) {
    double qty = 0;
    for (const CartLine& line : till.cart().lines) {
      if (line.product == product) qty += line.qty;
    }
    return qty;
  }

  TillFixture till;
  KeyStrokes keys;
  std::shared_ptr<Product> water, milk;
};

TEST(TillScan, ACodeReadIntoTheAmountNeverCompletesTheSale) {
  const struct {
    const char* name;
    const char* code;
    int apart;       // ms between the code's keys
    int enterAfter;  // ms from the last key to Enter
    bool byText;     // no person types this text as money, whatever its pace
  } scans[] = {
      {"a fast scanner", kCheeseCode, 1, 1, true},
      {"40 ms a key, Enter 100 ms late", kCheeseCode, 40, 100, true},
      {"a four-digit code at 40 ms a key, Enter left to the cashier", "4011", 40, 1500, false},
      {"80 ms a key: only the leading zeros tell", kCheeseCode, 80, 100, true},
      {"80 ms a key: only the thirteen digits tell", kMilkCode, 80, 100, true},
  };
  for (const auto& s : scans) {
    SCOPED_TRACE(s.name);
    Counter c;
    c.openPayment();
    if (::testing::Test::HasFatalFailure()) return;
    c.keys.type(QString::fromLatin1(s.code), s.apart);
    ASSERT_EQ(c.amount()->text(), QString::fromLatin1(s.code));
    // What will be refused shows no change to hand back.
    if (s.byText) EXPECT_EQ(c.changeLine(), QString());
    c.keys.enter(s.enterAfter);
    EXPECT_TRUE(c.till.state().data().sales.empty());
    EXPECT_EQ(c.till.message(), kScanned);
    if (!c.amount()) {
      ADD_FAILURE() << "the payment sheet closed";
      continue;
    }
    EXPECT_EQ(c.till.host->layerCount(), 1);
    EXPECT_EQ(c.changeLine(), QString());
    // The field's text is selected: what the cashier types next replaces it.
    ASSERT_TRUE(c.amount()->hasFocus());
    EXPECT_EQ(c.amount()->selectedText(), c.amount()->text());
    EXPECT_DOUBLE_EQ(c.qtyOf(c.water), 1);

    c.keys.type(QStringLiteral("10"), 150);
    EXPECT_EQ(c.changeLine(), QStringLiteral("Change to give: $5.95"));
    c.keys.enter(300);
    ASSERT_EQ(c.till.state().data().sales.size(), 1u);
    // The sale keeps what it cost in cash and the change handed back.
    EXPECT_EQ(c.till.state().data().sales.back().payments, (std::vector<Payment>{{PayMethod::cash, 405}}));
    EXPECT_EQ(c.till.state().data().sales.back().change, 595);
  }
}

TEST(TillScan, AQuickAmountLeavesTheFocusInTheAmountField) {
  Counter c;
  c.openPayment();
  if (::testing::Test::HasFatalFailure()) return;
  c.click(c.quickAmount(QStringLiteral("$10.00")));
  EXPECT_EQ(c.amount()->text(), QStringLiteral("10.00"));
  ASSERT_TRUE(c.amount()->hasFocus());
  EXPECT_EQ(c.changeLine(), QStringLiteral("Change to give: $5.95"));

  // A scan lands in the field and is refused there; the picked amount comes back.
  c.keys.scan(QString::fromLatin1(kCheeseCode));
  EXPECT_EQ(c.till.message(), kScanned);
  EXPECT_TRUE(c.till.state().data().sales.empty());
  ASSERT_NE(c.amount(), nullptr);
  EXPECT_EQ(c.amount()->text(), QStringLiteral("10.00"));

  // Enter completes with the picked amount.
  c.keys.enter(1000);
  ASSERT_EQ(c.till.state().data().sales.size(), 1u);
  EXPECT_EQ(c.till.state().data().sales.back().change, 595);
}

TEST(TillScan, WhatIsTypedWhileSaleCompleteIsOpenStartsTheNextSale) {
  const QString milkCode = QString::fromLatin1(kMilkCode);
  const struct {
    const char* name;
    std::function<void(Counter&)> act;
    double milk;       // in the new cart
    QString field;     // left in the search field
    QString message;
  } cases[] = {
      {"a scan", [&](Counter& c) { c.keys.scan(milkCode); }, 1, QString(), QString()},
      {"a name typed by hand and Enter",
       [](Counter& c) {
         c.keys.type(QStringLiteral("milk"), 150);
         c.keys.enter(300);
       },
       1, QString(), QString()},
      {"a scan after Print was clicked",
       [&](Counter& c) {
         c.click(c.till.inSheet<QWidget>("printReceipt"));
         ASSERT_EQ(c.till.app.printing.jobs.size(), 1u);
         c.keys.scan(milkCode);
       },
       1, QString(), QString()},
      {"a code that matches nothing", [](Counter& c) { c.keys.scan(QStringLiteral("999999")); }, 0,
       QStringLiteral("999999"), QStringLiteral("No product matches \"999999\".")},
  };
  for (int width : {1280, 700}) {
    for (const auto& t : cases) {
      SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(width));
      Counter c(width);
      c.completeSale();
      if (::testing::Test::HasFatalFailure()) return;
      t.act(c);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(c.till.host->layerCount(), 0) << "the sheet closed as \"New sale\" does";
      EXPECT_EQ(c.till.screen->cartPage(), nullptr);
      EXPECT_EQ(c.till.state().data().sales.size(), 1u);
      EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), t.milk);
      EXPECT_DOUBLE_EQ(c.qtyOf(c.water), 0) << "the next cart started empty";
      EXPECT_EQ(c.till.search()->text(), t.field);
      EXPECT_TRUE(c.till.search()->hasFocus());
      EXPECT_EQ(c.till.message(), t.message);
    }
  }
}

}  // namespace
}  // namespace varnel
