/*
 * Drives a whole Sell tab in a window, through a TillFixture that each test builds for itself, and
 * checks what the cart, the product grid and the cart bar make of it. A test adds products, then
 * acts by scans, clicks, a resize or calls on the app state. Tests that act on widgets or on the
 * state directly call settle() before they read the result, so that pending work in the window has
 * run. Results are read from three sides: the cart in the state, the rows of the grid's model and
 * the widgets' own text, focus and visibility.
 */
#include "till/sell_screen.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "frame/theme.h"
#include "io/money_text.h"
#include "testsupport/temp_dir.h"
#include "till/till_test_util.h"

namespace varnel {
namespace {

using testing::ProductSpec;
using testing::TillFixture;

// Reads the model's rows and not the painted tiles, so products scrolled out of sight count too.
// The names keep the order of the rows, which lets a test compare an exact list.
std::vector<std::string> gridNames(TillFixture& till) {
  std::vector<std::string> names;
  for (const auto& row : till.screen->productPanel()->model()->rows()) names.push_back(row.name.toStdString());
  return names;
}

// The threshold is inclusive: 900 is wide, 899 is narrow. One window is resized both ways, so the
// test also holds the screen to deciding again on a resize, not just when it is built.
TEST(SellScreenLayout, NineHundredWindowPixelsDecideBetweenSideBySideAndTheCartBar) {
  TillFixture till(900, 700);
  EXPECT_TRUE(till.screen->wide());
  EXPECT_TRUE(till.screen->cartPanel()->isVisible());
  EXPECT_EQ(till.screen->cartPanel()->parentWidget()->width(), 400);
  till.resize(899, 700);
  EXPECT_FALSE(till.screen->wide());
  EXPECT_EQ(till.screen->cartPanel(), nullptr);  // no page open
  // An empty cart: no bar and no room kept for it.
  EXPECT_FALSE(till.screen->cartBar()->isVisible());
  // The way back from narrow to wide is a separate step, since cartPanel() has to go from null to
  // the side panel again.
  till.resize(900, 700);
  EXPECT_TRUE(till.screen->wide());
}

// The width is the one thing that differs in what the two fixtures are given; neither has a
// product, so the focus comes from opening the tab alone.
TEST(SellScreenLayout, TheSearchFieldHasTheFocusWhenTheWideTillOpensButNotTheNarrowOne) {
  TillFixture wide(1280, 720);
  EXPECT_TRUE(wide.search()->hasFocus());
  TillFixture narrow(600, 800);
  EXPECT_FALSE(narrow.search()->hasFocus());
}

// Both barcodes begin with 40063813339 and differ in the last two digits, so a match on part of
// the code could not tell the products apart. The line's product is compared by pointer: it must
// be the very object that product() returned.
TEST(SellScreenScanner, ACodeTypedKeyByKeyThenEnterAddsOneThenRaisesTheSameLine) {
  TillFixture till;
  auto milk = till.product({.name = "Fresh milk 1L", .price = 129, .barcode = "4006381333931"});
  till.product({.name = "Milk chocolate", .price = 199, .barcode = "4006381333948"});
  till.scan(QStringLiteral("4006381333931"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_EQ(till.cart().lines[0].product, milk);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 1);
  // The next scan is typed into this field. Digits left in it would run together with the new
  // code, and without the focus the keys would go elsewhere.
  EXPECT_TRUE(till.search()->text().isEmpty());
  EXPECT_TRUE(till.search()->hasFocus());
  till.scan(QStringLiteral("4006381333931"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 2);
  EXPECT_TRUE(till.search()->hasFocus());
  // The cart panel shows the line with its quantity.
  auto tiles = till.cartPanel()->lineTiles();
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0]->stepper()->quantityLabel()->text(), QStringLiteral("2"));
}

// A cart longer than its panel: the line each scan adds or raises is brought into view, at the
// bottom for a new line and back up for a line further up.
TEST(SellScreenScanner, TheScannedLineIsBroughtIntoView) {
  TillFixture till;
  std::vector<QString> codes;
  for (int i = 0; i < 16; ++i) {
    // Counting from 10 gives a suffix of two digits to all 16 items, 10 to 25, so the codes have
    // one length and none is the beginning of another.
    codes.push_back(QStringLiteral("20000000000%1").arg(10 + i));
    till.product({.name = "Item " + std::to_string(i), .price = 100 + i, .barcode = codes.back().toStdString()});
  }
  auto* area = till.cartPanel()->findChild<QScrollArea*>(QStringLiteral("cartLines"));
  ASSERT_TRUE(area);
  // Maps the tile into the viewport's coordinates and asks whether its whole rectangle lies
  // inside, so a tile cut off at an edge does not pass. The tile is looked up at each call, to
  // measure the one the panel holds at that moment.
  auto shownWhole = [&](size_t line) {
    CartLineTile* tile = till.cartPanel()->lineTiles().at(line);
    const QRect place(tile->mapTo(area->viewport(), QPoint(0, 0)), tile->size());
    return area->viewport()->rect().contains(place);
  };
  testing::KeyStrokes scanner(till.windowHandle());
  for (size_t i = 0; i < codes.size(); ++i) {
    scanner.scan(codes[i]);
    ASSERT_EQ(till.cart().lines.size(), i + 1);
    EXPECT_TRUE(shownWhole(i)) << "line " << i;
  }
  ASSERT_FALSE(shownWhole(0));  // the cart is longer than the panel
  scanner.scan(codes[0]);
  EXPECT_DOUBLE_EQ(till.cart().lines[0].qty, 2);
  EXPECT_TRUE(shownWhole(0));
  // The stepper's "More" on a line in view leaves the list where it is.
  const int scrolled = area->verticalScrollBar()->value();
  till.pressOn(till.cartPanel()->lineTiles().at(1)->stepper()->moreButton());
  EXPECT_DOUBLE_EQ(till.cart().lines[1].qty, 2);
  EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
}

// Each row gives the text typed before Enter, the catalogue and what must be left afterwards.
// Spaces around the text are ignored and part of a name is enough, in either case of letters:
// "milk" finds both "Fresh milk 1L" and "Milk chocolate". A single match is added, several add
// nothing and keep the text, and blanks alone neither add nor complain. The last two rows repeat
// this beyond ASCII, one with a character that QString stores as two units.
TEST(SellScreenScanner, EnterWithOneSeveralOrNoMatches) {
  const struct {
    const char* typed;
    std::vector<std::string> catalogue;
    size_t linesAfter;
    const char* textAfter;
    const char* message;
  } cases[] = {
      {"  milk  ", {"Fresh milk 1L", "Bread"}, 1, "", ""},
      {"milk", {"Fresh milk 1L", "Milk chocolate"}, 0, "milk", ""},
      {"milk", {"Bread"}, 0, "milk", "No product matches \"milk\"."},
      {"   ", {"Bread"}, 0, "   ", ""},
      {"\U0001F375", {"\u0634\u0627\u064A \U0001F375", "Bread"}, 1, "", ""},
      {"\u0634\u0627\u064A", {"\u0634\u0627\u064A \U0001F375", "\u0634\u0627\u064A \u0623\u062E\u0636\u0631"}, 0,
       "\u0634\u0627\u064A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TillFixture till;
    for (const auto& name : c.catalogue) till.product({.name = name});
    till.scan(QString::fromUtf8(c.typed));
    EXPECT_EQ(till.cart().lines.size(), c.linesAfter);
    EXPECT_EQ(till.search()->text(), QString::fromUtf8(c.textAfter));
    EXPECT_EQ(till.message(), QString::fromUtf8(c.message));
    // Looks only at the rows where "milk" stays in the field. With a message nothing matched, so
    // the grid has 0 rows; without one it shows both milk products, 2 rows.
    if (c.linesAfter == 0 && std::string(c.textAfter) == "milk") {
      // The grid shows what the text matches, to choose from.
      EXPECT_EQ(gridNames(till).size(), c.message[0] ? 0u : 2u);
    }
  }
}

// "Towels" has no category and brings no chip, so four products give three chips: "All" and the
// two categories. It still counts among the four rows under "All".
TEST(SellScreenProducts, CategoryChipsNarrowTheGridAndEnterSearchesEveryCategory) {
  TillFixture till;
  till.product({.name = "Cheddar", .category = "Dairy"});
  till.product({.name = "Yogurt", .category = "Dairy"});
  till.product({.name = "Cola", .category = "drinks"});
  till.product({.name = "Towels"});
  auto* panel = till.screen->productPanel();
  auto chips = panel->chips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0]->text(), QStringLiteral("All"));
  EXPECT_EQ(chips[1]->text(), QStringLiteral("Dairy"));
  EXPECT_EQ(chips[2]->text(), QStringLiteral("drinks"));
  EXPECT_EQ(gridNames(till).size(), 4u);

