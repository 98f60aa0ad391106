// The system switched between light and dark while the Products tab shows each of its sheets.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>

#include "frame/form_controls.h"
#include "frame/theme_change_test_util.h"
#include "products/products_screen.h"

namespace varnel {
namespace {

// Every case goes through the same steps and differs only in how it opens its sheet. The name in
// each pair goes to SCOPED_TRACE, so a failure tells which sheet was open.
TEST(ProductsThemeChange, EachSheetStaysOpenThroughLightAndDark) {
  using Open = std::function<void(ProductsScreen&, const std::string&)>;
  const std::pair<const char*, Open> cases[] = {
      {"product editor", [](ProductsScreen& s, const std::string& id) { s.openEditorFor(id); }},
      {"new product", [](ProductsScreen& s, const std::string&) { s.openEditorFor({}); }},
      {"category list open",
       [](ProductsScreen& s, const std::string& id) {
         // The category field is looked up by object name in the whole window, so the editor has
         // to be open and settled before the search.
         s.openEditorFor(id);
         testing::TestWindow::settle();
         auto* category = s.window()->findChild<LabeledField*>(QStringLiteral("editorCategory"));
         // A fatal assertion leaves only this lambda, which is enough to keep the click below from
         // using a null pointer.
         ASSERT_NE(category, nullptr);
         QTest::mouseClick(category->edit(), Qt::LeftButton);
       }},
      {"stock count", [](ProductsScreen& s, const std::string& id) { s.openCountFor(id); }},
      {"receive stock", [](ProductsScreen& s, const std::string&) { s.openReceive(); }},
  };
  for (const auto& [what, open] : cases) {
    SCOPED_TRACE(what);
    // A new app for each case keeps the sheet and the saved product of one case out of the next.
    testing::TestApp app;
    app.writeSetUpSettings();
    app.state->startLoad();
    Product tea("Tea", 250);
    tea.category = "Drinks";
    tea.stock = 4;
    ASSERT_TRUE(app.state->saveProduct(tea).ok());
    ScreenFactories screens;
    // The index must match the tab number 2 passed to the helper below, or the ProductsScreen
    // would not be behind that tab.
    screens.tabs[2] = createProductsScreen;
    testing::expectThemeChangesWithSheetOpen(
        app, screens, 2,
        [&](AppRoot& root) {
          auto* screen = root.findChild<ProductsScreen*>();
          ASSERT_NE(screen, nullptr);
          open(*screen, tea.id);
        },
        [](AppRoot& root) {
          // The search field's icon was repainted, not piled up or lost.
          auto* screen = root.findChild<ProductsScreen*>();
          ASSERT_NE(screen, nullptr);
          EXPECT_EQ(screen->searchField()->actions().size(), 1);
        });
  }
}

}  // namespace
}  // namespace varnel
