/*
 * Drives the set-up page through its controls and checks where each answer ends up: the page's
 * state, the app state in memory, or settings.json in a temporary folder. The SetupTest cases load
 * the app state first and build the page later with show(), so a test can change stored settings
 * in between. The other tests build their own AppFixture, always before the window, because the
 * pages in the window keep a reference to its context. Failures come from real files: a document
 * the load refuses, a folder in the way of a temporary file, or a file where the data folder
 * should be.
 */
#include "settings/setup_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_test_util.h"
#include "frame/form_controls.h"
#include "settings/pickers.h"
#include "frame/home_shell.h"
#include "frame/load_error_banner.h"
#include "model/json.h"

namespace varnel {
namespace {

using testing::AppFixture;
using testing::inSheet;
using testing::TestWindow;
using testing::visibleButton;

// The set-up page in a window with an overlay host, over a freshly loaded app state.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override { app.state.startLoad(); }

  // Builds the page; the stored settings are read now.
  SetupScreen* show() {
    screen = new SetupScreen(app.ctx, w.window());
    w.window()->layout()->addWidget(screen);
    // A widget added to a layout is shown through a queued call, so the page becomes visible, and
    // its showEvent focuses the store name, only once events have been processed.
    TestWindow::settle();
    return screen;
  }
  void start() {
    screen->startButton()->click();
    TestWindow::settle();
  }
  // A reference into the app state, not a snapshot: tests set fields through it, and a
  // before-and-after comparison needs a copy.
  Settings& settings() { return app.state.dataToLayOut().settings; }
  // The settings as stored in settings.json, none when it was never written.
  std::optional<Settings> storedSettings() {
    if (!app.hasDocument("settings.json")) return std::nullopt;
    // Reads the file and not the app state, so a value that changed only in memory does not show
    // here. Text that does not parse gives none as well.
    std::optional<Json> json = parseJson(testing::readFileBytes(app.document("settings.json")));
    if (!json) return std::nullopt;
    return Settings::fromJson(*json);
  }

