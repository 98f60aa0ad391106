/*
 * Drives the customer list, the supplier list and the tabbed screen around them as a user would,
 * then reads back model rows, labels, sheets and messages. A fixture holds the data, the window
 * and the open sheet. Records seeded before a list is placed are there when it opens, and a later
 * change is announced through notify(). Refreshes arrive through the event loop, so settle() runs
 * before their effects are checked. Balances are whole numbers in hundredths: 1250 reads as
 * $12.50.
 */
#include "customers/parties_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "customers/customers_test_util.h"
#include "customers/party_list_view.h"
#include "customers/party_sheets.h"
#include "frame/drawn_text_test_util.h"
#include "frame/theme.h"

namespace varnel {
namespace {

using testing::CustomersFixture;
using testing::TestWindow;
using testing::visibleButton;

// Keeps the model's row order, so one comparison checks both which records are shown and how they
// are sorted.
std::vector<std::string> shownNames(const PartyListModel* model) {
  std::vector<std::string> out;
  for (int i = 0; i < model->size(); ++i) out.push_back(model->rowAt(i).name);
  return out;
}

// The first row with this name wins. A missing row gives "<no row>" rather than an empty string,
// because an empty badge is a valid result that tests expect for a zero balance.
QString badgeOf(const PartyListModel* model, const std::string& name) {
  for (int i = 0; i < model->rowCount(); ++i) {
    if (model->rowAt(i).name == name) {
      return model->index(i).data(PartyListModel::BadgeTextRole).toString();
    }
  }
  return QStringLiteral("<no row>");
}

// Replaces the field's text through key events, so the list reacts as it does to a person typing.
// Selecting everything first lets one Backspace clear the old text; settling afterwards lets the
// filter run before the caller looks at the rows.
void typeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  TestWindow::settle();
}

class CustomersListTest : public ::testing::Test {
 protected:
  // Called after a test has seeded its starting records. Until then `list` is null, so nothing may
  // go through it earlier.
  CustomersList* open() {
    list = f.place(new CustomersList(f.ctx()));
    return list;
  }
  CustomersFixture f;
  CustomersList* list = nullptr;
};

// The records go in out of order, so the expected order comes from the list itself. Bea's credit
// is not set off against Anne's debt: the total is $12.50, not 12.50 - 5.00 = $7.50.
TEST_F(CustomersListTest, CardsByNameWithBadgesAndTheTotalOwed) {
  f.addCustomer("zed", "", 0);
  f.addCustomer("Anne", "0712 1", 1250);
  f.addCustomer("bea", "", -500);
  open();
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"Anne", "bea", "zed"}));
  EXPECT_EQ(badgeOf(list->model(), "Anne"), "Owes $12.50");
  EXPECT_EQ(badgeOf(list->model(), "bea"), "Credit $5.00");
  EXPECT_EQ(badgeOf(list->model(), "zed"), "");
  EXPECT_TRUE(list->owedLine()->isVisible());
  EXPECT_EQ(list->owedLine()->text(), "Customers owe you $12.50 in total.");
  EXPECT_FALSE(list->emptyText()->isVisible());
}

// Each card draws its name and contact line in their own direction, in either layout: a Latin
// name in Arabic keeps its dash in front, and so does an Arabic name in English.
TEST(PartyCards, NamesReadAsTypedInEitherDirection) {
  // A hyphen has no strong direction of its own: at the start of a text it lands on the side given
  // by the base direction. That makes it show at once when a name is laid out in the layout's
  // direction instead of its own.
  const QString latin = QStringLiteral("-Minus customer");
  const QString arabic = QStringLiteral("-\u0633\u0645\u064A\u0631");
  for (Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    testing::AppLayoutDirection app(direction);
    CustomersFixture f;
    f.window.window()->setLayoutDirection(direction);
    f.addCustomer(latin.toStdString(), "+49 30 1234");
    f.addCustomer(arabic.toStdString());
    f.addSupplier("-Minus supplier");
    auto* customers = f.place(new CustomersList(f.ctx()));
    EXPECT_TRUE(testing::showsText(customers->view(), latin)) << direction;
    // With a right-to-left base the digit groups would swap places and 1234 would come first, so
    // this checks the contact line's own direction too.
    EXPECT_TRUE(testing::showsText(customers->view(), QStringLiteral("+49 30 1234"))) << direction;
    // The Arabic run is read right to left: its dash stands at its right-hand end.
    EXPECT_TRUE(testing::showsText(customers->view(), QStringLiteral("\u0631\u064A\u0645\u0633-")))
        << direction;
    // Removed before the supplier list takes its place in the same window, and before the fixture
    // goes out of scope at the end of the pass.
    delete customers;
    auto* suppliers = f.place(new SuppliersList(f.ctx()));
    EXPECT_TRUE(testing::showsText(suppliers->view(), QStringLiteral("-Minus supplier"))) << direction;
    delete suppliers;
  }
}

