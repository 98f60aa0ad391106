// The Customers tab's page of the home shell.
#pragma once

class QWidget;

namespace varnel {

struct UiContext;

// Made afresh each time the tab is shown.
QWidget* createCustomersScreen(UiContext& context, QWidget* parent);

}  // namespace varnel