  // Declared before the window and so destroyed after it: the page belongs to the window and holds
  // a reference to app.ctx.
  AppFixture app;
  TestWindow w{1280, 720};
  SetupScreen* screen = nullptr;
};

TEST_F(SetupTest, StartsFromTheStoredNameAndCurrencyButNoTaxAndPricesWithoutTax) {
  settings().storeName = "Corner Shop";
  // Inclusive and 8 differ from what a fresh page shows, so the test would fail if the page copied
  // them. Only the name and the currency are carried over.
  settings().taxMode = TaxMode::inclusive;
  settings().defaultTaxRate = 8;
  settings().currency = BuiltInCurrencies[1];
  show();
  EXPECT_EQ(screen->storeNameField()->text(), QStringLiteral("Corner Shop"));
  EXPECT_EQ(screen->taxRateField()->text(), QStringLiteral("0"));
  EXPECT_EQ(screen->taxModeControl()->selected(), 0);
  EXPECT_EQ(screen->state().taxMode, TaxMode::exclusive);
  EXPECT_EQ(screen->state().currency.code, "EUR");
  EXPECT_TRUE(screen->exampleProductsRow()->toggle()->isChecked());
  EXPECT_TRUE(screen->startButton()->isEnabled());
  EXPECT_TRUE(screen->storeNameField()->hasFocus());
}

TEST_F(SetupTest, TheDefaultStoreNameGivesAnEmptyField) {
  // The field is emptied only when the stored name equals the default, so this has to hold for the
  // test to mean anything.
  ASSERT_EQ(settings().storeName, "My Store");
  show();
  EXPECT_TRUE(screen->storeNameField()->text().isEmpty());
}

TEST_F(SetupTest, StartSellingStoresTheAnswersAndMarksTheStoreAsSetUp) {
  show();
  // finishSetup trims the blanks around the name, and the rate is read without its "%": "  Corner
  // Shop  " is stored as "Corner Shop" and "7.5%" as 7.5.
  screen->storeNameField()->setText(QStringLiteral("  Corner Shop  "));
  screen->taxRateField()->setText(QStringLiteral("7.5%"));
  screen->taxModeControl()->segment(1)->click();
  screen->exampleProductsRow()->toggle()->click();  // off
  int notified = 0;
  app.state.addListener([&] { ++notified; });
  start();
  EXPECT_TRUE(settings().setupDone);
  EXPECT_EQ(settings().storeName, "Corner Shop");
  EXPECT_EQ(settings().taxMode, TaxMode::inclusive);
  EXPECT_EQ(settings().defaultTaxRate, 7.5);
  // A lower bound only: the number of notifications a save sends is left open, but listeners must
  // hear of it.
  EXPECT_GE(notified, 1);
  EXPECT_TRUE(app.state.data().products.empty());
  const std::optional<Settings> stored = storedSettings();
  ASSERT_TRUE(stored.has_value());
  // Compares the whole record, so any field that differs between disk and memory is caught.
  EXPECT_EQ(*stored, settings());
  EXPECT_FALSE(screen->startButton()->isEnabled());  // busy for good
  EXPECT_EQ(w.host()->messageBar(), nullptr);
}

TEST_F(SetupTest, AnEmptyStoreNameIsStoredAsTheTranslationOfMyStore) {
  ASSERT_TRUE(app.state.setLanguage("de").ok());
  show();
  // Blanks only: trimming leaves nothing, and finishSetup then takes the translation of "My Store"
  // in the language set above.
  screen->storeNameField()->setText(QStringLiteral("   "));
  start();
  EXPECT_EQ(settings().storeName, "Mein Laden");
  EXPECT_TRUE(settings().setupDone);
}

TEST_F(SetupTest, TaxRatesFrom0To100AreTakenUnrounded) {
  const std::vector<std::pair<QString, double>> good = {
      {QStringLiteral("7.5%"), 7.5}, {QStringLiteral(" 7.5 %"), 7.5},
      {QStringLiteral("100"), 100.0}, {QStringLiteral("0"), 0.0},
      {QStringLiteral("8.875"), 8.875},
  };
  for (const auto& [text, rate] : good) {
    // Each rate needs a new app state and page: once an answer is accepted the page stays busy,
    // and its button takes no second click.
    AppFixture fresh;
    fresh.state.startLoad();
    TestWindow window;
    auto* page = new SetupScreen(fresh.ctx, window.window());
    window.window()->layout()->addWidget(page);
    page->exampleProductsRow()->toggle()->setChecked(false);
    page->taxRateField()->setText(text);
    // click() runs finishSetup before it returns, so the settings can be read without settling
    // first.
    page->startButton()->click();
    EXPECT_TRUE(fresh.state.data().settings.setupDone) << text.toStdString();
    EXPECT_EQ(fresh.state.data().settings.defaultTaxRate, rate) << text.toStdString();
  }
}

TEST_F(SetupTest, ARefusedTaxRateKeepsThePageAndChangesNothing) {
  show();
  screen->storeNameField()->setText(QStringLiteral("Corner Shop"));
  // A copy, since settings() returns a reference and comparing that with itself would never fail.
  const Settings before = settings();
  // Just above 100, below 0, a decimal comma, a word, an empty field, and texts that some number
  // parsers take for values that are not finite.
  for (const QString& text :
       {QStringLiteral("100.01"), QStringLiteral("-1"), QStringLiteral("7,5"),
        QStringLiteral("seven"), QString(), QStringLiteral("nan"), QStringLiteral("inf"),
        QStringLiteral("-Infinity"), QStringLiteral("1e999")}) {
    screen->taxRateField()->setText(text);
    // One page serves the whole list, because a refusal returns before busy is set and leaves the
    // button enabled.
    start();
    EXPECT_EQ(w.host()->messageText(), QStringLiteral("Tax rate must be 0 to 100."))
        << text.toStdString();
    EXPECT_TRUE(w.host()->messageIsError());
    EXPECT_EQ(settings(), before) << text.toStdString();
    EXPECT_TRUE(screen->startButton()->isEnabled());
    EXPECT_EQ(screen->taxRateField()->text(), text);
    EXPECT_EQ(screen->storeNameField()->text(), QStringLiteral("Corner Shop"));
  }
  // A refusal comes before any save, so after nine of them there is still no settings file.
  EXPECT_FALSE(app.hasDocument("settings.json"));
  EXPECT_TRUE(app.state.data().products.empty());
}

// finishSetup translates the range message at the moment it refuses, so the text follows the
// language in force at the click.
TEST_F(SetupTest, TheRefusalIsShownInTheCurrentLanguage) {
  ASSERT_TRUE(app.state.setLanguage("de").ok());
  show();
  screen->taxRateField()->setText(QStringLiteral("101"));
  start();
  EXPECT_EQ(w.host()->messageText(),
            QStringLiteral("Der Steuersatz muss zwischen 0 und 100 liegen."));
}

TEST_F(SetupTest, ALanguageChosenHereIsStoredAtOnce) {
  show();
  // Typed before the choice because the language change runs buildSetupPage, which renews labels
  // and must leave the fields alone.
  screen->storeNameField()->setText(QStringLiteral("Typed before"));
  screen->languageButton()->click();
  TestWindow::settle();
  auto* german = inSheet<RadioRow>(w, QStringLiteral("language-de"));
  // inSheet gives null both when no sheet is open and when the row is missing, so this check has
  // to come before the click.
  ASSERT_NE(german, nullptr);
  german->click();
  TestWindow::settle();

  EXPECT_EQ(settings().language, "de");
  // Choosing a language saves the stored settings with the new language, not the page's answers,
  // so the store is still not set up.
  EXPECT_FALSE(settings().setupDone);
  const std::optional<Settings> stored = storedSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->language, "de");
  EXPECT_FALSE(stored->setupDone);
  // The page follows in German and keeps what was typed.
  EXPECT_EQ(screen->languageButton()->text(), QStringLiteral("Deutsch"));
  EXPECT_EQ(screen->startButton()->text(), QStringLiteral("Verkauf starten"));
  EXPECT_EQ(screen->storeNameField()->text(), QStringLiteral("Typed before"));
}