// A lone credit adds nothing to the total, and a total of zero hides the line instead of reading
// $0.00.
TEST_F(CustomersListTest, NoOneOwesNoTotalLine) {
  f.addCustomer("a", "", -100);
  open();
  EXPECT_FALSE(list->owedLine()->isVisible());
}

// The search ignores case and the spaces around the query, and it matches inside a word: "  ann "
// finds "ANNE" and also the middle of "Joanna". Digits are looked up in the phone number, where
// "0712" is the second half of Carl's.
TEST_F(CustomersListTest, EachKeystrokeFiltersNameAndPhone) {
  for (const char* n : {"Joanna", "ANNE", "Bob"}) f.addCustomer(n);
  f.addCustomer("Carl", "555 0712", 300);
  open();
  typeInto(list->searchField(), QStringLiteral("  ann "));
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"ANNE", "Joanna"}));
  typeInto(list->searchField(), QStringLiteral("0712"));
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"Carl"}));

  // Nobody found: the empty text shows while the total over every customer stays.
  typeInto(list->searchField(), QStringLiteral("zzz"));
  EXPECT_EQ(list->model()->size(), 0);
  EXPECT_TRUE(list->emptyText()->isVisible());
  EXPECT_EQ(list->emptyText()->text(), "No customers yet. Add one, or add them while selling.");
  EXPECT_FALSE(list->view()->isVisible());
  EXPECT_EQ(list->owedLine()->text(), "Customers owe you $3.00 in total.");
}

TEST_F(CustomersListTest, NoCustomersShowsTheEmptyText) {
  open();
  EXPECT_TRUE(list->emptyText()->isVisible());
  EXPECT_FALSE(list->owedLine()->isVisible());
}

TEST_F(CustomersListTest, ANotificationKeepsTypedTextKeyboardPlaceAndScroll) {
  for (int i = 0; i < 60; ++i) f.addCustomer("Ann " + std::to_string(100 + i));
  auto last = f.addCustomer("Ann 999");
  open();
  typeInto(list->searchField(), QStringLiteral("ann"));
  list->view()->setFocus();
  // The names run from "Ann 100" to "Ann 159" with "Ann 999" last, so row 40 is "Ann 140".
  list->view()->setCurrentIndex(list->model()->index(40));
  // Scrolled to the end, away from the current row, so a refresh that jumps back to the current
  // card would change the value.
  list->view()->verticalScrollBar()->setValue(list->view()->verticalScrollBar()->maximum());
  const int scroll = list->view()->verticalScrollBar()->value();
  // If the list did not scroll, the comparison at the end would hold trivially at 0.
  ASSERT_GT(scroll, 0);

  // A change made elsewhere: a balance, then a customer added before the current one.
  last->balance = 700;
  // The ids and their order are unchanged here, so PartyListModel::setRows() keeps its rows and
  // signals new texts. The customer added next changes the row count and forces a model reset,
  // after which the current card and the scroll position have to be put back. Settling in between
  // keeps the two from merging into one refresh.
  f.state().notify();
  TestWindow::settle();
  f.addCustomer("Ann 000");
  f.state().notify();
  TestWindow::settle();

  EXPECT_EQ(list->searchField()->text(), "ann");
  // 60 numbered customers, "Ann 999" and the new "Ann 000" make 62.
  EXPECT_EQ(list->model()->rowCount(), 62);
  // "Ann 000" sorts first and pushes "Ann 140" from row 40 to row 41, so the place is kept by
  // record and not by row number.
  EXPECT_EQ(list->view()->currentIndex().data(Qt::DisplayRole).toString(), "Ann 140");
  EXPECT_EQ(list->view()->verticalScrollBar()->value(), scroll);
  EXPECT_EQ(badgeOf(list->model(), "Ann 999"), "Owes $7.00");
}

TEST_F(CustomersListTest, ManyNotificationsInOneTurnRefreshOnce) {
  open();
  int resets = 0;
  // Connected after open(), so filling the list for the first time is not counted.
  QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  // The event loop does not turn inside this loop. The five notifications are therefore still
  // pending together when settle() runs, and a single refresh must pick up all five customers.
  for (int i = 0; i < 5; ++i) {
    f.addCustomer("c" + std::to_string(i));
    f.state().notify();
  }
  TestWindow::settle();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(list->model()->rowCount(), 5);
}

