// The app's own icons, drawn as vector paths on a 24 x 24 grid and filled with one colour, so
// they take the theme's colours and stay sharp at any size and pixel ratio.
//
// Most icons come in two forms: outlined (a tab that is not selected) and filled (the selected
// tab). None of them points in a direction, so none is mirrored in right-to-left layouts.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <functional>
#include <initializer_list>

class QPainter;

namespace varnel {

enum class IconKind {
  pointOfSale,  // a till: a display on a stand over a keyed body
  receiptLong,  // a long receipt with torn edges
  inventory,    // a storage box with a lid
  people,       // two people
  insights,     // a line chart through points
  settings,     // a gear
  info,         // a circled "i"
};

// The icon's shape on the 24 x 24 grid, with its holes (its own fill rule).
QPainterPath iconPath(IconKind kind, bool filled);

// Paints the icon into `target` (scaled from the 24 x 24 grid) in the colour.
void paintIcon(QPainter& painter, IconKind kind, bool filled, const QColor& color,
               const QRectF& target);

// The icon as a pixmap of `size` logical pixels at the device pixel ratio.
QPixmap iconPixmap(IconKind kind, bool filled, const QColor& color, int size,
                   qreal devicePixelRatio = 1.0);

// An icon of `size` logical pixels with one pixmap for each device pixel ratio, each cleared and
// handed to `paint` with a painter whose coordinates are logical pixels (0 to `size`).
QIcon iconAtRatios(int size, std::initializer_list<qreal> ratios,
                   const std::function<void(QPainter&)>& paint);

}  // namespace varnel
