#include "till/cart_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "frame/form_controls.h"
#include "frame/controls.h"
#include "frame/drawn_text_test_util.h"
#include "io/money_text.h"
#include "ops/cart_totals.h"
#include "till/till_test_util.h"

namespace varnel {
namespace {

using testing::ProductSpec;
using testing::TillFixture;

// A till with one line of 3 × 1.99 (unit kg) and one of bread, its cart panel and helpers to open
// the line editor and the discount sheet.
class CartPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rice = till.product({.name = "Rice", .price = 199, .unit = "kg"});
    bread = till.product({.name = "Bread", .price = 250});
    for (int i = 0; i < 3; ++i) till.state().addToCart(rice);
    till.state().addToCart(bread);
    till.settle();
  }
  CartPanel* panel() { return till.cartPanel(); }
  CartLineTile* tile(size_t i) { return panel()->lineTiles().at(i); }
  void openEditor(size_t line) {
    QTest::mouseClick(tile(line)->nameLabel(), Qt::LeftButton);
    till.settle();
    ASSERT_EQ(till.host->layerCount(), 1);
  }
  void typeInEditor(const QString& qty, const QString& price) {
    auto* q = till.inSheet<LabeledField>("lineQty");
    auto* p = till.inSheet<MoneyField>("linePrice");
    ASSERT_TRUE(q && p);
    q->edit()->setText(qty);
    p->setText(price);
  }
  QString money(int64_t minor) {
    return QString::fromStdString(formatMoney(minor, till.state().data().settings.currency));
  }

  TillFixture till;
  std::shared_ptr<Product> rice, bread;
};

TEST_F(CartPanelTest, TilesShowNameUnitPriceDiscountAndTheLineAmount) {
  till.state().setLineDiscount(till.cart().lines[0].key, Discount::ofPercent(10));
  till.settle();
  EXPECT_EQ(tile(0)->nameLabel()->text(), QStringLiteral("Rice"));
  EXPECT_EQ(tile(0)->subLabel()->text(), money(199) + QStringLiteral(" / kg · Discount: 10%"));
  EXPECT_EQ(tile(0)->amountLabel()->text(), money(537));  // 5.97 - 0.60
  EXPECT_EQ(tile(1)->subLabel()->text(), money(250));
  EXPECT_EQ(tile(0)->amountLabel()->width(), 84);
  EXPECT_EQ(tile(0)->stepper()->quantityLabel()->width(), 34);
}

TEST_F(CartPanelTest, StepperLessAndMore) {
  const CartKey riceKey = till.cart().lines[0].key;
  QTest::mouseClick(tile(0)->stepper()->moreButton(), Qt::LeftButton);
  till.settle();
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 4);
  till.state().setLineQty(riceKey, 0.5);
  till.settle();
  QTest::mouseClick(tile(0)->stepper()->moreButton(), Qt::LeftButton);
  till.settle();
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 1.5);
  QTest::mouseClick(tile(0)->stepper()->lessButton(), Qt::LeftButton);
  till.settle();
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 0.5);
  // Less on 0.5 removes the line; the tile that stood there now shows bread.
  QTest::mouseClick(tile(0)->stepper()->lessButton(), Qt::LeftButton);
  till.settle();
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_EQ(till.cart().lines[0].product, bread);
  ASSERT_EQ(panel()->lineTiles().size(), 1u);
  EXPECT_EQ(tile(0)->nameLabel()->text(), QStringLiteral("Bread"));
  EXPECT_EQ(tile(0)->key(), till.cart().lines[0].key);
  EXPECT_EQ(tile(0)->stepper()->lessButton()->toolTip(), QStringLiteral("Less"));
  EXPECT_EQ(tile(0)->stepper()->moreButton()->toolTip(), QStringLiteral("More"));
}

TEST_F(CartPanelTest, EmptyCartDisablesPayAndTheMenuButNotHeldSales) {
  EXPECT_TRUE(panel()->payButton()->isEnabled());
  EXPECT_FALSE(panel()->heldButton()->isEnabled());
  panel()->holdAction()->trigger();
  till.settle();
  EXPECT_TRUE(till.cart().isCartEmpty());
  EXPECT_EQ(till.state().data().held.size(), 1u);
  EXPECT_FALSE(panel()->payButton()->isEnabled());
  EXPECT_FALSE(panel()->discountAction()->isEnabled());
  EXPECT_FALSE(panel()->holdAction()->isEnabled());
  EXPECT_FALSE(panel()->clearAction()->isEnabled());
  EXPECT_TRUE(panel()->emptyText()->isVisible());
  EXPECT_EQ(panel()->emptyText()->text(), QStringLiteral("Scan or tap products to start a sale."));
  EXPECT_TRUE(panel()->heldButton()->isEnabled());
  EXPECT_EQ(panel()->heldButton()->count(), 1);
}

