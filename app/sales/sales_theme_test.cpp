// The system switched between light and dark while the Sales tab shows a sale's detail sheet and
// its refund sheet.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>

#include "frame/theme_change_test_util.h"
#include "sales/history_screen.h"
#include "sales/sales_screen.h"
#include "sales/sales_test_util.h"

namespace varnel {
namespace {

// Each case builds an app, a product and a sale of its own, so nothing the first case leaves
// behind can reach the second.
TEST(SalesThemeChange, EachSheetStaysOpenThroughLightAndDark) {
  using Open = std::function<void(SalesHistoryScreen&, const std::string&)>;
  const std::pair<const char*, Open> cases[] = {
      {"sale detail", [](SalesHistoryScreen& s, const std::string& id) { s.openSale(id); }},
      {"refund",
       [](SalesHistoryScreen& s, const std::string& id) {
         s.openSale(id);
         // Events are run before the search, since the button is looked for among the visible ones
         // of the detail sheet just opened.
         testing::TestWindow::settle();
         QPushButton* refund = testing::visibleButton(s.window(), QStringLiteral("Refund"));
         ASSERT_NE(refund, nullptr);
         QTest::mouseClick(refund, Qt::LeftButton);
         testing::TestWindow::settle();
         // Without this check a click that opened nothing would leave the detail sheet up, and the
         // theme change would then be tried on the wrong sheet.
         EXPECT_NE(s.window()->findChild<QPushButton*>(QStringLiteral("submitRefund")), nullptr);
       }},
  };
  for (const auto& [what, open] : cases) {
    SCOPED_TRACE(what);
    testing::TestApp app;
    app.writeSetUpSettings();
    app.state->startLoad();
    Product tea("Tea", 250);
    tea.stock = 4;
    ASSERT_TRUE(app.state->saveProduct(tea).ok());
    const Sale sale =
        testing::sellInFull(*app.state, {{app.state->data().products.find(tea.id), 2}}, PayMethod::cash);
    ScreenFactories screens;
    screens.tabs[1] = createSalesScreen;
    testing::expectThemeChangesWithSheetOpen(app, screens, 1, [&](AppRoot& root) {
      auto* screen = root.findChild<SalesHistoryScreen*>();
      ASSERT_NE(screen, nullptr);
      // An ASSERT that fails inside the case's function leaves that function alone; the steps
      // after this call still run.
      open(*screen, sale.id);
    });
  }
}

}  // namespace
}  // namespace varnel
