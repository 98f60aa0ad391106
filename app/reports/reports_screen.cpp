#include "reports/reports_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createReportsScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
