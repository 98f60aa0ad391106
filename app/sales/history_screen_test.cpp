/*
 * Drives the Sales page with key presses and clicks over a shop set up per test, then checks the
 * list's rows, the sheets that open and the sales, stock and cash left behind. A test first sells
 * through the app object, restarting it when older days should be on disk alone, then shows the
 * page and works from the list to a detail sheet and on to a refund sheet. Sheets are found as the
 * window's top layer and their widgets by object name or button text, so those names and texts are
 * part of what is tested. Results are read from memory and, for refunds, also from a fresh read of
 * the stored files. Page updates are put off to the end of an event-loop turn, so the helpers let
 * the loop settle before a test looks.
 */
#include "sales/history_screen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTest>
#include <QWindow>
#include <stdexcept>

#include "frame/controls.h"
#include "frame/drawn_text_test_util.h"
#include "frame/form_controls.h"
#include "frame/overlay.h"
#include "ops/operations.h"
#include "receipt/receipt_view.h"
#include "sales/refund_sheet.h"
#include "sales/sales_controls.h"
#include "sales/sales_test_util.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

using testing::SalesApp;
using testing::TestWindow;
using testing::visibleButton;

// Helpers shared by the page's tests. Several hold ASSERT checks, which leave just the helper when
// they fail: the failure is recorded, but the calling test runs on with its next line.
class SalesScreenTest : public ::testing::Test {
 protected:
  // Sales made before this call are in the list from its first build; later ones reach it through
  // a notification. The window's layout owns the screen, so `screen` dangles once `w` is replaced
  // or destroyed.
  void show(int width = 1280, int height = 720) {
    w = std::make_unique<TestWindow>(width, height, &app.state->translator());
    screen = new SalesHistoryScreen(*app.ctx, w->window());
    w->window()->layout()->addWidget(screen);
    TestWindow::settle();
  }
  // Typing over the selection replaces the old text. Empty text needs the Backspace, since
  // keyClicks with no characters sends no event and would leave the old search standing.
  void type(const QString& text) {
    screen->searchField()->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(screen->searchField(), text);
    }
    TestWindow::settle();
  }
  // S-000001 on 1 June 2024, S-000002 on 2 June 2024 and S-000003 today, then a restart: only
  // today's sale is in memory; the screen is shown.
  void sellOnTwoOldDaysAndToday() {
    // The clock is moved by hand before the sales, which decides the day a sale is filed under. It
    // stays at 5 March 2025 after the restart, so that day counts as today for the rest of the
    // test.
    auto tea = app.product("Green tea", 250);
    app.now = makeLocalTime(2024, 6, 1, 12);
    app.sell({{tea, 2}});
    app.now = makeLocalTime(2024, 6, 2, 12);
    app.sell({{tea, 1}});
    app.now = makeLocalTime(2025, 3, 5, 10);
    app.sell({{tea, 1}});
    app.restart();
    show();
  }
  // Refers to the model's own rows, which a rebuild replaces. Call it again after a tap or a
  // settle instead of keeping a reference or a row from before.
  const std::vector<SalesHistoryModel::Row>& rows() { return screen->model()->rows(); }
  // The texts of the rows, a sale by its title.
  std::vector<std::string> rowTexts() {
    std::vector<std::string> texts;
    for (const auto& row : rows()) texts.push_back(row.text.toStdString());
    return texts;
  }
  // Taps the row whose text starts with `start`.
  void tapRow(const QString& start) {
    // Takes the first match from the top. A sale's title begins with its number and may go on with
    // the customer's name, so "S-000001" also finds "S-000001 · Ana Lima".
    for (size_t i = 0; i < rows().size(); ++i) {
      if (!rows()[i].text.startsWith(start)) continue;
      const QModelIndex index = screen->model()->index(static_cast<int>(i));
      // A row out of view has its rectangle outside the viewport, where a click would miss it, so
      // it is scrolled in before the rectangle is asked for.
      screen->list()->scrollTo(index);
      const QRect rect = screen->list()->visualRect(index);
      QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, rect.center());
      TestWindow::settle();
      // Leaves at once because the tap may have rebuilt the rows, which makes the loop's position
      // meaningless.
      return;
    }
    ADD_FAILURE() << "no row " << start.toStdString();
  }
  QWidget* top() { return w->host()->topLayer(); }
  // Empty both when no sheet is open and when the top one has no title label, so a comparison with
  // a title fails cleanly instead of crashing.
  QString topTitle() {
    QWidget* layer = top();
    if (!layer) return {};
    // The sheet's title is its first label with the title font; a SheetSpec's title is unique.
    for (QLabel* label : layer->findChildren<QLabel*>()) {
      // pixelSize() is -1 for a font sized in points, so such labels are passed over along with
      // the smaller ones.
      if (label->font().pixelSize() >= 22) return label->text();
    }
    return {};
  }
  // Looks in the top layer alone, so a button of the same text on the page below is not found.
  // Tests use a null result as proof that an action is not offered.
  QPushButton* button(const QString& text) { return visibleButton(top(), text); }
  // A null widget is recorded as a failure and not clicked. On a disabled button the click has no
  // effect, which the tests use to show that an action is held back.
  void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    TestWindow::settle();
  }
  // Opens the refund sheet of the sale by its number, through its detail sheet.
  void openRefund(const std::string& number) {
    // Goes through the button that the detail sheet offers, so it works just while something of
    // the sale is left to refund. The texts compared are the English ones.
    tapRow(QString::fromStdString(number));
    click(button(QStringLiteral("Refund")));
    ASSERT_EQ(topTitle(), QString::fromStdString("Refund " + number));
  }
  QLineEdit* qtyField(int line) {
    QWidget* row = top()->findChild<QWidget*>(QStringLiteral("refundLine%1").arg(line));
    return row ? row->findChild<RefundQtyField*>()->edit() : nullptr;
  }
  QCheckBox* tick(int line) {
    QWidget* row = top()->findChild<QWidget*>(QStringLiteral("refundLine%1").arg(line));
    return row ? row->findChild<QCheckBox*>() : nullptr;
  }
  // Clears the field first, so an empty `text` leaves it empty. It does not settle: what the sheet
  // updates straight from the edit, such as the estimate, can be read at once.
  void typeQty(int line, const QString& text) {
    QLineEdit* edit = qtyField(line);
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
  }
  // Null when the sheet does not offer the method, which the store-credit tests rely on. fromUtf8
  // gets a bare pointer here and reads up to the zero byte that ends the name.
  QAbstractButton* chip(PayMethod method) {
    return top()->findChild<QAbstractButton*>(QStringLiteral("method_") +
                                              QString::fromUtf8(enumName(method).data()));
  }
  void pressRefund() { click(top()->findChild<QPushButton*>(QStringLiteral("submitRefund"))); }
  // Returns copies in the order of the data's sales, so the result outlives a temporary such as
  // the one from readBack().
  std::vector<Sale> refundsIn(const ShopData& data) {
    std::vector<Sale> refunds;
    for (const Sale& s : data.sales)
      if (s.kind == SaleKind::refund) refunds.push_back(s);
    return refunds;
  }

  // Declared before the window because members are destroyed in reverse order: the window and the
  // screen use the app's state and context and must go first.
  SalesApp app;
  std::unique_ptr<TestWindow> w;
  SalesHistoryScreen* screen = nullptr;
};

