// The few drawn icons of the Customers tab, on a 24 x 24 grid, filled with one colour so they take
// the theme's colours and stay sharp at any pixel ratio. None points in a direction, so none is
// mirrored in right-to-left layouts.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace varnel {

enum class PartyIcon {
  search,       // a magnifying glass
  personAdd,    // a person with a plus beside
  addBusiness,  // a shop front with a plus beside
  moreVert,     // three dots one above the other
};

QPainterPath partyIconPath(PartyIcon kind);
void paintPartyIcon(QPainter& painter, PartyIcon kind, const QColor& color, const QRectF& target);
QIcon partyIcon(PartyIcon kind, const QColor& color, int size = 20);

}  // namespace varnel