TEST_F(CartPanelTest, TotalsShowTaxAndDiscountRowsOnlyWhenThereIsSome) {
  EXPECT_FALSE(panel()->totalShown("discounts"));
  EXPECT_FALSE(panel()->totalShown("tax"));
  EXPECT_EQ(panel()->totalValue("total")->text(), money(597 + 250));
  rice->taxRate = 10;
  till.state().setCartDiscount(Discount::ofAmount(5000));  // more than the cart: takes it all
  till.settle();
  EXPECT_TRUE(panel()->totalShown("discounts"));
  EXPECT_EQ(panel()->totalValue("discounts")->text(), QChar(0x200E) + QStringLiteral("-") + money(847));
  EXPECT_EQ(panel()->totalValue("total")->text(), money(0));
  till.state().setCartDiscount(Discount::none());
  till.settle();
  EXPECT_TRUE(panel()->totalShown("tax"));
  EXPECT_EQ(panel()->totalLabel("tax")->text(), QStringLiteral("Tax"));
  till.state().dataToLayOut().settings.taxMode = TaxMode::inclusive;
  till.state().notify();
  till.settle();
  EXPECT_EQ(panel()->totalLabel("tax")->text(), QStringLiteral("Tax included"));
}

TEST_F(CartPanelTest, ClearSaleAsksFirstAndCancelKeepsTheCart) {
  panel()->clearAction()->trigger();
  till.settle();
  ASSERT_EQ(till.host->layerCount(), 1);
  auto buttons = till.host->topLayer()->findChildren<QPushButton*>();
  QPushButton* cancel = nullptr;
  QPushButton* clear = nullptr;
  for (auto* b : buttons) {
    if (b->text() == QStringLiteral("Cancel")) cancel = b;
    if (b->text() == QStringLiteral("Clear")) clear = b;
  }
  till.click(cancel);
  EXPECT_EQ(till.cart().lines.size(), 2u);
  panel()->clearAction()->trigger();
  till.settle();
  for (auto* b : till.host->topLayer()->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("Clear")) clear = b;
  }
  till.click(clear);
  EXPECT_TRUE(till.cart().isCartEmpty());
}

// ---- Line editor ------------------------------------------------------------------------------

TEST_F(CartPanelTest, LineEditorSavesWhatReadsAndRefusesTheRest) {
  const struct {
    const char* qty;
    const char* price;
    bool accepted;
    double qtyAfter;
    int64_t priceAfter;
  } cases[] = {
      // A quantity's comma is a decimal mark ("1,250" kg is 1.25, never 1250); a price's comma
      // only groups thousands, so "2,49" is refused, never 249.
      {"2,5", "1.50", true, 2.5, 150},
      {"1,250", "1.50", true, 1.25, 150},
      {"1,234.5", "1.50", false, 0, 0},
      {"2", "2,49", false, 0, 0},
      {"1", "1,234.50", true, 1, 123450},
      {"2.0005", "0", true, 2.001, 0},
      {"1000000", "1", true, 1000000, 100},
      {"0", "1.99", false, 0, 0},
      {"0.0004", "1.99", false, 0, 0},  // rounds to 0: refused, the line stays as it was
      {"0,0001", "1.99", false, 0, 0},
      {"-0", "1.99", false, 0, 0},
      {"", "1.99", false, 0, 0},
      {"   ", "1.99", false, 0, 0},
      {"abc", "1.99", false, 0, 0},
      {"1e9", "1.99", false, 0, 0},
      {"12345678901234567890", "1.99", false, 0, 0},
      {"\u0663", "1.99", false, 0, 0},
      {"2", "", false, 0, 0},
      {"2", "-1", false, 0, 0},
      {"2", "abc", false, 0, 0},
      {"2", "\U0001F600", false, 0, 0},
      {"2", "99999999999999999999", false, 0, 0},
      // Quantity times price above the largest amount: refused, never a saturated total. (Bread's
      // 2.50 is in the sale too, so the line itself must leave room for it.)
      {"1000000", "999999.99", true, 1000000, 99999999},
      {"1000000", "1000000.01", false, 0, 0},
      {"2", "999999999999", false, 0, 0},
  };
  const std::string paste(10000, '7');
  std::vector<std::tuple<std::string, std::string, bool, double, int64_t>> all;
  for (const auto& c : cases) all.emplace_back(c.qty, c.price, c.accepted, c.qtyAfter, c.priceAfter);
  all.emplace_back(paste, "1.99", false, 0, 0);
  all.emplace_back("2", paste, false, 0, 0);
  for (const auto& [qtyText, priceText, accepted, qtyAfter, priceAfter] : all) {
    const struct {
      const char* qty;
      const char* price;
      bool accepted;
      double qtyAfter;
      int64_t priceAfter;
    } c{qtyText.c_str(), priceText.c_str(), accepted, qtyAfter, priceAfter};
    SCOPED_TRACE(std::string(c.qty).substr(0, 24) + " / " + std::string(c.price).substr(0, 24));
    till.state().clearCart();
    till.state().addToCart(rice);
    till.state().addToCart(bread);
    till.settle();
    openEditor(0);
    typeInEditor(QString::fromUtf8(c.qty), QString::fromUtf8(c.price));
    till.click(till.inSheet<QPushButton>("saveLine"));
    ASSERT_EQ(till.cart().lines.size(), 2u);
    if (c.accepted) {
      EXPECT_EQ(till.host->layerCount(), 0);
      EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, c.qtyAfter);
      EXPECT_EQ(till.cart().lines[0].unitPrice, c.priceAfter);
    } else {
      EXPECT_EQ(till.message(), QStringLiteral("Check the quantity and price."));
      EXPECT_TRUE(till.host->messageIsError());
      ASSERT_EQ(till.host->layerCount(), 1);
      EXPECT_EQ(till.inSheet<LabeledField>("lineQty")->edit()->text(), QString::fromUtf8(c.qty));
      EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 1);
      EXPECT_EQ(till.cart().lines[0].unitPrice, 199);
      EXPECT_DOUBLE_EQ(till.cart().lines[1].qty, 1);
      EXPECT_EQ(till.cart().lines[1].unitPrice, 250);
      QTest::keyClick(till.window->focusWidget(), Qt::Key_Escape);
      till.settle();
    }
    EXPECT_EQ(till.host->layerCount(), 0);
  }
}