TEST_F(SetupTest, TheLanguageButtonShowsTheCurrentLanguageAndOffersTheStoredChoice) {
  show();
  EXPECT_EQ(screen->languageButton()->text(), QStringLiteral("English"));
  screen->languageButton()->click();
  TestWindow::settle();
  // The stored language is empty: the device row is the selected one.
  auto* device = inSheet<RadioRow>(w, QStringLiteral("language-device"));
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->selected());
  // The key goes to whichever widget has the focus in the window, as a real key press would, and
  // closes the sheet without a choice.
  QTest::keyClick(w.window()->focusWidget(), Qt::Key_Escape);
  TestWindow::settle();
  EXPECT_EQ(settings().language, "");
  EXPECT_FALSE(app.hasDocument("settings.json"));
}

TEST_F(SetupTest, TheCurrencyLabelShowsASampleAmountInTheChosenCurrency) {
  show();
  // The sample is 123450 in the currency's smallest unit, so the decimals decide where the mark
  // falls: two give 1,234.50, none give 123,450 and three give 123.450.
  EXPECT_EQ(screen->currencyButton()->label(), QStringLiteral("Currency: USD  ($1,234.50)"));

  screen->currencyButton()->click();
  TestWindow::settle();
  inSheet<ChoiceChip>(w, QStringLiteral("currency-JPY"))->click();
  TestWindow::settle();
  EXPECT_EQ(screen->currencyButton()->label(), QStringLiteral("Currency: JPY  (\u00A5123,450)"));

  screen->currencyButton()->click();
  TestWindow::settle();
  // Typed in lower case; the label further down shows KWD, so the code is put into capitals on the
  // way.
  inSheet<LabeledField>(w, QStringLiteral("customCode"))->edit()->setText(QStringLiteral("kwd"));
  inSheet<LabeledField>(w, QStringLiteral("customSymbol"))->edit()->setText(QStringLiteral("KD"));
  auto* decimals = inSheet<QComboBox>(w, QStringLiteral("customDecimals"));
  // Finds the entry by its value, 3 decimals, and not by its position. If there were none,
  // findData would give -1 and the box would be left without a selection.
  decimals->setCurrentIndex(decimals->findData(3));
  visibleButton(w.host(), QStringLiteral("Use this currency"))->click();
  TestWindow::settle();
  EXPECT_EQ(screen->currencyButton()->label(), QStringLiteral("Currency: KWD  (KD 123.450)"));

  // Chosen, not saved: the stored currency changes only with "Start selling".
  EXPECT_EQ(settings().currency, Currency{});
  EXPECT_FALSE(app.hasDocument("settings.json"));
  screen->exampleProductsRow()->toggle()->setChecked(false);
  start();
  EXPECT_EQ(settings().currency.code, "KWD");
  EXPECT_EQ(settings().currency.decimals, 3);
  EXPECT_EQ(storedSettings()->currency.code, "KWD");
}

