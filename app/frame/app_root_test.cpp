#include "frame/app_root.h"

#include <atomic>

#include "frame/background_work.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "frame/brand_app_bar.h"
#include "frame/frame_test_util.h"
#include "frame/home_shell.h"
#include "frame/load_error_banner.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"
#include "frame/update_check.h"

namespace varnel {
namespace {

using testing::FakeServicesSetup;
using testing::TestApp;
using testing::TestWindow;

// Pages that count how often they were made and carry a field, so a test can tell a page kept
// from a page made afresh.
struct PageCounter {
  int made[kHomeTabCount] = {};
  int setupMade = 0;

  ScreenFactories factories(bool withSetup = true) {
    ScreenFactories screens;
    for (int i = 0; i < kHomeTabCount; ++i) {
      screens.tabs[i] = [this, i](UiContext&, QWidget* parent) -> QWidget* {
        ++made[i];
        auto* page = new QLineEdit(parent);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        return page;
      };
    }
    if (withSetup) {
      screens.setup = [this](UiContext&, QWidget* parent) -> QWidget* {
        ++setupMade;
        auto* screen = new QLineEdit(parent);
        screen->setObjectName(QStringLiteral("setupScreen"));
        return screen;
      };
    }
    return screens;
  }
};

class AppRootTest : public ::testing::Test {
 protected:
  void TearDown() override {
    root.reset();
    // The root sets application-wide direction and theme; later tests start from the defaults.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    applyTheme(lightTheme());
    TestWindow::settle();
  }

  // A fresh app state over fake services; the root of an earlier one goes first.
  TestApp& makeApp(FakeServicesSetup setup = {}) {
    root.reset();
    app_ = std::make_unique<TestApp>(std::move(setup));
    return *app_;
  }

  // A root over `app`, shown at the size, loaded when asked.
  AppRoot& show(TestApp& app, int width = 1280, int height = 720, bool load = true) {
    root = std::make_unique<AppRoot>(*app.context, pages.factories());
    root->resize(width, height);
    root->show();
    (void)QTest::qWaitForWindowExposed(root.get());
    if (load) app.state->startLoad();
    TestWindow::settle();
    return *root;
  }

  void resize(int width, int height) {
    root->resize(width, height);
    TestWindow::settle();
  }

  HomeShell* shell() const { return root->shell(); }
  QWidget* page() const { return shell()->page(); }

  // The x of the widget's left edge in the root.
  int xInRoot(const QWidget* widget) const { return widget->mapTo(root.get(), QPoint(0, 0)).x(); }

  PageCounter pages;
  // The app outlives the root that listens to it.
  std::unique_ptr<TestApp> app_;
  std::unique_ptr<AppRoot> root;
};

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(AppRootTest, LoadingScreenUntilTheLoadThenTheShellForGood) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  AppRoot& r = show(app, 1280, 720, false);

  ASSERT_NE(r.loadingScreen(), nullptr);
  EXPECT_TRUE(r.loadingScreen()->isVisible());
  EXPECT_EQ(r.shell(), nullptr);
  // Title bar and a turning ring, nothing else.
  ASSERT_NE(r.loadingScreen()->findChild<BrandAppBar*>(), nullptr);
  BrandAppBar* bar = r.loadingScreen()->findChild<BrandAppBar*>();
  EXPECT_EQ(bar->brandTitle()->title(), "Varnel");
  EXPECT_EQ(bar->brandTitle()->subtitle(), "by Halvorn");
  // The update button is there from the loading screen on, hidden while nothing newer is known.
  ASSERT_NE(bar->updateButton(), nullptr);
  EXPECT_EQ(bar->updateButton()->productId(), "varnel");
  EXPECT_FALSE(bar->updateButton()->isVisible());
  auto* ring = r.loadingScreen()->findChild<ProgressRing*>();
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->spinning());
  EXPECT_EQ(r.loadingScreen()->findChildren<QLineEdit*>().size(), 0);