// ---- Limits -----------------------------------------------------------------------------------

// A line of 10,000 at the highest price leaves 100.00 of room to the largest amount the till can
// read back (1e12). Every road that would add to it or to the sale past that, a tap, a scan,
// "More", the line editor, is refused with the editor's message and leaves the cart as it was; so
// the payment sheet always gets a total it can show and read.
TEST_F(CartPanelTest, NoRoadTakesALineOrTheSalePastTheLargestAmount) {
  auto gold = till.product({.name = "Gold", .price = 9'999'999'999, .barcode = "4006381333931"});
  till.state().clearCart();
  till.settle();
  testing::KeyStrokes keys(till.windowHandle());
  keys.scan(QStringLiteral("4006381333931"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  till.pressOn(tile(0)->nameLabel());
  ASSERT_EQ(till.host->layerCount(), 1);
  keys.type(QStringLiteral("10000"), 150);
  till.key(Qt::Key_Return);
  ASSERT_EQ(till.host->layerCount(), 0) << till.message().toStdString();
  ASSERT_DOUBLE_EQ(till.cart().lines[0].qty, 10'000);
  const CartKey goldLine = till.cart().lines[0].key;
  auto expectRefused = [&](const char* road) {
    SCOPED_TRACE(road);
    EXPECT_EQ(till.message(), QStringLiteral("Check the quantity and price."));
    EXPECT_TRUE(till.host->messageIsError());
    ASSERT_EQ(till.cart().lines.size(), 1u);
    EXPECT_EQ(till.cart().lines[0].key, goldLine);
    EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 10'000);
    EXPECT_EQ(till.cart().lines[0].unitPrice, 9'999'999'999);
    EXPECT_EQ(tile(0)->stepper()->quantityLabel()->text(), QStringLiteral("10000"));
    till.host->showMessage(QString(), false);  // the next road's message is its own
  };

  till.pressOn(tile(0)->stepper()->moreButton());
  expectRefused("More");

  keys.scan(QStringLiteral("4006381333931"));
  expectRefused("a scan");
  // The code stays, selected, so the next scan replaces it.
  EXPECT_EQ(till.search()->selectedText(), QStringLiteral("4006381333931"));
  EXPECT_TRUE(till.search()->hasFocus());
  till.key(Qt::Key_Backspace);

  ProductGridView* grid = till.screen->productPanel()->grid();
  QModelIndex goldTile;
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    if (grid->model()->index(row, 0).data().toString() == QStringLiteral("Gold")) goldTile = grid->model()->index(row, 0);
  }
  ASSERT_TRUE(goldTile.isValid());
  QTest::mouseClick(till.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    grid->viewport()->mapTo(till.window.get(), grid->visualRect(goldTile).center()));
  till.settle();
  expectRefused("a tap");
  EXPECT_TRUE(till.search()->hasFocus());

  till.pressOn(tile(0)->nameLabel());
  keys.type(QStringLiteral("10001"), 150);
  till.key(Qt::Key_Return);
  expectRefused("the line editor");
  EXPECT_EQ(till.host->layerCount(), 1);  // the sheet stays with what was typed
  EXPECT_EQ(till.inSheet<LabeledField>("lineQty")->edit()->text(), QStringLiteral("10001"));
  till.key(Qt::Key_Escape);
  ASSERT_EQ(till.host->layerCount(), 0);

  // Two lines each within, their sale above: bread fits 40 times in the 100.00 left, not 41.
  till.state().addToCart(bread);
  till.settle();
  till.pressOn(tile(1)->nameLabel());
  keys.type(QStringLiteral("41"), 150);
  till.key(Qt::Key_Return);
  EXPECT_EQ(till.message(), QStringLiteral("Check the quantity and price."));
  EXPECT_DOUBLE_EQ(till.cart().lines[1].qty, 1);
  ASSERT_EQ(till.host->layerCount(), 1);
  till.inSheet<LabeledField>("lineQty")->edit()->selectAll();
  keys.type(QStringLiteral("40"), 150);
  till.key(Qt::Key_Return);
  EXPECT_EQ(till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(till.cart().lines[1].qty, 40);
  EXPECT_EQ(computeCartTotals(till.cart(), till.state().data().settings).total, 100'000'000'000'000);
}

// Tax added on top of a sale with half off: taking the discount away would put the total past the
// largest amount, so "No discount" is refused and the discount stays.
TEST_F(CartPanelTest, ASaleDiscountThatWouldLeaveTheTotalPastTheLargestAmountStays) {
  till.state().dataToLayOut().settings.taxMode = TaxMode::exclusive;
  till.state().dataToLayOut().settings.defaultTaxRate = 10;
  till.state().clearCart();
  till.state().addToCart(bread);
  till.state().setCartDiscount(Discount::ofPercent(50));
  ASSERT_TRUE(till.state().setLine(till.cart().lines[0].key, 1, 95'000'000'000'000, Discount::none()));
  till.settle();
  panel()->openSaleDiscount();
  till.settle();
  till.pressOn(till.inSheet<QPushButton>("noDiscount"));
  EXPECT_EQ(till.message(), QStringLiteral("Check the quantity and price."));
  EXPECT_EQ(till.cart().discount, Discount::ofPercent(50));
}

// A line about as large as the till takes, 1,000,000 at 999,999.99 beside a bread, shows its
// quantity and amount with every digit inside the panel (under the name, where beside it they
// would not fit), and its columns line up with the other line's.
TEST_F(CartPanelTest, TheLargestLineShowsItsFiguresWhole) {
  till.state().clearCart();
  till.state().addToCart(rice);
  till.state().addToCart(bread);
  ASSERT_TRUE(till.state().setLine(till.cart().lines[0].key, 1'000'000, 99'999'999, Discount::none()));
  till.settle();
  for (CartLineTile* t : panel()->lineTiles()) {
    for (QLabel* label : {t->stepper()->quantityLabel(), t->amountLabel()}) {
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      const QRect inPanel(label->mapTo(panel(), QPoint(0, 0)), label->size());
      EXPECT_GE(inPanel.left(), 0);
      EXPECT_LE(inPanel.right(), panel()->width());
    }
    EXPECT_EQ(t->amountLabel()->width(), tile(0)->amountLabel()->width());
    EXPECT_EQ(t->stepper()->quantityLabel()->width(), tile(0)->stepper()->quantityLabel()->width());
  }
  EXPECT_EQ(tile(0)->amountLabel()->text(), money(99'999'999'000'000));
  EXPECT_EQ(tile(0)->stepper()->quantityLabel()->text(), QStringLiteral("1000000"));
}

// Pay on such a sale: the payment sheet shows its total and what is still due with every digit,
// in the dialog and on a narrow window's page, and the amount field holds the total to take.
TEST_F(CartPanelTest, ThePaymentSheetShowsTheLargestTotalWhole) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    till.resize(width, 800);
    till.state().clearCart();
    till.state().addToCart(rice);
    ASSERT_TRUE(till.state().setLine(till.cart().lines[0].key, 1'000'000, 99'999'999, Discount::none()));
    till.settle();
    if (!till.screen->wide()) till.pressOn(till.screen->cartBar());
    till.pressOn(panel()->payButton());
    QWidget* sheet = till.host->topLayer();
    ASSERT_TRUE(sheet);
    for (const char* name : {"paymentDue", "paymentStateAmount"}) {
      auto* label = sheet->findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_TRUE(label) << name;
      EXPECT_EQ(label->text(), money(99'999'999'000'000)) << name;
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
      // Across, the label stands inside what the sheet's scroll area shows.
      QWidget* viewport = nullptr;
      for (QWidget* w = label; w && !viewport; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) viewport = area->viewport();
      }
      ASSERT_TRUE(viewport) << name;
      const QRect shown(label->mapTo(viewport, QPoint(0, 0)), label->size());
      EXPECT_GE(shown.left(), 0) << name;
      EXPECT_LE(shown.right(), viewport->width()) << name;
    }
    till.key(Qt::Key_Escape);
    if (!till.screen->wide()) till.pressOn(till.screen->findChild<QWidget*>(QStringLiteral("cartPageBack")));
    ASSERT_EQ(till.host->layerCount(), 0);
  }
}

TEST_F(CartPanelTest, LineEditorStartsFromTheLineAndAppliesTheDiscountOnlyOnSave) {
  openEditor(0);
  auto* qty = till.inSheet<LabeledField>("lineQty");
  EXPECT_EQ(qty->labelWidget()->text(), QStringLiteral("Quantity (kg)"));
  EXPECT_EQ(qty->edit()->text(), QStringLiteral("3"));
  EXPECT_EQ(till.inSheet<MoneyField>("linePrice")->text(), QStringLiteral("1.99"));
  EXPECT_TRUE(qty->edit()->hasFocus());
  auto* discount = till.inSheet<QPushButton>("lineDiscount");
  EXPECT_EQ(discount->text(), QStringLiteral("Add discount"));
  till.click(discount);
  ASSERT_EQ(till.host->layerCount(), 2);
  till.inSheet<LabeledField>("discountValue")->edit()->setText(QStringLiteral("10"));
  till.click(till.inSheet<QPushButton>("applyDiscount"));
  ASSERT_EQ(till.host->layerCount(), 1);
  EXPECT_EQ(discount->text(), QStringLiteral("Discount: 10.0%"));
  EXPECT_TRUE(till.cart().lines[0].discount.isNone());  // not before Save
  // A notification while the sheet is open leaves what was typed.
  qty->edit()->setText(QStringLiteral("4"));
  till.state().addToCart(bread);
  till.settle();
  EXPECT_EQ(qty->edit()->text(), QStringLiteral("4"));
  till.click(till.inSheet<QPushButton>("saveLine"));
  EXPECT_EQ(till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 4);
  EXPECT_EQ(till.cart().lines[0].discount, Discount::ofPercent(10));
}

// The line moves on while its editor is open (another scan of the product raises it): a save that
// changed only the price keeps the quantity of now, and one that changed nothing changes nothing.
TEST_F(CartPanelTest, LineEditorSavesOnlyWhatTheUserChanged) {
  const CartKey riceKey = till.cart().lines[0].key;
  openEditor(0);
  typeInEditor(QStringLiteral("3"), QStringLiteral("1.49"));
  till.state().setLineQty(riceKey, 5);
  till.state().setLineDiscount(riceKey, Discount::ofPercent(10));
  till.settle();
  till.click(till.inSheet<QPushButton>("saveLine"));
  EXPECT_EQ(till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 5);
  EXPECT_EQ(till.cart().lines[0].unitPrice, 149);
  EXPECT_EQ(till.cart().lines[0].discount, Discount::ofPercent(10));

  openEditor(0);
  till.state().setLineQty(riceKey, 6);
  till.settle();
  till.click(till.inSheet<QPushButton>("saveLine"));
  EXPECT_EQ(till.host->layerCount(), 0);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 6);
  EXPECT_EQ(till.cart().lines[0].unitPrice, 149);
}

TEST_F(CartPanelTest, LineEditorRemoveTakesOnlyItsOwnLine) {
  openEditor(1);
  till.click(till.inSheet<QPushButton>("removeLine"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_EQ(till.cart().lines[0].product, rice);
}

TEST_F(CartPanelTest, LineEditorOfALineThatWentMeanwhileChangesNoOtherLine) {
  openEditor(0);
  typeInEditor(QStringLiteral("7"), QStringLiteral("0.01"));
  till.state().removeLine(till.cart().lines[0].key);  // gone while the sheet is open
  till.settle();
  till.click(till.inSheet<QPushButton>("saveLine"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 1);
  EXPECT_EQ(till.cart().lines[0].unitPrice, 250);
  EXPECT_EQ(till.message(), QStringLiteral("This item is no longer in the sale."));
}

// ---- Discount sheet ---------------------------------------------------------------------------

TEST_F(CartPanelTest, DiscountSheetAcceptsAndRefuses) {
  const struct {
    bool amount;
    const char* text;
    std::optional<Discount> result;  // none: refused
  } cases[] = {
      {false, "100", Discount::ofPercent(100)},
      {false, " 12.5 ", Discount::ofPercent(12.5)},
      {false, "0", Discount::none()},
      {false, "-0", Discount::none()},
      {false, "100.5", std::nullopt},
      {false, "-1", std::nullopt},
      {false, "12,5", std::nullopt},
      {false, "abc", std::nullopt},
      {false, "", std::nullopt},
      {false, "1e9", std::nullopt},
      {false, "5%", std::nullopt},
      {false, "\u0665", std::nullopt},
      {true, "0", Discount::none()},
      {true, "2.50", Discount::ofAmount(250)},
      {true, "2,50", std::nullopt},  // refused, not 250.00 off
      {true, "-1", std::nullopt},
      {true, "", std::nullopt},
      {true, "abc", std::nullopt},
      {true, "12345678901234567890", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.amount ? "amount " : "percent ") + c.text);
    till.state().setCartDiscount(Discount::ofPercent(3));
    till.settle();
    panel()->openSaleDiscount();
    till.settle();
    ASSERT_EQ(till.host->layerCount(), 1);
    auto* mode = till.inSheet<SegmentedControl>("discountMode");
    EXPECT_EQ(till.inSheet<LabeledField>("discountValue")->edit()->text(), QStringLiteral("3"));
    if (c.amount) till.click(mode->segment(1));
    till.inSheet<LabeledField>("discountValue")->edit()->setText(QString::fromUtf8(c.text));
    till.click(till.inSheet<QPushButton>("applyDiscount"));
    if (c.result) {
      EXPECT_EQ(till.host->layerCount(), 0);
      EXPECT_EQ(till.cart().discount, *c.result);
    } else {
      EXPECT_EQ(till.host->layerCount(), 1);
      EXPECT_EQ(till.message(), c.amount ? QStringLiteral("Enter an amount.")
                                         : QStringLiteral("Enter a percentage from 0 to 100."));
      EXPECT_EQ(till.cart().discount, Discount::ofPercent(3));
      QTest::keyClick(till.window->focusWidget(), Qt::Key_Escape);
      till.settle();
      EXPECT_EQ(till.cart().discount, Discount::ofPercent(3));
    }
  }
}

TEST_F(CartPanelTest, DiscountSheetKeepsTheTextAcrossModesAndOffersNoDiscount) {
  panel()->openSaleDiscount();
  till.settle();
  auto* field = till.inSheet<LabeledField>("discountValue");
  EXPECT_EQ(field->labelWidget()->text(), QStringLiteral("Discount %"));
  field->edit()->setText(QStringLiteral("10"));
  till.click(till.inSheet<SegmentedControl>("discountMode")->segment(1));
  EXPECT_EQ(field->labelWidget()->text(), QStringLiteral("Discount amount"));
  EXPECT_EQ(field->edit()->text(), QStringLiteral("10"));
  till.click(till.inSheet<QPushButton>("applyDiscount"));
  EXPECT_EQ(till.cart().discount, Discount::ofAmount(1000));
  // Reopened, it starts in amount mode with the amount.
  panel()->openSaleDiscount();
  till.settle();
  EXPECT_EQ(till.inSheet<LabeledField>("discountValue")->edit()->text(), QStringLiteral("10.00"));
  EXPECT_EQ(till.inSheet<SegmentedControl>("discountMode")->selected(), 1);
  till.click(till.inSheet<QPushButton>("noDiscount"));
  EXPECT_TRUE(till.cart().discount.isNone());
}

// ---- Sale menu --------------------------------------------------------------------------------

// The sale menu takes the pointer while it is open. On X11 the button under it never hears that
// the pointer left, and kept its pressed look after the menu had closed, until the pointer came
// back over it and left again. Only a real X server shows that: the test below runs under Xvfb.
TEST(SaleMenu, TheButtonLooksAsBeforeOnceItsMenuHasClosedOnX11) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  ASSERT_FALSE(xvfb.isEmpty()) << "xvfb-run is missing; scripts/setup-deps.sh installs it";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SaleMenu.DISABLED_OnX11*")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const std::string out = child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(SaleMenu, DISABLED_OnX11TheButtonLooksAsBeforeOnceItsMenuHasClosed) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TillFixture till;
  till.state().addToCart(till.product({.name = "Bread", .price = 250}));
  till.settle();
  // The X server's pointer stands over the window, away from the button, as it does over a menu
  // item when the menu closes; the events below are the test's own.
  QCursor::setPos(till.window->mapToGlobal(QPoint(300, 300)));
  till.settle();
  QToolButton* button = till.cartPanel()->menuButton();
  const QImage plain = button->grab().toImage();
  QMenu* menu = button->menu();
  // The cashier picks "Hold sale" in the menu, which runs its own loop while it is open.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [&till, menu] {
    QTimer::singleShot(0, menu, [&till, menu] {
      QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        menu->actionGeometry(till.cartPanel()->holdAction()).center());
    });
  });
  const QPoint at = button->mapTo(till.window.get(), button->rect().center());
  QTest::mouseMove(till.windowHandle(), at);
  QTest::mousePress(till.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  till.settle();
  ASSERT_EQ(till.state().data().held.size(), 1u);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(button->isDown());
  EXPECT_FALSE(button->underMouse());
  EXPECT_TRUE(button->grab().toImage() == plain);
  EXPECT_TRUE(till.search()->hasFocus());
}

// ---- Customer picker --------------------------------------------------------------------------

std::vector<QString> pickerNames(TillFixture& till) {
  std::vector<QString> names;
  for (auto* row : till.host->topLayer()->findChildren<QAbstractButton*>(QStringLiteral("customerRow"))) {
    // The name as typed, without the marks that keep it in its own direction.
    if (row->isVisible()) names.push_back(row->accessibleName().remove(QChar(0x2068)).remove(QChar(0x2069)));
  }
  return names;
}

TEST(CustomerPicker, SearchesNameOrPhoneListsThirtyAndPutsTheChoiceOnTheSale) {
  TillFixture till;
  for (int i = 0; i < 45; ++i) {
    Customer c(std::string(i % 2 ? "cust " : "Cust ") + (i < 10 ? "0" : "") + std::to_string(i));
    c.phone = "0800" + std::to_string(i);
    ASSERT_TRUE(till.state().saveCustomer(c).ok());
  }
  for (const auto& [name, phone, balance] : std::vector<std::tuple<std::string, std::string, int64_t>>{
           {"Anna", "", 1250}, {"Joanne", "0712 555", 0}, {"Bob", "0712 999", -5},
           {"\u0645\u062D\u0645\u062F \U0001F600", "0999", 0}}) {
    Customer c(name);
    c.phone = phone;
    c.balance = balance;
    ASSERT_TRUE(till.state().saveCustomer(c).ok());
  }
  till.settle();
  auto* panel = till.cartPanel();
  EXPECT_EQ(panel->customerButton()->fullText(), QStringLiteral("Add customer"));
  till.click(panel->customerButton());
  ASSERT_EQ(till.host->layerCount(), 1);
  auto names = pickerNames(till);
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), QStringLiteral("Anna"));
  EXPECT_EQ(names[1], QStringLiteral("Bob"));
  EXPECT_EQ(names[2], QStringLiteral("Cust 00"));
  EXPECT_EQ(names[3], QStringLiteral("cust 01"));
  EXPECT_FALSE(till.inSheet<QPushButton>("removeCustomer"));
  EXPECT_FALSE(till.inSheet<QPushButton>("newCustomer"));  // no customer editor in this build

  auto* search = till.inSheet<QLineEdit>("customerSearch");
  EXPECT_TRUE(search->hasFocus());
  QTest::keyClicks(search, QStringLiteral(" ANN "));
  till.settle();
  EXPECT_EQ(pickerNames(till), (std::vector<QString>{"Anna", "Joanne"}));
  search->setText(QStringLiteral("0712"));
  till.settle();
  EXPECT_EQ(pickerNames(till), (std::vector<QString>{"Bob", "Joanne"}));
  search->setText(QString::fromUtf8("\U0001F600"));
  till.settle();
  ASSERT_EQ(pickerNames(till).size(), 1u);
  EXPECT_EQ(pickerNames(till)[0], QString::fromUtf8("\u0645\u062D\u0645\u062F \U0001F600"));
  search->setText(QStringLiteral("nobody"));
  till.settle();
  EXPECT_TRUE(pickerNames(till).empty());
  EXPECT_TRUE(till.inSheet<QLabel>("noCustomer")->isVisible());
  search->setText(QStringLiteral("anna"));
  till.settle();
  auto rows = till.host->topLayer()->findChildren<QAbstractButton*>(QStringLiteral("customerRow"));
  EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("rowTrailing"))->text(),
            QStringLiteral("owes ") + QString::fromStdString(formatMoney(1250, till.state().data().settings.currency)));
  till.click(rows[0]);
  EXPECT_EQ(till.host->layerCount(), 0);
  ASSERT_TRUE(till.cart().customer);
  EXPECT_EQ(till.cart().customer->name, "Anna");
  EXPECT_EQ(panel->customerButton()->fullText(), QStringLiteral("Anna"));

  // Dismissing leaves the customer; "Remove customer" takes it off.
  till.click(panel->customerButton());
  QTest::keyClick(till.window->focusWidget(), Qt::Key_Escape);
  till.settle();
  EXPECT_TRUE(till.cart().customer);
  till.click(panel->customerButton());
  till.click(till.inSheet<QPushButton>("removeCustomer"));
  EXPECT_FALSE(till.cart().customer);
  EXPECT_EQ(panel->customerButton()->fullText(), QStringLiteral("Add customer"));
}

