// The system switched between light and dark while the Customers tab shows each of its sheets.
#include <gtest/gtest.h>

#include <functional>

#include "customers/customers_screen.h"
#include "customers/party_sheets.h"
#include "frame/theme_change_test_util.h"

namespace varnel {
namespace {

TEST(CustomersThemeChange, EachSheetStaysOpenThroughLightAndDark) {
  using Open = std::function<void(UiContext&, QWidget*, const std::string&, const std::string&)>;
  // Each opener gets the customer's id and then the supplier's id, and leaves the one it does not
  // need unnamed, so that one loop can run customer and supplier sheets alike.
  const std::pair<const char*, Open> cases[] = {
      {"customer editor",
       [](UiContext& c, QWidget* page, const std::string& id, const std::string&) {
         openCustomerEditor(c, page, id);
       }},
      {"customer payment",
       [](UiContext& c, QWidget* page, const std::string& id, const std::string&) {
         openCustomerPayment(c, page, id);
       }},
      {"supplier editor",
       [](UiContext& c, QWidget* page, const std::string&, const std::string& id) {
         openSupplierEditor(c, page, id);
       }},
      {"supplier payment",
       [](UiContext& c, QWidget* page, const std::string&, const std::string& id) {
         openSupplierPayment(c, page, id);
       }},
  };
  for (const auto& [what, open] : cases) {
    SCOPED_TRACE(what);
    // A new app for each case keeps an open sheet or a changed record from reaching the next one.
    testing::TestApp app;
    app.writeSetUpSettings();
    app.state->startLoad();
    Customer ann("Ann");
    // A positive balance is a debt: Ann owes the shop 700, and below the shop owes Farm 300.
    ann.balance = 700;
    ASSERT_TRUE(app.state->saveCustomer(ann).ok());
    Supplier farm("Farm");
    farm.balance = 300;
    ASSERT_TRUE(app.state->saveSupplier(farm).ok());
    ScreenFactories screens;
    screens.tabs[3] = createCustomersScreen;
    // The callback needs the shell's page as the sheet's parent. It captures by reference, so the
    // records must stay alive until this call returns, as they do here.
    testing::expectThemeChangesWithSheetOpen(app, screens, 3, [&](AppRoot& root) {
      open(*app.context, root.shell()->page(), ann.id, farm.id);
    });
  }
}

}  // namespace
}  // namespace varnel
