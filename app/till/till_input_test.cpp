// The till in a cashier's hands: clicks, double-clicks, keys and scans through the window's own
// event queue, as a mouse, a keyboard and a barcode scanner give them.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <string>

#include "frame/controls.h"
#include "frame/form_controls.h"
#include "till/till_test_util.h"

namespace varnel {
namespace {

using testing::ProductSpec;
using testing::TillFixture;

constexpr const char* kBreadCode = "4006381333931";
constexpr const char* kMilkCode = "5012345678900";

// A till with bread and milk (each with a barcode and a category), enough other products for the
// grid to lie under every sheet, and a customer.
class Cashier {
 public:
  explicit Cashier(int width = 1280, int height = 720) : till(width, height) {
    bread = till.product({.name = "Bread", .price = 250, .barcode = kBreadCode, .category = "Bakery"});
    milk = till.product({.name = "Milk", .price = 129, .barcode = kMilkCode, .category = "Dairy"});
    for (int i = 0; i < 22; ++i) till.product({.name = "Item " + std::to_string(i), .price = 100 + i});
    Customer anna("Anna");
    EXPECT_TRUE(till.state().saveCustomer(anna).ok());
    till.settle();
  }

  QWindow* window() { return till.window->windowHandle(); }
  QPoint at(QWidget* widget) { return widget->mapTo(till.window.get(), widget->rect().center()); }

  // One click where the widget stands, through the window.
  void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at(widget));
    till.settle();
  }
  // Two presses at the same place, a tenth of a second apart by their time stamps, with the event
  // loop between: a double-click.
  void doubleClick(QWidget* widget) {
    ASSERT_TRUE(widget);
    testing::doubleClickAt(window(), at(widget));
    till.settle();
  }
  void key(Qt::Key k) {
    QTest::keyClick(window(), k);
    till.settle();
  }
  // Characters to whatever has the focus, struck `apart` ms from each other by the keys' own
  // time stamps (as a platform gives them): a scanner strikes 1 ms apart and ends with Enter, a
  // person 100 ms or more.
  void type(const QString& text, int apart, bool enter = false) {
    keyTime_ += 1000;
    for (QChar c : text) {
      strike(Qt::Key(c.toUpper().unicode()), QString(c));
      keyTime_ += static_cast<quint64>(apart);
    }
    if (enter) strike(Qt::Key_Return, QStringLiteral("\r"));
    till.settle();
  }
  void scan(const char* code) { type(QString::fromLatin1(code), 1, true); }
  // Picks a sale-menu item: the menu opens on the press and runs its own loop until an item is
  // clicked, from inside that loop once the menu shows and what showing it set off has run.
  void menuItem(QAction* action) {
    QToolButton* button = till.cartPanel()->menuButton();
    QPointer<QTimer> poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, action] {
      QMenu* menu = button->menu();
      if (!menu || !menu->isVisible()) return;
      poll->stop();
      QCoreApplication::processEvents();
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    });
    poll->start(0);
    click(button);
    delete poll;
  }

  double qtyOf(const std::shared_ptr<Product>& product) {
    double qty = 0;
    for (const CartLine& line : till.cart().lines) {
      if (line.product == product) qty += line.qty;
    }
    return qty;
  }
  CartLineTile* line(size_t i) { return till.cartPanel()->lineTiles().at(i); }
  QWidget* inSheet(const char* name) { return till.inSheet<QWidget>(name); }
  QPushButton* sheetButton(const QString& text) {
    QWidget* layer = till.host->topLayer();
    if (!layer) return nullptr;
    for (QPushButton* b : layer->findChildren<QPushButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }
  QWidget* tileOf(int row) {
    ProductGridView* grid = till.screen->productPanel()->grid();
    tilePoint_ = grid->visualRect(grid->model()->index(row, 0)).center();
    return grid->viewport();
  }
  void clickTile(int row) {
    QWidget* viewport = tileOf(row);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      viewport->mapTo(till.window.get(), tilePoint_));
    till.settle();
  }

  TillFixture till;
  std::shared_ptr<Product> bread, milk;

 private:
  void strike(Qt::Key k, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, k, Qt::NoModifier, text);
      event.setTimestamp(keyTime_);
      QCoreApplication::sendEvent(window(), &event);
    }
  }

  QPoint tilePoint_;
  quint64 keyTime_ = 100000;
};

