/*
 * Tests of the settings screen run against a real app state, a temporary data folder and a test
 * window. A test opens a row, answers the sheet or file dialog that follows, and then compares
 * three places: the settings in memory, settings.json on disk and the text on screen. The app
 * state must be loaded before the screen is built, and the event loop must settle after an action
 * before its result is read. File dialogs are answered in advance through the fixture, so an
 * answer has to be set before the row is tapped. Failures are provoked with a broken data folder,
 * an unreadable document or a bad backup file, and the checks then turn to what must have stayed
 * unchanged.
 */
#include "settings/settings_screen.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/form_controls.h"
#include "model/json.h"
#include "settings/backup_flow.h"
#include "settings/pickers.h"
#include "settings/settings_test_util.h"
#include "storage/backup.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::AppFixture;
using testing::inSheet;
using testing::TestWindow;
using testing::visibleButton;

// Every file of a folder with its bytes: the folder "byte for byte".
std::map<std::string, std::string> folderBytes(const std::string& folder) {
  // Keyed by path, so two snapshots compare equal whatever order the directory iterator gives. A
  // file added, removed, renamed or altered makes them differ.
  std::map<std::string, std::string> files;
  // Iterating a folder that does not exist would throw; here it counts as a folder without files.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Directories are walked through but not recorded, so a new empty subfolder does not show up
    // in a comparison.
    if (entry.is_regular_file()) {
      files[entry.path().string()] = testing::readFileBytes(entry.path().string());
    }
  }
  return files;
}

// The settings screen in a window with an overlay host, over a loaded app state.
class SettingsTest : public ::testing::Test {
 protected:
  // The load comes first because the rows read the settings in memory when the screen is built.
  void SetUp() override {
    app.state.startLoad();
    show();
  }

  // The window becomes the parent and owns the screen, so the raw pointer in the fixture needs no
  // delete. Settling lets the layout and queued updates run before a test reads a row.
  void show() {
    screen = new SettingsScreen(app.ctx, w.window());
    w.window()->layout()->addWidget(screen);
    TestWindow::settle();
  }
  // Gives null for an unknown object name, and subtitle() and tap() dereference the result
  // unchecked: a mistyped row name crashes the test instead of failing an expectation.
  SettingsTile* tile(const char* name) { return screen->tile(QString::fromLatin1(name)); }
  QString subtitle(const char* name) { return tile(name)->subtitle(); }
  void tap(const char* name) {
    tile(name)->click();
    TestWindow::settle();
  }
  // A writable reference into the live state. Assigning through it neither notifies the screen nor
  // saves; a test that needs either calls notify() or saveSettingsChange() itself.
  Settings& settings() { return app.state.dataToLayOut().settings; }
  // Reads the file afresh on each call, which proves that a change reached the disk and not just
  // memory. A missing file and one that does not parse both give nullopt.
  std::optional<Settings> storedSettings() {
    if (!app.hasDocument("settings.json")) return std::nullopt;
    std::optional<Json> json = parseJson(testing::readFileBytes(app.document("settings.json")));
    if (!json) return std::nullopt;
    return Settings::fromJson(*json);
  }
  // Types into the open text sheet's field and presses "Save".
  void typeAndSave(const QString& text) {
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
    QWidget* top = w.host()->topLayer();
    ASSERT_NE(top, nullptr);
    // A single-line sheet has a QLineEdit and a multi-line one a QPlainTextEdit, so one helper
    // serves both. Inserting over the selection replaces the prefilled text, and an empty string
    // simply deletes it.
    if (auto* edit = top->findChild<QLineEdit*>()) {
      edit->selectAll();
      edit->insert(text);
    } else if (auto* box = top->findChild<QPlainTextEdit*>()) {
      box->setPlainText(text);
    } else {
      FAIL() << "no field in the sheet";
    }
    auto* save = top->findChild<QPushButton*>(QStringLiteral("settingsSave"));
    ASSERT_NE(save, nullptr);
    save->click();
    TestWindow::settle();
  }
  // Polls for up to 20 seconds, settling before each check so that results posted from background
  // work are delivered. Gives false on timeout, hence the ASSERT_TRUE around its calls.
  bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] {
      TestWindow::settle();
      return done();
    }, 20000);
  }

  // Must stay declared before the window: members are destroyed in reverse order, and the screen
  // inside the window holds a reference to this fixture's context.
  AppFixture app;
  TestWindow w{1280, 720};
  SettingsScreen* screen = nullptr;
};

