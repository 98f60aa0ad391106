/*
 * Callers get the history screen as a plain QWidget.
 */
#include "sales/sales_screen.h"

#include "sales/history_screen.h"

namespace varnel {

QWidget* createSalesScreen(UiContext& context, QWidget* parent) {
  return new SalesHistoryScreen(context, parent);
}

}  // namespace varnel
