// The Reports tab in each of its ranges, and the drawer's sheets, laid out in every language at the
// narrowest window and at a common desktop one, over a small shop: no fixed text may be cut.
#include <gtest/gtest.h>

#include "frame/text_fit_test_util.h"
#include "reports/drawer_card.h"
#include "reports/reports_screen.h"

namespace varnel {
namespace {

using testing::TextFitShop;
using testing::TextFitWindow;

TEST(ReportsTextFit, RangesAndDrawerSheetsShowEveryFixedTextWhole) {
  TextFitShop shop;
  ScreenFactories screens;
  // The page reads the shop's clock, so that today's sales are the shop's today.
  screens.tabs[4] = [](UiContext& ctx, QWidget* parent) -> QWidget* {
    return new ReportsPage(ctx, [&ctx] { return ctx.state.now(); }, parent);
  };
  for (const std::string& code : testing::textFitLanguages()) {
    for (const testing::TextFitSize size : testing::kTextFitSizes) {
      SCOPED_TRACE(code + " at " + std::to_string(size.width));
      TextFitWindow w(*shop.context, screens, 4, code, size);
      auto* reports = w.find<ReportsPage>();
      ASSERT_TRUE(reports);
      w.check("today");
      reports->chooseRange(ReportRange::yesterday);
      w.check("yesterday (no sales)");
      reports->chooseRange(ReportRange::month);
      w.check("last 30 days");
      reports->drawerCard()->showOpenShiftSheet();
      w.check("open drawer sheet");
      w.closeSheets();
      reports->drawerCard()->showPayInOutSheet();
      w.check("pay in or out sheet");
      w.closeSheets();
      reports->drawerCard()->showCloseShiftSheet();
      w.check("close drawer sheet");
      w.closeSheets();
    }
  }
}

}  // namespace
}  // namespace varnel