TEST_F(CustomersListTest, MenuOffersPayEditDelete) {
  auto c = f.addCustomer("Ann");
  open();
  // menuButtonRect() answers in viewport coordinates, which is why the click below goes to the
  // viewport and not to the view.
  const QRect button = list->view()->menuButtonRect(list->model()->index(0));
  ASSERT_FALSE(button.isEmpty());
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, button.center());
  TestWindow::settle();
  auto* menu = list->findChild<QMenu*>(QStringLiteral("customerMenu"));
  ASSERT_TRUE(menu);
  QStringList items;
  // Label and action id are joined so that one comparison checks wording, id and order together.
  for (QAction* a : menu->actions()) items << a->text() + "=" + a->data().toString();
  EXPECT_EQ(items, (QStringList{"Record payment=pay", "Edit=edit", "Delete=delete"}));

  // Choosing "Edit" opens the editor of that customer.
  menu->actions()[1]->trigger();
  TestWindow::settle();
  ASSERT_TRUE(f.sheetField("name"));
  EXPECT_EQ(f.sheetField("name")->text(), "Ann");
  menu->close();
}

TEST_F(CustomersListTest, TheKeyboardReachesACardAndOpensItsMenu) {
  f.addCustomer("Bob");
  f.addCustomer("Ann");
  open();
  // No card is current yet. PartyListView::focusInEvent() picks row 0, which is Ann after sorting,
  // and so one Down arrives at Bob.
  list->view()->setFocus(Qt::TabFocusReason);
  TestWindow::settle();
  ASSERT_TRUE(list->view()->currentIndex().isValid());
  QTest::keyClick(list->view(), Qt::Key_Down);
  EXPECT_EQ(list->view()->currentIndex().data(Qt::DisplayRole).toString(), "Bob");
  // The key goes through keyPressEvent() to requestMenu(), which sends the id of the current card.
  // The payment sheet must then be Bob's, not that of the first card.
  QTest::keyClick(list->view(), Qt::Key_Menu);
  TestWindow::settle();
  auto* menu = list->findChild<QMenu*>(QStringLiteral("customerMenu"));
  ASSERT_TRUE(menu);
  menu->actions()[0]->trigger();  // "Record payment" for Bob
  menu->close();
  TestWindow::settle();
  ASSERT_TRUE(f.sheet());
  bool forBob = false;
  for (QLabel* l : f.sheet()->findChildren<QLabel*>()) forBob = forBob || l->text() == "Payment from Bob";
  EXPECT_TRUE(forBob);
}

TEST_F(CustomersListTest, DeletingNeedsAZeroBalance) {
  auto settled = f.addCustomer("Settled");
  auto credit = f.addCustomer("Credit", "", -500);
  auto owes = f.addCustomer("Owes", "", 1);
  // Without this save the reload at the end would find no such customer even if the delete never
  // touched the disk.
  f.state().saveCustomer(*settled);  // on disk before the delete
  open();

  // One customer has $5.00 in credit and the other owes a single cent, so a balance on either side
  // of zero must block the delete, however small.
  for (const auto& kept : {credit, owes}) {
    list->handleCustomerMenu(kMenuDelete, kept->id);
    TestWindow::settle();
    f.answerConfirmation(QStringLiteral("Delete"));
    EXPECT_EQ(f.message(), QString::fromStdString(kept->name + " still has a balance. Settle it first."));
    EXPECT_TRUE(f.messageIsError());
    EXPECT_TRUE(f.data().customers.contains(kept->id));
  }

  list->handleCustomerMenu(kMenuDelete, settled->id);
  TestWindow::settle();
  // The question is the one open layer. Stopping here on failure also protects the lines below,
  // which read from f.sheet().
  ASSERT_EQ(f.layers(), 1);
  auto* title = f.sheet()->findChild<QLabel*>();
  ASSERT_TRUE(title);
  EXPECT_TRUE(visibleButton(f.sheet(), QStringLiteral("Cancel")));
  bool asked = false;
  for (QLabel* l : f.sheet()->findChildren<QLabel*>()) {
    asked = asked || l->text() == "Delete Settled?";
  }
  EXPECT_TRUE(asked);
  f.answerConfirmation(QStringLiteral("Delete"));
  EXPECT_FALSE(f.data().customers.contains(settled->id));
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"Credit", "Owes"}));
  // Reads the saved data again, because the check on the live data above says nothing about the
  // file.
  EXPECT_FALSE(f.reloaded().customers.contains(settled->id));
}

