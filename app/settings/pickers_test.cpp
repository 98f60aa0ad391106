/*
 * Drives the two sheets as a user would: a test opens one through pickCurrency or pickLanguage,
 * lets events settle, finds the controls by object name in the top layer, and reads what the
 * callback received. In both fixtures a counter of answers stands beside the last answer, which
 * separates a sheet closed without a choice from one that has not answered. Events must be settled
 * after each opening, click or key before the layers and results are read. The two layout tests at
 * the end use a window of fixed size and measure the widgets instead.
 */
#include "settings/pickers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_test_util.h"
#include "frame/form_controls.h"
#include "settings/setup_values.h"
#include "io/money_text.h"

namespace varnel {
namespace {

using testing::AppFixture;
using testing::inSheet;
using testing::TestWindow;
using testing::visibleButton;

// Built from pointer and size, so the text needs no terminating zero.
const QString kCharactersMessage = QString::fromUtf8(kCurrencyCharactersText.data(),
                                                     kCurrencyCharactersText.size());

// findChildren lists siblings in the order they were added, which lets the tests match a chip's
// index with its place in BuiltInCurrencies.
std::vector<ChoiceChip*> chipsOf(const TestWindow& w) {
  const QList<ChoiceChip*> chips = w.host()->topLayer()->findChildren<ChoiceChip*>();
  return {chips.begin(), chips.end()};
}

void closeWithoutChoice(TestWindow& w, bool escape) {
  if (escape) {
    // The key goes to the widget that has the focus, as a real key press would.
    QTest::keyClick(w.window()->focusWidget(), Qt::Key_Escape);
  } else {
    for (QToolButton* b : w.host()->topLayer()->findChildren<QToolButton*>()) {
      if (b->isVisible()) {
        b->click();
        // Stops after one click: it closes the sheet, and the remaining buttons in the list may go
        // with it.
        break;
      }
    }
  }
  TestWindow::settle();
}

// ---- Currency ---------------------------------------------------------------------------------

TEST(BuiltInCurrencies, TwentyInTheirOrderWithTheSymbolFirst) {
  // The codes are written out here, not read from the array, so a changed order fails the test.
  const std::vector<std::string> codes = {"USD", "EUR", "GBP", "CAD", "AUD", "INR", "PKR",
                                          "BDT", "AED", "SAR", "NGN", "KES", "ZAR", "PHP",
                                          "IDR", "MYR", "TRY", "BRL", "MXN", "JPY"};
  // An ASSERT, because the loop below indexes the array by this list's length.
  ASSERT_EQ(BuiltInCurrencies.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    const Currency& c = BuiltInCurrencies[i];
    EXPECT_EQ(c.code, codes[i]);
    EXPECT_FALSE(c.symbolAfter) << c.code;
    // The comparison binds tighter than the conditional: the expected value is 0 for IDR and JPY
    // and 2 for the rest.
    EXPECT_EQ(c.decimals, c.code == "IDR" || c.code == "JPY" ? 0 : 2) << c.code;
  }
  EXPECT_EQ(BuiltInCurrencies[3].symbol, "CA$");
  EXPECT_EQ(BuiltInCurrencies[7].symbol, "\u09F3");
  EXPECT_EQ(BuiltInCurrencies[19].symbol, "\u00A5");
}

class CurrencySheetTest : public ::testing::Test {
 protected:
  void open(const Currency& current) {
    pickCurrency(w.screen(), app.ctx, current, [this](std::optional<Currency> c) {
      ++answers;
      result = std::move(c);
    });
    TestWindow::settle();
    // One layer means the sheet is open and that nothing from an earlier opening in the same test
    // is left under it.
    ASSERT_EQ(w.host()->layerCount(), 1);
  }
  // Setting the text emits textChanged, so the values reach the sheet's input by the same handlers
  // as typing. Without a number the drop-down is left as it is, which lets a test see its starting
  // value.
  void typeCustom(const QString& code, const QString& symbol, std::optional<int> decimals = {}) {
    inSheet<LabeledField>(w, QStringLiteral("customCode"))->edit()->setText(code);
    inSheet<LabeledField>(w, QStringLiteral("customSymbol"))->edit()->setText(symbol);
    if (decimals) {
      auto* box = inSheet<QComboBox>(w, QStringLiteral("customDecimals"));
      box->setCurrentIndex(box->findData(*decimals));
    }
  }
  void use() {
    // In the current language, like every label.
    QPushButton* button = visibleButton(w.host(), app.ctx.qtr("Use this currency"));
    ASSERT_NE(button, nullptr);
    button->click();
    TestWindow::settle();
  }