TEST_F(SetupTest, ClosingTheCurrencySheetKeepsTheChosenCurrency) {
  show();
  screen->currencyButton()->click();
  TestWindow::settle();
  QTest::keyClick(w.window()->focusWidget(), Qt::Key_Escape);
  TestWindow::settle();
  // A default Currency is US dollars, as the label shows. Closing the sheet must leave the page's
  // currency as it was.
  EXPECT_EQ(screen->state().currency, Currency{});
  EXPECT_EQ(screen->currencyButton()->label(), QStringLiteral("Currency: USD  ($1,234.50)"));
}

// Apart from the currency the page is left untouched: the switch starts on and the catalogue is
// empty, which are the two conditions finishSetup sets for adding the examples.
TEST_F(SetupTest, ExampleProductsAreAddedToAnEmptyCatalogueInTheChosenCurrency) {
  show();
  screen->currencyButton()->click();
  TestWindow::settle();
  inSheet<ChoiceChip>(w, QStringLiteral("currency-JPY"))->click();
  TestWindow::settle();
  start();
  ASSERT_EQ(app.state.data().products.size(), 12u);
  // Made after the settings were changed: whole yen.
  EXPECT_EQ((*app.state.data().products.begin())->price, 1);
  EXPECT_TRUE(app.hasDocument("products.json"));
}

TEST_F(SetupTest, NoExampleProductsWhenTheCatalogueHoldsAnyOrTheSwitchIsOff) {
  Product tea("Tea", 250);
  // One product is enough: finishSetup then skips the examples even though the switch is on.
  ASSERT_TRUE(app.state.saveProduct(tea).ok());
  show();
  ASSERT_TRUE(screen->exampleProductsRow()->toggle()->isChecked());
  start();
  EXPECT_TRUE(settings().setupDone);
  EXPECT_EQ(app.state.data().products.size(), 1u);

  // The switch needs an empty catalogue to be tested alone, or the product above would already
  // keep the examples out.
  AppFixture fresh;
  fresh.state.startLoad();
  TestWindow window;
  auto* page = new SetupScreen(fresh.ctx, window.window());
  window.window()->layout()->addWidget(page);
  TestWindow::settle();
  // A tap on the row's text turns the switch off.
  QTest::mouseClick(page->exampleProductsRow()->label(), Qt::LeftButton);
  // finishSetup reads the page's state and not the switch, so it is the state that has to follow
  // the tap.
  EXPECT_FALSE(page->state().addExampleProducts);
  page->startButton()->click();
  EXPECT_TRUE(fresh.state.data().settings.setupDone);
  EXPECT_TRUE(fresh.state.data().products.empty());
}

