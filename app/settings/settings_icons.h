// The line icons of the settings rows, drawn on a 24 x 24 grid in one colour so that they follow
// the theme. The chevron points to the row's end edge and is mirrored in right-to-left layouts.
#pragma once

#include <QColor>
#include <QIcon>

namespace varnel {

enum class SettingsIcon {
  language, shopFront, mapMarker, telephone, badge, person, payments, priceTag, percent, bell,
  receipt, shortText, padlock, save, restore, sparkle, chevron,
};

QIcon settingsIcon(SettingsIcon kind, const QColor& color, bool rightToLeft = false, int size = 24);

}  // namespace varnel
