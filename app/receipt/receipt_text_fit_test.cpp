// The completion sheet laid out in every language at the narrowest window and at a common desktop
// one, for a sale with a discount, tax, a customer and change: no fixed text may be cut.
#include <gtest/gtest.h>

#include "frame/text_fit_test_util.h"
#include "receipt/completion_sheet.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(ReceiptTextFit, CompletionSheetShowsEveryFixedTextWhole) {
  TextFitShop shop;
  shop.state->dataToLayOut().settings.defaultTaxRate = 8;
  shop.fillCart();
  const int64_t total = computeCartTotals(shop.state->cart(), shop.state->data().settings).total;
  auto paid = shop.state->checkout({Payment{PayMethod::cash, total + 1000}});
  ASSERT_TRUE(paid.save.ok());
  const Sale sale = paid.value;
  ASSERT_GT(sale.change, 0);
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      TextFitWindow w(*shop.context, ScreenFactories{}, -1, code, size);
      showSaleCompleteDialog(*shop.context, w.page() ? w.page() : w.root(), sale);
      w.check("completion sheet");
    }
  }
}

}  // namespace
}  // namespace varnel
