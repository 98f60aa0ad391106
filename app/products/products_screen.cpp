#include "products/products_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createProductsScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
