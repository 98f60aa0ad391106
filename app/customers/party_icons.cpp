/*
 * Builds icon shapes as vector paths and fills them with one colour at the wanted size.
 * partyIcon() hands iconAtRatios() a drawing function for pixel ratios 1 and 2; that function
 * calls paintPartyIcon(), which fetches the shape from partyIconPath() and scales it to the
 * target.
 */
#include "customers/party_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "frame/icons.h"

namespace varnel {

namespace {

// A plus of arm length `arm` and stroke `w` centred on (x, y).
void addPlus(QPainterPath& path, qreal x, qreal y, qreal arm, qreal w) {
  path.addRect(QRectF(x - arm, y - w / 2, 2 * arm, w));
  path.addRect(QRectF(x - w / 2, y - arm, w, 2 * arm));
}

}  // namespace

QPainterPath partyIconPath(PartyIcon kind) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  switch (kind) {
    case PartyIcon::search: {
      QPainterPath ring;
      // With the odd-even rule the inner circle is cut out of the outer one, leaving a ring 6.5 -
      // 4.5 = 2 units wide.
      ring.setFillRule(Qt::OddEvenFill);
      ring.addEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
      ring.addEllipse(QPointF(9.5, 9.5), 4.5, 4.5);
      path.addPath(ring);
      QPainterPath handle;
      // A bar at 45 degrees, about 2 units wide like the ring.
      handle.moveTo(13.6, 15.0);
      handle.lineTo(15.0, 13.6);
      handle.lineTo(21.0, 19.6);
      handle.lineTo(19.6, 21.0);
      handle.closeSubpath();
      path = ring.united(handle);
      break;
    }
    case PartyIcon::personAdd: {
      path.addEllipse(QPointF(9, 8), 4, 4);
      QPainterPath body;
      body.moveTo(1, 20);
      body.lineTo(1, 18);
      body.cubicTo(1, 15.3, 6.3, 14, 9, 14);
      body.cubicTo(11.7, 14, 17, 15.3, 17, 18);
      body.lineTo(17, 20);
      body.closeSubpath();
      path = path.united(body);
      QPainterPath plus;
      // Reaches from x = 17 to 23 and from y = 6 to 12, clear of the head and above the shoulders.
      addPlus(plus, 20, 9, 3, 2);
      path = path.united(plus);
      break;
    }
    case PartyIcon::addBusiness: {
      // The awning, the shop below it and a plus at the lower end.
      QPainterPath shop;
      shop.addRect(QRectF(2, 4, 15, 2));
      shop.moveTo(1.2, 13);
      shop.lineTo(2.2, 7.5);
      shop.lineTo(16.8, 7.5);
      shop.lineTo(17.8, 13);
      shop.closeSubpath();
      shop.addRect(QRectF(3, 13, 2, 7));
      shop.addRect(QRectF(3, 18, 10, 2));
      shop.addRect(QRectF(11, 13, 2, 7));
      path = shop;
      QPainterPath plus;
      addPlus(plus, 19, 18, 3.5, 2);
      path = path.united(plus);
      break;
    }
    case PartyIcon::moreVert:
      for (qreal y : {5.0, 12.0, 19.0}) path.addEllipse(QPointF(12, y), 2, 2);
      break;
  }
  return path;
}

void paintPartyIcon(QPainter& painter, PartyIcon kind, const QColor& color, const QRectF& target) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved before scaling, so the offset stays in the painter's own units. Width and height scale
  // separately: a target of 48 x 24 would stretch the icon to double width.
  painter.translate(target.topLeft());
  painter.scale(target.width() / 24.0, target.height() / 24.0);
  // An outline would make the shapes thicker than their paths.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(partyIconPath(kind));
  painter.restore();
}

QIcon partyIcon(PartyIcon kind, const QColor& color, int size) {
  return iconAtRatios(size, {1.0, 2.0},
                      [&](QPainter& p) { paintPartyIcon(p, kind, color, QRectF(0, 0, size, size)); });
}

}  // namespace varnel