  QTest::mouseClick(chips[1], Qt::LeftButton);
  till.settle();
  EXPECT_EQ(panel->category(), std::optional<std::string>("Dairy"));
  EXPECT_EQ(gridNames(till), (std::vector<std::string>{"Cheddar", "Yogurt"}));

  // Enter with the only match of another category adds it.
  till.scan(QStringLiteral("cola"));
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_EQ(till.cart().lines[0].product->name, "Cola");

  // The chosen chip tapped again shows every category; "All" is selected.
  chips = panel->chips();
  // The list of chips was fetched again just before, because the panel can replace its buttons.
  // Index 1 is "Dairy", not "All": the filter is lifted by tapping the chip that set it.
  QTest::mouseClick(chips[1], Qt::LeftButton);
  till.settle();
  EXPECT_FALSE(panel->category().has_value());
  EXPECT_EQ(gridNames(till).size(), 4u);
}

// Tab from the search field reaches the chips that stand under it, in their order, before the
// grid; also after the catalogue has changed and the chips were made again.
TEST(SellScreenProducts, TabGoesFromTheSearchFieldThroughTheChipsToTheGrid) {
  TillFixture till;
  till.product({.name = "Cheddar", .category = "Dairy"});
  till.product({.name = "Cola", .category = "Drinks"});
  auto* panel = till.screen->productPanel();
  // Starts in the search field and presses Tab once for each expected chip, then once more for the
  // grid, so an extra stop between them fails too. An ASSERT in here leaves only the lambda; the
  // test itself goes on.
  auto expectOrder = [&](const std::vector<QString>& chipTexts) {
    till.search()->setFocus();
    till.settle();
    for (const QString& text : chipTexts) {
      till.key(Qt::Key_Tab);
      auto* chip = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
      ASSERT_TRUE(chip) << "expected the chip " << text.toStdString();
      EXPECT_EQ(chip->text(), text);
    }
    till.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->grid());
  };
  expectOrder({QStringLiteral("All"), QStringLiteral("Dairy"), QStringLiteral("Drinks")});
  till.product({.name = "Apples", .category = "Fruit"});
  expectOrder({QStringLiteral("All"), QStringLiteral("Dairy"), QStringLiteral("Drinks"), QStringLiteral("Fruit")});
}

