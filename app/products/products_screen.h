// The Products tab's page of the home shell.
#pragma once

class QWidget;

namespace varnel {

struct UiContext;

// Made afresh each time the tab is shown.
QWidget* createProductsScreen(UiContext& context, QWidget* parent);

}  // namespace varnel
