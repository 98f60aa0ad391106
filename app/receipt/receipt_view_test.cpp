/*
 * Checks the receipt from its rows to its pixels: the wording of the change row, glyph coverage in
 * each language, sides and reading order for right-to-left, wrapping at a narrow width, and the
 * card's paper look under a dark theme. Most tests start from the same sample receipt, alter the
 * fields they are about and lay it out at a fixed width. Results are read from text layouts,
 * recorded text or the span of dark columns in a rendered image. Tests that measure or draw text
 * load the app fonts first.
 */
#include "receipt/receipt_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include "frame/drawn_text_test_util.h"
#include "frame/frame_test_util.h"
#include "frame/qt_services.h"
#include "frame/theme.h"
#include "receipt/receipt_test_util.h"

namespace varnel {
namespace {

using testing::coffeeReceipt;

// The darkest column band of the picture: where the ink of a row lies across the width.
std::pair<int, int> inkSpan(const QImage& image) {
  // An image without ink returns {width, -1}, so first is greater than last. The threshold of 128
  // counts the receipt's ink, with a grey value of about 23, but not the divider rule at about
  // 162.
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST(ReceiptRows, ChangeIsTheMoneyHandedBackInEveryLanguage) {
  // The receipt's "Change" read "Ändern" (the settings button's verb) in German, in every language.
  const AssetReader assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  const ReceiptData sale = coffeeReceipt();
  ASSERT_GT(sale.sale.change, 0);
  // The row is looked up by its amount, since its label is what is being tested.
  const std::string changeAmount = formatReceiptMoney(sale, sale.sale.change);
  for (const LanguageOption& language : languageOptions()) {
    Translator translator;
    translator.loadTranslations(language.code, assets);
    const std::vector<ReceiptRow> rows = buildReceiptRows(sale, translator);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const ReceiptRow& r) { return r.value == changeAmount; });
    // Has to stop the test here, because the iterator is dereferenced next.
    ASSERT_NE(row, rows.end()) << language.code;
    EXPECT_EQ(row->label, translator.translateIn("till", "Change")) << language.code;  // as the payment sheet says it
    // English is left out because both contexts start from the same word, "Change".
    if (language.code != "en") {
      EXPECT_NE(row->label, translator.translateIn("settings", "Change")) << language.code;
    }
  }
}

TEST(ReceiptView, EveryLanguageHasAGlyphForEveryCharacter) {
  testing::loadAppFonts();
  const AssetReader assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  ReceiptData sale = coffeeReceipt();
  sale.sale.customerName = "Customer";
  // Several payment methods on one receipt, so that the texts they bring are checked for glyphs
  // too.
  sale.sale.payments = {{PayMethod::cash, 500}, {PayMethod::card, 100}, {PayMethod::mobile, 100},
                        {PayMethod::credit, 100}, {PayMethod::other, 388}};
  sale.sale.taxMode = TaxMode::inclusive;
  ReceiptData refund = sale;
  refund.sale.kind = SaleKind::refund;
  refund.settings.taxId.clear();
  for (const LanguageOption& language : languageOptions()) {
    Translator translator;
    translator.loadTranslations(language.code, assets);
    for (const ReceiptData& receipt : {sale, refund}) {
      const ReceiptLayout layout(buildReceiptRows(receipt, translator), receiptLookFor(translator), 294);
      for (const QTextLayout* text : layout.textLayouts()) {
        for (const QGlyphRun& run : text->glyphRuns()) {
          for (quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is the font's "missing glyph" entry, so a character that no font
            // covers shows up as 0.
            EXPECT_NE(glyph, 0u) << language.code << ": no glyph in \"" << text->text().toStdString()
                                 << "\" (" << run.rawFont().familyName().toStdString() << ")";
          }
        }
      }
    }
  }
}

TEST(ReceiptView, RightToLeftPutsLabelsAtTheRight) {
  testing::loadAppFonts();
  // The value is empty, so all ink in the picture comes from the label.
  const std::vector<ReceiptRow> rows = {
      {ReceiptRow::Kind::pair, "\u0627\u0644\u0645\u062c\u0645\u0648\u0639", "", ReceiptTextStyle::base, 0}};
  auto span = [&](Qt::LayoutDirection direction) {
    ReceiptLayout layout(rows, {currentTheme().fontFamilies, direction}, 300);
    // With no padding and a ratio of 1, image columns equal layout units: below 150 is the left
    // half of the receipt, above it the right half.
    return inkSpan(renderReceiptImage(layout, 0, 0, layout.height(), 1));
  };
  const auto ltr = span(Qt::LeftToRight);
  const auto rtl = span(Qt::RightToLeft);
  EXPECT_LT(ltr.first, 5);
  EXPECT_LT(ltr.second, 150);
  EXPECT_GT(rtl.first, 150);
  EXPECT_GT(rtl.second, 290);
}

// On an Arabic receipt a product's and the customer's name read as typed: each text of the receipt
// takes its direction from its own first letter.
TEST(ReceiptView, NamesReadAsTypedRightToLeft) {
  testing::loadAppFonts();
  testing::AppLayoutDirection rtl(Qt::RightToLeft);
  ReceiptData r = coffeeReceipt();
  // A leading minus has no strong direction, so the M decides. If the receipt's direction were
  // imposed on the text, the minus would be drawn at the far end, after "name".
  r.sale.lines[0].name = "-Minus name";
  r.sale.customerName = "-Minus customer";
  Translator arabic;
  // The reader finds no file for any path; the layout is given its right-to-left direction
  // explicitly below.
  arabic.loadTranslations("ar", [](std::string_view) { return std::optional<std::string>(); });
  const ReceiptLayout layout(buildReceiptRows(r, arabic), {currentTheme().fontFamilies, Qt::RightToLeft}, 300);
  testing::TextRecordingDevice device(QSize(300, static_cast<int>(layout.height()) + 1));
  {
    // The inner scope ends the painter before the device's recorded runs are read.
    QPainter painter(&device);
    painter.setLayoutDirection(Qt::RightToLeft);
    layout.paint(painter, QPointF(0, 0));
  }
  const std::vector<QString> lines = testing::seenLines(device.runs());
  auto shown = [&](const QString& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
  };
  EXPECT_TRUE(shown(QStringLiteral("-Minus name")));
  EXPECT_TRUE(shown(QStringLiteral("-Minus customer")));
}

TEST(ReceiptView, LongTextsWrapInsideTheWidth) {
  testing::loadAppFonts();
  ReceiptData r = coffeeReceipt();
  // A single word of 500 letters offers no word boundary, so it fits only by breaking anywhere.
  r.settings.storeName = std::string(500, 'W');
  r.settings.receiptFooter = "Line one\nLine two\n" + std::string(300, 'x');
  r.sale.lines[0].name = std::string(200, 'M');
  r.sale.customerName = std::string(120, 'N');
  const auto rows = buildReceiptRows(r, Translator());
  ReceiptLayout narrow(rows, {currentTheme().fontFamilies, Qt::LeftToRight}, 214);
  ReceiptLayout plain(buildReceiptRows(coffeeReceipt(), Translator()),
                      {currentTheme().fontFamilies, Qt::LeftToRight}, 214);
  // 200 pixels are more than eleven extra lines at 17.55 each.
  EXPECT_GT(narrow.height(), plain.height() + 200);  // wrapped onto many lines, none cut
  for (const QTextLayout* text : narrow.textLayouts()) {
    for (int i = 0; i < text->lineCount(); ++i) {
      EXPECT_LE(text->lineAt(i).naturalTextWidth(), 214.5) << text->text().left(20).toStdString();
    }
  }
  // The framed picture is the layout's height plus 8 above and 8 below.
  const QImage image = renderReceiptImage(narrow, 8, 0, narrow.height() + 16, 1);
  const auto [first, last] = inkSpan(image);
  // Text may occupy columns 8 to 222; one more pixel on each side is allowed for smoothed edges.
  EXPECT_GE(first, 7);
  EXPECT_LE(last, 8 + 214 + 1);
}

TEST(ReceiptView, CardIsPaperInEveryTheme) {
  testing::loadAppFonts();
  applyTheme(darkTheme());
  ReceiptCard card(coffeeReceipt(), Translator());
  card.adjustSize();
  EXPECT_EQ(card.width(), 340);
  // The card is never shown, and grabbing it makes Qt settle its layout, so the view's size is
  // read after this. It must also come before the light theme is put back.
  const QImage shot = card.grab().toImage();
  EXPECT_EQ(card.view()->width(), 300);
  EXPECT_EQ(card.view()->height(), card.view()->heightForWidth(300));
  applyTheme(lightTheme());
  // Row 10 lies in the card's top margin of 18, where no text can be hit.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, 10), QColor(Qt::white));
  const auto [first, last] = inkSpan(shot);
  EXPECT_LT(first, 40);  // dark text on the white card
}

}  // namespace
}  // namespace varnel
