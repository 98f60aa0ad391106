// The Sell tab and its sheets laid out in every language at the narrowest window and at a common
// desktop one, over a small shop: no fixed text may be cut.
#include <gtest/gtest.h>

#include "frame/text_fit_test_util.h"
#include "till/cart_panel.h"
#include "till/sell_screen.h"
#include "till/till_sheets.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(TillTextFit, SellTabAndItsSheetsShowEveryFixedTextWhole) {
  TextFitShop shop;
  shop.fillCart();
  ASSERT_TRUE(shop.state->holdCart().ok());
  ScreenFactories screens;
  screens.tabs[0] = createSellScreen;
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      shop.state->clearCart();
      TextFitWindow w(*shop.context, screens, 0, code, size);
      auto* sell = w.find<SellScreen>();
      ASSERT_TRUE(sell);
      w.check("empty till");
      shop.fillCart();
      w.check("till");
      if (!sell->wide()) {
        sell->openCartPage();
        w.check("cart page");
      }
      CartPanel* cart = sell->cartPanel();
      ASSERT_TRUE(cart);
      openLineEditor(*shop.context, cart, shop.state->cart().lines.back().key);
      w.check("line editor");
      w.closeSheets();
      cart->openSaleDiscount();
      w.check("discount sheet");
      w.closeSheets();
      cart->openCustomerPicker();
      w.check("customer picker");
      w.closeSheets();
      cart->openHeldSales();
      w.check("held sales");
      w.closeSheets();
      cart->payButton()->click();
      w.check("payment sheet");
      w.closeSheets();
    }
  }
}

}  // namespace
}  // namespace varnel
