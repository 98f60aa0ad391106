// The Customers tab (customers and suppliers) and its sheets laid out in every language at the
// narrowest window and at a common desktop one, over a small shop: no fixed text may be cut.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "customers/customers_screen.h"
#include "customers/parties_screen.h"
#include "customers/party_sheets.h"
#include "frame/text_fit_test_util.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(CustomersTextFit, ListsEditorsAndPaymentsShowEveryFixedTextWhole) {
  TextFitShop shop;
  ScreenFactories screens;
  screens.tabs[3] = createCustomersScreen;
  UiContext& ctx = *shop.context;
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      TextFitWindow w(ctx, screens, 3, code, size);
      auto* parties = w.find<PartiesScreen>();
      ASSERT_TRUE(parties);
      w.check("customers");
      parties->customers()->searchField()->setText(QStringLiteral("no such customer"));
      w.check("customers without a match");
      parties->customers()->searchField()->clear();
      openCustomerEditor(ctx, parties, shop.customer->id);
      w.check("customer editor");
      w.closeSheets();
      openCustomerEditor(ctx, parties, {});
      w.check("new customer");
      w.closeSheets();
      openCustomerPayment(ctx, parties, shop.customer->id);
      w.check("customer payment");
      w.closeSheets();
      parties->showTab(1);
      w.check("suppliers");
      openSupplierEditor(ctx, parties, shop.supplier->id);
      w.check("supplier editor");
      w.closeSheets();
      openSupplierPayment(ctx, parties, shop.supplier->id);
      w.check("supplier payment");
      w.closeSheets();
    }
  }
}

}  // namespace
}  // namespace varnel
