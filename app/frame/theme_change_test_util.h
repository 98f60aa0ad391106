// A theme change while a tab shows one of its sheets, through the whole window: the root over the
// tab's real screen, the system switched between light and dark again and again with the events
// of each fade in between (and once at every frame of a fade), as a user flipping the setting does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "frame/app_root.h"
#include "frame/frame_test_util.h"
#include "frame/home_shell.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"

namespace varnel::testing {

// Shows tab `tab` of a root over `app` (whose data folder says the store is set up), opens a sheet
// with `openSheet`, and switches the theme: the sheet stays open, the root restyles once per change
// and ends in the theme asked for last.
// `afterwards` may look at the window once more before it closes.
inline void expectThemeChangesWithSheetOpen(TestApp& app, const ScreenFactories& screens, int tab,
                                            const std::function<void(AppRoot&)>& openSheet,
                                            const std::function<void(AppRoot&)>& afterwards = {}) {
  app.darkMode.dark = false;
  applyTheme(lightTheme());
  auto root = std::make_unique<AppRoot>(*app.context, screens);
  root->resize(1280, 720);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  if (!app.state->loaded()) app.state->startLoad();
  TestWindow::settle();
  ASSERT_NE(root->shell(), nullptr);
  root->shell()->selectTab(tab);
  TestWindow::settle();
  openSheet(*root);
  TestWindow::settle();
  ASSERT_GE(root->overlay()->layerCount(), 1) << "no sheet open";
  QWidget* sheet = root->overlay()->topLayer();

  bool dark = false;
  for (int round = 0; round < 6; ++round) {
    dark = !dark;
    app.darkMode.set(dark);
    // The fade moves on frame by frame, with the window's events between frames: every other
    // change lands a third of the way through the fade of the one before, the others after its end.
    const int until = round % 2 == 0 ? AppRoot::kThemeTransitionMs / 3 : AppRoot::kThemeTransitionMs;
    for (int ms = 16; root->themeTransitionRunning(); ms = std::min(ms + 16, until)) {
      root->themeTransition()->setCurrentTime(ms);
      TestWindow::settle();
      if (ms == until) break;
    }
    TestWindow::settle();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !root->themeTransitionRunning(); }, 2000));
  EXPECT_EQ(currentTheme().dark(), dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), currentTheme().pageBackground);
  EXPECT_EQ(root->overlay()->topLayer(), sheet) << "the sheet was lost";
  EXPECT_FALSE(root->themeFade()->isVisible());
  // The window still paints.
  EXPECT_FALSE(root->grab().isNull());
  if (afterwards) afterwards(*root);

  for (int i = 0; i < 8 && root->overlay()->topLayer(); ++i) {
    QTest::keyClick(root->overlay()->topLayer(), Qt::Key_Escape);
    TestWindow::settle();
  }
  root.reset();
  applyTheme(lightTheme());
  TestWindow::settle();
}

}  // namespace varnel::testing
