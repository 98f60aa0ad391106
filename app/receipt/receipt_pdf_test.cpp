/*
 * Builds receipts as PDF files in a temporary folder and reads them back with the command-line
 * tools pdfinfo, pdfimages and pdftoppm, so the finished document is what gets checked. The
 * expected picture is rendered separately from the same rows, look and width, then compared with
 * what the file holds. Page sizes, document fields, slices, page breaks and independence from the
 * app theme are covered. The tools have to be installed, or the reads come back empty and the
 * tests that need them fail.
 */
#include "receipt/receipt_pdf.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "frame/frame_test_util.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"
#include "receipt/receipt_test_util.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::coffeeReceipt;
using testing::longReceipt;

const Translator kEnglish;

// GoogleTest makes a new fixture for each test, so each has its own folder and file names need to
// differ only within one test.
class ReceiptPdf : public ::testing::Test {
 protected:
  // Fonts decide where lines wrap and how tall rows are, so they are registered before any layout
  // is measured. Repeated calls do nothing, as loadAppFonts keeps a static flag.
  void SetUp() override { testing::loadAppFonts(); }
  std::string writePdf(const ReceiptData& receipt, const std::string& name = "r.pdf",
                       const Translator& translator = kEnglish) {
    const std::string path = dir.file(name);
    testing::writeFileBytes(path, buildReceiptPdf(receipt, translator, receiptLookFor(translator), created));
    return path;
  }
  // The picture the PDF should hold: the whole receipt, framed by 8 on every side, at 3x.
  QImage picture(const ReceiptData& receipt, const Translator& translator = kEnglish) {
    // For 58 mm paper the rows get 230 - 16 = 214 logical pixels, and the frame brings the picture
    // back to 230 * 3 = 690 pixels across. The 16, 8 and 3 are written out, so a change to the
    // padding or capture ratio in the header has to be made here too.
    const int w = receiptRenderWidth(receipt.settings.receiptWidthMm);
    ReceiptLayout layout(buildReceiptRows(receipt, translator), receiptLookFor(translator), w - 16);
    return renderReceiptImage(layout, 8, 0, layout.height() + 16, 3);
  }
  testing::TempDir dir;
  // Two days after the sale time in coffeeReceipt, so a creation date taken from the sale would
  // not pass.
  LocalTime created = makeLocalTime(2025, 3, 5, 10, 30, 15);
};

TEST_F(ReceiptPdf, PageIsThePaperWidthAndThePictureFillsItBetweenTheMargins) {
  struct Case {
    int64_t mm;
    double pageWidth;
    int pictureWidth;
  } cases[] = {{58, 164.41, 690}, {80, 226.77, 930}};
  for (const Case& c : cases) {
    ReceiptData r = coffeeReceipt();
    r.settings.receiptWidthMm = c.mm;
    const std::string path = writePdf(r, "w" + std::to_string(c.mm) + ".pdf");
    const auto info = testing::pdfInfo(path);
    ASSERT_TRUE(info) << "pdfinfo could not read the PDF";
    ASSERT_EQ(info->pages.size(), 1u);
    EXPECT_NEAR(info->pages[0].first, c.pageWidth, 0.006) << c.mm;
    const auto images = testing::pdfImageSizes(path);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].first, c.pictureWidth);
    const QImage expected = picture(r);
    EXPECT_EQ(images[0].second, expected.height());
    // The page is as tall as the picture scaled to the printable width, plus the two margins.
    const double w = c.mm * 72 / 25.4;
    // 11.3386 points is 4 mm, both margins together. On 58 mm paper 153.07 points carry 690
    // pixels, so a picture 1,500 pixels high would need 332.8 + 11.3 = 344.1 points of page.
    const double h = (w - 11.338582677165356) * images[0].second / images[0].first + 11.338582677165356;
    EXPECT_NEAR(info->pages[0].second, h, 0.01);
    EXPECT_GT(info->pages[0].second, 200);  // a real receipt, not an empty page
  }
}

TEST_F(ReceiptPdf, DocumentInformationNamesTheStoreAndTheSale) {
  ReceiptData refund = coffeeReceipt();
  refund.sale.kind = SaleKind::refund;
  refund.sale.number = "R-000003";
  // The accent and the ampersand must both come back unchanged in the Author field.
  refund.settings.storeName = "Caf\u00e9 Sol & Sons";
  const auto info = testing::pdfInfo(writePdf(refund));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fields.at("Title"), "REFUND R-000003");
  EXPECT_EQ(info->fields.at("Author"), "Caf\u00e9 Sol & Sons");
  EXPECT_EQ(info->fields.at("Creator"), "Varnel by Halvorn");
  // The first 19 characters end at the seconds, which leaves any time zone suffix out of the
  // comparison.
  EXPECT_EQ(info->fields.at("CreationDate").substr(0, 19), "2025-03-05T10:30:15");
  EXPECT_EQ(receiptFileName(refund), "R-000003.pdf");

  // The title is translated with the rest of the receipt.
  const auto german = testing::germanTranslator(R"({"TAX INVOICE":"RECHNUNG"})");
  const auto translated = testing::pdfInfo(writePdf(coffeeReceipt(), "de.pdf", *german));
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->fields.at("Title"), "RECHNUNG S-000042");
}

