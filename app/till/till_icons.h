// The drawn icons of the till's screens, on a 24 x 24 grid in one colour, so they follow the
// theme and stay sharp at every size. Icons that point (the chevron, the back arrow) are drawn
// mirrored for right-to-left layouts.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace varnel {

enum class TillIcon {
  scanner,      // a barcode between corner brackets
  search,       // a magnifying glass
  close,        // an X
  cart,         // a shopping cart
  chevron,      // pointing to the end side
  back,         // an arrow pointing to the start side
  payments,     // a banknote
  person,       // a head and shoulders
  personAdd,    // the same with a plus
  pause,        // two bars
  more,         // three dots one above the other
  minusCircle,  // a minus in a circle
  plusCircle,   // a plus in a circle
  trash,        // a bin
  percent,      // a percent sign
  sparkle,      // a four-pointed star
  catalogue,    // a box of goods
};

void paintTillIcon(QPainter& painter, TillIcon kind, const QColor& color, const QRectF& target,
                   bool rightToLeft = false);

QIcon tillIcon(TillIcon kind, const QColor& color, int size = 24, bool rightToLeft = false);

}  // namespace varnel