// After a failed start-up load the page still hands over to the shell for this run, but the
// unreadable documents on disk stay exactly as they were and the user is told.
TEST(SetupAfterFailedLoad, SetsUpForThisRunOnlyAndSaysSo) {
  // The SetupTest fixture does not fit here: it loads in SetUp, and the broken document must be on
  // disk before startLoad.
  AppFixture app;
  // Well-formed JSON that the load still refuses; this one document is enough to block saving for
  // the whole run.
  app.writeDocument("days.json", R"({"broken": true})");
  // After the failed load the catalogue in memory is empty although this file holds a product.
  // Without its early return for a blocked save, finishSetup would go on to add the examples.
  const std::string products = R"([{"id":"p1","name":"Tea","price":250}])";
  app.writeDocument("products.json", products);
  app.state.startLoad();
  ASSERT_TRUE(app.state.loadError().has_value());
  ASSERT_TRUE(app.state.savesBlocked());
  ASSERT_FALSE(app.state.data().settings.setupDone);

  TestWindow w;
  auto* page = new SetupScreen(app.ctx, w.window());
  w.window()->layout()->addWidget(page);
  TestWindow::settle();
  page->storeNameField()->setText(QStringLiteral("Corner Shop"));
  ASSERT_TRUE(page->state().addExampleProducts);
  page->startButton()->click();
  TestWindow::settle();

  EXPECT_TRUE(app.state.data().settings.setupDone);
  EXPECT_EQ(app.state.data().settings.storeName, "Corner Shop");
  EXPECT_TRUE(app.state.data().products.empty());
  EXPECT_FALSE(app.hasDocument("settings.json"));
  // Compared byte for byte, so even a rewrite of the same product in another layout would fail.
  EXPECT_EQ(testing::readFileBytes(app.document("products.json")), products);
  EXPECT_EQ(w.host()->messageText(),
            QStringLiteral("Changes cannot be saved until a backup is restored."));
  EXPECT_TRUE(w.host()->messageIsError());
  // A blocked save comes back as an outcome and is shown to the user; it leaves no entry in the
  // debug log.
  EXPECT_TRUE(app.log.entries.empty());
}

// The page says why before anything is refused: the banner's words where set-up starts, and no
// second message when a language is chosen.
TEST(SetupAfterFailedLoad, ExplainsOnceWithTheBannersText) {
  AppFixture app;
  // Made before the window, so it outlives the pages the window owns.
  AppFixture fine;
  app.writeDocument("days.json", R"({"broken": true})");
  app.state.startLoad();
  ASSERT_TRUE(app.state.savesBlocked());
  TestWindow w;
  auto* page = new SetupScreen(app.ctx, w.window());
  w.window()->layout()->addWidget(page);
  TestWindow::settle();
  ASSERT_TRUE(page->loadErrorBanner()->isVisible());
  EXPECT_EQ(page->loadErrorBanner()->message(),
            QStringLiteral("Your saved data could not be read. Restore a backup in Settings."));
  page->setupPickLanguage();
  TestWindow::settle();
  auto* german = inSheet<QAbstractButton>(w, QStringLiteral("language-de"));
  ASSERT_NE(german, nullptr);
  german->click();
  TestWindow::settle();
  // The language applies in memory although its save was blocked. setupPickLanguage leaves out
  // reportUnsaved for a blocked outcome, so no message bar joins the banner.
  EXPECT_EQ(app.state.translator().currentLanguageCode(), "de");
  EXPECT_EQ(w.host()->messageBar(), nullptr);
  EXPECT_FALSE(app.hasDocument("settings.json"));

  // A page over data that loaded well has no banner.
  fine.state.startLoad();
  // Stands in the same window as the first page but has its own context, so its banner depends
  // only on the load of `fine`.
  auto* other = new SetupScreen(fine.ctx, w.window());
  w.window()->layout()->addWidget(other);
  TestWindow::settle();
  EXPECT_FALSE(other->loadErrorBanner()->isVisible());
}

