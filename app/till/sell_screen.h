// The Sell tab's page of the home shell.
#pragma once

class QWidget;

namespace varnel {

struct UiContext;

// Made afresh each time the tab is shown.
QWidget* createSellScreen(UiContext& context, QWidget* parent);

}  // namespace varnel
