#include "frame/icons.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QtMath>
#include <initializer_list>
#include <map>
#include <mutex>
#include <utility>

namespace varnel {

namespace {

// Outline strokes are this wide on the 24 grid.
constexpr qreal kStroke = 1.8;

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
  QPainterPath p;
  p.addRoundedRect(QRectF(x, y, w, h), r, r);
  return p;
}

QPainterPath rect(qreal x, qreal y, qreal w, qreal h) {
  QPainterPath p;
  p.addRect(QRectF(x, y, w, h));
  return p;
}

QPainterPath disk(qreal cx, qreal cy, qreal r) {
  QPainterPath p;
  p.addEllipse(QPointF(cx, cy), r, r);
  return p;
}

// The area covered by drawing the path's outline with a round pen of the width.
QPainterPath stroked(const QPainterPath& path, qreal width = kStroke) {
  QPainterPathStroker s;
  s.setWidth(width);
  s.setJoinStyle(Qt::RoundJoin);
  s.setCapStyle(Qt::RoundCap);
  return s.createStroke(path).simplified();
}

QPainterPath unite(std::initializer_list<QPainterPath> parts) {
  QPainterPath out;
  for (const QPainterPath& p : parts) out = out.united(p);
  return out;
}

QPainterPath pointOfSale(bool filled) {
  const QPainterPath stand = rect(11.1, 8.5, 1.8, 4);
  QPainterPath keys;
  for (qreal y : {15.3, 18.3}) {
    for (qreal x : {6.8, 10.1, 13.4}) keys = keys.united(disk(x, y, 1.0));
  }
  const QPainterPath drawerKey = roundedRect(15.9, 14.2, 2.6, 5.2, 0.6);
  if (filled) {
    const QPainterPath screen = roundedRect(4.5, 2.5, 15, 7, 1.4).subtracted(
        roundedRect(7, 5.3, 10, 1.4, 0.7));
    const QPainterPath body =
        roundedRect(2.5, 11.5, 19, 10, 2).subtracted(keys).subtracted(drawerKey);
    return unite({screen, stand, body});
  }
  return unite({stroked(roundedRect(5.4, 3.4, 13.2, 5.2, 1.0)), stand,
                stroked(roundedRect(3.4, 12.4, 17.2, 8.2, 1.6)), keys, drawerKey});
}

// A sheet with a zigzag top and bottom edge, as torn from a roll.
QPainterPath receiptSheet(qreal left, qreal right, qreal top, qreal bottom, qreal tooth) {
  QPainterPath p;
  const int teeth = 4;
  const qreal step = (right - left) / teeth;
  p.moveTo(left, top);
  for (int i = 0; i < teeth; ++i) {
    p.lineTo(left + step * (i + 0.5), top + tooth);
    p.lineTo(left + step * (i + 1), top);
  }
  p.lineTo(right, bottom);
  for (int i = teeth; i > 0; --i) {
    p.lineTo(left + step * (i - 0.5), bottom - tooth);
    p.lineTo(left + step * (i - 1), bottom);
  }
  p.closeSubpath();
  return p;
}

QPainterPath receiptLong(bool filled) {
  const QPainterPath lines = unite({roundedRect(8, 7.4, 8, 1.7, 0.5), roundedRect(8, 11.2, 8, 1.7, 0.5),
                                    roundedRect(8, 15, 5, 1.7, 0.5)});
  if (filled) return receiptSheet(4.5, 19.5, 2, 22, 1.6).subtracted(lines);
  return unite({stroked(receiptSheet(5.4, 18.6, 2.9, 21.1, 1.4)), lines});
}

QPainterPath inventory(bool filled) {
  const QPainterPath handle = roundedRect(9, 12, 6, 1.8, 0.9);
  if (filled) {
    const QPainterPath lid = roundedRect(2.5, 2.5, 19, 5.8, 1.3);
    const QPainterPath box = roundedRect(3.8, 9.4, 16.4, 12, 1.6).subtracted(handle);
    return unite({lid, box});
  }
  return unite({stroked(roundedRect(3.4, 3.4, 17.2, 4.4, 1.0)),
                stroked(roundedRect(4.7, 7.8, 14.6, 12.8, 1.2)), handle});
}

// The front person: a head over rounded shoulders.
QPainterPath personShoulders(qreal left, qreal right, qreal top, qreal bottom) {
  const qreal mid = (left + right) / 2;
  const qreal reach = (right - left) / 2;
  QPainterPath p;
  p.moveTo(left, bottom);
  p.lineTo(left, top + reach * 0.6);
  p.cubicTo(left, top + reach * 0.15, mid - reach * 0.55, top, mid, top);
  p.cubicTo(mid + reach * 0.55, top, right, top + reach * 0.15, right, top + reach * 0.6);
  p.lineTo(right, bottom);
  p.closeSubpath();
  return p;
}

QPainterPath people(bool filled) {
  if (filled) {
    const QPainterPath front = unite({disk(9, 7.8, 3.6), personShoulders(1.8, 16.2, 13.6, 21)});
    const QPainterPath back = unite({disk(16.4, 7.8, 3.2), personShoulders(10.5, 22.2, 13.8, 21)});
    // The person behind shows only where the front one, with a small gap round it, is not.
    const QPainterPath gap = front.united(stroked(front, 3.0));
    return front.united(back.subtracted(gap));
  }
  const QPainterPath frontHead = disk(9, 7.8, 3.1);
  const QPainterPath frontBody = personShoulders(2.7, 15.3, 14.4, 20.1);
  const QPainterPath front = unite({stroked(frontHead), stroked(frontBody)});
  const QPainterPath backOutline =
      unite({stroked(disk(16.4, 7.8, 2.7)), stroked(personShoulders(11.4, 21.3, 14.6, 20.1))});
  const QPainterPath cover =
      unite({frontHead, frontBody, stroked(frontHead, 4.6), stroked(frontBody, 4.6)});
  return front.united(backOutline.subtracted(cover));
}

// A four-pointed sparkle centred on the point.
QPainterPath sparkle(qreal cx, qreal cy, qreal r) {
  QPainterPath p;
  const qreal w = r * 0.28;
  p.moveTo(cx, cy - r);
  p.quadTo(cx + w, cy - w, cx + r, cy);
  p.quadTo(cx + w, cy + w, cx, cy + r);
  p.quadTo(cx - w, cy + w, cx - r, cy);
  p.quadTo(cx - w, cy - w, cx, cy - r);
  p.closeSubpath();
  return p;
}

QPainterPath insights(bool filled) {
  const QPointF points[] = {{3.5, 18.5}, {9, 11.5}, {13.5, 15.5}, {20.5, 7.5}};
  QPainterPath line;
  line.moveTo(points[0]);
  for (size_t i = 1; i < std::size(points); ++i) line.lineTo(points[i]);
  QPainterPath nodes;
  for (const QPointF& p : points) nodes = nodes.united(disk(p.x(), p.y(), filled ? 2.3 : 2.1));
  const QPainterPath spark = sparkle(6.5, 5.5, filled ? 3.0 : 2.6);
  if (filled) return unite({stroked(line, 2.2), nodes, spark});
  QPainterPath rings;
  for (const QPointF& p : points) rings = rings.united(stroked(disk(p.x(), p.y(), 1.6), 1.6));
  return unite({stroked(line).subtracted(nodes), rings, spark});
}

QPainterPath gear(qreal outer, qreal root) {
  QPolygonF polygon;
  const int teeth = 8;
  for (int k = 0; k < teeth; ++k) {
    const qreal centre = k * 360.0 / teeth;
    for (auto [offset, radius] :
         {std::pair{-22.5, root}, {-11.5, root}, {-7.0, outer}, {7.0, outer}, {11.5, root}}) {
      const qreal a = qDegreesToRadians(centre + offset);
      polygon << QPointF(12 + radius * qCos(a), 12 + radius * qSin(a));
    }
  }
  QPainterPath p;
  p.addPolygon(polygon);
  p.closeSubpath();
  // Softened corners, as a machined part has.
  return p.united(stroked(p, 0.8));
}

QPainterPath settings(bool filled) {
  if (filled) return gear(9.8, 7.4).subtracted(disk(12, 12, 3.1));
  return unite({stroked(gear(9.0, 6.7)), stroked(disk(12, 12, 3.0))});
}

QPainterPath info(bool filled) {
  const QPainterPath mark = unite({roundedRect(11.1, 10.4, 1.8, 6.8, 0.5), disk(12, 7.7, 1.2)});
  if (filled) return disk(12, 12, 10).subtracted(mark);
  return unite({stroked(disk(12, 12, 9.1)), mark});
}

QPainterPath makeIconPath(IconKind kind, bool filled) {
  QPainterPath path;
  switch (kind) {
    case IconKind::pointOfSale:
      path = pointOfSale(filled);
      break;
    case IconKind::receiptLong:
      path = receiptLong(filled);
      break;
    case IconKind::inventory:
      path = inventory(filled);
      break;
    case IconKind::people:
      path = people(filled);
      break;
    case IconKind::insights:
      path = insights(filled);
      break;
    case IconKind::settings:
      path = settings(filled);
      break;
    case IconKind::info:
      path = info(filled);
      break;
  }
  return path;
}

}  // namespace

QPainterPath iconPath(IconKind kind, bool filled) {
  // A shape is made of boolean operations on paths, about a millisecond each; the tabs and the
  // title bar paint their icons at every frame. Each shape is made once and shared from then on.
  static std::mutex mutex;
  static std::map<std::pair<IconKind, bool>, QPainterPath> made;
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = made.try_emplace({kind, filled});
  if (inserted) it->second = makeIconPath(kind, filled);
  return it->second;
}

void paintIcon(QPainter& painter, IconKind kind, bool filled, const QColor& color,
               const QRectF& target) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(target.topLeft());
  painter.scale(target.width() / 24.0, target.height() / 24.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(iconPath(kind, filled));
  painter.restore();
}

QPixmap iconPixmap(IconKind kind, bool filled, const QColor& color, int size,
                   qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const int pixels = qMax(1, qCeil(size * ratio));
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    paintIcon(painter, kind, filled, color, QRectF(0, 0, pixels, pixels));
  }
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon iconAtRatios(int size, std::initializer_list<qreal> ratios,
                   const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (qreal ratio : ratios) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      paint(painter);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace varnel