TEST(SellScreenProducts, TilesAddTheirProductAndGiveTheFocusBackToTheField) {
  TillFixture till;
  auto bread = till.product({.name = "Bread", .price = 250});
  auto* grid = till.screen->productPanel()->grid();
  // visualRect() answers in the viewport's coordinates, so the click below goes to the viewport
  // and not to the grid widget.
  const QRect first = grid->visualRect(grid->model()->index(0, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
  till.settle();
  ASSERT_EQ(till.cart().lines.size(), 1u);
  EXPECT_EQ(till.cart().lines[0].product, bread);
  EXPECT_TRUE(till.search()->hasFocus());
  // Tiles are at most 210 wide and 112 high in the wide layout, 96 in the narrow one.
  EXPECT_LE(grid->tileSize().width(), 210);
  EXPECT_EQ(grid->tileSize().height(), 112);
  till.resize(600, 800);
  EXPECT_EQ(grid->tileSize().height(), 96);
}

// Stock of zero or less reads "Out", without the negative number. A stock equal to its level
// already warns: 5 against 5 is low. An untracked product gets no badge even at 0. The names run
// from A to F in the order they are added, so row i can be checked against case i.
TEST(SellScreenProducts, StockBadges) {
  TillFixture till;
  till.state().dataToLayOut().settings.lowStockDefault = 5;
  const struct {
    ProductSpec spec;
    const char* badge;
    std::optional<BadgeTone> tone;
  } cases[] = {
      {{.name = "A out", .stock = 0}, "Out", BadgeTone::negative},
      {{.name = "B negative", .stock = -2}, "Out", BadgeTone::negative},
      {{.name = "C low", .stock = 3, .lowStockAt = 5}, "3", BadgeTone::warning},
      {{.name = "D at level", .stock = 5, .lowStockAt = 5}, "5", BadgeTone::warning},
      {{.name = "E plenty", .stock = 7.5}, "7.5", BadgeTone::positive},
      {{.name = "F untracked", .stock = 0, .track = false}, "", std::nullopt},
  };
  for (const auto& c : cases) till.product(c.spec);
  const auto& rows = till.screen->productPanel()->model()->rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].spec.name);
    EXPECT_EQ(rows[i].badge, QString::fromUtf8(cases[i].badge));
    // The tone is compared only where a badge is expected; the untracked row makes no demand on
    // it.
    if (cases[i].tone) EXPECT_EQ(rows[i].tone, *cases[i].tone);
  }
}

