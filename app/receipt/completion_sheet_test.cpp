/*
 * Opens the sheet for a stored sale in a test window and checks what it shows, how it closes and
 * what its PDF and print buttons report. The fixture's helpers look into the host's top layer, and
 * those that open, click or type let the window settle before returning. Save and print requests
 * are only recorded, in `app.files.saves` and `app.printing.jobs`. A test plays the answer of the
 * dialog or the printer by calling the entry's `done`, and so decides whether it comes before or
 * after the sheet has closed.
 */
#include "receipt/completion_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "frame/frame_test_util.h"
#include "frame/ui_context_test_util.h"
#include "receipt/receipt_test_util.h"
#include "receipt/receipt_view.h"

namespace varnel {
namespace {

using testing::TestWindow;

class CompletionSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::loadAppFonts();
    app.writeSetUpSettings();
    app.state->startLoad();
    window = std::make_unique<TestWindow>(1280, 720, &app.state->translator());
  }
  // With `handOver`, typed text is handed to `typed` (the till's search field).
  void open(const Sale& sale, bool handOver = false) {
    // Stays an empty function without `handOver`, which is the case where typing must leave the
    // sheet alone.
    std::function<void(const QString&)> typedAway;
    if (handOver) {
      typedAway = [this](const QString& text) {
        // The sheet has gone, and its `closed` has run, by the time the text is handed over.
        const bool open = window->host()->layerCount() > 0;
        // The count of `closed` goes in front of the text, so one string proves the order of the
        // two callbacks: a leading 0 would mean that the text came first.
        typed.push_back(QString::number(closed) + QStringLiteral(":") + text +
                        (open ? QStringLiteral(" (sheet still open)") : QString()));
      };
    }
    showSaleCompleteDialog(*app.context, window->screen(), sale, [this] { ++closed; }, typedAway);
    TestWindow::settle();
  }
  void key(char c, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the native window, not to a chosen widget, so Qt delivers it by focus as it
    // does for a real keyboard.
    QTest::keyClick(window->window()->windowHandle(), c, modifiers);
    TestWindow::settle();
  }
  // Null when no layer is open as well as when the top layer has no child of that name and type.
  template <class W = QWidget> W* find(const char* name) const {
    QWidget* top = window->host()->topLayer();
    return top ? top->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  void click(const char* name) {
    auto* button = find<QPushButton>(name);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    TestWindow::settle();
  }
  QString message() const {
    return window->host()->messageBar() ? window->host()->messageText() : QString();
  }
  static Sale cashSale() {
    Sale sale = testing::coffeeReceipt().sale;
    sale.number = "S-000007";
    return sale;
  }
  testing::TestApp app;
  std::unique_ptr<TestWindow> window;
  // Counts over the whole test, not per sheet: a test that opens two sheets sees the sum.
  int closed = 0;
  std::vector<QString> typed;
};

TEST_F(CompletionSheet, SaleShowsTheChangeAndCloses) {
  open(cashSale());
  auto* change = find<QLabel>("giveChange");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->text(), QStringLiteral("Give change: $8.12"));
  EXPECT_NE(find<ReceiptCard>("receiptCard"), nullptr);
  EXPECT_EQ(find<QPushButton>("closeSaleComplete")->text(), QStringLiteral("New sale"));
  click("closeSaleComplete");
  EXPECT_EQ(window->host()->layerCount(), 0);
  EXPECT_EQ(closed, 1);
}

// German has the longest labels; in a phone-wide window no action may show a label cut short.
TEST_F(CompletionSheet, NarrowGermanBarShowsWholeLabelsOrIconsOnly) {
  ASSERT_TRUE(app.state->setLanguage("de").ok());
  // Replaces the 1280-wide window from SetUp. The language is already German here, before the
  // sheet is built.
  window = std::make_unique<TestWindow>(360, 740, &app.state->translator());
  open(cashSale());
  for (const char* name : {"savePdf", "printReceipt", "closeSaleComplete"}) {
    auto* button = find<QPushButton>(name);
    ASSERT_NE(button, nullptr) << name;
    // A button shrunk to its icon has only the tooltip left to say what it does.
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
    if (button->text().isEmpty()) continue;  // shrunk to its icon
    const QFontMetrics metrics(button->font());
    // The least width that can work, without padding or the gap between icon and text: a text of
    // 90 pixels with a 20-pixel icon needs at least 110. The size hint below adds what the style
    // wants around them.
    const int needed = metrics.horizontalAdvance(button->text()) + button->iconSize().width();
    EXPECT_LE(needed, button->width()) << name << ": " << button->text().toStdString();
    EXPECT_GE(button->width(), button->sizeHint().width()) << name;
  }
}

