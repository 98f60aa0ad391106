#include "settings/settings_screen.h"

#include <QWidget>

#include "frame/ui_context.h"

namespace varnel {

QWidget* createSettingsScreen(UiContext& context, QWidget* parent) { return new QWidget(parent); }

}  // namespace varnel