TEST_F(SettingsTest, RowsShowTheStoredValues) {
  // Mixes both line endings on purpose: "\n" and "\r\n" must each turn into one ", " in the
  // one-line subtitle, with no stray carriage return.
  settings().address = "1 Main St\nSpringfield\r\nUSA";
  settings().phone = "";
  settings().receiptFooter = "";
  settings().lowStockDefault = 2.5;
  settings().defaultTaxRate = 7.25;
  settings().receiptWidthMm = 58;
  settings().taxMode = TaxMode::inclusive;
  // A currency with 0 decimals, so the sample amount in the subtitle has to read 123,456 with no
  // decimal part.
  settings().currency = Currency{"JPY", "\u00A5", 0, false};
  // The assignments above changed memory silently; this notification is what makes the rows read
  // it again.
  app.state.notify();
  TestWindow::settle();
  EXPECT_EQ(subtitle("settingsAddress"), "1 Main St, Springfield, USA");
  EXPECT_EQ(subtitle("settingsPhone"), "Not set");
  EXPECT_EQ(subtitle("settingsFooter"), "None");
  EXPECT_EQ(subtitle("settingsLowStock"), "At 2.5 or fewer");
  EXPECT_EQ(subtitle("settingsTaxRate"), "7.25%");
  EXPECT_EQ(subtitle("settingsPaperWidth"), "58 mm roll");
  EXPECT_EQ(subtitle("settingsPrices"), "Shelf prices include tax");
  EXPECT_EQ(subtitle("settingsCurrency"), QString::fromUtf8("JPY (\u00A5123,456)"));
  EXPECT_EQ(subtitle("settingsLanguage"), QString::fromUtf8("English \u00B7 same as this device"));
  // An information row: it has no action, so it shows no chevron.
  EXPECT_FALSE(tile("settingsLocalData")->hasAction());
}

// One text sheet, what is typed, and what it leads to: the value stored, or a refusal shown
// while the sheet stays open and nothing changes.
struct TextCase {
  // The object name of the row to tap, which also appears in the failure trace.
  const char* row;
  QString typed;
  // Picks the field under test as text, so the same reader serves both the settings in memory and
  // those parsed back from disk.
  std::function<std::string(const Settings&)> read;
  std::string expected;    // the stored value when accepted
  // Null marks an accepted value; otherwise expected is not looked at.
  const char* refusal;     // the message when refused
};

// std::to_string writes six decimals, so 7.5 becomes "7.500000". The expected values go through
// the same function, which keeps the comparison exact.
std::string rateText(const Settings& s) { return std::to_string(s.defaultTaxRate); }
std::string levelText(const Settings& s) { return std::to_string(s.lowStockDefault); }