// Both days are in memory here, so the filter works without the disk. The words typed match a
// product's name inside the sale and a receipt number, whatever their case.
TEST_F(SalesScreenTest, ListsByDayNewestFirstAndFiltersAsTyped) {
  auto tea = app.product("Green tea", 250);
  auto milk = app.product("Oat milk", 180);
  auto ana = app.customer("Ana Lima");
  app.now = makeLocalTime(2025, 3, 4, 18, 0);
  app.sell({{tea, 2}});
  app.now = makeLocalTime(2025, 3, 5, 9, 15);
  app.sell({{milk, 1}, {tea, 1}}, PayMethod::card, ana);
  show();
  // The day headers are rows too, so the newest sale is row 1, not row 0.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"5 Mar 2025", "S-000002 · Ana Lima", "4 Mar 2025",
                                                   "S-000001"}));
  // Two items are one milk and one tea: 180 + 250 = 430 cents, shown as $4.30.
  EXPECT_EQ(rows()[1].subtitle, QStringLiteral("09:15 · 2 items · Card"));
  EXPECT_EQ(rows()[1].amount, QStringLiteral("$4.30"));
  EXPECT_EQ(screen->searchField()->placeholderText(), QStringLiteral("Receipt number, customer or product"));

  type(QStringLiteral("OAT"));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"5 Mar 2025", "S-000002 · Ana Lima"}));
  type(QStringLiteral("s-000001"));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"4 Mar 2025", "S-000001"}));
  type(QStringLiteral("coffee"));
  // With no match the list is one note. A disk search would hold this note back while it ran, but
  // there is no older day to look through.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"No sales yet. Completed sales appear here."}));
  EXPECT_FALSE(screen->olderSearchRunning());  // nothing on disk beyond memory
}

// In Arabic a sale's row and its refund sheet draw the customer's and the products' names as
// typed: "-Minus name" keeps its dash in front. (The detail shows the receipt, whose texts each
// take their own direction; the receipt's tests check it.)
TEST_F(SalesScreenTest, NamesReadAsTypedRightToLeft) {
  testing::AppLayoutDirection rtl(Qt::RightToLeft);
  app.assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  (void)app.state->setLanguage("ar");
  const QString product = QStringLiteral("-Minus name");
  const QString customer = QStringLiteral("-Minus customer");
  app.sell({{app.product(product.toStdString(), 250), 1}}, PayMethod::cash,
           app.customer(customer.toStdString()));
  show();
  // Set on the window itself, from which its child widgets inherit the direction unless they have
  // one of their own.
  w->window()->setLayoutDirection(Qt::RightToLeft);
  TestWindow::settle();
  EXPECT_TRUE(testing::showsText(screen->list(), customer)) << "the sale's row";
  tapRow(QStringLiteral("S-000001"));
  ASSERT_NE(top(), nullptr);
  // The button is looked up by its translated text, since the page is in Arabic and "Refund" would
  // not be found. That is also why openRefund() is not used here.
  click(button(QString::fromStdString(app.state->translate("Refund"))));
  EXPECT_TRUE(testing::showsText(top(), product)) << "the refund sheet";
}

