// The drawn icons of the Products tab, on a 24 x 24 grid in one colour, so they follow the theme.
// The delivery truck points to the end edge and is mirrored in right-to-left layouts.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace varnel {

enum class ProductIcon {
  search,     // a magnifying glass
  add,        // a plus
  delivery,   // a truck
  upload,     // an arrow up out of a tray
  download,   // an arrow down into a tray
  sparkle,    // three four-pointed stars
  inventory,  // a storage box
  barcode,    // bars of a code
  scanner,    // a code between scanner corners
  remove,     // a cross
  trash,      // a bin
};

QPixmap productIconPixmap(ProductIcon kind, const QColor& color, int size, qreal dpr,
                          bool mirrored = false);
QIcon productIcon(ProductIcon kind, const QColor& color, int size = 20, bool mirrored = false);

}  // namespace varnel