TEST_F(SettingsTest, TextSheetsStoreWhatTheyAcceptAndKeepTheSheetOpenOnARefusal) {
  // Ten thousand characters must be stored whole: the phone field may not shorten a long paste.
  const std::string longPaste(10000, 'x');
  // The cases run in order on one state, so a refusal has to keep what the case before it stored:
  // "150" must leave the rate at the 100 just accepted. Both ends of the tax range are covered,
  // 100 accepted and -1 refused. "1e400" is beyond the range of a double. An empty store name
  // falls back to "My Store", while an empty footer is stored as empty.
  const std::vector<TextCase> cases = {
      {"settingsTaxRate", "8%", rateText, std::to_string(8.0), nullptr},
      {"settingsTaxRate", " 7.5 % ", rateText, std::to_string(7.5), nullptr},
      {"settingsTaxRate", "100", rateText, std::to_string(100.0), nullptr},
      {"settingsTaxRate", "150", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsTaxRate", "8,5", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsTaxRate", "-1", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsTaxRate", "", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsTaxRate", "abc", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsTaxRate", "12345678901234567890", rateText, {}, "Tax rate must be 0 to 100."},
      {"settingsLowStock", "2.5", levelText, std::to_string(2.5), nullptr},
      {"settingsLowStock", "0", levelText, std::to_string(0.0), nullptr},
      {"settingsLowStock", "-1", levelText, {}, "Enter a number."},
      {"settingsLowStock", "  ", levelText, {}, "Enter a number."},
      {"settingsLowStock", "five", levelText, {}, "Enter a number."},
      // A comma is no decimal point and no grouping mark here: "1,000" may mean 1 or 1000.
      {"settingsLowStock", "1,000", levelText, {}, "Enter a number."},
      {"settingsLowStock", "2,5", levelText, {}, "Enter a number."},
      {"settingsLowStock", "1e400", levelText, {}, "Enter a number."},
      {"settingsStoreName", "", [](const Settings& s) { return s.storeName; }, "My Store",
       nullptr},
      {"settingsStoreName", "  Corner Shop  ", [](const Settings& s) { return s.storeName; },
       "Corner Shop", nullptr},
      {"settingsStoreName", QString::fromUtf8("\u0645\u062A\u062C\u0631 \U0001F6D2"),
       [](const Settings& s) { return s.storeName; },
       "\u0645\u062A\u062C\u0631 \U0001F6D2", nullptr},
      {"settingsPhone", QString::fromStdString(longPaste),
       [](const Settings& s) { return s.phone; }, longPaste, nullptr},
      {"settingsAddress", "1 Main St\nSpringfield",
       [](const Settings& s) { return s.address; }, "1 Main St\nSpringfield", nullptr},
      {"settingsFooter", "", [](const Settings& s) { return s.receiptFooter; }, "", nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " <- \"" + c.typed.left(40).toStdString() + "\"");
    // A copy, not a reference; a reference would follow the change and make the comparison after a
    // refusal meaningless.
    const Settings before = settings();
    tap(c.row);
    ASSERT_EQ(w.host()->layerCount(), 1);
    typeAndSave(c.typed);
    if (c.refusal) {
      EXPECT_EQ(w.host()->layerCount(), 1) << "a refused value closed the sheet";
      EXPECT_EQ(w.host()->messageText(), QString::fromLatin1(c.refusal));
      EXPECT_TRUE(w.host()->messageIsError());
      // Compares the whole settings, so a refused value that spilled into another field would be
      // noticed too.
      EXPECT_EQ(settings(), before);
      // Closed without saving: nothing changes.
      QTest::keyClick(w.host()->topLayer(), Qt::Key_Escape);
      TestWindow::settle();
    } else {
      EXPECT_EQ(w.host()->layerCount(), 0);
      EXPECT_EQ(c.read(settings()), c.expected);
      // Checked before the dereference below, since a missing or unparsable file gives nullopt.
      ASSERT_TRUE(storedSettings().has_value());
      EXPECT_EQ(c.read(*storedSettings()), c.expected);
    }
    EXPECT_EQ(w.host()->layerCount(), 0);
  }
}

// A setting changed while its sheet is open (a restore): "Save" on a text left as it opened keeps
// the new value instead of writing the old one back.
TEST_F(SettingsTest, ASheetLeftAsItOpenedKeepsAChangeMadeMeanwhile) {
  // One multi-line text and one number: the number is turned into text for the field, so "left as
  // it opened" has to hold for both kinds of sheet.
  for (const char* row : {"settingsAddress", "settingsLowStock"}) {
    SCOPED_TRACE(row);
    // Starts each pass from the old values; the first pass leaves "2 High St" and 8 behind.
    settings().address = "1 Main St";
    settings().lowStockDefault = 5;
    ASSERT_TRUE(app.state.saveSettingsChange(app.state.data().settings).ok());
    tap(row);
    ASSERT_EQ(w.host()->layerCount(), 1);
    // Stands in for a restore while the sheet is up. The field was prefilled with "1 Main St" (or
    // 5), and writing that back would undo this newer value.
    settings().address = "2 High St";
    settings().lowStockDefault = 8;
    ASSERT_TRUE(app.state.saveSettingsChange(app.state.data().settings).ok());
    w.host()->topLayer()->findChild<QPushButton*>(QStringLiteral("settingsSave"))->click();
    TestWindow::settle();
    EXPECT_EQ(w.host()->layerCount(), 0);
    EXPECT_EQ(settings().address, "2 High St");
    EXPECT_EQ(settings().lowStockDefault, 8);
    ASSERT_TRUE(storedSettings().has_value());
    EXPECT_EQ(storedSettings()->address, "2 High St");
  }
}

TEST_F(SettingsTest, AFailedSaveIsShownAndKeepsTheSheetOpen) {
  // A start whose load failed: nothing may be written until a backup is restored.
  AppFixture broken;
  // An object in days.json makes this load fail, which the savesBlocked() check confirms. A
  // separate fixture is needed because SetUp has already loaded the usual one successfully.
  broken.writeDocument("days.json", R"({"a":1})");
  broken.state.startLoad();
  ASSERT_TRUE(broken.state.savesBlocked());
  TestWindow window(1280, 720);
  auto* page = new SettingsScreen(broken.ctx, window.window());
  window.window()->layout()->addWidget(page);
  TestWindow::settle();
  page->tile(QStringLiteral("settingsPhone"))->click();
  TestWindow::settle();
  auto* edit = window.host()->topLayer()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("555 0100"));
  window.host()->topLayer()->findChild<QPushButton*>(QStringLiteral("settingsSave"))->click();
  TestWindow::settle();
  EXPECT_EQ(window.host()->layerCount(), 1);
  EXPECT_EQ(window.host()->messageText(),
            QStringLiteral("Changes cannot be saved until a backup is restored."));
  // The document that could not be loaded must survive the attempted save byte for byte, as it may
  // be the only copy of that data.
  EXPECT_EQ(testing::readFileBytes(broken.document("days.json")), R"({"a":1})");
}