// The rows are the day header, S-000002 and S-000001, so the older sale is row 2. Down on the last
// row stays there, so three presses end on it whether or not the header takes the first.
TEST_F(SalesScreenTest, TheKeyboardReachesASaleAndOpensIt) {
  auto tea = app.product("Green tea", 250);
  app.sell({{tea, 1}});
  app.sell({{tea, 2}});
  show();
  screen->list()->setFocus();
  QTest::keyClick(screen->list(), Qt::Key_Down);
  QTest::keyClick(screen->list(), Qt::Key_Down);
  QTest::keyClick(screen->list(), Qt::Key_Down);
  TestWindow::settle();
  EXPECT_EQ(screen->list()->currentIndex().data().toString(), QStringLiteral("S-000001"));
  QTest::keyClick(screen->list(), Qt::Key_Return);
  TestWindow::settle();
  EXPECT_EQ(topTitle(), QStringLiteral("S-000001"));
  // One layer shows that a single Return opened one sheet, not two on top of each other.
  EXPECT_EQ(w->host()->layerCount(), 1);
}

// Puts 301 sales into the data directly, a minute apart from midnight, so the last is at 05:00 and
// they share one day. One more than the 300 shown is enough to bring up the closing note.
TEST_F(SalesScreenTest, SaysWhenMoreMatchedThanAreShown) {
  for (int i = 0; i < 301; ++i) {
    Sale sale = Sale::create();
    sale.number = "S-" + std::to_string(100000 + i);
    sale.time = makeLocalTime(2025, 3, 1) + std::chrono::minutes(i);
    app.state->dataToLayOut().sales.push_back(sale);
  }
  show();
  EXPECT_EQ(rowTexts().back(),
            "Showing the latest 300. Search to find older sales, or export them from Reports.");
  // Removes the oldest, S-100000, which leaves exactly 300: the note goes and S-100001 is last. A
  // direct edit tells no one, so the list changes after notify().
  app.state->dataToLayOut().sales.erase(app.state->dataToLayOut().sales.begin());
  app.state->notify();
  TestWindow::settle();
  EXPECT_EQ(rowTexts().back(), "S-100001");
}

// The second sale is made while the page is up, so it arrives by notification. The rebuild has to
// apply the typed filter again and leave the field alone.
TEST_F(SalesScreenTest, ANotificationKeepsTheTypedTextAndShowsTheNewSale) {
  auto tea = app.product("Green tea", 250);
  app.sell({{tea, 1}});
  show();
  type(QStringLiteral("tea"));
  app.sell({{tea, 3}});
  TestWindow::settle();
  EXPECT_EQ(screen->searchField()->text(), QStringLiteral("tea"));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"5 Mar 2025", "S-000002", "S-000001"}));
}