  app.state->startLoad();
  TestWindow::settle();
  EXPECT_EQ(r.loadingScreen(), nullptr);
  ASSERT_NE(r.shell(), nullptr);
  EXPECT_TRUE(r.shell()->isVisible());
  EXPECT_FALSE(r.shell()->showingSetup());

  // Later notifications keep the same shell.
  HomeShell* first = r.shell();
  app.state->notify();
  TestWindow::settle();
  EXPECT_EQ(r.shell(), first);
}

// The load on a worker thread: the loading screen keeps painting (its ring turns) while the data
// folder is read, and the result is put in place on this thread.
TEST_F(AppRootTest, LoadOnAWorkerThreadWhileTheLoadingScreenPaints) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  AppRoot& r = show(app, 1280, 720, false);
  std::atomic<bool> release{false};
  std::atomic<bool> workerRan{false};
  bool done = false;
  AppState* state = app.state.get();
  runInBackground<AppState::FolderLoad>(
      [&] {
        workerRan = true;
        // Held until the window has painted frames meanwhile.
        release.wait(false);
        return state->loadFolder();
      },
      [&](WorkOutcome<AppState::FolderLoad> outcome) {
        ASSERT_TRUE(outcome.value.has_value());
        state->finishLoad(std::move(*outcome.value));
        done = true;
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return workerRan.load(); }, 5000));
  // The event loop runs while the worker works: the ring repaints and the window stays loading.
  auto* ring = r.loadingScreen()->findChild<ProgressRing*>();
  const QImage first = ring->grab().toImage();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ring->grab().toImage() != first; }, 5000))
      << "the ring did not turn while loading";
  EXPECT_EQ(r.shell(), nullptr);
  EXPECT_FALSE(app.state->loaded());
  release = true;
  release.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  TestWindow::settle();
  EXPECT_TRUE(app.state->loaded());
  ASSERT_NE(r.shell(), nullptr);
  EXPECT_FALSE(r.shell()->showingSetup());
}

TEST_F(AppRootTest, OverlayHostStaysInFrontOfTheShellAndClearsTheBottomBar) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  AppRoot& r = show(app, 600, 800);
  ASSERT_NE(r.shell(), nullptr);
  // The shell was added after the host: the host is raised back to the front.
  EXPECT_EQ(r.children().last(), r.overlay());

  showMessage(page(), QStringLiteral("Saved"));
  ASSERT_NE(r.overlay()->messageBar(), nullptr);
  const QRect bar = r.overlay()->messageBar()->geometry();
  EXPECT_LE(bar.bottom(), r.height() - HomeShell::kBarHeight);

  resize(1000, 800);
  showMessage(page(), QStringLiteral("Saved again"));
  EXPECT_GT(r.overlay()->messageBar()->geometry().bottom(), r.height() - HomeShell::kBarHeight);
}

// ---- Rail and bottom bar ----------------------------------------------------------------------

