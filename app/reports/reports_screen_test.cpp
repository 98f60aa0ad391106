// The Reports tab driven as the owner uses it: the first visit, choosing ranges, a range whose
// days cannot be read, the exports through the save dialog, and the cash-drawer sheets with their
// refusals and a failed save.
#include "reports/reports_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "frame/form_controls.h"
#include "frame/controls.h"
#include "frame/drawn_text_test_util.h"
#include "frame/frame_test_util.h"
#include "frame/overlay.h"
#include "frame/ui_context_test_util.h"
#include "reports/drawer_card.h"
#include "reports/report_widgets.h"
#include "reports/sales_chart.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using testing::TestApp;
using testing::TestWindow;

// The visible push button under `root` with the text, or null.
QPushButton* visibleButtonIn(QWidget* root, const char* text) {
  // isVisible() is false for a button inside a hidden parent, so one that exists but is not on
  // screen is passed over. With several matches the first one found is returned.
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(text) && b->isVisible()) return b;
  }
  return nullptr;
}

// Builds a one-line sale of quantity 1 with a single payment, so the unit price, gross, line total
// and payment all equal `total`. Amounts are in minor units: 1250 is $12.50.
Sale makeSale(LocalTime time, int64_t total, PayMethod method = PayMethod::cash,
              SaleKind kind = SaleKind::sale) {
  Sale s = Sale::create();
  s.kind = kind;
  // The number depends on the kind alone, so two sales made here share it. Tests tell them apart
  // by time and amount.
  s.number = kind == SaleKind::sale ? "S-000001" : "R-000001";
  s.time = time;
  SaleLine l;
  l.productId = "tea";
  l.name = "Tea";
  l.qty = 1;
  l.unitPrice = total;
  l.gross = total;
  l.total = total;
  s.lines.push_back(l);
  s.payments.push_back({method, total});
  return s;
}

// The text of a day's document holding one sale. The total is written as the line's gross, its
// total and the cash payment, so that the figures agree. `id` and `time` are inserted without
// escaping and must not contain quotes or backslashes.
std::string saleDocument(const std::string& id, const std::string& time, int64_t total) {
  return R"([{"id":")" + id + R"(","number":"S-000009","kind":"sale","time":")" + time +
         R"(","lines":[{"productId":"p","name":"Tea","qty":1.0,"gross":)" + std::to_string(total) +
         R"(,"total":)" + std::to_string(total) + R"(}],"payments":[{"method":"cash","amount":)" +
         std::to_string(total) + "}]}]";
}

// An app over a temporary folder, a window with an overlay host and the Reports page in it. The
// page's clock stands still at `pageNow`.
struct ReportsFixture {
  // The order matters: settings and whatever `beforeLoad` writes must be on disk before
  // startLoad() runs, and the page is built on the state after that. The closing settle() lets the
  // first report finish, so tests start from a computed page.
  explicit ReportsFixture(LocalTime pageNow = makeLocalTime(2025, 3, 5, 16, 0),
                          std::function<void(TestApp&)> beforeLoad = {})
      : now(pageNow) {
    app.writeSetUpSettings();
    if (beforeLoad) beforeLoad(app);
    app.state->startLoad();
    // This clock belongs to the page alone. It captures `this` and reads `now` at each call, so
    // the fixture must stay at its address while the page lives.
    page = new ReportsPage(*app.context, [this] { return now; });
    window.window()->layout()->addWidget(page);
    window.settle();
  }
  // The page goes first, while the window and the context it was given still exist. The QPointer
  // is null if the page was destroyed earlier, and deleting null does nothing.
  ~ReportsFixture() { delete page.data(); }

