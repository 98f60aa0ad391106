// The app's one catalogue of drawn icons: every icon of every screen, each drawn once here on a
// 24 x 24 grid in one colour, so they take the theme's colours and stay sharp at any size and
// pixel ratio.
//
// The tab icons (the first group) come in two forms: outlined (a tab that is not selected) and
// filled (the selected tab); the others have one form and ignore `filled`. Icons that point (the
// chevrons, the back and undo arrows, the truck) are mirrored by the caller in right-to-left
// layouts (`mirrored`).
//
// Some shapes come in more than one cut (a thinner or heavier stroke, a solid or outlined form):
// each screen keeps the cut it was designed with, so each cut is its own entry.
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

  // The screens' icons, in one form each.
  search,              // a magnifying glass
  scanner,             // a barcode between corner brackets
  scannerBars,         // solid bars between corner brackets
  close,               // an X
  closeSolid,          // a solid X
  cart,                // a shopping cart
  cartLight,           // the same with a 1.8-unit pen
  chevron,             // pointing to the end side
  chevronLight,        // the same with a 1.8-unit pen
  back,                // an arrow pointing to the start side
  undo,                // a curve coming back to the start side, arrow head at its start end
  payments,            // a banknote
  paymentsLight,       // the same with a 1.8-unit pen
  paymentsDots,        // a banknote with two solid dots
  person,              // a head and shoulders
  personLight,         // the same with a 1.8-unit pen
  personAdd,           // a person with a plus beside
  personAddSolid,      // a solid person with a plus beside
  addBusiness,         // a shop front with a plus beside
  pause,               // two bars
  more,                // three dots one above the other
  moreVertical,        // the same, spaced wider
  minusCircle,         // a minus in a circle
  plusCircle,          // a plus in a circle
  trash,               // a bin
  trashSquare,         // a bin with a square-cornered lid handle
  percent,             // a percent sign
  percentLight,        // the same with a 1.8-unit pen
  sparkle,             // a solid four-pointed star
  catalogue,           // a box of goods
  add,                 // a plus
  delivery,            // a truck
  upload,              // an arrow up out of a tray
  download,            // an arrow down into a tray
  barcode,             // bars of a code
  remove,              // a cross
  language,            // a globe
  languageGlobe,       // a globe with thinner latitude lines
  shopFront,           // a shop with a roof
  mapMarker,           // a map pin
  telephone,           // a handset
  badge,               // an identity card
  priceTag,            // a tag
  bell,                // a bell
  receipt,             // a receipt with a torn bottom edge
  shortText,           // two lines of text
  padlock,             // a closed padlock
  save,                // a floppy disk
  restore,             // a clock with a turning arrow
  check,               // a check mark
  checkSolid,          // a solid check mark
  checkCircle,         // a solid circle with a check mark
  pdfFile,             // a page with a folded corner and a band
  printer,             // a printer with a sheet
};

// The icon's shape on the 24 x 24 grid, with its holes (its own fill rule).
QPainterPath iconPath(IconKind kind, bool filled);

// Paints the icon into `target` (scaled from the 24 x 24 grid) in the colour, mirrored left to
// right when `mirrored`.
void paintIcon(QPainter& painter, IconKind kind, bool filled, const QColor& color,
               const QRectF& target, bool mirrored = false);

// The icon as a pixmap of `size` logical pixels at the device pixel ratio.
QPixmap iconPixmap(IconKind kind, bool filled, const QColor& color, int size,
                   qreal devicePixelRatio = 1.0);

// The icon (in its one form, or outlined) as a pixmap of `size` logical pixels at the device pixel
// ratio, painted in logical pixels.
QPixmap makeIconPixmap(IconKind kind, const QColor& color, int size, qreal ratio,
                       bool mirrored = false);

// The same as a QIcon with a pixmap for each device pixel ratio. With `fadedWhenDisabled` the
// disabled icon is the colour at 38 % of its opacity, where Qt's own disabled form would grey it.
QIcon makeIcon(IconKind kind, const QColor& color, int size, std::initializer_list<qreal> ratios,
               bool mirrored = false, bool fadedWhenDisabled = false);

// An icon of `size` logical pixels with one pixmap for each device pixel ratio, each cleared and
// handed to `paint` with a painter whose coordinates are logical pixels (0 to `size`).
QIcon iconAtRatios(int size, std::initializer_list<qreal> ratios,
                   const std::function<void(QPainter&)>& paint);

}  // namespace varnel