TEST_F(AppRootTest, RailFromSevenHundredTwentyBottomBarBelow) {
  struct Case {
    int width;
    bool wide;
  };
  for (const Case& c : {Case{720, true}, Case{719, false}, Case{1280, true}, Case{360, false}}) {
    SCOPED_TRACE(c.width);
    TestApp& app = makeApp();
    app.writeSetUpSettings();
    show(app, c.width, 700);
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(shell()->wide(), c.wide);
    EXPECT_EQ(shell()->rail()->isVisible(), c.wide);
    EXPECT_EQ(shell()->bottomBar()->isVisible(), !c.wide);
    auto* divider = shell()->findChild<QWidget*>(QStringLiteral("navigationDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->isVisible(), c.wide);
    if (c.wide) {
      EXPECT_EQ(divider->width(), 1);
      for (int i = 0; i < kHomeTabCount; ++i) EXPECT_TRUE(shell()->railDestination(i)->labelShown());
    } else {
      // Only the selected tab's label.
      EXPECT_TRUE(shell()->barDestination(0)->labelShown());
      for (int i = 1; i < kHomeTabCount; ++i) EXPECT_FALSE(shell()->barDestination(i)->labelShown());
      EXPECT_EQ(shell()->bottomBar()->height(), HomeShell::kBarHeight);
    }
    root.reset();
  }
}

TEST_F(AppRootTest, ResizingAcrossTheBreakpointKeepsTheTabAndItsPage) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  show(app, 1280, 720);
  shell()->railDestination(2)->click();
  ASSERT_EQ(shell()->selectedTab(), 2);
  auto* field = qobject_cast<QLineEdit*>(page());
  ASSERT_NE(field, nullptr);
  field->setText(QStringLiteral("soap"));

  resize(719, 720);
  EXPECT_FALSE(shell()->wide());
  EXPECT_EQ(shell()->selectedTab(), 2);
  EXPECT_TRUE(shell()->barDestination(2)->isChecked());
  EXPECT_TRUE(shell()->barDestination(2)->labelShown());
  EXPECT_FALSE(shell()->barDestination(0)->labelShown());
  EXPECT_EQ(page(), field);
  EXPECT_EQ(field->text(), "soap");

  resize(720, 720);
  EXPECT_TRUE(shell()->wide());
  EXPECT_TRUE(shell()->railDestination(2)->isChecked());
  EXPECT_EQ(pages.made[2], 1);
}

// ---- Pages ------------------------------------------------------------------------------------

TEST_F(AppRootTest, EnteringATabMakesItsPageAfreshAndNotificationsDoNot) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  show(app);
  EXPECT_EQ(pages.made[0], 1);
  EXPECT_EQ(page()->objectName(), "page0");

  shell()->railDestination(2)->click();
  TestWindow::settle();
  EXPECT_EQ(pages.made[2], 1);
  auto* products = qobject_cast<QLineEdit*>(page());
  ASSERT_NE(products, nullptr);
  products->setText(QStringLiteral("soap"));

  // A notification refreshes in place: the page and what was typed stay.
  app.state->notify();
  TestWindow::settle();
  EXPECT_EQ(page(), products);
  EXPECT_EQ(products->text(), "soap");

  // Choosing the selected tab again keeps its page.
  shell()->railDestination(2)->click();
  TestWindow::settle();
  EXPECT_EQ(pages.made[2], 1);

  // Away and back: a new page with nothing typed; the old one is gone.
  QPointer<QWidget> old(products);
  shell()->railDestination(0)->click();
  shell()->railDestination(2)->click();
  TestWindow::settle();
  EXPECT_EQ(pages.made[2], 2);
  EXPECT_TRUE(old.isNull());
  ASSERT_NE(qobject_cast<QLineEdit*>(page()), nullptr);
  EXPECT_EQ(qobject_cast<QLineEdit*>(page())->text(), "");
}

TEST_F(AppRootTest, TabWithoutAScreenShowsAnEmptyPage) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  root = std::make_unique<AppRoot>(*app.context, ScreenFactories{});
  root->resize(1280, 720);
  root->show();
  app.state->startLoad();
  TestWindow::settle();
  ASSERT_NE(shell(), nullptr);
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->objectName(), "emptyPage");
  EXPECT_TRUE(page()->findChildren<QWidget*>().isEmpty());
}

TEST(HomeTabs, PageForEachIndex) {
  struct Case {
    int tab;
    int page;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{5, 5}, Case{6, 5}, Case{-1, 5}}) {
    EXPECT_EQ(pageIndexForTab(c.tab), c.page) << c.tab;
  }
  ASSERT_EQ(homeTabs().size(), 6u);
  EXPECT_EQ(homeTabs()[0].label, "Sell");
  EXPECT_EQ(homeTabs()[5].label, "Settings");
}

// ---- Set-up -----------------------------------------------------------------------------------