  // The window is declared after the app and so destroyed before it, while the context its sheets
  // refer to still exists.
  AppFixture app;
  TestWindow w;
  // Counts calls of the callback, those without a choice included; the result alone is empty both
  // before an answer and after a cancelled sheet.
  int answers = 0;
  std::optional<Currency> result;
};

TEST_F(CurrencySheetTest, ChipsShowEveryCurrencyWithTheCurrentOneSelected) {
  Currency current;
  current.code = "CAD";
  current.symbol = "C$";  // a stored symbol of its own: the code decides
  open(current);
  const std::vector<ChoiceChip*> chips = chipsOf(w);
  ASSERT_EQ(chips.size(), 20u);
  EXPECT_EQ(chips[0]->text(), QStringLiteral("USD $"));
  EXPECT_EQ(chips[3]->text(), QStringLiteral("CAD CA$"));
  EXPECT_EQ(chips[19]->text(), QStringLiteral("JPY \u00A5"));
  // CAD stands at index 3, so that chip alone may be selected.
  for (size_t i = 0; i < chips.size(); ++i) EXPECT_EQ(chips[i]->selected(), i == 3) << i;
}

TEST_F(CurrencySheetTest, TappingAChipClosesWithThatBuiltInCurrencyEvenTheSelectedOne) {
  open(Currency{});
  inSheet<ChoiceChip>(w, QStringLiteral("currency-USD"))->click();
  TestWindow::settle();
  EXPECT_EQ(w.host()->layerCount(), 0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, BuiltInCurrencies[0]);

  open(Currency{});
  // A different currency from the first round, so an answer left over from it cannot pass.
  inSheet<ChoiceChip>(w, QStringLiteral("currency-JPY"))->click();
  TestWindow::settle();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, "JPY");
  EXPECT_EQ(result->decimals, 0);
}

TEST_F(CurrencySheetTest, ACustomCodeIsTrimmedAndUpperCased) {
  open(Currency{});
  // Spaces stand on both sides of code and symbol, and 3 differs from the starting 2, so each of
  // the three inputs has to take effect.
  typeCustom(QStringLiteral("  chf "), QStringLiteral(" Fr "), 3);
  use();
  EXPECT_EQ(w.host()->layerCount(), 0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, "CHF");
  EXPECT_EQ(result->symbol, "Fr");
  EXPECT_EQ(result->decimals, 3);
  EXPECT_FALSE(result->symbolAfter);
}

TEST_F(CurrencySheetTest, AnEmptySymbolIsTheCode) {
  open(Currency{});
  typeCustom(QStringLiteral("chf"), QStringLiteral("   "));
  use();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->symbol, "CHF");
  EXPECT_EQ(result->decimals, 2);  // the sheet starts at 2
  // With 2 decimals the amount 123456 reads as 1234.56; the symbol is the code, set before it with
  // a space.
  EXPECT_EQ(formatMoney(123456, *result), "CHF 1,234.56");
}

TEST_F(CurrencySheetTest, ACodeShorterThanTwoCharactersIsRefusedAndTheSheetStays) {
  open(Currency{});
  // Lengths after trimming are 0, 1 and 1; the last has five characters as typed and shows that
  // spaces do not count.
  for (const QString& code : {QString(), QStringLiteral("c"), QStringLiteral("  c  ")}) {
    typeCustom(code, QStringLiteral("Fr"));
    use();
    EXPECT_EQ(w.host()->layerCount(), 1) << code.toStdString();
    EXPECT_EQ(w.host()->messageText(), QStringLiteral("Enter a currency code."));
    EXPECT_TRUE(w.host()->messageIsError());
    // The field still holds exactly what was typed, spaces included: a refusal does not tidy it.
    EXPECT_EQ(inSheet<LabeledField>(w, QStringLiteral("customCode"))->edit()->text(), code);
  }
  // No refusal may reach the callback, not even with an empty answer.
  EXPECT_EQ(answers, 0);
}

