#include "customers/customers_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createCustomersScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