TEST(CustomerPicker, ANewCustomerFromTheEditorBecomesTheSalesCustomer) {
  TillFixture till;
  std::function<void(const std::string&)> created;
  int opened = 0;
  till.app.context->sheets.newCustomer = [&](UiContext&, QWidget*, std::function<void(const std::string&)> done) {
    ++opened;
    created = std::move(done);
  };
  till.click(till.cartPanel()->customerButton());
  till.click(till.inSheet<QPushButton>("newCustomer"));
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(till.host->layerCount(), 1);  // left without saving: the picker stays
  Customer fresh("Zed");
  ASSERT_TRUE(till.state().saveCustomer(fresh).ok());
  created(fresh.id);
  till.settle();
  EXPECT_EQ(till.host->layerCount(), 0);
  ASSERT_TRUE(till.cart().customer);
  EXPECT_EQ(till.cart().customer->id, fresh.id);
}

// ---- Held sales -------------------------------------------------------------------------------

TEST_F(CartPanelTest, HeldSalesHoldResumeAndDelete) {
  Customer anna("Anna");
  ASSERT_TRUE(till.state().saveCustomer(anna).ok());
  till.state().setCartCustomer(till.state().data().customers.find(anna.id));
  panel()->holdAction()->trigger();  // first: rice and bread, with Anna
  till.state().addToCart(bread);
  panel()->holdAction()->trigger();  // second: one bread
  till.state().addToCart(rice);      // the current cart has a line
  till.settle();
  EXPECT_EQ(panel()->heldButton()->count(), 2);
  till.click(panel()->heldButton());
  ASSERT_EQ(till.host->layerCount(), 1);
  auto titles = till.host->topLayer()->findChildren<QLabel*>(QStringLiteral("heldTitle"));
  auto subtitles = till.host->topLayer()->findChildren<QLabel*>(QStringLiteral("heldSubtitle"));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0]->text(), QStringLiteral("4 items · ") + money(847));
  EXPECT_EQ(subtitles[0]->text(), QStringLiteral("5 Mar 2025, 10:30 · Anna"));
  EXPECT_EQ(titles[1]->text(), QStringLiteral("1 items · ") + money(250));
  EXPECT_EQ(subtitles[1]->text(), QStringLiteral("5 Mar 2025, 10:30"));

  // Delete the first: the sheet stays, the row goes.
  auto deletes = till.host->topLayer()->findChildren<QToolButton*>(QStringLiteral("deleteHeld"));
  EXPECT_EQ(deletes[0]->toolTip(), QStringLiteral("Delete"));
  till.click(deletes[0]);
  ASSERT_EQ(till.host->layerCount(), 1);
  ASSERT_EQ(till.state().data().held.size(), 1u);
  EXPECT_EQ(till.state().data().held[0].lines.size(), 1u);
  int shown = 0;
  for (auto* t : till.host->topLayer()->findChildren<QLabel*>(QStringLiteral("heldTitle"))) shown += t->isVisible();
  EXPECT_EQ(shown, 1);

  // Resume the remaining one: the current cart (rice) goes to the end of the list.
  const std::string heldId = till.state().data().held[0].id;
  QPushButton* resume = nullptr;
  for (auto* b : till.host->topLayer()->findChildren<QPushButton*>(QStringLiteral("resumeHeld"))) {
    if (b->isVisible()) resume = b;
  }
  till.click(resume);
  EXPECT_EQ(till.host->layerCount(), 0);
  EXPECT_EQ(till.cart().id, heldId);
  ASSERT_EQ(till.state().data().held.size(), 1u);
  EXPECT_EQ(till.state().data().held[0].lines[0].product, rice);

  // Deleting the last shows "No held sales." until the sheet is closed.
  till.click(panel()->heldButton());
  till.click(till.host->topLayer()->findChildren<QToolButton*>(QStringLiteral("deleteHeld"))[0]);
  EXPECT_TRUE(till.inSheet<QLabel>("noHeldSales")->isVisible());
  EXPECT_FALSE(panel()->heldButton()->isEnabled());
}