TEST_F(AppRootTest, SetUpScreenInPlaceOfTheShellUntilSetUp) {
  TestApp& app = makeApp();  // a first start: nothing stored, not set up
  show(app);
  ASSERT_NE(shell(), nullptr);
  EXPECT_TRUE(shell()->showingSetup());
  ASSERT_NE(shell()->setupScreen(), nullptr);
  EXPECT_TRUE(shell()->setupScreen()->isVisible());
  EXPECT_FALSE(shell()->appBar()->isVisible());
  EXPECT_FALSE(shell()->rail()->isVisible());
  EXPECT_FALSE(shell()->bottomBar()->isVisible());
  EXPECT_EQ(shell()->page(), nullptr);
  EXPECT_EQ(pages.made[0], 0);
  EXPECT_EQ(pages.setupMade, 1);

  // Notifications while setting up (a language chosen) keep the screen and what was typed.
  auto* setup = qobject_cast<QLineEdit*>(shell()->setupScreen());
  ASSERT_NE(setup, nullptr);
  setup->setText(QStringLiteral("Corner shop"));
  app.state->notify();
  TestWindow::settle();
  EXPECT_EQ(shell()->setupScreen(), setup);
  EXPECT_EQ(setup->text(), "Corner shop");
  EXPECT_EQ(pages.setupMade, 1);

  // Set-up finished: the shell, on the Sell tab, and the set-up screen goes.
  QPointer<QWidget> gone(setup);
  app.state->dataToLayOut().settings.setupDone = true;
  EXPECT_TRUE(app.state->saveSettingsChange(app.state->data().settings).ok());
  TestWindow::settle();
  EXPECT_FALSE(shell()->showingSetup());
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(shell()->appBar()->isVisible());
  EXPECT_TRUE(shell()->rail()->isVisible());
  EXPECT_EQ(pages.made[0], 1);
  EXPECT_EQ(page()->objectName(), "page0");
}

TEST_F(AppRootTest, SelectedTabSurvivesTheSetUpScreen) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  show(app);
  shell()->railDestination(3)->click();
  ASSERT_EQ(shell()->selectedTab(), 3);

  // A restore brings back settings that are not set up: set-up again, tab kept.
  app.state->dataToLayOut().settings.setupDone = false;
  app.state->notify();
  TestWindow::settle();
  EXPECT_TRUE(shell()->showingSetup());
  EXPECT_EQ(shell()->selectedTab(), 3);

  app.state->dataToLayOut().settings.setupDone = true;
  app.state->notify();
  TestWindow::settle();
  EXPECT_FALSE(shell()->showingSetup());
  EXPECT_EQ(page()->objectName(), "page3");
  EXPECT_TRUE(shell()->railDestination(3)->isChecked());
}

// ---- Load-error banner ------------------------------------------------------------------------

TEST_F(AppRootTest, FailedLoadShowsSetUpFirstThenTheBannerAboveEveryTab) {
  TestApp& app = makeApp();
  app.writeUnreadableDocuments();
  show(app);
  ASSERT_TRUE(app.state->loadError().has_value());
  // The defaults are not set up: the set-up screen comes first, without the banner.
  EXPECT_TRUE(shell()->showingSetup());
  EXPECT_FALSE(shell()->banner()->isVisible());

  app.state->dataToLayOut().settings.setupDone = true;
  app.state->notify();
  TestWindow::settle();
  ASSERT_FALSE(shell()->showingSetup());
  for (int tab : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(tab);
    shell()->selectTab(tab);
    TestWindow::settle();
    EXPECT_TRUE(shell()->banner()->isVisible());
    EXPECT_EQ(shell()->banner()->message(),
              "Your saved data could not be read. Restore a backup in Settings.");
    // Above the page, inset 16 at the sides and 12 from the top of the content column.
    const QRect banner(shell()->banner()->mapTo(shell(), QPoint(0, 0)), shell()->banner()->size());
    const QRect pageRect(page()->mapTo(shell(), QPoint(0, 0)), page()->size());
    EXPECT_LE(banner.bottom(), pageRect.top());
    EXPECT_EQ(banner.top(), BrandAppBar::kHeight + 12);
    EXPECT_EQ(banner.left(), HomeShell::kRailWidth + 1 + 16);
    EXPECT_EQ(shell()->width() - 1 - banner.right(), 16);
  }
}