TEST_F(ReceiptPdf, RenderedBackThePageShowsThePicture) {
  for (int64_t mm : {80, 58}) {
    ReceiptData r = coffeeReceipt();
    r.settings.receiptWidthMm = mm;
    const std::string path = writePdf(r, "back" + std::to_string(mm) + ".pdf");
    const QImage expected = picture(r);
    // A resolution at which the printable width is exactly the picture's width in pixels.
    const double printable = receiptPageWidthPt(mm) - 2 * kReceiptPdfMarginPt;
    // For 58 mm paper this is 690 * 72 / 153.07, about 324.6 dpi, so one picture pixel lands on
    // one page pixel.
    const double dpi = expected.width() * 72.0 / printable;
    QImage page = testing::renderPdfPage(path, 1, dpi, dir.path()).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the PDF";

    QImage want(page.size(), QImage::Format_RGB32);
    want.fill(Qt::white);
    {
      QPainter p(&want);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      const double margin = kReceiptPdfMarginPt * dpi / 72.0;
      QImage plain = expected;
      // The target rectangle is in page pixels, so the copy gets a ratio of 1 whatever ratio the
      // rendered picture carries.
      plain.setDevicePixelRatio(1);
      p.drawImage(QRectF(margin, margin, expected.width(), expected.height()), plain);
    }
    ASSERT_NEAR(page.width(), want.width(), 1);
    // Compared at half the resolution, so that the fraction of a pixel by which the margin
    // shifts the picture does not count.
    page = page.scaled(page.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Takes the size page has after halving. Scaling want before page would leave the two with
    // different sizes, and the loop below would read outside the smaller one.
    want = want.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int64_t sum = 0, far = 0, ink = 0;
    for (int y = 0; y < want.height(); ++y) {
      for (int x = 0; x < want.width(); ++x) {
        const int a = qGray(page.pixel(x, y)), b = qGray(want.pixel(x, y));
        sum += std::abs(a - b);
        if (std::abs(a - b) > 96) ++far;
        if (b < 128) ++ink;
      }
    }
    // The mean grey difference must stay below 5 of 255, and fewer than 1 pixel in 100 may differ
    // by more than 96. The ink count keeps two blank images from passing as equal.
    const double pixels = static_cast<double>(want.width()) * want.height();
    EXPECT_GT(ink, 1000) << "the picture holds text";
    EXPECT_LT(sum / pixels, 5.0) << mm;
    EXPECT_LT(far / pixels, 0.01) << mm;
  }
}

TEST_F(ReceiptPdf, ATallReceiptIsRenderedWholeInSlices) {
  // 58 mm paper: about 4,000 logical pixels of rows per 100 lines, so 200 lines pass the 6,000
  // pixel capture limit and still fit one page.
  const ReceiptData r = longReceipt(200, 58);
  const std::string path = writePdf(r, "tall.pdf");
  const auto info = testing::pdfInfo(path);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->pages.size(), 1u);
  const auto images = testing::pdfImageSizes(path);
  ASSERT_GT(images.size(), 1u) << "cut into slices";
  int total = 0;
  for (const auto& [w, h] : images) {
    EXPECT_EQ(w, 690);
    EXPECT_LE(h, 6000 * 3);
    total += h;
  }
  ReceiptLayout layout(buildReceiptRows(r, kEnglish), receiptLookFor(kEnglish), 214);
  // The slices must add up to the uncut layout plus its frame, so a row lost or repeated at a cut
  // would show in the sum.
  EXPECT_NEAR(total, (layout.height() + 16) * 3, 1) << "every row reached the page";
  const double w = receiptPageWidthPt(58);
  EXPECT_NEAR(info->pages[0].second, (w - 11.338582677165356) * total / 690 + 11.338582677165356, 0.06);
}

TEST_F(ReceiptPdf, AReceiptTallerThanAPdfPageGoesOnMorePages) {
  // At about 4,000 logical pixels per 100 lines, 600 lines make some 72,000 picture pixels, or
  // 15,970 points at 153.07 points per 690 pixels. That is more than the 14,400 one page may have.
  const ReceiptData r = longReceipt(600, 58);
  const std::string path = writePdf(r, "pages.pdf");
  const auto info = testing::pdfInfo(path);
  ASSERT_TRUE(info);
  ASSERT_GE(info->pages.size(), 2u);
  int total = 0;
  for (const auto& [w, h] : testing::pdfImageSizes(path)) total += h;
  double printedHeight = 0;
  for (const auto& [w, h] : info->pages) {
    EXPECT_NEAR(w, 164.41, 0.006);
    EXPECT_LE(h, 14400.0);
    // Each page has its own top and bottom margin, so both come off before the heights are summed.
    printedHeight += h - 2 * kReceiptPdfMarginPt;
  }
  ReceiptLayout layout(buildReceiptRows(r, kEnglish), receiptLookFor(kEnglish), 214);
  EXPECT_NEAR(total, (layout.height() + 16) * 3, 1);
  EXPECT_NEAR(printedHeight, (164.41 - 11.3386) * total / 690, 0.5);
}

TEST_F(ReceiptPdf, ThePictureIgnoresTheAppTheme) {
  const ReceiptData r = coffeeReceipt();
  const QImage light = picture(r);
  applyTheme(darkTheme());
  const QImage dark = picture(r);
  // The light theme is put back before the checks, so a failed comparison does not leave later
  // tests in the dark one.
  applyTheme(lightTheme());
  EXPECT_EQ(light, dark);
  // Pixel (1, 1) lies in the margin, clear of text, so it shows the background colour alone.
  EXPECT_EQ(light.pixel(1, 1), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace varnel