// The disk stops taking writes. A change whose settings.json cannot be written stays in memory and
// is owed to the disk; the next change cannot even write the record of what is owed and fails
// whole. Every one of them is shown and logged, and the screen goes on: the text sheet stays open
// with what was typed, and it saves once the disk takes writes again.
TEST_F(SettingsTest, ChangesThatCannotBeWrittenAreShownAndLoggedAndTheScreenGoesOn) {
  // Copied before the folder breaks; the choices further down that fail whole must leave memory at
  // these values.
  const Settings before = settings();
  app.breakDataFolder();
  // Takes the number of log entries before the action and expects exactly one more, so a failure
  // logged twice is caught as well as one not logged.
  auto failureShown = [&](size_t loggedBefore) {
    EXPECT_TRUE(w.host()->messageText().startsWith(QStringLiteral("Something went wrong: ")))
        << w.host()->messageText().toStdString();
    EXPECT_TRUE(w.host()->messageIsError());
    EXPECT_EQ(app.log.entries.size(), loggedBefore + 1);
    EXPECT_TRUE(app.logged(""));
  };

  testing::press(tile("settingsPhone"));
  auto* field = w.host()->topLayer()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("555 0100"));
  auto* save = inSheet<QPushButton>(w, QStringLiteral("settingsSave"));
  ASSERT_NE(save, nullptr);
  testing::press(save);
  SCOPED_TRACE("the first save, whose document fails");
  failureShown(0);
  EXPECT_EQ(w.host()->layerCount(), 1);
  // The first failed save still changes memory, unlike the later ones, although the sheet stays
  // open as after a refusal.
  EXPECT_EQ(settings().phone, "555 0100");

  // The pointers to the button and the field remain usable because the sheet was not closed.
  testing::press(save);
  SCOPED_TRACE("the second save, which fails whole");
  failureShown(1);
  EXPECT_EQ(w.host()->layerCount(), 1);
  EXPECT_EQ(field->text(), QStringLiteral("555 0100"));

  // Sent to the native window, so the key travels the way a real key press does instead of going
  // straight to the sheet.
  QTest::keyClick(w.window()->windowHandle(), Qt::Key_Escape);
  TestWindow::settle();
  ASSERT_EQ(w.host()->layerCount(), 0);
  // A row of a choice sheet, as a person picks it.
  auto choose = [&](const char* row, const char* choice) {
    testing::press(tile(row));
    auto* option = inSheet<QAbstractButton>(w, QString::fromLatin1(choice));
    ASSERT_NE(option, nullptr) << choice;
    testing::press(option);
  };
  choose("settingsPaperWidth", "choice-58");
  SCOPED_TRACE("a choice");
  failureShown(2);
  // This change failed whole, so memory keeps the old width and the row still reads 80 mm, not the
  // 58 that was picked.
  EXPECT_EQ(settings().receiptWidthMm, before.receiptWidthMm);
  EXPECT_EQ(subtitle("settingsPaperWidth"), QStringLiteral("80 mm roll"));

  choose("settingsLanguage", "language-de");
  SCOPED_TRACE("a language");
  failureShown(3);
  EXPECT_EQ(settings().language, before.language);
  // The translator has to stay with the stored language; switching it before a save that fails
  // would leave a German screen over English settings.
  EXPECT_EQ(app.state.translator().currentLanguageCode(), "en");
  EXPECT_EQ(tile("settingsPhone")->title(), QStringLiteral("Phone"));

  // The disk takes writes again: the same sheet saves what is typed, and what was owed with it.
  app.mendDataFolder();
  testing::press(tile("settingsTaxId"));
  field = w.host()->topLayer()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("VAT 1"));
  testing::press(inSheet<QPushButton>(w, QStringLiteral("settingsSave")));
  EXPECT_EQ(w.host()->layerCount(), 0);
  ASSERT_TRUE(storedSettings().has_value());
  EXPECT_EQ(storedSettings()->taxId, "VAT 1");
  // The phone number from the first failed save was owed to the disk and arrives along with the
  // tax id.
  EXPECT_EQ(storedSettings()->phone, "555 0100");
  // Four failures in all: two saves of the phone sheet, the paper width and the language. The last
  // save, which succeeds, adds no entry.
  EXPECT_EQ(app.log.entries.size(), 4u);
}