TEST_F(AppRootTest, NoBannerAfterASuccessfulLoad) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  show(app);
  EXPECT_FALSE(app.state->loadError().has_value());
  EXPECT_FALSE(shell()->banner()->isVisible());
}

TEST_F(AppRootTest, BannerTextFollowsTheLanguage) {
  FakeServicesSetup setup;
  setup.assets["assets/l10n/de.json"] =
      R"({"Your saved data could not be read. Restore a backup in Settings.":"Gespeicherte Daten unlesbar."})";
  TestApp& app = makeApp(setup);
  app.writeUnreadableDocuments();
  show(app);
  ASSERT_TRUE(app.state->loadError().has_value());
  app.state->dataToLayOut().settings.setupDone = true;
  app.state->setLanguage("de");  // the save is refused after the failed load; the change shows
  TestWindow::settle();
  EXPECT_EQ(shell()->banner()->message(), "Gespeicherte Daten unlesbar.");
}

// ---- Language ---------------------------------------------------------------------------------

TEST_F(AppRootTest, TabLabelsFollowTheLanguageAtOnce) {
  FakeServicesSetup setup;
  setup.assets["assets/l10n/de.json"] = R"({"Sell":"Verkaufen","Settings":"Einstellungen"})";
  TestApp& app = makeApp(setup);
  app.writeSetUpSettings();
  show(app);
  shell()->railDestination(4)->click();
  EXPECT_EQ(shell()->railDestination(0)->text(), "Sell");

  ASSERT_TRUE(app.state->setLanguage("de").ok());
  TestWindow::settle();
  EXPECT_EQ(shell()->railDestination(0)->text(), "Verkaufen");
  EXPECT_EQ(shell()->barDestination(0)->text(), "Verkaufen");
  EXPECT_EQ(shell()->railDestination(5)->text(), "Einstellungen");
  // Not in the file: English.
  EXPECT_EQ(shell()->railDestination(1)->text(), "Sales");
  // The tab and its page are kept.
  EXPECT_EQ(shell()->selectedTab(), 4);
  EXPECT_EQ(pages.made[4], 1);
  EXPECT_EQ(root->locale().language(), QLocale::German);

  ASSERT_TRUE(app.state->setLanguage("en").ok());
  TestWindow::settle();
  EXPECT_EQ(shell()->railDestination(0)->text(), "Sell");
}