TEST_F(CustomersListTest, CancellingADeleteKeepsTheCustomer) {
  auto c = f.addCustomer("Ann");
  open();
  list->handleCustomerMenu(kMenuDelete, c->id);
  TestWindow::settle();
  f.answerConfirmation(QStringLiteral("Cancel"));
  EXPECT_TRUE(f.data().customers.contains(c->id));
}

TEST_F(CustomersListTest, ADeleteWhoseSaveFailsSaysSo) {
  auto c = f.addCustomer("Ann");
  open();
  // Broken after the list is open, so the failure comes from the delete's own save. The customer
  // still leaves the data in memory, while the user gets an error message and the log counts one
  // failure.
  f.breakDataFolder();
  list->handleCustomerMenu(kMenuDelete, c->id);
  TestWindow::settle();
  f.answerConfirmation(QStringLiteral("Delete"));
  EXPECT_FALSE(f.data().customers.contains(c->id));
  EXPECT_TRUE(f.message().startsWith("Something went wrong: ")) << f.message().toStdString();
  EXPECT_TRUE(f.messageIsError());
  EXPECT_EQ(f.app.log.failures(), 1u);
}

TEST_F(CustomersListTest, ABalanceThatAppearsBeforeTheAnswerStopsTheDelete) {
  auto c = f.addCustomer("Ann");
  open();
  // The balance is still zero when the question opens, so a check made at this moment alone would
  // let the delete through.
  list->handleCustomerMenu(kMenuDelete, c->id);
  TestWindow::settle();
  // Put back under the same id with a balance while the question was open.
  Customer changed = *c;
  changed.balance = 300;
  // `changed` is a copy, so the record behind `c` keeps its zero balance and the new one exists in
  // the store alone. The delete must look the customer up again by id after the answer to notice
  // the $3.00.
  f.data().customers.put(changed);
  f.answerConfirmation(QStringLiteral("Delete"));
  EXPECT_TRUE(f.data().customers.contains(c->id));
  EXPECT_EQ(f.message(), "Ann still has a balance. Settle it first.");
}

TEST_F(CustomersListTest, AddOpensANewCustomerEditor) {
  open();
  QTest::mouseClick(list->addButton(), Qt::LeftButton);
  TestWindow::settle();
  ASSERT_TRUE(f.sheetField("name"));
  // An empty name tells the editor for a new customer from one opened on an existing record.
  EXPECT_EQ(f.sheetField("name")->text(), "");
  f.sheetField("name")->setText(QStringLiteral("Nia"));
  f.clickSheetAction();
  // The test sends no notification itself: saving the sheet has to bring the new row into the
  // list.
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"Nia"}));
}

