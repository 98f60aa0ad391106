// The system switched between light and dark while the Settings tab shows each kind of its sheets.
#include <gtest/gtest.h>

#include "frame/theme_change_test_util.h"
#include "settings/settings_screen.h"

namespace varnel {
namespace {

TEST(SettingsThemeChange, EachSheetStaysOpenThroughLightAndDark) {
  for (const char* tile : {"settingsAddress", "settingsFooter", "settingsPaperWidth",
                           "settingsLanguage", "settingsCurrency"}) {
    SCOPED_TRACE(tile);
    testing::TestApp app;
    app.writeSetUpSettings();
    ScreenFactories screens;
    screens.tabs[5] = createSettingsScreen;
    testing::expectThemeChangesWithSheetOpen(app, screens, 5, [&](AppRoot& root) {
      auto* screen = root.findChild<SettingsScreen*>();
      ASSERT_NE(screen, nullptr);
      ASSERT_NE(screen->tile(QString::fromLatin1(tile)), nullptr);
      screen->tile(QString::fromLatin1(tile))->click();
    });
  }
}

}  // namespace
}  // namespace varnel