  OverlayHost* host() const { return window.host(); }
  QWidget* sheet() const { return host()->topLayer(); }
  void writeDocument(const std::string& name, const std::string& text) {
    const std::string folder = app.folder() + "/varnel";
    std::filesystem::create_directories(folder);
    testing::writeFileBytes(folder + "/" + name + ".json", text);
  }
  template <class T> T* find(const char* name) const {
    return page->findChild<T*>(QString::fromLatin1(name));
  }
  // A failed assertion here returns from this helper and not from the test, which goes on with the
  // failure recorded. The settle() afterwards lets work queued by the click finish before anything
  // is checked.
  void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    window.settle();
  }
  void chooseChip(ReportRange range) {
    // Chips carry their range's name as object name, so the lookup does not depend on the
    // translated caption.
    click(page->findChild<QAbstractButton*>(QString::fromStdString(reportRangeName(range))));
  }
  QStringList cardValues() const {
    QStringList out;
    // The values come in the order of the page's children. Tests take the first as the sales
    // figure, and an empty list means that no cards are shown.
    for (auto* v : page->findChildren<FitText*>(QStringLiteral("cardValue"))) out << v->text();
    return out;
  }
  // Types into the sheet's field and presses the sheet's button.
  void submitSheet(const char* field, const QString& text, const QString& button) {
    ASSERT_NE(sheet(), nullptr);
    auto* f = sheet()->findChild<MoneyField*>(QString::fromLatin1(field));
    ASSERT_NE(f, nullptr) << field;
    // A field can open with an amount already in it, such as the float offered from the last
    // close; without clearing, the typed text would be added to it.
    f->lineEdit()->clear();
    QTest::keyClicks(f->lineEdit(), text);
    QPushButton* b = nullptr;
    for (auto* candidate : sheet()->findChildren<QPushButton*>()) {
      // Matches on the caption within the sheet, because the card behind it can have a button with
      // the same text, such as "Open shift". If none matches, `b` stays null and click() reports
      // it.
      if (candidate->text() == button && candidate->isVisible()) b = candidate;
    }
    click(b);
  }

  // Members are destroyed in reverse order, so the window goes before the app whose context its
  // contents use.
  TestApp app;
  TestWindow window{1280, 900};
  LocalTime now;
  QPointer<ReportsPage> page;
};

// Builds the page by hand instead of through ReportsFixture, whose constructor already settles and
// would skip the state before the first report.
TEST(ReportsPage, FirstVisitShowsProgressThenTheReport) {
  TestApp app;
  app.writeSetUpSettings();
  app.state->startLoad();
  TestWindow window(1280, 900);
  auto* page = new ReportsPage(*app.context, [] { return makeLocalTime(2025, 3, 5, 16); });
  window.window()->layout()->addWidget(page);
  // Before the first turn of the event loop: the progress indicator, the low-stock card, and no
  // export yet.
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("reportProgress")), nullptr);
  EXPECT_FALSE(page->exportButton()->isEnabled());
  EXPECT_TRUE(page->lowStockCard()->header()->text().startsWith(QStringLiteral("Low stock (")));
  window.settle();
  ASSERT_TRUE(page->report());
  EXPECT_TRUE(page->exportButton()->isEnabled());
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("reportProgress")), nullptr);
  // However many turns settle() takes, opening the page costs one computation.
  EXPECT_EQ(page->computations(), 1);
  delete page;
}

TEST(ReportsPage, EmptyPeriodShowsZerosAndTheEmptyTexts) {
  ReportsFixture f;
  EXPECT_EQ(f.cardValues(), QStringList({"$0.00", "$0.00", "$0.00", "$0.00", "$0.00", "$0.00"}));
  // Collects the labels anew at each call and leaves out hidden ones, so a text passes only if it
  // is on show.
  auto texts = [&] {
    QStringList out;
    for (auto* l : f.page->findChildren<QLabel*>()) {
      if (l->isVisible()) out << l->text();
    }
    return out;
  };
  EXPECT_TRUE(texts().contains("No payments in this period."));
  EXPECT_TRUE(texts().contains("Nothing sold in this period."));
  auto* chart = f.find<SalesBarChart>("salesChart");
  ASSERT_NE(chart, nullptr);
  // An hourly chart without sales keeps its 13 bars instead of coming up empty.
  EXPECT_EQ(chart->bars().size(), 13u);
  auto* chartCard = f.find<TitledCard>("chartCard");
  EXPECT_EQ(chartCard->header()->text(), "Sales by hour");
}

