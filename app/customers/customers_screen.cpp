/*
 * Builds the tab's page as a new PartiesScreen under the given parent.
 */
#include "customers/customers_screen.h"

#include "customers/parties_screen.h"

namespace varnel {

QWidget* createCustomersScreen(UiContext& context, QWidget* parent) {
  return new PartiesScreen(context, parent);
}

}  // namespace varnel