TEST_F(CurrencySheetTest, ACodeOrSymbolThatWouldChangeTypedAmountsIsRefused) {
  open(Currency{});
  // A digit is refused wherever it stands, as in "U5D". The signs and the "e" are refused here
  // where they are the whole symbol or code; the last pair shows that the code is checked even
  // when the symbol is a good one.
  const std::vector<std::pair<QString, QString>> refused = {
      {QStringLiteral("CHF"), QStringLiteral("12")},
      {QStringLiteral("ABC"), QStringLiteral(".")},
      {QStringLiteral("ABC"), QStringLiteral("+")},
      {QStringLiteral("ABC"), QStringLiteral("-")},
      {QStringLiteral("ABC"), QStringLiteral("e")},
      {QStringLiteral("U5D"), QString()},  // the code becomes the symbol too
      {QStringLiteral("..."), QStringLiteral("X")},
  };
  for (const auto& [code, symbol] : refused) {
    // All pairs go into one open sheet, so this also shows that a refusal leaves the fields and
    // the button working.
    typeCustom(code, symbol);
    use();
    EXPECT_EQ(w.host()->layerCount(), 1) << code.toStdString() << " " << symbol.toStdString();
    EXPECT_EQ(w.host()->messageText(), kCharactersMessage);
  }
  EXPECT_EQ(answers, 0);
  // Mended, the same sheet takes it; a point beside letters is a real symbol's and is taken.
  typeCustom(QStringLiteral("PEN"), QStringLiteral("S/."));
  use();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->symbol, "S/.");
}

TEST_F(CurrencySheetTest, TheRefusalIsShownTranslated) {
  // The language is set before opening, because the sheet's labels are translated when it is
  // built.
  ASSERT_FALSE(app.state.setLanguage("de").blocked);
  open(Currency{});
  typeCustom(QStringLiteral("CHF"), QStringLiteral("1"));
  use();
  EXPECT_EQ(w.host()->messageText(),
            QStringLiteral("Ein Währungscode oder -symbol darf keine Ziffern enthalten und nicht "
                           "nur aus den Zeichen . , + - e bestehen"));
}

TEST_F(CurrencySheetTest, ClosingWithoutAChoiceGivesNone) {
  for (bool escape : {false, true}) {
    open(Currency{});
    // Filled in but not confirmed with the button: a complete custom currency must still not count
    // as a choice.
    typeCustom(QStringLiteral("CHF"), QStringLiteral("Fr"));
    closeWithoutChoice(w, escape);
    EXPECT_EQ(w.host()->layerCount(), 0);
    EXPECT_FALSE(result.has_value());
  }
  // The result was empty from the start, so this count is what proves that both ways of closing
  // did answer.
  EXPECT_EQ(answers, 2);
}

TEST_F(CurrencySheetTest, EveryOpeningStartsFresh) {
  open(Currency{});
  typeCustom(QStringLiteral("CHF"), QStringLiteral("Fr"), 3);
  closeWithoutChoice(w, false);
  open(Currency{});
  EXPECT_TRUE(inSheet<LabeledField>(w, QStringLiteral("customCode"))->edit()->text().isEmpty());
  EXPECT_TRUE(inSheet<LabeledField>(w, QStringLiteral("customSymbol"))->edit()->text().isEmpty());
  EXPECT_EQ(inSheet<QComboBox>(w, QStringLiteral("customDecimals"))->currentData().toInt(), 2);
  // The fields above show what the new sheet displays; this checks the input behind it, which must
  // not keep the 3 of the closed sheet.
  typeCustom(QStringLiteral("XAU"), QString());
  use();
  EXPECT_EQ(result->decimals, 2);
}

// ---- Language ---------------------------------------------------------------------------------

class LanguageSheetTest : public ::testing::Test {
 protected:
  void open(const std::string& current) {
    pickLanguage(w.screen(), app.ctx, current, [this](std::optional<std::string> code) {
      ++answers;
      result = std::move(code);
    });
    TestWindow::settle();
    ASSERT_EQ(w.host()->layerCount(), 1);
  }

  // The first of the device's languages, fr-CA, is the one the device row shows as "Français".
  AppFixture app{{"fr-CA", "en-US"}};
  TestWindow w;
  int answers = 0;
  std::optional<std::string> result;
};

TEST_F(LanguageSheetTest, TheDeviceRowThenTheSeventeenLanguagesWithTheCurrentSelected) {
  open("ja");
  const QList<RadioRow*> rows = w.host()->topLayer()->findChildren<RadioRow*>();
  // The device row and 17 languages make 18, so option i stands in row i + 1.
  ASSERT_EQ(rows.size(), 18);
  EXPECT_EQ(rows[0]->title(), QStringLiteral("Same as this device"));
  EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("Fran\u00E7ais"));
  const auto options = languageOptions();
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(rows[i + 1]->title().toStdString(), options[i].nativeName);
    EXPECT_EQ(rows[i + 1]->selected(), options[i].code == "ja");
  }
  EXPECT_FALSE(rows[0]->selected());
}

