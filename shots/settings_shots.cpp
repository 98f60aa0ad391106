// The first-run set-up, the home shell and the Settings tab with its sheets, the restore
// confirmation and the backup's busy screen, in languages of several scripts and lengths.
#include <QTest>
#include <memory>
#include <string>

#include "frame/app_root.h"
#include "frame/home_shell.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "settings/settings_screen.h"
#include "settings/settings_test_util.h"
#include "settings/setup_screen.h"
#include "shots.h"

namespace varnel::shots {

// Walks a fresh app from first-run set-up to the home shell and through the sheets of the Settings
// tab, saving a picture at each stop. Seven languages, two sizes and two themes give 28 passes of
// up to eight pictures each. A pass can't reuse an earlier app, because it marks the set-up as
// done along the way. Sheets are closed before the next one opens, and the root is destroyed
// before the app it draws from.
void settingsShots(const QString& output) {
  const std::string out = areaFolder(output, "settings").toStdString();
  ScreenFactories screens;
  screens.setup = createSetupScreen;
  // The index must agree with selectTab(5) below, which opens this tab.
  screens.tabs[5] = createSettingsScreen;
  for (const char* code : {"en", "de", "es", "ru", "ar", "bn", "ja"}) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{360, 740}}) {
      for (bool dark : {false, true}) {
        testing::AppFixture app;
        // Written before startLoad(), which reads it. In the raw string \n stays a JSON escape, so
        // the address gets two lines once parsed.
        app.writeDocument("settings.json",
                          R"({"storeName":"Corner Shop","address":"1 Main St\nSpringfield"})");
        app.state.startLoad();
        app.state.setLanguage(code);
        auto root = std::make_unique<AppRoot>(app.ctx, screens);
        root->resize(width, height);
        root->show();
        (void)QTest::qWaitForWindowExposed(root.get());
        applyTheme(dark ? darkTheme() : lightTheme());
        testing::TestWindow::settle();
        // For example "ar-360-dark", to which shot() adds "-tax-sheet.png". The height can be left
        // out because the two widths differ.
        const std::string base =
            out + "/" + code + "-" + std::to_string(width) + (dark ? "-dark" : "-light");
        auto shot = [&](const std::string& name) {
          testing::TestWindow::settle();
          root->grab().save(QString::fromStdString(base + "-" + name + ".png"));
        };
        // Sends Escape to the top layer until none is left, so a sheet opened here has to close on
        // Escape for the loop to end.
        auto closeSheets = [&] {
          while (root->overlay()->topLayer()) {
            QTest::keyClick(root->overlay()->topLayer(), Qt::Key_Escape);
            testing::TestWindow::settle();
          }
        };
        shot("setup");
        // Changes the data directly, so notify() must follow for the root to learn of it and swap
        // the set-up for the shell.
        app.state.dataToLayOut().settings.setupDone = true;
        app.state.notify();
        testing::TestWindow::settle();
        shot("shell");
        root->shell()->selectTab(5);
        shot("settings");
        auto* screen = root->findChild<SettingsScreen*>();
        if (!screen) continue;
        screen->chooseLanguage();
        shot("language-sheet");
        closeSheets();
        screen->tile(QStringLiteral("settingsTaxRate"))->click();
        shot("tax-sheet");
        closeSheets();
        screen->changeCurrency();
        shot("currency-sheet");
        closeSheets();
        // Has to be in place before the click, which asks for a file. Escape then dismisses the
        // confirmation.
        app.files.pickAnswer = std::optional<ChosenFile>(ChosenFile{"/x/b.json", "b.json", 10});
        screen->tile(QStringLiteral("settingsRestore"))->click();
        shot("restore-confirm");
        closeSheets();
        // No backup runs here: the busy screen stays up until the returned function is called,
        // which leaves time for the picture.
        std::function<void()> end =
            showBusy(screen, QString::fromStdString(app.state.translate("Saving the backup…")));
        shot("backup-busy");
        end();
        root.reset();
        applyTheme(lightTheme());
      }
    }
  }
}

}  // namespace varnel::shots
