#include "sales/sales_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createSalesScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