TEST_F(AppRootTest, RightToLeftLanguagesMirrorTheLayout) {
  struct Case {
    std::string code;
    bool rightToLeft;
  };
  for (const Case& c : {Case{"ar", true}, Case{"ur", true}, Case{"de", false}}) {
    SCOPED_TRACE(c.code);
    FakeServicesSetup setup;
    setup.assets["assets/l10n/ar.json"] = R"({"Sell":"بيع"})";
    TestApp& app = makeApp(setup);  // no Urdu file: English texts, still right to left
    app.writeSetUpSettings();
    show(app);
    ASSERT_LT(xInRoot(shell()->rail()), root->width() / 2);

    ASSERT_TRUE(app.state->setLanguage(c.code).ok());
    TestWindow::settle();
    EXPECT_EQ(root->layoutDirection(), c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const int railX = xInRoot(shell()->rail());
    auto* tile = shell()->appBar()->findChild<BrandTile*>();
    ASSERT_NE(tile, nullptr);
    if (c.rightToLeft) {
      // The rail at the right edge, the brand at the right with its 16 of margin there.
      EXPECT_EQ(railX + shell()->rail()->width(), root->width());
      EXPECT_EQ(xInRoot(tile) + tile->width(), root->width() - 16);
    } else {
      EXPECT_EQ(railX, 0);
      EXPECT_EQ(xInRoot(tile), 16);
    }
    if (c.code == "ar") {
      EXPECT_EQ(shell()->railDestination(0)->text(), QString::fromUtf8("بيع"));
    } else if (c.code == "ur") {
      EXPECT_EQ(shell()->railDestination(0)->text(), "Sell");
    }

    // Back to English: left to right again.
    ASSERT_TRUE(app.state->setLanguage("en").ok());
    TestWindow::settle();
    EXPECT_EQ(xInRoot(shell()->rail()), 0);
    EXPECT_EQ(xInRoot(tile), 16);
    root.reset();
  }
}

TEST_F(AppRootTest, StoredArabicIsRightToLeftFromTheFirstFrameOfTheShell) {
  TestApp& app = makeApp();
  app.writeSetUpSettings();
  const std::string folder = app.folder() + "/varnel";
  testing::writeFileBytes(folder + "/settings.json.json",
                          R"({"storeName":"Shop","setupDone":true,"language":"ar"})");
  show(app, 600, 800);
  EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  // The bar's first tab (Sell) is at the right.
  EXPECT_GT(xInRoot(shell()->barDestination(0)), root->width() / 2);
}

// ---- Theme ------------------------------------------------------------------------------------

// Counts the restyles a widget goes through.
struct StyleChangeCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StyleChange) ++count;
    return false;
  }
};

TEST_F(AppRootTest, ThemeFollowsTheSystemWithATransition) {
  TestApp& app = makeApp();
  app.darkMode.dark = true;
  app.writeSetUpSettings();
  show(app);
  EXPECT_TRUE(currentTheme().dark());
  EXPECT_EQ(currentTheme().pageBackground, darkTheme().pageBackground);
  StyleChangeCounter restyles;
  QWidget* page = root->findChild<QLineEdit*>(QStringLiteral("page0"));
  ASSERT_NE(page, nullptr);
  page->installEventFilter(&restyles);
  // What applying a theme once costs the page.
  applyTheme(darkTheme());
  const int once = restyles.count;
  ASSERT_GT(once, 0);
  restyles.count = 0;

  app.darkMode.set(false);
  EXPECT_FALSE(root->isDarkTheme());
  EXPECT_TRUE(root->themeTransitionRunning());
  // The new theme is in place at once; the old look fades out over it, letting every click
  // through to the window under it.
  EXPECT_EQ(currentTheme().pageBackground, lightTheme().pageBackground);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightTheme().pageBackground);
  ASSERT_NE(root->themeFade(), nullptr);
  EXPECT_TRUE(root->themeFade()->isVisible());
  EXPECT_EQ(root->themeFade()->geometry(), root->rect());
  EXPECT_TRUE(root->themeFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_NE(root->childAt(root->rect().center()), root->themeFade());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !root->themeTransitionRunning(); }, 2000));
  EXPECT_FALSE(root->themeFade()->isVisible());
  EXPECT_EQ(*currentTheme().status, StatusColors::light());
  // Restyled once for the change, not on every frame of the fade.
  EXPECT_EQ(restyles.count, once);

  // Back to dark while nothing runs; a change back during the fade restyles once more and ends
  // on the theme asked for last.
  app.darkMode.set(true);
  app.darkMode.set(false);
  app.darkMode.set(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !root->themeTransitionRunning(); }, 2000));
  EXPECT_TRUE(currentTheme().dark());
  EXPECT_EQ(restyles.count, 4 * once);
  EXPECT_FALSE(root->themeFade()->isVisible());
  page->removeEventFilter(&restyles);
  // The root gone, a later change reaches nothing.
  root.reset();
  app.darkMode.set(false);  // must not touch the deleted root
}

}  // namespace
}  // namespace varnel