// Sets up three cases: a sale with something left, a sale with nothing left, and a refund.
TEST_F(SalesScreenTest, DetailShowsRefundStateAndOffersRefundOnlyWhileSomethingIsLeft) {
  auto tea = app.product("Green tea", 250);
  auto milk = app.product("Oat milk", 180);
  const Sale partly = app.sell({{tea, 2}, {milk, 1}});
  const Sale whole = app.sell({{tea, 1}});
  app.now += std::chrono::minutes(5);
  ASSERT_TRUE(app.state->performRefund(partly, {{0, 1}}, PayMethod::cash, true).save.ok());
  ASSERT_TRUE(app.state->performRefund(whole, {{0, 1}}, PayMethod::cash, true).save.ok());
  show();

  tapRow(QStringLiteral("S-000001"));
  EXPECT_EQ(topTitle(), QStringLiteral("S-000001"));
  EXPECT_TRUE(top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded")));
  EXPECT_TRUE(button(QStringLiteral("Refund")));
  EXPECT_TRUE(button(QStringLiteral("PDF")));
  EXPECT_TRUE(button(QStringLiteral("Print")));
  // The sheet has to close before the next tap, because the helpers look at the top layer.
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();

  tapRow(QStringLiteral("S-000002"));
  StatusBadge* badge = top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded"));
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->text(), QStringLiteral("Partly refunded"));
  // The sale's single unit is back, so there is nothing to refund and the button is gone, not
  // merely disabled.
  EXPECT_FALSE(button(QStringLiteral("Refund")));
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();

  // Refunds are numbered in their own series, so R-000001 is the refund of S-000001. Its sale is
  // in memory, which lets the sheet name it by number.
  tapRow(QStringLiteral("R-000001"));
  QLabel* refundFor = top()->findChild<QLabel*>(QStringLiteral("refundFor"));
  ASSERT_TRUE(refundFor);
  EXPECT_EQ(refundFor->text(), QStringLiteral("Refund for S-000001"));
  EXPECT_FALSE(button(QStringLiteral("Refund")));
  EXPECT_FALSE(top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded")));
}

TEST_F(SalesScreenTest, DetailSavesAndPrintsTheReceiptAndStaysOpen) {
  auto tea = app.product("Green tea", 250);
  app.sell({{tea, 2}});
  show();
  tapRow(QStringLiteral("S-000001"));
  app.files.saveAnswer = "/somewhere/S-000001.pdf";
  click(button(QStringLiteral("PDF")));
  ASSERT_EQ(app.files.saves.size(), 1u);
  EXPECT_EQ(app.files.saves[0].proposedName, "S-000001.pdf");
  // PDF data begins with "%PDF-", so this tells a real document from empty or wrong bytes.
  EXPECT_EQ(app.files.saves[0].bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(w->host()->messageText(), QStringLiteral("Receipt saved."));

  click(button(QStringLiteral("Print")));
  ASSERT_EQ(app.printing.jobs.size(), 1u);
  EXPECT_EQ(app.printing.jobs[0].name, "S-000001.pdf");
  PrintService::Outcome failed;
  failed.error = std::make_exception_ptr(std::runtime_error("printer on fire"));
  // Printing ends later, through the job's callback. Calling it with an exception plays a printer
  // that fails after the job was accepted: the error shows as a message and the sheet stays open.
  app.printing.jobs[0].done(failed);
  TestWindow::settle();
  EXPECT_EQ(w->host()->messageText(), QStringLiteral("Something went wrong: printer on fire"));
  EXPECT_EQ(topTitle(), QStringLiteral("S-000001"));
}

// The refund is made today and the sale in June 2024, so after the restart the refund's day is in
// memory and the sale's is not. Without the sale its number is unknown, and the text says "an
// older sale" instead.
TEST_F(SalesScreenTest, ARefundOfAnOlderSaleNamesIt) {
  auto tea = app.product("Green tea", 250);
  app.now = makeLocalTime(2024, 6, 1, 12);
  const Sale old = app.sell({{tea, 1}});
  app.now = makeLocalTime(2025, 3, 5, 10);
  ASSERT_TRUE(app.state->performRefund(old, {{0, 1}}, PayMethod::cash, true).save.ok());
  app.restart();
  show();
  tapRow(QStringLiteral("R-000001"));
  QLabel* refundFor = top()->findChild<QLabel*>(QStringLiteral("refundFor"));
  ASSERT_TRUE(refundFor);
  EXPECT_EQ(refundFor->text(), QStringLiteral("Refund for an older sale"));
}

// A sale a year old whose refund stands on a later day that is not in memory: its sheet shows the
// receipt at once, with a busy bar and "Refund" waiting, while that day is read on a worker thread;
// no input reaches the app meanwhile (the data folder is the worker's). Then the refund state shows.
class OldSaleTest : public SalesScreenTest {
 protected:
  void SetUp() override {
    app.fileOps = gate;
    testing::sellARefundedSaleLongAgo(app);
  }
  // Shows the tab and finds the sale through the older-days search, which brings the sale's day
  // into memory; the refund's day stays on disk. Then taps it through the window.
  void findAndTapTheOldSale(int width = 1280, int height = 720) {
    // The ASSERT checks below confirm the starting point: the sale is listed, while the day
    // holding its refund is still not loaded. If that day were in memory, the sheet would have
    // nothing to read.
    show(width, height);
    type(QStringLiteral("S-000001"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->olderSearchRunning(); }));
    ASSERT_EQ(rowTexts().size(), 2u);  // the day's header and the sale
    ASSERT_EQ(rowTexts()[1], "S-000001");
    ASSERT_FALSE(app.state->store().loadedDays().count("2024-06-02"));
    // The call hands over the thread ids noted so far and forgets them. Dropping the search's
    // reads here means that the ids seen later come from the detail sheet.
    gate->dayReaders();
    const QModelIndex row = screen->model()->index(1);
    // Sent through the window, in window coordinates, as real input arrives, so a hold on the
    // app's input acts on it as well. There is no settle afterwards: the test looks at the sheet
    // while the read is still held.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      screen->list()->viewport()->mapTo(w->window(), screen->list()->visualRect(row).center()));
  }
  // The busy bar is removed when the read ends, so its presence is the sign that the read is going
  // on.
  bool reading() { return top() && top()->findChild<QProgressBar*>(QStringLiteral("refundsReading")); }

  // Matches the file of the refund's day. A read of that file waits until open() is called, which
  // lets a test look at the sheet in between for as long as it needs.
  std::shared_ptr<testing::DayReadGate> gate = std::make_shared<testing::DayReadGate>("sales-2024-06-02");
};

TEST_F(OldSaleTest, OpensAtOnceAndItsLaterDaysAreReadOffTheWindowsThread) {
  findAndTapTheOldSale();
  QWindow* window = w->window()->windowHandle();
  ASSERT_EQ(topTitle(), QStringLiteral("S-000001"));
  EXPECT_TRUE(top()->findChild<ReceiptCard*>());
  auto* bar = top()->findChild<QProgressBar*>(QStringLiteral("refundsReading"));
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  // The pointer is used again after the read, so the sheet must enable this same button in place
  // and not build a new one.
  auto* refund = top()->findChild<QPushButton*>(QStringLiteral("startRefund"));
  ASSERT_TRUE(refund);
  EXPECT_FALSE(refund->isEnabled());
  EXPECT_FALSE(top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded")));
  // Held: Escape does not close the sheet while the day is read.
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(topTitle(), QStringLiteral("S-000001"));

  gate->open();
  // qWaitFor runs the event loop, which the worker's result needs to reach the sheet, and gives up
  // after its time limit, so a stuck read fails the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reading(); }));
  TestWindow::settle();
  StatusBadge* badge = top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded"));
  ASSERT_TRUE(badge);
  EXPECT_TRUE(badge->isVisible());
  EXPECT_TRUE(refund->isEnabled());
  const std::vector<std::thread::id> readers = gate->dayReaders();
  ASSERT_FALSE(readers.empty());
  // The test runs on the window's thread, so an equal id would mean that the day was read there
  // and froze the window.
  for (std::thread::id reader : readers) EXPECT_NE(reader, std::this_thread::get_id());
  // Nothing of the read stays in memory, and the refund sheet starts from what it found.
  EXPECT_FALSE(app.state->store().loadedDays().count("2024-06-02"));
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, refund->mapTo(w->window(), refund->rect().center()));
  TestWindow::settle();
  ASSERT_EQ(topTitle(), QStringLiteral("Refund S-000001"));
  EXPECT_EQ(qtyField(0)->text(), QStringLiteral("2"));
  // The ids were taken out above, so an empty list shows that opening the refund sheet did not
  // read the day a second time.
  EXPECT_TRUE(gate->dayReaders().empty());
}

// A sale of 2 tea and 1 milk to a customer by card, and a cash drawer opened with 50.00 before it.
class RefundFlow : public SalesScreenTest {
 protected:
  // The drawer is opened before the sale so that the sale and later refunds fall in the same
  // shift. The sale is 2 × 250 + 180 = 680 cents, and stock goes from 10 to 8 tea and from 5 to 4
  // milk. Paid by card, it leaves the expected cash at 5000.
  void SetUp() override {
    tea = app.product("Green tea", 250, 10);
    milk = app.product("Oat milk", 180, 5);
    ana = app.customer("Ana Lima");
    ASSERT_TRUE(app.state->openShiftAndSave(5000).ok());
    sale = app.sell({{tea, 2}, {milk, 1}}, PayMethod::card, ana);
    app.now += std::chrono::minutes(10);
    show();
  }
  // Works the drawer out from the data it is given, so that the stored files and the memory can be
  // compared. The data must hold an open shift, since the result of the lookup is used without a
  // check.
  int64_t expectedCash(ShopData& data) {
    Operations ops(data, [this] { return app.now; });
    return ops.summarizeShift(*findOpenShift(data)).expectedCash;
  }

  std::shared_ptr<Product> tea, milk;
  std::shared_ptr<Customer> ana;
  Sale sale;
};

TEST_F(RefundFlow, OpensWithEveryLineTheFirstPaymentsMethodAndRestockOn) {
  openRefund("S-000001");
  EXPECT_TRUE(tick(0)->isChecked());
  EXPECT_TRUE(tick(1)->isChecked());
  EXPECT_EQ(qtyField(0)->text(), QStringLiteral("2"));
  EXPECT_TRUE(chip(PayMethod::card)->isChecked());
  EXPECT_TRUE(chip(PayMethod::credit));
  EXPECT_TRUE(top()->findChild<SwitchRow*>(QStringLiteral("restock"))->toggle()->isChecked());
  // The whole sale is ticked at first: 2 × 250 + 180 = 680.
  EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("refundEstimate"))->text(),
            QStringLiteral("Refund about $6.80"));

  click(tick(1));
  EXPECT_FALSE(qtyField(1)->isEnabled());
  // Quantities may be fractions. With the milk unticked, 0.5 × 250 = 125, shown as $1.25.
  typeQty(0, QStringLiteral("0.5"));
  EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("refundEstimate"))->text(),
            QStringLiteral("Refund about $1.25"));
}