// A page replaced by the shell as soon as the settings announce the set-up: the message about
// unsaved changes still reaches the window.
TEST(SetupAfterFailedLoad, TheMessageOutlivesThePage) {
  AppFixture app;
  app.writeDocument("days.json", R"({"broken": true})");
  app.state.startLoad();
  ASSERT_TRUE(app.state.savesBlocked());
  TestWindow w;
  // Becomes null when the page is deleted, which guards the listener against later notifications
  // and lets the test see that the page is gone.
  QPointer<SetupScreen> page = new SetupScreen(app.ctx, w.window());
  w.window()->layout()->addWidget(page);
  // Plays the part of the shell: it takes the page away as soon as the app state announces the
  // finished set-up.
  app.state.addListener([&] {
    if (page && app.state.data().settings.setupDone) {
      page->hide();
      // Deferred, because finishSetup can still be running on this page when the listener is
      // called; the page goes once events are processed.
      page->deleteLater();
    }
  });
  page->startButton()->click();
  TestWindow::settle();
  EXPECT_TRUE(page.isNull());
  // finishSetup takes its pointer to the overlay host before saving, so the report does not need
  // the page to be there.
  EXPECT_EQ(w.host()->messageText(),
            QStringLiteral("Changes cannot be saved until a backup is restored."));
}

TEST(SetupSaveFailure, AFailedWriteIsShownAndTheStoreCountsAsSetUpForThisRun) {
  AppFixture app;
  app.state.startLoad();
  // The temporary file of settings.json cannot be made.
  std::filesystem::create_directories(app.document("settings.json") + ".tmp");
  TestWindow w;
  auto* page = new SetupScreen(app.ctx, w.window());
  w.window()->layout()->addWidget(page);
  // Without the examples the settings are the only thing saved, so the single log entry expected
  // below belongs to them.
  page->exampleProductsRow()->toggle()->setChecked(false);
  page->startButton()->click();
  TestWindow::settle();
  // The save fails on disk but not as a whole: it still returns an outcome, so the new settings
  // stay in memory and the page is not released for another try.
  EXPECT_TRUE(app.state.data().settings.setupDone);
  EXPECT_TRUE(w.host()->messageIsError());
  EXPECT_TRUE(w.host()->messageText().startsWith(QStringLiteral("Something went wrong: ")));
  EXPECT_EQ(app.log.entries.size(), 1u);
  EXPECT_TRUE(app.logged(""));
}