TEST(TillInput, AfterEveryTillControlTheNextScanLandsInTheSearchField) {
  const struct {
    const char* name;
    std::function<void(Cashier&)> act;
  } controls[] = {
      {"More", [](Cashier& c) { c.click(c.line(0)->stepper()->moreButton()); }},
      {"Less", [](Cashier& c) { c.click(c.line(0)->stepper()->lessButton()); }},
      {"a line, then Save",
       [](Cashier& c) {
         c.click(c.line(0)->nameLabel());
         c.click(c.inSheet("saveLine"));
       }},
      {"a line, then Remove",
       [](Cashier& c) {
         c.click(c.line(0)->nameLabel());
         c.click(c.inSheet("removeLine"));
       }},
      {"a line, then Escape",
       [](Cashier& c) {
         c.click(c.line(0)->nameLabel());
         c.key(Qt::Key_Escape);
       }},
      {"Hold sale", [](Cashier& c) { c.menuItem(c.till.cartPanel()->holdAction()); }},
      {"Clear sale",
       [](Cashier& c) {
         c.menuItem(c.till.cartPanel()->clearAction());
         c.click(c.sheetButton(QStringLiteral("Clear")));
       }},
      {"Discount on sale",
       [](Cashier& c) {
         c.menuItem(c.till.cartPanel()->discountAction());
         c.type(QStringLiteral("10"), 150);
         c.click(c.inSheet("applyDiscount"));
       }},
      {"the customer picker",
       [](Cashier& c) {
         c.click(c.till.cartPanel()->customerButton());
         c.click(c.inSheet("customerRow"));
       }},
      {"a category chip", [](Cashier& c) { c.click(c.till.screen->productPanel()->chips().at(1)); }},
      {"a product tile", [](Cashier& c) { c.clickTile(0); }},
      {"Pay, then Escape",
       [](Cashier& c) {
         c.click(c.till.cartPanel()->payButton());
         c.key(Qt::Key_Escape);
       }},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    Cashier c;
    c.scan(kBreadCode);
    c.scan(kBreadCode);
    ASSERT_DOUBLE_EQ(c.qtyOf(c.bread), 2);
    control.act(c);
    EXPECT_EQ(c.till.host->layerCount(), 0);
    const double milkBefore = c.qtyOf(c.milk);
    c.scan(kMilkCode);
    EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), milkBefore + 1);
    EXPECT_TRUE(c.till.search()->hasFocus());
    EXPECT_TRUE(c.till.search()->text().isEmpty());
    EXPECT_EQ(c.till.host->layerCount(), 0) << "the scan's Enter opened nothing";
  }
}