// Follows one refund of a single tea through each place it must show up: the refund itself, stock,
// stock moves, the customer's balance, the drawer and the history.
TEST_F(RefundFlow, ACashRefundWithRestockIsStoredAndAddsUpOnDisk) {
  openRefund("S-000001");
  click(tick(1));                      // milk stays sold
  typeQty(0, QStringLiteral("1"));     // one of the two tea
  click(chip(PayMethod::cash));
  pressRefund();

  EXPECT_EQ(topTitle(), QStringLiteral("Refund complete"));
  EXPECT_TRUE(top()->findChild<ReceiptCard*>());
  EXPECT_TRUE(visibleButton(top(), QStringLiteral("Done")));
  EXPECT_TRUE(app.log.entries.empty());
  ShopData stored = app.readBack();
  std::vector<Sale> refunds = refundsIn(stored);
  ASSERT_EQ(refunds.size(), 1u);
  const Sale& refund = refunds[0];
  EXPECT_EQ(refund.number, "R-000001");
  EXPECT_EQ(refund.refundOf, sale.id);
  ASSERT_EQ(refund.lines.size(), 1u);
  EXPECT_EQ(refund.lines[0].sku, "#0");
  EXPECT_EQ(refund.lines[0].qty, 1);
  EXPECT_EQ(refund.payments, (std::vector<Payment>{{PayMethod::cash, 250}}));
  EXPECT_EQ(stored.products.find(tea->id)->stock, 9);  // 10, less 2 sold, 1 back
  // Five less the one sold: an unticked line puts nothing back and makes no stock move, which is
  // why one refund move is counted below.
  EXPECT_EQ(stored.products.find(milk->id)->stock, 4);
  int refundMoves = 0;
  for (const StockMove& move : stored.moves) {
    if (move.reason != MoveReason::refund) continue;
    ++refundMoves;
    EXPECT_EQ(move.productId, tea->id);
    EXPECT_EQ(move.delta, 1);
    EXPECT_EQ(move.ref, "R-000001");
  }
  EXPECT_EQ(refundMoves, 1);
  // The money went out in cash, so the customer's account must not change as well.
  EXPECT_EQ(stored.customers.find(ana->id)->balance, 0);
  // The drawer has to agree on disk and in memory; a difference would show after the next start.
  EXPECT_EQ(expectedCash(stored), 5000 - 250);
  EXPECT_EQ(expectedCash(app.state->dataToLayOut()), 5000 - 250);

  // The history shows the refund at its top, and the sale's detail says what happened.
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();
  // Row 0 is the day's header. The refund carries the sale's customer and shows its amount with a
  // minus sign, though its payment is stored as a positive 250.
  EXPECT_EQ(rows()[1].text, QStringLiteral("R-000001 · Ana Lima"));
  EXPECT_EQ(rows()[1].amount, QStringLiteral("-$2.50"));
  tapRow(QStringLiteral("S-000001"));
  EXPECT_TRUE(top()->findChild<StatusBadge*>(QStringLiteral("partlyRefunded")));
  EXPECT_TRUE(button(QStringLiteral("Refund")));
}