// The disk stops taking writes while the page is open. The language chosen on the page applies for
// this run and is owed to the disk; "Start selling" then cannot even write the record of what is
// owed: it fails whole. Both are shown and logged, the store is not set up, and the page stays with
// its answers and "Start selling" usable, which sets the store up once the disk takes writes again.
TEST(SetupSaveFailure, StartSellingThatCannotBeWrittenLeavesThePageUsable) {
  AppFixture app;
  app.state.startLoad();
  TestWindow w(1280, 720);
  ScreenFactories screens;
  screens.setup = createSetupScreen;
  // The real shell is used because it decides which page stands in the window: it must keep this
  // very page after the failure and drop it after the success.
  auto* shell = new HomeShell(app.ctx, screens, w.window());
  w.window()->layout()->addWidget(shell);
  TestWindow::settle();
  QPointer<SetupScreen> page = qobject_cast<SetupScreen*>(shell->setupScreen());
  ASSERT_NE(page, nullptr);
  // Broken only after a good load, so saving is not blocked and the writes themselves fail.
  app.breakDataFolder();

  // press() clicks at a position in the window instead of calling the button, so a layer lying
  // over the button would catch the click.
  testing::press(page->languageButton());
  // The page is already in English through the device's locale. Picking the row still makes "en"
  // the stored choice, so a save is tried.
  auto* english = inSheet<QAbstractButton>(w, QStringLiteral("language-en"));
  ASSERT_NE(english, nullptr);
  testing::press(english);
  EXPECT_TRUE(w.host()->messageText().startsWith(QStringLiteral("Something went wrong: ")))
      << w.host()->messageText().toStdString();
  EXPECT_EQ(app.log.entries.size(), 1u);
  EXPECT_EQ(app.state.data().settings.language, "en");

  page->storeNameField()->setFocus();
  QTest::keyClicks(page->storeNameField(), QStringLiteral("Corner Shop"));
  testing::press(page->startButton());
  EXPECT_TRUE(w.host()->messageText().startsWith(QStringLiteral("Something went wrong: ")))
      << w.host()->messageText().toStdString();
  EXPECT_TRUE(w.host()->messageIsError());
  EXPECT_EQ(app.log.entries.size(), 2u);
  EXPECT_TRUE(app.logged(""));
  EXPECT_FALSE(app.state.data().settings.setupDone);
  EXPECT_TRUE(app.state.data().products.empty());
  ASSERT_EQ(shell->setupScreen(), page.data()) << "the page was made afresh and lost its answers";
  EXPECT_TRUE(shell->showingSetup());
  EXPECT_EQ(page->storeNameField()->text(), QStringLiteral("Corner Shop"));
  // finishSetup clears busy when the save fails whole. Left set, it would keep the button disabled
  // and rule out the second try below.
  EXPECT_TRUE(page->startButton()->isEnabled());

  app.mendDataFolder();
  // Nothing is typed again: this press sends the answers the page has kept since the failed try.
  testing::press(page->startButton());
  EXPECT_FALSE(shell->showingSetup());
  EXPECT_TRUE(page.isNull());
  // The failed try returned before adding any examples, so the catalogue was still empty and gets
  // exactly one set of twelve.
  EXPECT_EQ(app.state.data().products.size(), 12u);
  std::optional<Json> stored = parseJson(testing::readFileBytes(app.document("settings.json")));
  ASSERT_TRUE(stored.has_value());
  const Settings settings = Settings::fromJson(*stored);
  EXPECT_TRUE(settings.setupDone);
  EXPECT_EQ(settings.storeName, "Corner Shop");
  // The language that could not be written earlier arrives with this save, because finishSetup
  // starts from the settings in memory.
  EXPECT_EQ(settings.language, "en");
  // Still the two entries from the time the folder was broken, so the second try logged no
  // failure.
  EXPECT_EQ(app.log.entries.size(), 2u);
}

TEST(SetupPage, IsAtMost480WideAndCentred) {
  AppFixture app;
  app.state.startLoad();
  TestWindow w(1280, 720);
  auto* page = new SetupScreen(app.ctx, w.window());
  w.window()->layout()->addWidget(page);
  TestWindow::settle();
  QWidget* start = page->startButton();
  // The button's parent is the inner page widget, which carries the maximum width; the SetupScreen
  // around it fills the window.
  QWidget* column = start->parentWidget();
  EXPECT_EQ(column->width(), 480);
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Brings the column's middle into the viewport's coordinates. The one pixel allowed below covers
  // halves lost to whole-number division and layout.
  const int centre = column->mapTo(scroll->viewport(), QPoint(column->width() / 2, 0)).x();
  EXPECT_NEAR(centre, scroll->viewport()->width() / 2, 1);
  EXPECT_EQ(start->height(), 54);
  EXPECT_EQ(page->currencyButton()->height(), 52);

  // Narrower than the maximum, so the column has to shrink with the window; the horizontal scroll
  // bar is off, and anything wider would be cut off.
  w.resize(400, 600);
  EXPECT_LE(column->width(), 400);
}

}  // namespace
}  // namespace varnel
