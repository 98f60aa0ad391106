#include "receipt/pdf_printing.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>

#include "receipt/receipt_pdf.h"
#include "receipt/receipt_test_util.h"
#include "testsupport/needed_tool.h"

namespace varnel {
namespace {

// The PDF printer that scripts/cups-server.sh sets up on a local CUPS server.
constexpr const char* kTestPrinter = "VarnelPDF";

// Where cups-pdf writes what it prints: its "Out" setting, with ${HOME} the printing user's home.
QString cupsPdfFolder() {
  QString out = QStringLiteral("${HOME}/PDF");
  QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
  if (conf.open(QIODevice::ReadOnly)) {
    for (const QByteArray& raw : conf.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      if (line.startsWith(QStringLiteral("Out "))) out = line.mid(4).trimmed();
    }
  }
  const passwd* user = getpwuid(getuid());
  return out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(user ? user->pw_dir : ""));
}

class PdfPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::loadAppFonts();
    VARNEL_NEED_TOOL(!QPrinterInfo::printerInfo(QString::fromLatin1(kTestPrinter)).isNull(),
                     "A CUPS server with the printer " << kTestPrinter
                         << " (scripts/cups-server.sh start)");
    // No dialog in tests: the chooser picks the test printer, or cancels.
    printer.setPrinterChooser([this](QPrinter& p, std::function<void(bool)> chosen) {
      p.setPrinterName(QString::fromLatin1(kTestPrinter));
      ++asked;
      chosen(accept);
    });
  }
  PrintService::Outcome print(const ReceiptData& receipt) {
    const std::string pdf = buildReceiptPdf(receipt, Translator(), receiptLookFor(Translator()),
                                            makeLocalTime(2025, 3, 5, 10, 30));
    std::optional<PrintService::Outcome> outcome;
    printer.printPdf(receiptFileName(receipt), pdf, [&](PrintService::Outcome o) { outcome = o; });
    EXPECT_TRUE(outcome.has_value()) << "the printer answers once the job is handed over";
    return outcome.value_or(PrintService::Outcome{});
  }
  QtPdfPrinter printer;
  bool accept = true;
  int asked = 0;
};

TEST_F(PdfPrinting, TheJobArrivesOnPaperAsWideAsTheReceipt) {
  ReceiptData receipt = testing::coffeeReceipt();
  // A number of its own, so that this run's job is told apart from earlier ones.
  receipt.sale.number = "S-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
  const PrintService::Outcome outcome = print(receipt);
  EXPECT_TRUE(outcome.printed);
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(asked, 1);

  const QDir folder(cupsPdfFolder());
  QString found;
  const bool arrived = QTest::qWaitFor(
      [&] {
        const QStringList files = folder.entryList(
            {QString::fromStdString(receipt.sale.number) + "*.pdf"}, QDir::Files);
        if (!files.isEmpty()) found = folder.filePath(files.front());
        return !found.isEmpty();
      },
      30000);
  ASSERT_TRUE(arrived) << "no job arrived in " << folder.path().toStdString();
  // The printer writes the file in steps: it is whole once it ends with the PDF end marker and
  // reads as a PDF.
  std::optional<testing::PdfInfo> info;
  const bool whole = QTest::qWaitFor(
      [&] {
        QFile file(found);
        if (!file.open(QIODevice::ReadOnly) || file.size() < 16) return false;
        file.seek(file.size() - 16);
        if (!file.read(16).contains("%%EOF")) return false;
        info = testing::pdfInfo(found.toStdString());
        return info.has_value();
      },
      30000);
  ASSERT_TRUE(whole) << found.toStdString() << " was never written whole";
  ASSERT_GE(info->pages.size(), 1u);
  // The print system sizes paper in whole points.
  EXPECT_NEAR(info->pages[0].first, receiptPageWidthPt(80), 1.0);
  EXPECT_GT(info->pages[0].second, info->pages[0].first);  // as tall as the receipt, not a sheet
  EXPECT_LT(info->pages[0].second, 842);
  QFile::remove(found);
}

TEST_F(PdfPrinting, ACancelledDialogPrintsNothing) {
  accept = false;
  const PrintService::Outcome outcome = print(testing::coffeeReceipt());
  EXPECT_FALSE(outcome.printed);
  EXPECT_FALSE(outcome.error);
}

TEST(PdfPrintingPages, BytesThatAreNoPdfAreAnError) {
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("varnel-never.pdf")));
  EXPECT_THROW(printPdfPages(printer, "not a pdf"), std::runtime_error);
}

}  // namespace
}  // namespace varnel
