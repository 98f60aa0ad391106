// The system switched between light and dark while the Reports tab shows each of its sheets.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>

#include "frame/theme_change_test_util.h"
#include "reports/drawer_card.h"
#include "reports/reports_screen.h"

namespace varnel {
namespace {

TEST(ReportsThemeChange, EachSheetStaysOpenThroughLightAndDark) {
  struct Case {
    const char* what;
    // Whether a shift is opened first; paying in or out and closing both act on an open one.
    bool shiftOpen;
    std::function<void(ReportsPage&)> open;
  };
  const Case cases[] = {
      {"export choice", false,
       [](ReportsPage& page) {
         // The export button is disabled until the report is computed, and a click on a disabled
         // button does nothing, so the wait comes first.
         ASSERT_TRUE(QTest::qWaitFor([&] { return page.exportButton()->isEnabled(); }, 5000));
         QTest::mouseClick(page.exportButton(), Qt::LeftButton);
       }},
      {"open shift", false, [](ReportsPage& page) { page.drawerCard()->showOpenShiftSheet(); }},
      {"pay in or out", true, [](ReportsPage& page) { page.drawerCard()->showPayInOutSheet(); }},
      {"close shift", true, [](ReportsPage& page) { page.drawerCard()->showCloseShiftSheet(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own app, so a shift or sale from one cannot affect the next.
    testing::TestApp app;
    app.writeSetUpSettings();
    app.state->startLoad();
    Product tea("Tea", 250);
    tea.stock = 1;
    // A stock of 1 under a limit of 3 fills the low-stock card, and the sale below gives the
    // report figures, so the page behind the sheet has content while the theme changes.
    tea.lowStockAt = 3;
    ASSERT_TRUE(app.state->saveProduct(tea).ok());
    if (c.shiftOpen) {
      ASSERT_TRUE(app.state->openShiftAndSave(5000).ok());
    }
    testing::sellInFull(*app.state, {{app.state->data().products.find(tea.id), 1}}, PayMethod::cash);
    ScreenFactories screens;
    screens.tabs[4] = createReportsScreen;
    testing::expectThemeChangesWithSheetOpen(app, screens, 4, [&](AppRoot& root) {
      auto* page = root.findChild<ReportsPage*>();
      ASSERT_NE(page, nullptr);
      c.open(*page);
    });
  }
}

}  // namespace
}  // namespace varnel