TEST_F(CustomersListTest, PaymentFromTheMenuShowsAsCredit) {
  auto c = f.addCustomer("Ann", "", 2500);
  open();
  list->handleCustomerMenu(kMenuPay, c->id);
  TestWindow::settle();
  ASSERT_TRUE(f.amountField());
  // The field takes whole currency units, so "30" is 3000 in stored units. 2500 - 3000 = -500,
  // which shows as a credit of $5.00 and leaves no one owing.
  f.amountField()->setText(QStringLiteral("30"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  EXPECT_EQ(badgeOf(list->model(), "Ann"), "Credit $5.00");
  EXPECT_FALSE(list->owedLine()->isVisible());
}

// ---- Suppliers --------------------------------------------------------------------------------

class SuppliersListTest : public ::testing::Test {
 protected:
  SuppliersList* open() {
    list = f.place(new SuppliersList(f.ctx()));
    return list;
  }
  CustomersFixture f;
  SuppliersList* list = nullptr;
};

// With nothing owed the header stays visible and shows a neutral sentence, unlike the customers'
// total line, which is hidden.
TEST_F(SuppliersListTest, NoSupplierYet) {
  open();
  EXPECT_EQ(list->headerText()->text(), "Suppliers you buy stock from.");
  EXPECT_TRUE(list->emptyText()->isVisible());
  EXPECT_EQ(list->emptyText()->text(), "No suppliers yet. Add one when you receive stock.");
}

// A positive supplier balance is money the shop owes. Alpha's -400 is not taken off the total, so
// the header says $10.00 and not $6.00, and it gets no badge, where a customer's credit would get
// one.
TEST_F(SuppliersListTest, HeaderCountsOnlyWhatTheShopOwes) {
  f.addSupplier("beta", 1000);
  f.addSupplier("Alpha", -400);
  f.addSupplier("gamma", 0);
  open();
  EXPECT_EQ(list->headerText()->text(), "You owe suppliers $10.00.");
  EXPECT_EQ(shownNames(list->model()), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(badgeOf(list->model(), "beta"), "You owe $10.00");
  EXPECT_EQ(badgeOf(list->model(), "Alpha"), "");
  EXPECT_EQ(badgeOf(list->model(), "gamma"), "");
}

TEST_F(SuppliersListTest, MenuHasNoDeleteAndPayingFollowsInPlace) {
  auto s = f.addSupplier("Acme", 1000);
  open();
  // Opens the menu by supplier id at a given point, without going through a card's button.
  list->showMenu(s->id, QPoint(100, 100));
  auto* menu = list->findChild<QMenu*>(QStringLiteral("supplierMenu"));
  ASSERT_TRUE(menu);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->data().toString();
  EXPECT_EQ(items, (QStringList{"pay", "edit"}));
  menu->actions()[0]->trigger();
  menu->close();
  TestWindow::settle();
  ASSERT_TRUE(f.amountField());
  // The sheet comes filled in with the whole debt, 1000 as "10.00". Accepting it unchanged brings
  // the balance to zero, so the header returns to its neutral sentence and the badge goes away.
  EXPECT_EQ(f.amountField()->text(), "10.00");
  f.clickSheetAction();
  EXPECT_EQ(list->headerText()->text(), "Suppliers you buy stock from.");
  EXPECT_EQ(badgeOf(list->model(), "Acme"), "");
}

// ---- Screen -----------------------------------------------------------------------------------

TEST(PartiesScreen, CustomersFirstThenSuppliers) {
  CustomersFixture f;
  f.addSupplier("Acme");
  auto* screen = f.place(new PartiesScreen(f.ctx()));
  EXPECT_EQ(screen->tab(0)->text(), "Customers");
  EXPECT_EQ(screen->tab(1)->text(), "Suppliers");
  EXPECT_EQ(screen->currentTab(), 0);
  EXPECT_TRUE(screen->customers()->isVisible());
  // One click must switch three things together: the tab index, the visible list and the checked
  // state of both tabs.
  QTest::mouseClick(screen->tab(1), Qt::LeftButton);
  TestWindow::settle();
  EXPECT_EQ(screen->currentTab(), 1);
  EXPECT_TRUE(screen->suppliers()->isVisible());
  EXPECT_TRUE(screen->tab(1)->isChecked());
  EXPECT_FALSE(screen->tab(0)->isChecked());
}

TEST(PartiesScreen, FollowsTheLanguageAndTheThemeInPlace) {
  testing::FakeServicesSetup setup;
  // The German texts are spread over two files. Both are read from the source tree and stored
  // under their own paths before the fixture is built from `setup`.
  for (const char* path : {"assets/l10n/de.json", "assets/l10n/customers/de.json"}) {
    setup.assets[path] = testing::readFileBytes(std::string(VARNEL_SOURCE_DIR) + "/" + path);
  }
  CustomersFixture f(setup);
  f.addCustomer("Ann", "", 1250);
  auto* screen = f.place(new PartiesScreen(f.ctx()));
  CustomersList* list = screen->customers();
  typeInto(list->searchField(), QStringLiteral("an"));

  ASSERT_TRUE(f.state().setLanguage("de").ok());
  TestWindow::settle();
  EXPECT_EQ(screen->tab(1)->text(), "Lieferanten");
  EXPECT_EQ(list->addButton()->text(), QString::fromUtf8("Hinzuf\u00FCgen"));
  EXPECT_EQ(list->searchField()->placeholderText(), "Kunden suchen");
  // The balance has not changed, but the model builds the badge text when it is read, so the new
  // language shows once the row is read again. The typed search must survive the switch.
  EXPECT_EQ(badgeOf(list->model(), "Ann"), "Schuldet $12.50");
  EXPECT_EQ(list->searchField()->text(), "an");

  // Remembered before the switch, so the way back is compared with the colour the list really
  // started with.
  const QColor lightWarning = list->owedLine()->palette().color(QPalette::WindowText);
  applyTheme(darkTheme());
  TestWindow::settle();
  EXPECT_EQ(list->owedLine()->palette().color(QPalette::WindowText), StatusColors::dark().warning);
  // The theme belongs to the whole application, so ending on the light one also keeps dark colours
  // out of tests that run later in the same process.
  applyTheme(lightTheme());
  TestWindow::settle();
  EXPECT_EQ(list->owedLine()->palette().color(QPalette::WindowText), lightWarning);
}

}  // namespace
}  // namespace varnel