TEST(TillInput, ADoubleClickOnASheetsMainButtonNeverFallsThroughToTheTill) {
  const struct {
    const char* name;
    int width;
    std::function<void(Cashier&)> open;  // ends with the sheet's main button showing
    const char* button;
    std::function<void(Cashier&)> check;
  } cases[] = {
      {"Save in the line editor", 1280,
       [](Cashier& c) { c.click(c.line(0)->nameLabel()); }, "saveLine",
       [](Cashier& c) {
         EXPECT_EQ(c.till.cart().lines.size(), 1u);
         EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 1);
         EXPECT_EQ(c.till.host->layerCount(), 0);
       }},
      {"New sale on the completion sheet", 1280,
       [](Cashier& c) {
         c.click(c.till.cartPanel()->payButton());
         c.click(c.inSheet("completeSale"));
       },
       "closeSaleComplete",
       [](Cashier& c) {
         EXPECT_TRUE(c.till.cart().isCartEmpty()) << "the next cart starts empty";
         EXPECT_EQ(c.till.state().data().sales.size(), 1u);
         EXPECT_EQ(c.till.host->layerCount(), 0);
       }},
      {"Resume on the held sales", 1280,
       [](Cashier& c) {
         (void)c.till.state().holdCart();
         c.till.settle();
         c.click(c.till.cartPanel()->heldButton());
       },
       "resumeHeld",
       [](Cashier& c) {
         EXPECT_EQ(c.till.cart().lines.size(), 1u);
         EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 1);
         EXPECT_TRUE(c.till.state().data().held.empty());
       }},
      {"Complete sale below 720 pixels", 700,
       [](Cashier& c) {
         c.click(c.till.screen->cartBar());
         c.click(c.till.cartPanel()->payButton());
       },
       "completeSale",
       [](Cashier& c) {
         EXPECT_EQ(c.till.state().data().sales.size(), 1u);
         ASSERT_EQ(c.till.host->layerCount(), 1) << "the completion sheet stays to be read";
         EXPECT_NE(c.inSheet("closeSaleComplete"), nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cashier cashier(c.width, 800);
    // The narrow till leaves the focus to the cashier: a tap in the field first.
    if (!cashier.till.search()->hasFocus()) cashier.click(cashier.till.search());
    cashier.scan(kBreadCode);
    ASSERT_DOUBLE_EQ(cashier.qtyOf(cashier.bread), 1);
    c.open(cashier);
    if (::testing::Test::HasFatalFailure()) return;
    QWidget* button = cashier.inSheet(c.button);
    ASSERT_NE(button, nullptr);
    cashier.doubleClick(button);
    c.check(cashier);
  }
}

TEST(TillInput, ScriptedCashierRun) {
  Cashier c;
  c.scan(kBreadCode);
  c.click(c.line(0)->stepper()->moreButton());
  c.scan(kMilkCode);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 2);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), 1);

  // The line editor: quantity typed by hand, Enter saves.
  c.click(c.line(1)->nameLabel());
  c.type(QStringLiteral("3"), 150, true);
  EXPECT_EQ(c.till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), 3);
  c.scan(kMilkCode);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), 4);

  // A search that finds nothing keeps its text selected: the next scan replaces it.
  c.type(QStringLiteral("zz"), 150, true);
  EXPECT_EQ(c.till.message(), QStringLiteral("No product matches \"zz\"."));
  EXPECT_EQ(c.till.search()->text(), QStringLiteral("zz"));
  EXPECT_EQ(c.till.search()->selectedText(), QStringLiteral("zz"));
  c.scan(kBreadCode);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 3);
  EXPECT_TRUE(c.till.search()->text().isEmpty());

  // Pay: a scan into the amount is refused, a hand-typed 20 completes.
  c.click(c.till.cartPanel()->payButton());
  const int64_t due = 3 * 250 + 4 * 129;
  c.scan(kBreadCode);
  EXPECT_TRUE(c.till.state().data().sales.empty());
  EXPECT_EQ(c.till.message(), QStringLiteral("That was a scanned code, not an amount."));
  c.type(QStringLiteral("20.00"), 150, true);
  ASSERT_EQ(c.till.state().data().sales.size(), 1u);
  EXPECT_EQ(c.till.state().data().sales.back().change, 2000 - due);
  // "New sale" double-clicked: the next cart starts empty and the scanner is ready.
  c.doubleClick(c.inSheet("closeSaleComplete"));
  EXPECT_TRUE(c.till.cart().isCartEmpty());
  EXPECT_TRUE(c.till.search()->hasFocus());
  c.scan(kMilkCode);
  EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), 1);
  EXPECT_EQ(c.till.cart().lines.size(), 1u);
}

TEST(TillInput, TheCompletionSheetShowsWhenTheCartPageWentAwayDuringPayment) {
  Cashier c(800, 720);
  c.click(c.till.search());
  c.scan(kBreadCode);
  c.click(c.till.screen->cartBar());
  ASSERT_NE(c.till.screen->cartPage(), nullptr);
  c.click(c.till.cartPanel()->payButton());
  c.till.resize(1280, 720);  // the till stands side by side: the cart page is gone
  ASSERT_EQ(c.till.screen->cartPage(), nullptr);
  QLineEdit* amount = c.till.inSheet<MoneyField>("paymentAmount")->lineEdit();
  amount->setFocus();
  c.type(QStringLiteral("5.00"), 150, true);
  ASSERT_EQ(c.till.state().data().sales.size(), 1u);
  ASSERT_EQ(c.till.host->layerCount(), 1);
  auto* change = c.till.inSheet<QLabel>("giveChange");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->text(), QStringLiteral("Give change: $2.50"));
  c.click(c.inSheet("closeSaleComplete"));
  EXPECT_TRUE(c.till.search()->hasFocus());
}

TEST(TillInput, ThePaymentSheetKeepsItsTopEdgeAndAMethodReturnsTheFocusToTheAmount) {
  Cashier c;
  c.scan(kBreadCode);
  c.click(c.till.cartPanel()->payButton());
  QWidget* card = c.till.host->topLayer()->findChild<QWidget*>(QStringLiteral("sheetTitle"))->parentWidget();
  const int top = card->y();
  for (const char* method : {"method_card", "method_cash", "method_mobile"}) {
    SCOPED_TRACE(method);
    c.click(c.inSheet(method));
    EXPECT_EQ(card->y(), top);
    EXPECT_TRUE(c.till.inSheet<MoneyField>("paymentAmount")->lineEdit()->hasFocus());
  }
  // Paid in full: the amount row goes, the card shrinks from the bottom.
  c.click(c.inSheet("addPayment"));
  EXPECT_EQ(card->y(), top);
}