TEST(SellScreenProducts, EmptyNoticeTellsAnEmptyCatalogueFromNoMatch) {
  TillFixture till;
  auto* panel = till.screen->productPanel();
  auto* title = panel->emptyNotice()->findChild<QLabel*>(QStringLiteral("noticeTitle"));
  auto* examples = panel->emptyNotice()->findChild<QPushButton*>(QStringLiteral("addExamples"));
  EXPECT_TRUE(panel->emptyNotice()->isVisible());
  EXPECT_EQ(title->text(), QStringLiteral("No products yet"));
  EXPECT_TRUE(examples->isVisible());
  examples->click();
  till.settle();
  EXPECT_FALSE(panel->emptyNotice()->isVisible());
  EXPECT_GT(gridNames(till).size(), 5u);

  // One inactive product: the catalogue is not empty, yet the grid has nothing to show. The notice
  // must then change its title and hide the button that adds examples.
  TillFixture hidden;
  hidden.product({.name = "Gone", .active = false});
  auto* hiddenPanel = hidden.screen->productPanel();
  EXPECT_EQ(hiddenPanel->emptyNotice()->findChild<QLabel*>(QStringLiteral("noticeTitle"))->text(),
            QStringLiteral("No matching products"));
  EXPECT_FALSE(hiddenPanel->emptyNotice()->findChild<QPushButton*>(QStringLiteral("addExamples"))->isVisible());
}

// The examples are added in memory while the data folder cannot be written: the message says so
// as every other tab does, with the write's own error.
TEST(SellScreenProducts, ExamplesThatCannotBeSavedSaySomethingWentWrong) {
  TillFixture till;
  const std::string folder = till.app.folder() + "/varnel";
  // Puts a plain file where the data folder was, so nothing can be created beneath that path.
  std::filesystem::remove_all(folder);
  testing::writeFileBytes(folder, "not a folder");
  auto* examples =
      till.screen->productPanel()->emptyNotice()->findChild<QPushButton*>(QStringLiteral("addExamples"));
  ASSERT_NE(examples, nullptr);
  QTest::mouseClick(examples, Qt::LeftButton);
  till.settle();
  // The first example's record could not be written: it failed whole, and no more were tried.
  EXPECT_TRUE(till.app.state->data().products.empty());
  EXPECT_TRUE(till.host->messageIsError());
  EXPECT_TRUE(till.host->messageText().startsWith("Something went wrong: "))
      << till.host->messageText().toStdString();
}