TEST_F(RefundFlow, StoreCreditWithoutRestockCreditsTheAccountAndLeavesStock) {
  openRefund("S-000001");
  click(chip(PayMethod::credit));
  // Clicks the row, not the switch inside it, so this also shows that the row as a whole turns
  // restocking off.
  click(top()->findChild<SwitchRow*>(QStringLiteral("restock")));
  pressRefund();

  ShopData stored = app.readBack();
  ASSERT_EQ(refundsIn(stored).size(), 1u);
  EXPECT_EQ(refundsIn(stored)[0].total(), 680);
  // Store credit lowers the balance: below zero, the shop owes the customer. The stock stays at
  // the 8 and 4 left by the sale, and the drawer at 5000, since neither the card nor the credit
  // moved cash.
  EXPECT_EQ(stored.customers.find(ana->id)->balance, -680);
  EXPECT_EQ(stored.products.find(tea->id)->stock, 8);
  EXPECT_EQ(stored.products.find(milk->id)->stock, 4);
  for (const StockMove& move : stored.moves) EXPECT_NE(move.reason, MoveReason::refund);
  EXPECT_EQ(expectedCash(stored), 5000);
}

TEST_F(RefundFlow, AFieldThatDoesNotReadSaysSoAndRefundWaitsUntilItReads) {
  openRefund("S-000001");
  QPushButton* refund = top()->findChild<QPushButton*>(QStringLiteral("submitRefund"));
  QWidget* row = top()->findChild<QWidget*>(QStringLiteral("refundLine0"));
  ASSERT_TRUE(refund && row);
  QLabel* problem = row->findChild<QLabel*>(QStringLiteral("qtyProblem"));
  ASSERT_TRUE(problem);
  EXPECT_FALSE(problem->isVisible());
  // Empty, not a number, above the 2 sold, below zero, and a number in exponent form. None may be
  // cut, rounded or replaced by the last good figure.
  for (const QString& bad : {QString(), QStringLiteral("abc"), QStringLiteral("3"), QStringLiteral("-1"),
                             QStringLiteral("1e9")}) {
    typeQty(0, QStringLiteral("1"));  // a good figure first: never refunded in place of the shown one
    typeQty(0, bad);
    TestWindow::settle();
    EXPECT_TRUE(problem->isVisible()) << bad.toStdString();
    EXPECT_EQ(problem->text(), QStringLiteral("Enter a quantity up to 2 for Green tea.")) << bad.toStdString();
    EXPECT_TRUE(row->findChild<RefundQtyField*>()->invalid());
    EXPECT_FALSE(refund->isEnabled()) << bad.toStdString();
    pressRefund();
    EXPECT_EQ(topTitle(), QStringLiteral("Refund S-000001"));
    // The field keeps what was typed, so the cashier can see and mend it.
    EXPECT_EQ(qtyField(0)->text(), bad);
  }
  EXPECT_TRUE(refundsIn(app.state->data()).empty());
  EXPECT_TRUE(refundsIn(app.readBack()).empty());

  // Leaving the line out, or typing what can come back, lets "Refund" act again.
  click(tick(0));
  EXPECT_FALSE(problem->isVisible());
  EXPECT_TRUE(refund->isEnabled());
  click(tick(0));
  typeQty(0, QStringLiteral("7"));
  EXPECT_FALSE(refund->isEnabled());
  typeQty(0, QStringLiteral("2"));
  EXPECT_FALSE(problem->isVisible());
  EXPECT_FALSE(row->findChild<RefundQtyField*>()->invalid());
  ASSERT_TRUE(refund->isEnabled());
  pressRefund();
  // Exactly one refund also proves that the presses during the bad input stored nothing.
  ASSERT_EQ(refundsIn(app.readBack()).size(), 1u);
}