TEST_F(CompletionSheet, RefundHasNoChangeLineAndSaysDone) {
  Sale refund = cashSale();
  refund.kind = SaleKind::refund;
  // The copied sale still carries the cash sale's change, so it is cleared along with the change
  // of kind.
  refund.change = 0;
  open(refund);
  EXPECT_EQ(find<QLabel>("giveChange"), nullptr);
  EXPECT_EQ(find<QPushButton>("closeSaleComplete")->text(), QStringLiteral("Done"));
  ReceiptCard* card = find<ReceiptCard>("receiptCard");
  ASSERT_NE(card, nullptr);
  const auto& rows = card->view()->rows();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ReceiptRow& r) { return r.label == "REFUND"; }));
  QTest::keyClick(window->host()->topLayer(), Qt::Key_Escape);
  TestWindow::settle();
  EXPECT_EQ(closed, 1);
}

TEST_F(CompletionSheet, SavePdfSaysSavedOnlyOnceTheBytesAreWritten) {
  open(cashSale());
  click("savePdf");
  // ASSERT, not EXPECT, because the lines below index the first entry.
  ASSERT_EQ(app.files.saves.size(), 1u);
  EXPECT_EQ(app.files.saves[0].proposedName, "S-000007.pdf");
  EXPECT_EQ(app.files.saves[0].bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(message(), QString());  // not before the dialog has written them

  SaveFileOutcome saved;
  saved.savedPath = "/somewhere/S-000007.pdf";
  app.files.saves[0].done(saved);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Receipt saved."));
  EXPECT_FALSE(window->host()->messageIsError());

  // Dismissed: nothing. A failed write: the error, and the sheet stays.
  window->host()->showMessage(QString(), false);
  // Each click adds a request, so this one is `saves[1]` and the one after it `saves[2]`.
  click("savePdf");
  // An outcome with neither a path nor an error is how a dismissed dialog answers.
  app.files.saves[1].done(SaveFileOutcome{});
  TestWindow::settle();
  EXPECT_NE(message(), QStringLiteral("Receipt saved."));
  click("savePdf");
  SaveFileOutcome failed;
  failed.error = std::make_exception_ptr(std::runtime_error("disk full"));
  app.files.saves[2].done(failed);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Something went wrong: disk full"));
  EXPECT_EQ(window->host()->layerCount(), 1);
}

TEST_F(CompletionSheet, PrintHandsTheSamePdfToThePrinterEachTime) {
  open(cashSale());
  click("printReceipt");
  // The first job has not been answered yet; a second click must still send a job of its own.
  click("printReceipt");
  ASSERT_EQ(app.printing.jobs.size(), 2u);
  for (const auto& job : app.printing.jobs) {
    EXPECT_EQ(job.name, "S-000007.pdf");
    EXPECT_EQ(job.pdf.substr(0, 5), "%PDF-");
  }
  PrintService::Outcome failed;
  failed.error = std::make_exception_ptr(std::runtime_error("printer offline"));
  app.printing.jobs[1].done(failed);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Something went wrong: printer offline"));
  EXPECT_EQ(window->host()->layerCount(), 1);
}

TEST_F(CompletionSheet, AKeyThatTypesTextClosesTheSheetAndIsHandedOn) {
  open(cashSale(), true);
  // Keys that type nothing stay with the sheet.
  key(' ');
  key('p', Qt::ControlModifier);
  EXPECT_EQ(window->host()->layerCount(), 1);
  EXPECT_TRUE(typed.empty());
  // Also with the focus on one of its buttons.
  click("printReceipt");
  key('5');
  EXPECT_EQ(window->host()->layerCount(), 0);
  EXPECT_EQ(closed, 1);
  // "1:5" reads as: `closed` had run once, then the text "5" arrived, and no layer was left, or
  // the suffix would follow.
  EXPECT_EQ(typed, (std::vector<QString>{QStringLiteral("1:5")}));

  // Where nobody takes the text (a refund's sheet), typing does nothing.
  Sale refund = cashSale();
  refund.kind = SaleKind::refund;
  refund.change = 0;
  open(refund);
  key('5');
  EXPECT_EQ(window->host()->layerCount(), 1);
  // Still the 1 from the first sheet, since the refund's sheet has not closed.
  EXPECT_EQ(closed, 1);
}

// The receipt of a stored sale is saved or printed whether or not its sheet is still open when
// the dialog or the printer answers; what they say shows over the window.
TEST_F(CompletionSheet, ASaveOrPrintThatEndsAfterTheSheetClosedIsStillReported) {
  open(cashSale());
  click("savePdf");
  click("printReceipt");
  ASSERT_EQ(app.files.saves.size(), 1u);
  ASSERT_EQ(app.printing.jobs.size(), 1u);
  click("closeSaleComplete");
  // Both requests are still unanswered at this point, so each `done` below runs with no sheet on
  // the window.
  ASSERT_EQ(window->host()->layerCount(), 0);

  SaveFileOutcome saved;
  saved.savedPath = "/somewhere/S-000007.pdf";
  app.files.saves[0].done(saved);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Receipt saved."));
  PrintService::Outcome failed;
  failed.error = std::make_exception_ptr(std::runtime_error("printer offline"));
  app.printing.jobs[0].done(failed);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Something went wrong: printer offline"));
}

}  // namespace
}  // namespace varnel