// An example is added but the catalogue cannot be written: it stays in memory, no more are tried,
// and the failure is shown and logged.
TEST(SellScreenProducts, ExamplesWhoseCatalogueCannotBeWrittenAreShownAndLogged) {
  TillFixture till;
  // A folder stands under the name of a temporary file, so no file of that name can be opened for
  // writing, while the data folder around it still takes other writes. That is why one product
  // remains here, unlike in the test before.
  std::filesystem::create_directories(till.app.folder() + "/varnel/products.json.json.tmp");
  auto* examples =
      till.screen->productPanel()->emptyNotice()->findChild<QPushButton*>(QStringLiteral("addExamples"));
  ASSERT_NE(examples, nullptr);
  QTest::mouseClick(examples, Qt::LeftButton);
  till.settle();
  EXPECT_EQ(till.app.state->data().products.size(), 1u);
  EXPECT_TRUE(till.host->messageIsError());
  EXPECT_TRUE(till.host->messageText().startsWith("Something went wrong: "))
      << till.host->messageText().toStdString();
  EXPECT_EQ(till.app.log.failures(), 1u);
}

TEST(SellScreenProducts, ClearEmptiesTheFieldWithoutMovingTheFocus) {
  TillFixture till;
  till.product({.name = "Bread"});
  // No Enter is sent: the grid follows the text as it is typed. "zzz" matches nothing, so the row
  // that returns at the end shows that clearing lifts the filter.
  QTest::keyClicks(till.search(), QStringLiteral("zzz"));
  till.settle();
  auto* clear = till.screen->productPanel()->clearAction();
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear"));
  EXPECT_TRUE(gridNames(till).empty());
  clear->trigger();
  till.settle();
  EXPECT_TRUE(till.search()->text().isEmpty());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_TRUE(till.search()->hasFocus());
  EXPECT_EQ(gridNames(till).size(), 1u);
}

TEST(SellScreenNarrow, TheBarCountsQuantitiesAndOpensTheCartPage) {
  TillFixture till(600, 800);
  auto a = till.product({.name = "Apples", .price = 100, .unit = "kg"});
  auto b = till.product({.name = "Bread", .price = 250});
  till.state().addToCart(a);
  till.state().addToCart(a);
  till.state().addToCart(b);
  till.state().setLineQty(till.cart().lines[1].key, 0.5);
  till.settle();
  CartBar* bar = till.screen->cartBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->itemsText(), QStringLiteral("2.5 items"));
  EXPECT_EQ(bar->totalText(), QString::fromStdString(formatMoney(325, till.state().data().settings.currency)));
  // QRect::bottom() is top + height - 1, hence the extra 1: a gap of 12 under the bar on a screen
  // 800 high gives 787.
  EXPECT_EQ(bar->geometry().bottom(), till.screen->height() - 12 - 1);
  EXPECT_EQ(bar->height(), 56);

  bar->click();
  till.settle();
  ASSERT_TRUE(till.screen->cartPage());
  // In the narrow layout cartPanel() is null until the page is open; from here it is the page's
  // own panel.
  CartPanel* panel = till.screen->cartPanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->lineTiles().size(), 2u);
  // The page stays while the cart empties.
  till.state().clearCart();
  till.settle();
  EXPECT_TRUE(till.screen->cartPage());
  EXPECT_TRUE(panel->emptyText()->isVisible());
  auto* back = till.screen->cartPage()->findChild<QToolButton*>(QStringLiteral("cartPageBack"));
  // Back closes the page, and since the cart was emptied meanwhile, the bar that was there before
  // does not return.
  till.click(back);
  EXPECT_FALSE(till.screen->cartPage());
  EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace varnel
