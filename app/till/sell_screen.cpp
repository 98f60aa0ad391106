#include "till/sell_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createSellScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