TEST(ReportsPage, NewSalesRecomputeOnceAndRangesSwitchTheChart) {
  ReportsFixture f;
  // The fixture's first report has already been counted, so the test compares with this number
  // rather than with zero.
  const int before = f.page->computations();
  // Adding to the data directly tells nobody; the page learns of it from the notify() calls below.
  f.app.state->dataToLayOut().sales.push_back(makeSale(makeLocalTime(2025, 3, 5, 9, 15), 1250));
  f.app.state->dataToLayOut().sales.push_back(
      makeSale(makeLocalTime(2025, 3, 5, 11, 0), 3000, PayMethod::card));
  // A burst of notifications is one refresh, and one computation.
  f.app.state->notify();
  f.app.state->notify();
  f.window.settle();
  EXPECT_EQ(f.page->computations(), before + 1);
  // Cash and card both count: 12.50 + 30.00 = 42.50.
  EXPECT_EQ(f.cardValues().front(), "$42.50");
  // Nothing changed in the sales: no new pass.
  f.app.state->notify();
  f.window.settle();
  EXPECT_EQ(f.page->computations(), before + 1);

  f.chooseChip(ReportRange::month);
  EXPECT_EQ(f.page->range(), ReportRange::month);
  EXPECT_EQ(f.find<TitledCard>("chartCard")->header()->text(), "Sales by day");
  // One bar for each of the 30 days, including those without sales.
  EXPECT_EQ(f.find<SalesBarChart>("salesChart")->bars().size(), 30u);
  f.chooseChip(ReportRange::yesterday);
  // Both sales are on 5 March, so 4 March has none. A figure left over from the month would show
  // $42.50 here.
  EXPECT_EQ(f.cardValues().front(), "$0.00");
  EXPECT_EQ(f.find<TitledCard>("chartCard")->header()->text(), "Sales by hour");
}

TEST(ReportsPage, PaymentsBesideTheChartFromEightHundredTwenty) {
  ReportsFixture f;
  auto* row = f.page->findChild<SideBySideRow*>(QStringLiteral("paymentsAndChart"));
  ASSERT_NE(row, nullptr);
  // The row itself is resized and read before the event loop runs, so the window's layout gets no
  // turn to stretch it back. The limit is inclusive: 820 is side by side, 819 is stacked.
  row->resize(820, row->height());
  EXPECT_TRUE(row->sideBySide());
  row->resize(819, row->height());
  EXPECT_FALSE(row->sideBySide());
}

