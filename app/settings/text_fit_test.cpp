// The whole window (the first-run set-up, and the shell with the Settings tab) laid out in every
// language at the narrowest width and at the narrowest wide layout: no fixed text may be cut.
#include <gtest/gtest.h>

#include <QLayout>
#include <QTest>
#include <string>
#include <vector>

#include "frame/app_root.h"
#include "frame/home_shell.h"
#include "frame/overlay.h"
#include "frame/qt_services.h"
#include "frame/text_fit_test_util.h"
#include "frame/theme.h"
#include "io/translation.h"
#include "settings/settings_screen.h"
#include "settings/settings_test_util.h"
#include "settings/setup_screen.h"

namespace varnel {
namespace {

using testing::AppFixture;
using testing::TestWindow;

// Slot 5 must match the index given to selectTab and TextFitWindow in the tests below; the other
// tab slots are left as default-constructed.
ScreenFactories settingsScreens() {
  ScreenFactories screens;
  screens.setup = createSetupScreen;
  screens.tabs[5] = createSettingsScreen;
  return screens;
}

void loadFontsOnce() {
  // A function-local static is initialised on the first call only, so the fonts load once per
  // process however many windows are built.
  static const int loaded = loadBundledFonts(QStringLiteral(VARNEL_SOURCE_DIR));
  (void)loaded;
}

// The app's root over a loaded state in the language, at the size.
struct Window {
  // The fonts and the language are set before the root is built, so its first layout already uses
  // them. The window is then shown and settled, because the fit check needs finished geometry. The
  // fixture is taken by reference and must outlive this object.
  Window(AppFixture& app, const std::string& code, int width, int height) {
    loadFontsOnce();
    app.state.startLoad();
    app.state.setLanguage(code);
    root = std::make_unique<AppRoot>(app.ctx, settingsScreens());
    root->resize(width, height);
    root->show();
    (void)QTest::qWaitForWindowExposed(root.get());
    TestWindow::settle();
  }
  // This body runs before the members are destroyed, so the root still exists while the light
  // theme is put back for the next window.
  ~Window() { applyTheme(lightTheme()); }
  std::unique_ptr<AppRoot> root;
};

std::vector<std::string> languageCodes() {
  std::vector<std::string> codes;
  for (const LanguageOption& option : languageOptions()) codes.emplace_back(option.code);
  return codes;
}

TEST(TextFit, SetupAndSettingsShowEveryFixedTextWholeInEveryLanguage) {
  for (const std::string& code : languageCodes()) {
    for (int width : {360, 720}) {
      SCOPED_TRACE(code + " at " + std::to_string(width));
      // A new fixture for each language and width, since the pass marks the set-up as done further
      // down. It is declared before the window, so the window is destroyed first.
      AppFixture app;
      Window w(app, code, width, 740);
      for (const std::string& problem : testing::textFitProblems(w.root.get())) {
        // ADD_FAILURE does not stop the test, so one run lists every problem in all languages and
        // widths.
        ADD_FAILURE() << "set-up: " << problem;
      }
      // The flag is written straight into the state, so notify() has to follow for the window to
      // learn of it. The events are settled before shell() is used, and again after the tab
      // change, before measuring.
      app.state.dataToLayOut().settings.setupDone = true;
      app.state.notify();
      TestWindow::settle();
      w.root->shell()->selectTab(5);
      TestWindow::settle();
      for (const std::string& problem : testing::textFitProblems(w.root.get())) {
        ADD_FAILURE() << "shell: " << problem;
      }
    }
  }
}

// Every sheet the Settings tab opens, and the backup's busy screen and message, over a small shop.
TEST(TextFit, SettingsSheetsShowEveryFixedTextWhole) {
  testing::TextFitShop shop;
  testing::TempDir backups;
  ScreenFactories screens;
  screens.tabs[5] = createSettingsScreen;
  const char* sheets[] = {"settingsLanguage", "settingsStoreName", "settingsAddress",
                          "settingsPhone",    "settingsTaxId",     "settingsCashier",
                          "settingsCurrency", "settingsPrices",    "settingsTaxRate",
                          "settingsLowStock", "settingsPaperWidth", "settingsFooter"};
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      // The window is rebuilt for each language and size, while the shop and the backup folder are
      // shared by all rounds.
      testing::TextFitWindow w(*shop.context, screens, 5, code, size);
      auto* screen = w.find<SettingsScreen>();
      ASSERT_TRUE(screen);
      for (const char* name : sheets) {
        // Each sheet is closed before the next tile is clicked, so a check sees one sheet at a
        // time.
        screen->tile(QString::fromLatin1(name))->click();
        w.check(name);
        w.closeSheets();
      }
      // The answer is set before the click so that it is ready when Restore asks for a file. Only
      // the confirmation is measured; the sheet is then closed without confirming.
      shop.files.pickAnswer =
          std::optional<ChosenFile>(ChosenFile{backups.path() + "/b.json", "b.json", 10});
      screen->tile(QStringLiteral("settingsRestore"))->click();
      w.check("restore confirmation");
      w.closeSheets();
      // The busy screen stays up until the returned function is called, so the check has to come
      // between the two.
      std::function<void()> end =
          showBusy(screen, QString::fromStdString(shop.state->translate("Saving the backup…")));
      w.check("backup busy");
      end();
      shop.files.savePathAnswer = std::optional<std::string>(backups.path() + "/backup.json");
      screen->tile(QStringLiteral("settingsBackup"))->click();
      // The message may come some time after the click, so the test waits for its text; measuring
      // at once could pass with nothing shown. A timeout ends the whole test.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !w.overlay()->messageText().isEmpty(); }));
      w.check("backup saved");
    }
  }
}

}  // namespace
}  // namespace varnel
