// A sale through the window from the scan to the saved receipt, and the folder read afresh.
#include <gtest/gtest.h>

#include <QLabel>

#include "frame/qt_services.h"
#include "receipt/receipt_pdf.h"
#include "receipt/receipt_test_util.h"
#include "till/payment_test_util.h"

namespace varnel {
namespace {

using testing::TestWindow;

// Adds nothing to the shared fixture; the subclass gives these tests a suite name of their own.
class PaymentCheckout : public testing::PaymentFixture {};

TEST_F(PaymentCheckout, ScanPayPartCardPartCashSaveTheReceiptAndReadItBack) {
  testing::loadAppFonts();
  // Kept because its id finds the same product again in the reloaded data at the end.
  auto beans = stocked("Coffee beans", 1299, "4006381333931");
  stocked("Tea", 450, "5012345678900");
  ASSERT_TRUE(app.state->addByCode("4006381333931"));  // the scanner's read
  ASSERT_TRUE(app.state->addByCode("5012345678900"));
  pay();

  // 17.49 due: 10.00 on the card, then 10.00 in cash.
  click("method_card");
  typeAmount(QStringLiteral("10"));
  click("addPayment");
  // Adding the card payment refills the field with what is still due: 17.49 - 10.00 = 7.49. The
  // change of 2.51 checked below is 10.00 - 7.49.
  EXPECT_EQ(amount()->text(), QStringLiteral("7.49"));
  click("method_cash");
  typeAmount(QStringLiteral("10"));
  EXPECT_EQ(label("changeToGive"), QStringLiteral("Change to give: $2.51"));
  // Return completes the sale with the cash still in the field; it was never added with
  // "addPayment".
  QTest::keyClick(amount(), Qt::Key_Return);
  TestWindow::settle();

  ASSERT_EQ(app.state->data().sales.size(), 1u);
  const Sale sale = app.state->data().sales.back();
  EXPECT_EQ(sale.number, "S-000001");
  EXPECT_EQ(label("giveChange"), QStringLiteral("Give change: $2.51"));

  // Save PDF: the dialog writes the bytes atomically where the user chose.
  click("savePdf");
  // The fake file service only records the request, so the test plays the dialog's part: it writes
  // the bytes and then reports the path through done().
  ASSERT_EQ(app.files.saves.size(), 1u);
  EXPECT_EQ(app.files.saves[0].proposedName, "S-000001.pdf");
  const std::string path = app.folder() + "/S-000001.pdf";
  writeFileAtomically(QString::fromStdString(path), app.files.saves[0].bytes);
  SaveFileOutcome saved;
  saved.savedPath = path;
  app.files.saves[0].done(saved);
  TestWindow::settle();
  EXPECT_EQ(message(), QStringLiteral("Receipt saved."));
  const auto info = testing::pdfInfo(path);
  ASSERT_TRUE(info) << "pdfinfo could not read the saved receipt";
  ASSERT_EQ(info->pages.size(), 1u);
  EXPECT_NEAR(info->pages[0].first, 226.77, 0.006);
  EXPECT_EQ(info->fields.at("Title"), "RECEIPT S-000001");
  EXPECT_EQ(info->fields.at("Author"), "Test shop");
  EXPECT_EQ(info->fields.at("Creator"), "Varnel by Halvorn");

  click("closeSaleComplete");
  // Both callbacks wait for the completion sheet to close, and afterSale comes before refocus, the
  // order payCart promises.
  EXPECT_EQ(events, (std::vector<std::string>{"afterSale", "refocus"}));

  // The folder read afresh holds the sale and the stock it took.
  AppServices services;
  const std::string folder = app.folder();
  services.appSupportFolder = [folder]() -> std::optional<std::string> { return folder; };
  services.clock = [] { return makeLocalTime(2025, 3, 5, 10, 30); };
  services.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
  services.readAsset = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  services.debugLog = [](const std::string&) {};
  // A second state shares nothing with the first but the folder, so what it holds must have come
  // from disk.
  AppState fresh(std::move(services));
  fresh.startLoad();
  ASSERT_FALSE(fresh.loadError().has_value());
  ASSERT_EQ(fresh.data().sales.size(), 1u);
  const Sale& stored = fresh.data().sales.back();
  EXPECT_EQ(stored.number, "S-000001");
  EXPECT_EQ(stored.total(), 1749);
  // Cash is stored as the 7.49 it covered, not the 10.00 handed over, so the payments add up to
  // the total of 1749 and the change stands apart. The comparison is order-sensitive: cash comes
  // first although the card was entered first.
  EXPECT_EQ(stored.payments, (std::vector<Payment>{{PayMethod::cash, 749}, {PayMethod::card, 1000}}));
  EXPECT_EQ(stored.change, 251);
  EXPECT_DOUBLE_EQ(fresh.data().products.find(beans->id)->stock, 99);
}

}  // namespace
}  // namespace varnel