TEST(ReportsPage, ADamagedRangeShowsItsErrorAndNoFiguresOfAnotherRange) {
  // The app runs in March 2025, so June 2024 is not in memory; the page looks at June 2024.
  ReportsFixture f(makeLocalTime(2024, 6, 10, 16), [](TestApp& app) {
    const std::string folder = app.folder() + "/varnel";
    std::filesystem::create_directories(folder);
    testing::writeFileBytes(folder + "/days.json.json", R"(["2024-06-09","2024-06-10"])");
    // Valid JSON, but its entries are numbers and not sales, so the day cannot be read. The next
    // day's file is sound, which gives one range that works and one that fails.
    testing::writeFileBytes(folder + "/sales-2024-06-09.json.json", "[1, 2]");
    testing::writeFileBytes(folder + "/sales-2024-06-10.json.json",
                            saleDocument("s1", "2024-06-10T10:00:00.000", 1500));
  });
  // The damaged day does not fail the start-up load; its error appears when a range asks for that
  // day.
  ASSERT_FALSE(f.app.state->loadError());
  ASSERT_TRUE(f.page->report());
  EXPECT_EQ(f.cardValues().front(), "$15.00");
  // Taken after one older day has been read for the report, to check below that the failed read
  // adds nothing to the app's own sales.
  const size_t salesBefore = f.app.state->data().sales.size();

  f.chooseChip(ReportRange::yesterday);
  EXPECT_EQ(f.page->range(), ReportRange::yesterday);
  EXPECT_FALSE(f.page->report());
  ASSERT_TRUE(f.page->reportError());
  auto* error = f.find<QLabel>("reportError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith("Something went wrong: "));
  // No cards at all: today's $15.00 must not stay on show under yesterday's name.
  EXPECT_TRUE(f.cardValues().isEmpty());
  EXPECT_FALSE(f.page->exportButton()->isEnabled());
  EXPECT_EQ(f.app.state->data().sales.size(), salesBefore);

  // Back on a range that reads: its own figures, and export again.
  f.chooseChip(ReportRange::today);
  EXPECT_EQ(f.cardValues().front(), "$15.00");
  EXPECT_TRUE(f.page->exportButton()->isEnabled());
}

TEST(ReportsPage, ExportsTheSummaryAndTheSalesOfTheSelectedRange) {
  ReportsFixture f;
  f.app.state->dataToLayOut().sales.push_back(makeSale(makeLocalTime(2025, 2, 26, 12), 999));  // before
  // The week is seven days ending on the page's today, 27 February to 5 March. This sale and the
  // next fall inside it, while the one of 26 February misses it by a day.
  f.app.state->dataToLayOut().sales.push_back(makeSale(makeLocalTime(2025, 3, 1, 12), 1250));
  f.app.state->dataToLayOut().sales.push_back(makeSale(makeLocalTime(2025, 3, 5, 9), 400, PayMethod::card));
  f.app.state->notify();
  f.chooseChip(ReportRange::week);
  // With an answer set, the save finishes on its own, which is why "Exported." can be checked
  // straight after the click.
  f.app.files.saveAnswer = "/tmp/report.csv";

  f.click(f.page->exportButton());
  ASSERT_NE(f.sheet(), nullptr);
  f.click(f.sheet()->findChild<QPushButton*>(QStringLiteral("exportSummary")));
  ASSERT_EQ(f.app.files.saves.size(), 1u);
  EXPECT_EQ(f.app.files.saves[0].proposedName, "report-2025-02-27.csv");
  const std::string& summary = f.app.files.saves[0].bytes;
  // rfind() with position 0 tests for a prefix. The file starts with the UTF-8 byte order mark,
  // and "Sales,2" shows that the third sale was left out.
  EXPECT_EQ(summary.rfind("\xEF\xBB\xBFItem,Value\nFrom,2025-02-27\nTo,2025-03-05\nSales,2\n", 0), 0u)
      << summary;
  EXPECT_EQ(f.host()->messageText(), "Exported.");

  f.click(f.page->exportButton());
  f.click(f.sheet()->findChild<QPushButton*>(QStringLiteral("exportSales")));
  ASSERT_EQ(f.app.files.saves.size(), 2u);
  // Both exports are named after the first day of the range, not the day of the export.
  EXPECT_EQ(f.app.files.saves[1].proposedName, "sales-2025-02-27.csv");
  const std::string& sales = f.app.files.saves[1].bytes;
  EXPECT_NE(sales.find("2025-03-01,12:00"), std::string::npos);
  EXPECT_NE(sales.find("Card 4.00"), std::string::npos);
  // 9.99 is the sale of 26 February, outside the range, so it must be missing from the rows as
  // well as from the count.
  EXPECT_EQ(sales.find("9.99"), std::string::npos);
}

TEST(ReportsPage, AFailedOrCancelledSaveIsNotReportedAsExported) {
  ReportsFixture f;
  // No saveAnswer is set here, so each save stays pending until the test calls its `done` with the
  // outcome it wants.
  f.click(f.page->exportButton());
  f.click(f.sheet()->findChild<QPushButton*>(QStringLiteral("exportSummary")));
  ASSERT_EQ(f.app.files.saves.size(), 1u);
  // An outcome with nothing filled in stands for a dialog the user dismissed: neither saved nor
  // failed.
  f.app.files.saves[0].done(SaveFileOutcome{});  // cancelled
  f.window.settle();
  EXPECT_NE(f.host()->messageText(), "Exported.");

  f.click(f.page->exportButton());
  f.click(f.sheet()->findChild<QPushButton*>(QStringLiteral("exportSummary")));
  SaveFileOutcome failed;
  failed.error = std::make_exception_ptr(std::runtime_error("disk full"));
  f.app.files.saves[1].done(failed);
  f.window.settle();
  // The text of the exception has to reach the user, not just the fact that something failed.
  EXPECT_TRUE(f.host()->messageText().contains("disk full"));
  EXPECT_TRUE(f.host()->messageIsError());
}

// ---- The cash drawer ----------------------------------------------------------------------------

TEST(DrawerCard, OpenPayAndCloseAShift) {
  ReportsFixture f;
  DrawerCard* card = f.page->drawerCard();
  EXPECT_EQ(card->titleLabel()->text(), "Cash drawer closed");

  f.click(visibleButtonIn(card, "Open shift"));
  auto* floatField = f.sheet()->findChild<MoneyField*>(QStringLiteral("floatField"));
  ASSERT_NE(floatField, nullptr);
  // No shift has been closed yet, so there is no counted cash to offer as the float.
  EXPECT_EQ(floatField->text(), "");
  // Text that is not an amount is refused, never taken as a float of 0.
  f.submitSheet("floatField", "ten", "Open shift");
  EXPECT_EQ(f.host()->messageText(), "Enter an amount.");
  EXPECT_TRUE(f.host()->messageIsError());
  EXPECT_TRUE(f.app.state->data().shifts.empty());
  // The refusal left the sheet open, so the same sheet is filled in again. 100.00 is stored as
  // 10000 minor units.
  f.submitSheet("floatField", "100.00", "Open shift");
  ASSERT_EQ(f.app.state->data().shifts.size(), 1u);
  EXPECT_EQ(f.app.state->data().shifts[0].openingFloat, 10000);
  EXPECT_EQ(f.host()->layerCount(), 0);
  // The opening time comes from the app's clock; the page's own clock stands at 16:00.
  EXPECT_EQ(card->titleLabel()->text(), "Drawer open since 10:30");
  EXPECT_EQ(card->subtitleLabel()->text(), "Expected in drawer: $100.00 · 0 sales");

  f.click(visibleButtonIn(card, "Pay in/out"));
  // An empty amount is refused and the sheet stays, so the reason can be typed into it before the
  // second try.
  f.submitSheet("amountField", "", "Save");
  EXPECT_EQ(f.host()->messageText(), "Enter an amount.");
  auto* reason = f.sheet()->findChild<LabeledField*>(QStringLiteral("reasonField"));
  QTest::keyClicks(reason->edit(), "  bank deposit ");
  f.submitSheet("amountField", "20.00", "Save");
  ASSERT_EQ(f.app.state->data().shifts[0].moves.size(), 1u);
  // The sheet starts out as a payment out, so a typed 20.00 is stored as -2000 and the drawer
  // falls from $100.00 to $80.00. The spaces around the reason are trimmed.
  EXPECT_EQ(f.app.state->data().shifts[0].moves[0].amount, -2000);
  EXPECT_EQ(f.app.state->data().shifts[0].moves[0].reason, "bank deposit");
  EXPECT_EQ(card->subtitleLabel()->text(), "Expected in drawer: $80.00 · 0 sales");

  f.click(visibleButtonIn(card, "Close shift"));
  f.submitSheet("countedField", "", "Close shift");
  EXPECT_EQ(f.host()->messageText(), "Count the cash and enter the amount.");
  f.submitSheet("countedField", "eighty", "Close shift");
  EXPECT_EQ(f.host()->messageText(), "Count the cash and enter the amount.");
  EXPECT_TRUE(f.app.state->data().shifts[0].isOpen());
  // One cent below the expected 80.00. The difference is reported but does not stop the close.
  f.submitSheet("countedField", "79.99", "Close shift");
  EXPECT_FALSE(f.app.state->data().shifts[0].isOpen());
  EXPECT_EQ(f.host()->messageText(), "Shift closed. $0.01 short.");
  EXPECT_TRUE(f.host()->messageIsError());
  EXPECT_EQ(card->titleLabel()->text(), "Cash drawer closed");

  // The cash counted at the close is offered as the next float, as plain digits.
  f.click(visibleButtonIn(card, "Open shift"));
  EXPECT_EQ(f.sheet()->findChild<MoneyField*>(QStringLiteral("floatField"))->text(), "79.99");
}

TEST(DrawerCard, CloseMessagesByDifference) {
  struct Case {
    const char* counted;
    const char* message;
    bool error;
  };
  // The expected cash is the 5000 float alone, since there are no sales or moves. Only a shortage
  // is styled as an error; a surplus is plain information.
  const Case cases[] = {{"50.00", "Shift closed. The drawer balances.", false},
                        {"50.01", "Shift closed. $0.01 over.", false},
                        {"49.99", "Shift closed. $0.01 short.", true}};
  for (const auto& c : cases) {
    ReportsFixture f;
    ASSERT_TRUE(f.app.state->openShiftAndSave(5000).ok());
    // The shift was opened through the state and not the card, so the card needs a turn to offer
    // "Close shift".
    f.window.settle();
    f.click(visibleButtonIn(f.page->drawerCard(), "Close shift"));
    f.submitSheet("countedField", c.counted, "Close shift");
    EXPECT_EQ(f.host()->messageText(), c.message);
    EXPECT_EQ(f.host()->messageIsError(), c.error);
  }
}

TEST(DrawerCard, AFailedSaveClosesTheSheetShowsTheErrorAndRecordsOnce) {
  // A start-up load that failed blocks every save, so each shift action succeeds in memory and
  // then cannot be saved.
  TestApp app;
  app.writeUnreadableDocuments();
  app.state->startLoad();
  ASSERT_TRUE(app.state->savesBlocked());
  TestWindow window(1280, 900);
  auto* page = new ReportsPage(*app.context, [] { return makeLocalTime(2025, 3, 5, 16); });
  window.window()->layout()->addWidget(page);
  window.settle();
  DrawerCard* card = page->drawerCard();
  // Types into the field as it stands, without clearing it: each sheet is opened once here, before
  // any close could leave an amount to offer.
  auto submit = [&](const char* field, const char* text, const char* button) {
    QWidget* sheet = window.host()->topLayer();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->findChild<MoneyField*>(field)->lineEdit(), text);
    for (auto* b : sheet->findChildren<QPushButton*>()) {
      if (b->text() == button && b->isVisible()) {
        QTest::mouseClick(b, Qt::LeftButton);
        // The click may close the sheet and destroy its buttons, so the loop ends before touching
        // another pointer from the list.
        break;
      }
    }
    window.settle();
  };

  QTest::mouseClick(visibleButtonIn(card, "Open shift"), Qt::LeftButton);
  window.settle();
  submit("floatField", "10", "Open shift");
  EXPECT_EQ(window.host()->layerCount(), 0);
  // The shift stays in memory although it was not saved. With the sheet closed, the user cannot
  // submit it a second time.
  EXPECT_EQ(app.state->data().shifts.size(), 1u);
  EXPECT_EQ(window.host()->messageText(), "Changes cannot be saved until a backup is restored.");

  QTest::mouseClick(visibleButtonIn(card, "Pay in/out"), Qt::LeftButton);
  window.settle();
  submit("amountField", "5", "Save");
  EXPECT_EQ(window.host()->layerCount(), 0);
  EXPECT_EQ(app.state->data().shifts[0].moves.size(), 1u);
  EXPECT_TRUE(window.host()->messageIsError());

  QTest::mouseClick(visibleButtonIn(card, "Close shift"), Qt::LeftButton);
  window.settle();
  // The 10.00 float less the 5.00 paid out leaves 5.00, so this count balances. The message is
  // still an error below, because the save failed.
  submit("countedField", "5", "Close shift");
  EXPECT_EQ(window.host()->layerCount(), 0);
  EXPECT_FALSE(app.state->data().shifts[0].isOpen());
  EXPECT_EQ(window.host()->messageText(),
            "Shift closed. The drawer balances.\nChanges cannot be saved until a backup is restored.");
  EXPECT_TRUE(window.host()->messageIsError());
  delete page;
}