TEST_F(RefundFlow, ALineTypedAsZeroIsLeftOutAndNothingChosenIsRefused) {
  openRefund("S-000001");
  typeQty(1, QStringLiteral("2"));  // too much: the estimate keeps the earlier quantity ...
  typeQty(1, QStringLiteral("0"));  // ... and 0 leaves the line out
  // The milk counts as nothing, which leaves 2 × 250 = 500.
  EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("refundEstimate"))->text(),
            QStringLiteral("Refund about $5.00"));
  pressRefund();
  std::vector<Sale> refunds = refundsIn(app.readBack());
  ASSERT_EQ(refunds.size(), 1u);
  ASSERT_EQ(refunds[0].lines.size(), 1u);
  EXPECT_EQ(refunds[0].lines[0].name, "Green tea");
  EXPECT_EQ(app.state->data().products.find(milk->id)->stock, 4);

  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();
  // The tea came back in full with the first refund, so unticking the milk leaves no line chosen.
  // The milk is still row 1: rows keep the number of the sale's line.
  openRefund("S-000001");
  click(tick(1));
  pressRefund();
  // Here the button can be pressed and answers with a message, unlike a quantity that does not
  // read, which disables it. The sheet stays open and the count stays at one refund.
  EXPECT_EQ(w->host()->messageText(), QStringLiteral("Choose at least one item."));
  EXPECT_EQ(topTitle(), QStringLiteral("Refund S-000001"));
  EXPECT_EQ(refundsIn(app.state->data()).size(), 1u);
}

// A refund that is in memory must not be offered again because its save failed: pressing once more
// would give the goods' money back twice.
TEST_F(RefundFlow, AFailedSaveClosesTheSheetShowsTheErrorAndRecordsOnce) {
  // The counters cannot be written: the refund is recorded in memory, its save fails.
  std::filesystem::create_directories(app.folder() + "/counters.json.json.tmp");
  openRefund("S-000001");
  pressRefund();
  EXPECT_TRUE(w->host()->messageIsError());
  EXPECT_TRUE(w->host()->messageText().startsWith(QStringLiteral("Something went wrong: ")));
  EXPECT_EQ(topTitle(), QStringLiteral("Refund complete"));
  // The refund sheet has made way for the completed one; left open underneath, it could be
  // submitted again.
  EXPECT_EQ(w->host()->layerCount(), 1);
  EXPECT_EQ(refundsIn(app.state->data()).size(), 1u);
  EXPECT_EQ(app.log.failures(), 1u);

  // Nothing is left to refund: the detail offers no second refund of the same goods.
  QTest::keyClick(top(), Qt::Key_Escape);
  TestWindow::settle();
  tapRow(QStringLiteral("S-000001"));
  EXPECT_FALSE(button(QStringLiteral("Refund")));
}