TEST_F(LanguageSheetTest, FollowingTheDeviceSelectsTheFirstRowAndGivesTheEmptyCode) {
  open("");
  auto* device = inSheet<RadioRow>(w, QStringLiteral("language-device"));
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->selected());
  device->click();
  TestWindow::settle();
  EXPECT_EQ(w.host()->layerCount(), 0);
  // Compared with an optional that holds an empty string: following the device is a choice, and
  // differs from no choice at all.
  EXPECT_EQ(result, std::optional<std::string>(""));
}

TEST_F(LanguageSheetTest, ChoosingARowGivesItsCodeAlsoTheCurrentOne) {
  // "ar" is a new choice and "en" the current one. As the two differ, the second round cannot pass
  // on the first one's answer.
  for (const char* code : {"ar", "en"}) {
    open("en");
    inSheet<RadioRow>(w, QStringLiteral("language-") + QLatin1String(code))->click();
    TestWindow::settle();
    EXPECT_EQ(result, std::optional<std::string>(code));
  }
}

TEST_F(LanguageSheetTest, ClosingWithoutAChoiceGivesNone) {
  for (bool escape : {false, true}) {
    open("de");
    closeWithoutChoice(w, escape);
    EXPECT_FALSE(result.has_value());
  }
  // Two calls, with Escape and with the button, each without a code.
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(app.state.data().settings.language, "");  // the sheet itself stores nothing
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// The language sheet is as tall as its rows (up to the sheet's limit), and each row is 56 high
// (72 with a subtitle).
TEST(LanguageSheet, RowsKeepTheirHeightAndTheSheetFitsThem) {
  testing::AppFixture app;
  app.state.startLoad();
  testing::TestWindow w(1280, 720);
  pickLanguage(w.screen(), app.ctx, "en", [](std::optional<std::string>) {});
  testing::TestWindow::settle();
  QWidget* top = w.host()->topLayer();
  ASSERT_NE(top, nullptr);
  auto* english = top->findChild<RadioRow*>(QStringLiteral("language-en"));
  auto* device = top->findChild<RadioRow*>(QStringLiteral("language-device"));
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->height(), 56);
  EXPECT_EQ(device->height(), 72);
  // 18 rows do not fit in 720: the sheet stands at its limit of 90 % and scrolls.
  QWidget* card = nullptr;
  // The card is recognised by a property and not by its name; among several matches the last one
  // is kept.
  for (QFrame* frame : top->findChildren<QFrame*>()) {
    if (frame->property("dialogCard").toBool()) card = frame;
  }
  ASSERT_NE(card, nullptr);
  // The rows need 17 × 56 + 72 = 1024, more than the limit of 0.9 × 720 = 648. The lower bound
  // below catches a card that shrinks well under that limit.
  EXPECT_LE(card->height(), 648);
  EXPECT_GE(card->height(), 600);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// The decimals drop-down lines up with the fields beside it, and its list marks the current value.
TEST(CurrencySheetLayout, DecimalsLineUpAndTheListMarksTheCurrentValue) {
  testing::AppFixture app;
  app.state.startLoad();
  testing::TestWindow w(1280, 720);
  pickCurrency(w.screen(), app.ctx, Currency{}, [](std::optional<Currency>) {});
  testing::TestWindow::settle();
  QWidget* top = w.host()->topLayer();
  auto* decimals = top->findChild<QComboBox*>(QStringLiteral("customDecimals"));
  auto* code = top->findChild<LabeledField*>(QStringLiteral("customCode"));
  ASSERT_NE(decimals, nullptr);
  ASSERT_NE(code, nullptr);
  // The edit sits inside its labelled field and the drop-down does not, so both are mapped to the
  // top layer before their edges are compared. Equal tops and bottoms also mean equal heights.
  const QRect box(decimals->mapTo(top, QPoint(0, 0)), decimals->size());
  const QRect field(code->edit()->mapTo(top, QPoint(0, 0)), code->edit()->size());
  EXPECT_EQ(box.top(), field.top());
  EXPECT_EQ(box.bottom(), field.bottom());
  // The sheet starts at "2 dp", row 1, so both rounds really change the index and cause the rows
  // to be marked again.
  for (int index : {0, 2}) {
    decimals->setCurrentIndex(index);
    for (int i = 0; i < decimals->count(); ++i) {
      EXPECT_EQ(decimals->itemData(i, Qt::FontRole).value<QFont>().bold(), i == index);
      // An unmarked row holds an empty icon rather than no data, so the icon itself has to be
      // tested for null.
      EXPECT_EQ(decimals->itemData(i, Qt::DecorationRole).isValid() &&
                    !decimals->itemData(i, Qt::DecorationRole).value<QIcon>().isNull(),
                i == index);
    }
  }
}

}  // namespace
}  // namespace varnel