TEST_F(SettingsTest, ChoiceSheetsStoreTheChosenValue) {
  tap("settingsPaperWidth");
  auto* row58 = inSheet<QAbstractButton>(w, QStringLiteral("choice-58"));
  ASSERT_NE(row58, nullptr);
  row58->click();
  TestWindow::settle();
  EXPECT_EQ(settings().receiptWidthMm, 58);
  // Memory and disk are checked separately, because a change can stay in memory when its write
  // fails.
  EXPECT_EQ(storedSettings()->receiptWidthMm, 58);
  EXPECT_EQ(subtitle("settingsPaperWidth"), "58 mm roll");

  tap("settingsPrices");
  inSheet<QAbstractButton>(w, QStringLiteral("choice-1"))->click();
  TestWindow::settle();
  EXPECT_EQ(settings().taxMode, TaxMode::inclusive);
  EXPECT_EQ(storedSettings()->taxMode, TaxMode::inclusive);
}

// What is stored before the currency changes from US dollars (2 decimals) to yen (0): the
// question comes whenever any amount of money is stored.
struct CurrencyCase {
  const char* what;
  // Puts data straight into the loaded state, before the screen is built.
  std::function<void(AppState&)> store;
  bool asks;
};

// Uses no shared fixture: each case builds its own app state, so money stored by one case cannot
// trigger the question in the next.
TEST(SettingsCurrency, ChangingDecimalsAsksWheneverMoneyIsStored) {
  const std::vector<CurrencyCase> cases = {
      {"nothing", [](AppState&) {}, false},
      {"a product", [](AppState& s) { ASSERT_TRUE(s.addExampleProducts().ok()); }, true},
      {"a customer balance",
       [](AppState& s) {
         Customer c;
         c.id = "c1";
         c.name = "Ann";
         c.balance = 500;
         s.dataToLayOut().customers.put(c);
       },
       true},
      {"a supplier balance",
       [](AppState& s) {
         Supplier v;
         v.id = "v1";
         v.name = "Acme";
         v.balance = 900;
         s.dataToLayOut().suppliers.put(v);
       },
       true},
      {"a customer without balance",
       [](AppState& s) {
         Customer c;
         c.id = "c2";
         c.name = "Bo";
         s.dataToLayOut().customers.put(c);
       },
       false},
      {"a sale",
       [](AppState& s) {
         Sale sale;
         sale.id = "s1";
         s.dataToLayOut().sales.push_back(sale);
       },
       true},
  };
  for (const CurrencyCase& c : cases) {
    SCOPED_TRACE(c.what);
    AppFixture app;
    // Loading comes before the case stores its data, so the data is added to the loaded state.
    app.state.startLoad();
    c.store(app.state);
    TestWindow w(1280, 720);
    auto* page = new SettingsScreen(app.ctx, w.window());
    w.window()->layout()->addWidget(page);
    TestWindow::settle();
    page->tile(QStringLiteral("settingsCurrency"))->click();
    TestWindow::settle();
    auto* yen = inSheet<QAbstractButton>(w, QStringLiteral("currency-JPY"));
    ASSERT_NE(yen, nullptr);
    yen->click();
    TestWindow::settle();
    if (!c.asks) {
      // With no money stored the choice takes effect at once and leaves no sheet behind.
      EXPECT_EQ(w.host()->layerCount(), 0);
      EXPECT_EQ(app.state.data().settings.currency.code, "JPY");
      continue;
    }
    ASSERT_EQ(w.host()->layerCount(), 1) << "no question asked";
    // Declined: nothing changes.
    QPushButton* cancel = visibleButton(w.host()->topLayer(), QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    TestWindow::settle();
    EXPECT_EQ(app.state.data().settings.currency.code, "USD");
    // No settings were saved earlier in the case, so the mere existence of the file would mean the
    // declined change was written.
    EXPECT_FALSE(app.hasDocument("settings.json"));
  }
}

TEST_F(SettingsTest, LanguageChangeRelaysTheScreenInTheNewLanguageAndDirection) {
  tap("settingsLanguage");
  auto* arabic = inSheet<QAbstractButton>(w, QStringLiteral("language-ar"));
  ASSERT_NE(arabic, nullptr);
  arabic->click();
  TestWindow::settle();
  EXPECT_EQ(settings().language, "ar");
  EXPECT_EQ(storedSettings()->language, "ar");
  // The expected title comes from the app's own translator, so the test need not hold the Arabic
  // wording.
  EXPECT_EQ(tile("settingsLanguage")->title(),
            QString::fromStdString(app.state.translate("Language")));
  // Needed beside the check above, which would also pass if both sides were still English.
  EXPECT_NE(tile("settingsLanguage")->title(), QStringLiteral("Language"));
}

TEST_F(SettingsTest, ExampleProductsAreAddedAndSaid) {
  tap("settingsExamples");
  EXPECT_FALSE(app.state.data().products.empty());
  EXPECT_EQ(w.host()->messageText(), QStringLiteral("Example products added."));
}

// ---- Backup and restore --------------------------------------------------------------------

TEST_F(SettingsTest, BackupIsWrittenOffTheUiThreadAndSaidOnlyOnceComplete) {
  // Gives the backup some products to carry; the check for products.json below relies on it.
  ASSERT_TRUE(app.state.addExampleProducts().ok());
  testing::TempDir out;
  const std::string target = out.path() + "/chosen.json";
  app.files.savePathAnswer = std::optional<std::string>(target);
  tap("settingsBackup");
  ASSERT_EQ(app.files.savePaths.size(), 1u);
  EXPECT_EQ(app.files.savePaths[0].proposedName, "varnel-backup-2026-03-05.json");
  // While the work runs a busy card stands over the window; it takes every click.
  ASSERT_TRUE(waitFor([&] { return w.host()->messageText() == "Backup saved."; }));
  // The busy card must be gone by the time the message is shown, or it would go on blocking the
  // window.
  EXPECT_EQ(w.host()->layerCount(), 0);
  std::optional<Json> backup = parseJson(testing::readFileBytes(target));
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ((*backup)["format"], "halvorn-varnel-backup");
  EXPECT_TRUE((*backup)["docs"].contains("products.json"));
  // Nothing but the file itself is left in the folder (no temporary file).
  EXPECT_EQ(folderBytes(out.path()).size(), 1u);
}

TEST_F(SettingsTest, AFailedBackupIsShownAndLeavesNoFile) {
  testing::TempDir out;
  // The parent folder does not exist, so the target cannot be created.
  const std::string target = out.path() + "/missing-folder/chosen.json";
  app.files.savePathAnswer = std::optional<std::string>(target);
  tap("settingsBackup");
  // The failure arrives from background work, so the error is waited for instead of being read
  // right after the tap.
  ASSERT_TRUE(waitFor([&] { return w.host()->messageIsError(); }));
  EXPECT_TRUE(w.host()->messageText().startsWith(QStringLiteral("Something went wrong: ")));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(w.host()->layerCount(), 0);
}

TEST_F(SettingsTest, CancellingTheBackupDialogShowsNothing) {
  // An empty optional stands for a dialog closed without a choice.
  app.files.savePathAnswer = std::optional<std::string>();
  tap("settingsBackup");
  EXPECT_EQ(w.host()->layerCount(), 0);
  // No message bar exists until a first message is shown, so null proves that the cancelled dialog
  // said nothing at all.
  EXPECT_EQ(w.host()->messageBar(), nullptr);
}

TEST_F(SettingsTest, RoundTripBackupThenEmptyFolderThenRestoreBringsEverythingBack) {
  ASSERT_TRUE(app.state.addExampleProducts().ok());
  // Distinctive values, so that settings left at their defaults after the restore could not pass
  // for restored ones.
  settings().storeName = "Round Trip Shop";
  settings().setupDone = true;
  ASSERT_TRUE(app.state.saveSettingsChange(app.state.data().settings).ok());
  // A full copy, since the live data is overwritten below.
  const ShopData before = app.state.data();

  testing::TempDir out;
  const std::string file = out.path() + "/shop.json";
  app.files.savePathAnswer = std::optional<std::string>(file);
  tap("settingsBackup");
  ASSERT_TRUE(waitFor([&] { return w.host()->messageText() == "Backup saved."; }));

  // The folder emptied, and memory with it (as a fresh start over the empty folder).
  for (const auto& entry : fs::directory_iterator(app.folder())) fs::remove_all(entry.path());
  ASSERT_TRUE(fs::is_empty(app.folder()));
  // Emptying the folder alone would leave the old data in memory, and the final comparison would
  // pass even if the restore did nothing.
  app.state.dataToLayOut() = ShopData{};
  app.state.notify();
  TestWindow::settle();

  app.files.pickAnswer =
      std::optional<ChosenFile>(ChosenFile{file, "shop.json", fs::file_size(file)});
  tap("settingsRestore");
  ASSERT_EQ(app.files.picks.size(), 1u);
  EXPECT_EQ(app.files.picks[0].extensions, std::vector<std::string>{"json"});
  QPushButton* restore = visibleButton(w.host()->topLayer(), QStringLiteral("Restore"));
  ASSERT_NE(restore, nullptr) << "no confirmation";
  restore->click();
  ASSERT_TRUE(waitFor([&] { return w.host()->messageText() == "Backup restored."; }))
      << w.host()->messageText().toStdString();

  const ShopData& after = app.state.data();
  EXPECT_EQ(after.settings, before.settings);
  // An ASSERT because the loop indexes both lists by the old size; a shorter list would be read
  // past its end.
  ASSERT_EQ(after.products.size(), before.products.size());
  for (size_t i = 0; i < before.products.size(); ++i) {
    // at() gives something to dereference, so the products themselves are compared, position by
    // position: their order must survive too.
    EXPECT_EQ(*after.products.at(i), *before.products.at(i));
  }
  EXPECT_EQ(after.counters, before.counters);
  // The row must have followed the restore by itself; the test sends no notification after it.
  EXPECT_EQ(subtitle("settingsStoreName"), "Round Trip Shop");
}

// A picked file that must be refused: each leaves the data folder byte for byte as it was.
struct BadRestore {
  const char* what;
  std::string bytes;
  // Deletes the file once it has been picked, so the failure comes while opening it and not from
  // its content.
  bool removeBeforeRead = false;
  const char* message;  // the start of the message shown
};

TEST_F(SettingsTest, BadBackupFilesChangeNothing) {
  ASSERT_TRUE(app.state.addExampleProducts().ok());
  // Copied before the cases run; no refused file may change the number of products from this.
  const ShopData memoryBefore = app.state.data();
  // The cases go from files that are no backup to real backups with one defect. The text that
  // stops inside "na already carries the right format name, so it is called damaged, not foreign.
  // Version 2 is refused against the known version 1. In "\xC3\x28" the first byte announces a
  // two-byte UTF-8 character and the second cannot continue it. An empty message matches whatever
  // error text is shown.
  const std::vector<BadRestore> cases = {
      {"not JSON", "hello", false, "This file is not a Varnel backup."},
      {"empty", "", false, "This file is not a Varnel backup."},
      {"an array", "[]", false, "This file is not a Varnel backup."},
      {"deep nesting", std::string(5000, '[') + std::string(5000, ']'), false,
       "This file is not a Varnel backup."},
      {"wrong format", R"({"format":"Halvorn-Varnel-Backup","version":1,"docs":{}})", false,
       "This file is not a Varnel backup."},
      {"docs an array", R"({"format":"halvorn-varnel-backup","version":1,"docs":[]})", false,
       "This file is not a Varnel backup."},
      {"cut short",
       R"({"format":"halvorn-varnel-backup","version":1,"exportedAt":"2025-03-01T10:00:00.000","docs":{"products.json":[{"id":"p1","na)",
       false, "This backup is damaged or incomplete."},
      {"newer version", R"({"format":"halvorn-varnel-backup","version":2,"docs":{}})", false,
       "This backup was made by a newer version. Update the app first."},
      {"unexpected file",
       R"({"format":"halvorn-varnel-backup","version":1,"docs":{"products.json":[],"notes.json":{}}})",
       false, "The backup contains an unexpected file (notes.json)."},
      {"held cart of the wrong shape",
       R"({"format":"halvorn-varnel-backup","version":1,"docs":{"held.json":[{"lines":5}]}})",
       false, ""},
      {"not UTF-8",
       std::string(R"({"format":"halvorn-varnel-backup","version":1,"docs":{"settings.json":{"storeName":")") +
           "\xC3\x28" + "\"}}}",
       false, "Something went wrong: "},
      {"removed after picking", R"({"format":"halvorn-varnel-backup","version":1,"docs":{}})",
       true, "Something went wrong: "},
  };
  testing::TempDir out;
  for (const BadRestore& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so a failure is pinned to the file that caused it.
    const auto folderBefore = folderBytes(app.folder());
    const std::string file = out.path() + "/bad.json";
    testing::writeFileBytes(file, c.bytes);
    app.files.pickAnswer =
        std::optional<ChosenFile>(ChosenFile{file, "bad.json", c.bytes.size()});
    // Comes after the answer was filled in, so the dialog still reports the file with its name and
    // size.
    if (c.removeBeforeRead) fs::remove(file);
    tap("settingsRestore");
    // The confirmation appears even for "hello" or a deleted file: the content is judged only
    // after Restore is pressed.
    QPushButton* restore = visibleButton(w.host()->topLayer(), QStringLiteral("Restore"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    // Waits for the sheets to close as well as for a message, so the checks do not run while work
    // is still going on.
    ASSERT_TRUE(waitFor([&] { return w.host()->layerCount() == 0 && w.host()->messageBar(); }));
    EXPECT_TRUE(w.host()->messageIsError());
    EXPECT_TRUE(w.host()->messageText().startsWith(QString::fromUtf8(c.message)))
        << w.host()->messageText().toStdString();
    // Matters for the held cart case, whose empty prefix would accept the success message as well.
    EXPECT_NE(w.host()->messageText(), QStringLiteral("Backup restored."));
    EXPECT_EQ(folderBytes(app.folder()), folderBefore);
    EXPECT_EQ(app.state.data().products.size(), memoryBefore.products.size());
    // A refused file must not leave the app unable to save; the data in use is still good.
    EXPECT_FALSE(app.state.savesBlocked());
    // Clears the old error text, which could otherwise be taken for the next case's answer.
    w.host()->showMessage(QString(), false);  // a fresh bar for the next case
    w.host()->messageBar()->hide();
  }
}

// A backup is restored as it is read, so its size is no reason to refuse it: a file far above
// the 1 GB that the whole file in memory once allowed reaches the confirmation.
TEST_F(SettingsTest, ALargeBackupFileReachesTheConfirmation) {
  testing::TempDir out;
  const std::string file = out.path() + "/big.json";
  // Two bytes on disk are enough, because the size is claimed in the picker's answer and the file
  // is never restored.
  testing::writeFileBytes(file, "{}");
  const auto folderBefore = folderBytes(app.folder());
  // 5 shifted left by 30 is 5,368,709,120 bytes, or 5 GiB. The 64-bit type is required, as the
  // result does not fit a 32-bit int.
  app.files.pickAnswer = std::optional<ChosenFile>(ChosenFile{file, "big.json", uint64_t{5} << 30});
  tap("settingsRestore");
  // One layer is the confirmation; a refusal for size would have shown a message with no sheet.
  ASSERT_EQ(w.host()->layerCount(), 1);
  visibleButton(w.host()->topLayer(), QStringLiteral("Cancel"))->click();
  TestWindow::settle();
  EXPECT_EQ(folderBytes(app.folder()), folderBefore);
}

}  // namespace
}  // namespace varnel