TEST_F(RefundFlow, DeletedProductsAndCustomersDoNotStopARefund) {
  // The milk is gone from the catalogue; the customer was deleted.
  app.state->dataToLayOut().products.erase(milk->id);
  ASSERT_TRUE(app.state->deleteCustomer(ana).ok());
  openRefund("S-000001");
  EXPECT_FALSE(chip(PayMethod::credit));  // the credit would reach no account
  EXPECT_TRUE(chip(PayMethod::card)->isChecked());
  pressRefund();
  EXPECT_EQ(topTitle(), QStringLiteral("Refund complete"));
  ShopData stored = app.readBack();
  ASSERT_EQ(refundsIn(stored).size(), 1u);
  // Both lines are refunded, as the sale keeps what it needs of them. Tea goes from 8 back to 10;
  // the milk has no product to restock, and the refund must not create one.
  EXPECT_EQ(refundsIn(stored)[0].lines.size(), 2u);
  EXPECT_EQ(stored.products.find(tea->id)->stock, 10);
  EXPECT_FALSE(stored.products.contains(milk->id));
}

// The query matches nothing in memory, so the search on disk starts by itself, without a tap.
TEST_F(SalesScreenTest, ASaleOnlyOnDiskIsFoundWithProgressAndCanBeRefunded) {
  sellOnTwoOldDaysAndToday();
  EXPECT_EQ(rowTexts().size(), 2u);  // only the recent day

  // Sets the text and rebuilds directly instead of using type(), whose settle would let the search
  // step on before its running state could be checked.
  screen->searchField()->setText(QStringLiteral("S-000001"));
  screen->rebuildNow();
  EXPECT_TRUE(screen->olderSearchRunning());
  EXPECT_TRUE(screen->olderProgress()->isVisible());
  // One step for each of the two days in June 2024 that are not in memory.
  EXPECT_EQ(screen->olderProgressBar()->maximum(), 2);
  // While it looks, the list does not claim that there is no such sale.
  EXPECT_TRUE(rowTexts().empty());
  // Turns of the event loop move the search on. The limit of 20 makes a search that never ends
  // fail at the next check instead of hanging.
  for (int i = 0; i < 20 && screen->olderSearchRunning(); ++i) TestWindow::settle();
  EXPECT_FALSE(screen->olderSearchRunning());
  EXPECT_FALSE(screen->olderProgress()->isVisible());
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1 Jun 2024", "S-000001"}));

  openRefund("S-000001");
  pressRefund();
  std::vector<Sale> refunds = refundsIn(app.readBack());
  ASSERT_EQ(refunds.size(), 1u);
  // The refund names the sale by number, which keeps the link readable when the sale's day is not
  // loaded.
  EXPECT_EQ(refunds[0].note, "Refund of S-000001");
}

// "green" matches today's sale, so no search starts by itself, and the last row offers it. Once
// the older days have been looked through for this query, that row is gone.
TEST_F(SalesScreenTest, FoundSalesOfferTheOlderDaysToo) {
  auto tea = app.product("Green tea", 250);
  app.now = makeLocalTime(2024, 6, 1, 12);
  app.sell({{tea, 2}});
  app.now = makeLocalTime(2025, 3, 5, 10);
  app.sell({{tea, 1}});
  app.restart();
  show();
  type(QStringLiteral("green"));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"5 Mar 2025", "S-000002", "Search older sales"}));
  tapRow(QStringLiteral("Search older sales"));
  for (int i = 0; i < 20 && screen->olderSearchRunning(); ++i) TestWindow::settle();
  EXPECT_EQ(rowTexts(),
            (std::vector<std::string>{"5 Mar 2025", "S-000002", "1 Jun 2024", "S-000001"}));
}

// An older day whose file is there but cannot be read is not looked through: the search says so
// rather than let the list pass for complete, and the day's file stays as it was.
TEST_F(SalesScreenTest, AnOlderDayThatCannotBeReadIsReportedAfterTheSearch) {
  sellOnTwoOldDaysAndToday();
  // The day of S-000001, one of the two that the search has to read.
  const std::string day = app.folder() + "/sales-2024-06-01.json.json";
  // Read before the file is made unreadable, to compare with at the end.
  const std::string stored = testing::readFileBytes(day);
  testing::UnreadableFile held(day, testing::UnreadableFile::Way::folderInPlace);

  // This prefix fits the three sales. S-000003 matches in memory, so the search has to be asked
  // for from the list's end.
  type(QStringLiteral("S-00000"));
  tapRow(QStringLiteral("Search older sales"));
  for (int i = 0; i < 20 && screen->olderSearchRunning(); ++i) TestWindow::settle();
  EXPECT_FALSE(screen->olderSearchRunning());
  EXPECT_TRUE(w->host()->messageIsError());
  EXPECT_EQ(w->host()->messageText(),
            QStringLiteral("Some older days of sales could not be read, so their sales are not listed."));
  // One bad day does not stop the search: 2 June is still found and listed, and S-000001 is
  // missing, as the message says.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"5 Mar 2025", "S-000003", "2 Jun 2024", "S-000002"}));
  // The file has to be back in its place before its bytes can be compared.
  held.release();
  EXPECT_EQ(testing::readFileBytes(day), stored);
}

}  // namespace
}  // namespace varnel
