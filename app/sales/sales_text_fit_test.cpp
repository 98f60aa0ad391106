// The Sales tab and its sheets laid out in every language at the narrowest window and at a common
// desktop one, over a small shop: no fixed text may be cut.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "frame/text_fit_test_util.h"
#include "sales/history_screen.h"
#include "sales/refund_sheet.h"
#include "sales/sales_screen.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(SalesTextFit, HistorySaleDetailAndRefundShowEveryFixedTextWhole) {
  TextFitShop shop;
  ScreenFactories screens;
  screens.tabs[1] = createSalesScreen;
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      TextFitWindow w(*shop.context, screens, 1, code, size);
      auto* history = w.find<SalesHistoryScreen>();
      ASSERT_TRUE(history);
      w.check("history");
      history->searchField()->setText(QStringLiteral("no such sale"));
      w.check("history without a match");
      history->searchField()->clear();
      history->openSale(shop.refundable.id);
      w.check("sale detail");
      w.closeSheets();
      showRefundDialog(*shop.context, history, shop.refundable);
      w.check("refund sheet");
    }
  }
}

}  // namespace
}  // namespace varnel
