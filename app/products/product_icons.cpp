/*
 * Draws each icon as a single filled path on a 24-unit grid and renders it to pixmaps. Lines are
 * first turned into outlines, so one brush and no pen paints the whole icon, and a translucent
 * colour does not darken where strokes cross. productIcon asks productIconPixmap for each density
 * and state, and that scales the path from shapeOf to the wanted size. Nothing is cached or shared
 * between calls.
 */
#include "products/product_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include "frame/icons.h"

namespace varnel {

namespace {

constexpr qreal kStroke = 2.0;

// Returns the outline of the area a pen of this width would cover. Round caps add half the width
// at each end: the plus sign's line from 5 to 19 covers 4 to 20.
QPainterPath stroked(const QPainterPath& path, qreal width = kStroke) {
  QPainterPathStroker s;
  s.setWidth(width);
  s.setJoinStyle(Qt::RoundJoin);
  s.setCapStyle(Qt::RoundCap);
  return s.createStroke(path);
}

QPainterPath line(qreal x1, qreal y1, qreal x2, qreal y2) {
  QPainterPath p;
  p.moveTo(x1, y1);
  p.lineTo(x2, y2);
  return p;
}

// The path stays open unless the last point repeats the first, so the truck's cab has no line of
// its own where it meets the body.
QPainterPath polyline(std::initializer_list<QPointF> points) {
  QPainterPath p;
  bool first = true;
  for (const QPointF& pt : points) {
    if (first) p.moveTo(pt); else p.lineTo(pt);
    first = false;
  }
  return p;
}

// Four curves run from tip to tip, and control points close to the centre pull the sides inwards.
// With r = 7 they lie 1.96 from the centre on each axis.
QPainterPath star(qreal cx, qreal cy, qreal r) {
  QPainterPath p;
  const qreal w = r * 0.28;
  p.moveTo(cx, cy - r);
  p.quadTo(cx + w, cy - w, cx + r, cy);
  p.quadTo(cx + w, cy + w, cx, cy + r);
  p.quadTo(cx - w, cy + w, cx - r, cy);
  p.quadTo(cx - w, cy - w, cx, cy - r);
  return p;
}


QPainterPath shapeOf(ProductIcon kind) {
  QPainterPath out;
  // Merges the new shape into one area with what is there already; addPath, used for bars, stars
  // and wheels, only appends it.
  auto add = [&out](const QPainterPath& p) { out = out.united(p); };
  switch (kind) {
    case ProductIcon::search: {
      QPainterPath ring;
      ring.addEllipse(QPointF(10, 10), 6, 6);
      add(stroked(ring));
      add(stroked(line(14.5, 14.5, 20, 20), 2.6));
      break;
    }
    case ProductIcon::add:
      add(stroked(line(12, 5, 12, 19)));
      add(stroked(line(5, 12, 19, 12)));
      break;
    case ProductIcon::delivery: {
      QPainterPath body;
      body.addRoundedRect(QRectF(2.5, 6, 11.5, 9.5), 1, 1);
      add(stroked(body));
      add(stroked(polyline({{14, 9}, {18, 9}, {21.5, 12.5}, {21.5, 15.5}, {14, 15.5}})));
      QPainterPath wheels;
      wheels.addEllipse(QPointF(7, 17.5), 2, 2);
      wheels.addEllipse(QPointF(17.5, 17.5), 2, 2);
      out.addPath(wheels);
      break;
    }
    case ProductIcon::upload:
    case ProductIcon::download: {
      add(stroked(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}})));
      add(stroked(line(12, 3.5, 12, 15)));
      // Tray and shaft are the same for both; the arrowhead sits at the shaft's top, 3.5, or at
      // its bottom, 15.
      if (kind == ProductIcon::upload) {
        add(stroked(polyline({{7.5, 8}, {12, 3.5}, {16.5, 8}})));
      } else {
        add(stroked(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})));
      }
      break;
    }
    case ProductIcon::sparkle:
      out.addPath(star(10, 13, 7));
      out.addPath(star(18.5, 5.5, 3.5));
      out.addPath(star(18.5, 18.5, 2.8));
      break;
    case ProductIcon::inventory:
      // Returns at once, so this path keeps the fill rule it came with. It is scaled like the
      // others and must therefore use the same 24-unit grid.
      return iconPath(IconKind::inventory, false);
    case ProductIcon::barcode:
      for (qreal x : {4.0, 6.5, 10.0, 13.5, 15.5, 19.5}) {
        const qreal w = (x == 6.5 || x == 13.5) ? 1.0 : 2.0;
        QPainterPath bar;
        bar.addRect(QRectF(x, 5, w, 14));
        out.addPath(bar);
      }
      break;
    case ProductIcon::scanner: {
      add(stroked(polyline({{3, 8}, {3, 4}, {7, 4}})));
      add(stroked(polyline({{17, 4}, {21, 4}, {21, 8}})));
      add(stroked(polyline({{3, 16}, {3, 20}, {7, 20}})));
      add(stroked(polyline({{17, 20}, {21, 20}, {21, 16}})));
      for (qreal x : {7.0, 10.0, 13.0, 16.0}) {
        QPainterPath bar;
        bar.addRect(QRectF(x, 8, x == 10.0 ? 1.2 : 2, 8));
        out.addPath(bar);
      }
      break;
    }
    case ProductIcon::remove:
      add(stroked(line(6, 6, 18, 18)));
      add(stroked(line(18, 6, 6, 18)));
      break;
    case ProductIcon::trash: {
      add(stroked(line(4, 6.5, 20, 6.5)));
      add(stroked(polyline({{9, 6.5}, {9, 3.5}, {15, 3.5}, {15, 6.5}})));
      add(stroked(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}})));
      add(stroked(line(10, 10, 10, 17), 1.6));
      add(stroked(line(14, 10, 14, 17), 1.6));
      break;
    }
  }
  // Under the default odd-even rule an overlap of appended shapes is left empty, as where the
  // wheels reach into the stroke of the truck's underside.
  out.setFillRule(Qt::WindingFill);
  return out;
}

}  // namespace

QPixmap productIconPixmap(ProductIcon kind, const QColor& color, int size, qreal dpr,
                          bool mirrored) {
  QPixmap pixmap(QSize(size, size) * dpr);
  // Size is in logical pixels: 20 at a ratio of 2 gives a 40 x 40 pixmap. The ratio is set before
  // the painter opens, so drawing stays in logical units.
  pixmap.setDevicePixelRatio(dpr);
  // A new pixmap's content is undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Maps x to size - x. It is written in logical pixels, so it has to come before the scaling to
  // grid units.
  if (mirrored) {
    p.translate(size, 0);
    p.scale(-1, 1);
  }
  p.scale(size / 24.0, size / 24.0);
  p.drawPath(shapeOf(kind));
  return pixmap;
}

QIcon productIcon(ProductIcon kind, const QColor& color, int size, bool mirrored) {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) {
    const QPixmap pm = productIconPixmap(kind, color, size, dpr, mirrored);
    icon.addPixmap(pm, QIcon::Normal);
    QColor faded = color;
    // Multiplies the colour's own alpha, so a colour that is already translucent becomes fainter
    // still: 0.5 gives 0.19.
    faded.setAlphaF(color.alphaF() * 0.38);
    icon.addPixmap(productIconPixmap(kind, faded, size, dpr, mirrored), QIcon::Disabled);
  }
  return icon;
}

}  // namespace varnel