TEST(TillInput, EnterInTheDiscountSheetApplies) {
  Cashier c;
  c.scan(kBreadCode);
  c.menuItem(c.till.cartPanel()->discountAction());
  c.type(QStringLiteral("150"), 150, true);
  EXPECT_EQ(c.till.message(), QStringLiteral("Enter a percentage from 0 to 100."));
  ASSERT_EQ(c.till.host->layerCount(), 1);
  QLineEdit* field = c.till.inSheet<LabeledField>("discountValue")->edit();
  field->selectAll();
  c.type(QStringLiteral("10"), 150, true);
  EXPECT_EQ(c.till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(c.till.cart().discount.percent, 10);
}


TEST(TillInput, TabReachesOnlyControlsThatShowTheFocus) {
  Cashier c;
  c.scan(kBreadCode);
  bool reachedGrid = false;
  for (int i = 0; i < 20; ++i) {
    c.key(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    SCOPED_TRACE(focus->metaObject()->className() + (" " + focus->objectName().toStdString()));
    if (auto* grid = qobject_cast<ProductGridView*>(focus)) {
      reachedGrid = true;
      // A focused grid shows the ring on its current tile, so it must have one.
      EXPECT_TRUE(grid->currentIndex().isValid());
      continue;
    }
    // A bare scroll area draws no ring: it must not take the focus.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focus), nullptr);
  }
  EXPECT_TRUE(reachedGrid);
}

// ---- A double-click where the first press changes what lies under the pointer -----------------

// The second press of a double-click reaches only what the first one acted on: never the sheet
// that the first press opened, nor the held sale or cart line that moved into the place of the one
// it removed. Where the first press changes nothing under the pointer, both presses count.
TEST(TillDoubleClick, TheSecondPressNeverReachesWhatTheFirstBroughtUnderThePointer) {
  const struct {
    const char* name;
    std::function<void(Cashier&)> prepare;
    std::function<QWidget*(Cashier&)> target;
    std::function<void(Cashier&)> check;
  } cases[] = {
      {"Pay: the payment sheet it opened stays open",
       [](Cashier& c) { c.scan(kBreadCode); },
       [](Cashier& c) -> QWidget* { return c.till.cartPanel()->payButton(); },
       [](Cashier& c) {
         EXPECT_EQ(c.till.host->layerCount(), 1);
         EXPECT_NE(c.inSheet("completeSale"), nullptr);
         EXPECT_TRUE(c.till.state().data().sales.empty());
       }},
      {"Delete on a held sale: the sale that moved up stays held",
       [](Cashier& c) {
         c.scan(kBreadCode);
         (void)c.till.state().holdCart();
         c.scan(kMilkCode);
         (void)c.till.state().holdCart();
         c.till.settle();
         c.click(c.till.cartPanel()->heldButton());
       },
       [](Cashier& c) { return c.inSheet("deleteHeld"); },
       [](Cashier& c) {
         const auto& held = c.till.state().data().held;
         ASSERT_EQ(held.size(), 1u);
         ASSERT_EQ(held[0].lines.size(), 1u);
         EXPECT_EQ(held[0].lines[0].product, c.milk);
         EXPECT_EQ(c.till.host->layerCount(), 1) << "the sheet stays for the next one";
       }},
      {"Less on a line of one: the line that moved up keeps its quantity",
       [](Cashier& c) {
         c.scan(kBreadCode);
         c.scan(kMilkCode);
         c.scan(kMilkCode);
       },
       [](Cashier& c) -> QWidget* { return c.line(0)->stepper()->lessButton(); },
       [](Cashier& c) {
         EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 0);
         EXPECT_DOUBLE_EQ(c.qtyOf(c.milk), 2);
       }},
      {"More: both presses count",
       [](Cashier& c) { c.scan(kBreadCode); },
       [](Cashier& c) -> QWidget* { return c.line(0)->stepper()->moreButton(); },
       [](Cashier& c) { EXPECT_DOUBLE_EQ(c.qtyOf(c.bread), 3); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Cashier c;
    test.prepare(c);
    QWidget* target = test.target(c);
    ASSERT_NE(target, nullptr);
    c.doubleClick(target);
    test.check(c);
  }
}

}  // namespace
}  // namespace varnel
