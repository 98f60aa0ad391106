// The system switched between light and dark while the Sell tab shows the payment sheet.
#include <gtest/gtest.h>

#include <QPushButton>

#include "frame/theme_change_test_util.h"
#include "till/cart_panel.h"
#include "till/sell_screen.h"

namespace varnel {
namespace {

TEST(SellThemeChange, ThePaymentSheetStaysOpenThroughLightAndDark) {
  testing::TestApp app;
  app.writeSetUpSettings();
  app.state->startLoad();
  Product tea("Tea", 250);
  ASSERT_TRUE(app.state->saveProduct(tea).ok());
  app.state->addToCart(app.state->data().products.find(tea.id));
  ScreenFactories screens;
  screens.tabs[0] = createSellScreen;
  testing::expectThemeChangesWithSheetOpen(app, screens, 0, [&](AppRoot& root) {
    auto* sell = root.findChild<SellScreen*>();
    ASSERT_NE(sell, nullptr);
    ASSERT_NE(sell->cartPanel()->payButton(), nullptr);
    sell->cartPanel()->payButton()->click();
  });
  EXPECT_EQ(app.state->cart().lines.size(), 1u) << "the open cart was lost";
}

}  // namespace
}  // namespace varnel