TEST_F(CartPanelTest, HoldingASaleWhoseSaveFailsSaysSoAndLogsIt) {
  // The held sales' document cannot be written: its temporary file's place is a folder.
  std::filesystem::create_directories(till.app.folder() + "/varnel/held.json.json.tmp");
  const size_t logged = till.app.log.entries.size();
  panel()->holdAction()->trigger();
  till.settle();
  EXPECT_EQ(till.state().data().held.size(), 1u);  // held in memory, written by the next save
  EXPECT_TRUE(till.message().startsWith(QStringLiteral("Something went wrong: "))) << till.message().toStdString();
  EXPECT_TRUE(till.host->messageIsError());
  ASSERT_GT(till.app.log.entries.size(), logged);
  EXPECT_EQ(till.app.log.entries.back().rfind("Varnel error: ", 0), 0u) << till.app.log.entries.back();
}

TEST_F(CartPanelTest, DeletingOrResumingAHeldSaleWhoseSaveFailsSaysSo) {
  for (const char* button : {"deleteHeld", "resumeHeld"}) {
    SCOPED_TRACE(button);
    TillFixture fresh;
    fresh.state().addToCart(fresh.product({.name = "Tea", .price = 300}));
    fresh.settle();
    fresh.cartPanel()->holdAction()->trigger();
    fresh.settle();
    ASSERT_EQ(fresh.state().data().held.size(), 1u);
    // From now on the held sales' document cannot be written: its temporary file's place is a folder.
    std::filesystem::create_directories(fresh.app.folder() + "/varnel/held.json.json.tmp");
    const size_t logged = fresh.app.log.entries.size();
    QTest::mouseClick(fresh.cartPanel()->heldButton(), Qt::LeftButton);
    fresh.settle();
    ASSERT_EQ(fresh.host->layerCount(), 1);
    auto found = fresh.host->topLayer()->findChildren<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(found[0], Qt::LeftButton);
    fresh.settle();
    EXPECT_TRUE(fresh.state().data().held.empty());
    EXPECT_TRUE(fresh.message().startsWith(QStringLiteral("Something went wrong: "))) << fresh.message().toStdString();
    EXPECT_TRUE(fresh.host->messageIsError());
    ASSERT_GT(fresh.app.log.entries.size(), logged);
    EXPECT_EQ(fresh.app.log.entries.back().rfind("Varnel error: ", 0), 0u) << fresh.app.log.entries.back();
  }
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// In Arabic every place of the till that draws a product's or customer's name draws it as typed:
// "-Minus name" keeps its dash in front, in the tiles, the cart, the line editor's title, the
// customer button, the picker and the held sales.
TEST(TillRightToLeft, NamesReadAsTyped) {
  testing::AppLayoutDirection rtl(Qt::RightToLeft);
  TillFixture till(1280, 720, testing::languageSetup("ar", VARNEL_SOURCE_DIR));
  till.window->setLayoutDirection(Qt::RightToLeft);
  const QString product = QStringLiteral("-Minus name");
  const QString customer = QStringLiteral("-Minus customer");
  std::shared_ptr<Product> minus = till.product({.name = product.toStdString(), .price = 250});
  Customer buyer(customer.toStdString());
  ASSERT_TRUE(till.state().saveCustomer(buyer).ok());
  till.state().addToCart(minus);
  till.state().setCartCustomer(till.state().data().customers.find(buyer.id));
  till.settle();

  using testing::showsText;
  EXPECT_TRUE(showsText(till.screen->productPanel()->grid(), product));
  EXPECT_TRUE(showsText(till.cartPanel()->lineTiles().at(0), product));
  EXPECT_TRUE(showsText(till.cartPanel()->customerButton(), customer));

  QTest::mouseClick(till.cartPanel()->lineTiles().at(0)->nameLabel(), Qt::LeftButton);
  till.settle();
  ASSERT_EQ(till.host->layerCount(), 1);
  EXPECT_TRUE(showsText(till.host->topLayer(), product)) << "the line editor's title";
  QTest::keyClick(till.window->focusWidget(), Qt::Key_Escape);
  till.settle();

  till.click(till.cartPanel()->customerButton());
  ASSERT_EQ(till.host->layerCount(), 1);
  EXPECT_TRUE(showsText(till.host->topLayer(), customer)) << "the customer picker";
  QTest::keyClick(till.window->focusWidget(), Qt::Key_Escape);
  till.settle();

  till.cartPanel()->holdAction()->trigger();
  till.settle();
  till.click(till.cartPanel()->heldButton());
  ASSERT_EQ(till.host->layerCount(), 1);
  EXPECT_TRUE(showsText(till.host->topLayer(), customer)) << "the held sale's line";
}

}  // namespace
}  // namespace varnel