// A write that fails (shifts.json cannot be replaced) after the shift action was done: the sheet
// closes, and the failure is shown and logged, within the close's own message too.
TEST(DrawerCard, AWriteThatFailsIsShownAndLogged) {
  ReportsFixture f;
  // A directory under the temporary file's name makes writing that file fail. It is created after
  // a good load, so saves are not blocked and the write is really attempted.
  std::filesystem::create_directories(f.app.folder() + "/varnel/shifts.json.json.tmp");
  DrawerCard* card = f.page->drawerCard();
  f.click(visibleButtonIn(card, "Open shift"));
  f.submitSheet("floatField", "10", "Open shift");
  EXPECT_EQ(f.host()->layerCount(), 0);
  EXPECT_EQ(f.app.state->data().shifts.size(), 1u);
  EXPECT_TRUE(f.host()->messageText().startsWith("Something went wrong: ")) << f.host()->messageText().toStdString();
  EXPECT_TRUE(f.host()->messageIsError());
  EXPECT_EQ(f.app.log.failures(), 1u);

  f.click(visibleButtonIn(card, "Close shift"));
  f.submitSheet("countedField", "10", "Close shift");
  EXPECT_EQ(f.host()->layerCount(), 0);
  EXPECT_FALSE(f.app.state->data().shifts[0].isOpen());
  EXPECT_TRUE(f.host()->messageText().startsWith("Shift closed. The drawer balances.\nSomething went wrong: "))
      << f.host()->messageText().toStdString();
  // The directory is still there, so the close fails to write as well. The count is cumulative:
  // one failure from opening, one from closing.
  EXPECT_EQ(f.app.log.failures(), 2u);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// In Arabic the best sellers and the low-stock list draw a product's name as typed: "-Minus name"
// keeps its dash in front.
TEST(ReportsRightToLeft, ProductNamesReadAsTyped) {
  // A leading dash has no direction of its own, so in a right-to-left paragraph it would be drawn
  // at the far side of a Latin name, as "Minus name-".
  testing::AppLayoutDirection rtl(Qt::RightToLeft);
  TestApp app(testing::languageSetup("ar", VARNEL_SOURCE_DIR));
  app.writeSetUpSettings();
  app.state->startLoad();
  const QString name = QStringLiteral("-Minus name");
  Product low(name.toStdString(), 250);
  // A stock of 1 against a limit of 5 puts the product in the low-stock list; the sale below puts
  // the same name among the best sellers.
  low.stock = 1;
  low.lowStockAt = 5;
  ASSERT_TRUE(app.state->saveProduct(low).ok());
  Sale sale = makeSale(makeLocalTime(2025, 3, 5, 9, 15), 250);
  sale.lines[0].productId = low.id;
  sale.lines[0].name = name.toStdString();
  // Added before the page exists, so its first report includes the sale and no notify() is needed.
  app.state->dataToLayOut().sales.push_back(sale);
  TestWindow window(1280, 900, &app.state->translator());
  window.window()->setLayoutDirection(Qt::RightToLeft);
  auto* page = new ReportsPage(*app.context, [] { return makeLocalTime(2025, 3, 5, 16); });
  window.window()->layout()->addWidget(page);
  window.settle();
  ASSERT_TRUE(page->report());
  EXPECT_TRUE(testing::showsText(page->findChild<QWidget*>(QStringLiteral("bestSellersCard")), name));
  EXPECT_TRUE(testing::showsText(page->lowStockCard(), name));
  delete page;
}

}  // namespace
}  // namespace varnel
