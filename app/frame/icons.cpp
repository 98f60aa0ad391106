/*
 * Draws the app's icons as vector shapes on a grid 24 units wide and high and hands them out as
 * paths, as painting on a caller's painter, or as pixmaps and QIcons. An icon kind is first sorted
 * into one of seven ways of drawing: areas filled in one colour, built by path unions, cuts and
 * fill rules, or lines drawn with a pen. paintIcon is the centre of it: it maps the grid onto a
 * target rectangle, and the pixmap functions for an icon kind go through it. The shapes of the tab
 * icons are costly to build and are kept after their first use in a map under a mutex; the other
 * shapes are built again at each painting. A new kind needs a case both in drawingOf and in the
 * function that draws it.
 */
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

// Takes the centre and radius, where the rectangle helpers take the top left corner and the size.
QPainterPath disk(qreal cx, qreal cy, qreal r) {
  QPainterPath p;
  p.addEllipse(QPointF(cx, cy), r, r);
  return p;
}

// The area covered by drawing the path's outline with a round pen of the width.
QPainterPath stroked(const QPainterPath& path, qreal width = kStroke) {
  // The pen covers half its width on either side of the path, so a 1.8 stroke along x = 3.4 covers
  // 2.5 to 4.3.
  QPainterPathStroker s;
  s.setWidth(width);
  s.setJoinStyle(Qt::RoundJoin);
  s.setCapStyle(Qt::RoundCap);
  // The stroker can leave pieces that overlap. simplified() merges them into outlines that do not
  // cross, so that the result fills evenly and can be united with or cut from other shapes.
  return s.createStroke(path).simplified();
}

// Merges the parts one after another, starting from an empty path, so an empty list gives an empty
// path. A real union is needed because overlapping parts that were just added to one path would
// cancel out under the default odd-even fill.
QPainterPath unite(std::initializer_list<QPainterPath> parts) {
  QPainterPath out;
  for (const QPainterPath& p : parts) out = out.united(p);
  return out;
}

// Both forms take up the same space: the outlined body at 3.4 with width 17.2, plus 0.9 of stroke
// on either side, covers 2.5 to 21.5, as the filled one does. Keep the two in step when changing a
// size, or the icon jumps when its tab is selected.
QPainterPath pointOfSale(bool filled) {
  // Runs from y 8.5 to 12.5, so it overlaps the screen above (down to 9.5) and the body below
  // (from 11.5) and the union joins the three.
  const QPainterPath stand = rect(11.1, 8.5, 1.8, 4);
  QPainterPath keys;
  // Two rows of three keys. They are holes in the filled body and solid dots inside the outlined
  // one.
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
  // The teeth bite into the sheet, so the shape stays between top and bottom. From 4.5 to 19.5 a
  // step is 3.75, and the first notch has its tip at x 6.375.
  const qreal step = (right - left) / teeth;
  p.moveTo(left, top);
  for (int i = 0; i < teeth; ++i) {
    p.lineTo(left + step * (i + 0.5), top + tooth);
    p.lineTo(left + step * (i + 1), top);
  }
  // The loop above ended at the top right corner, so this is the right edge. The next loop goes
  // back from right to left and ends at the bottom left, and closing the path draws the left edge.
  p.lineTo(right, bottom);
  for (int i = teeth; i > 0; --i) {
    p.lineTo(left + step * (i - 0.5), bottom - tooth);
    p.lineTo(left + step * (i - 1), bottom);
  }
  p.closeSubpath();
  return p;
}

// The outlined sheet is inset by 0.9, half the stroke, on all four sides, so both forms reach from
// 4.5 to 19.5 across and from 2 to 22 down.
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
    // The lid ends at 8.3 and the box starts at 9.4; the gap of 1.1 keeps the two apart when
    // filled. In the outlined form both have an edge at 7.8 and share one line there.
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
  // The sides are straight up to 0.6 of the half width below the top, then curve to the middle.
  // From 1.8 to 16.2 with top 13.6 the half width is 7.2, so the curve starts at 17.92. The bottom
  // must lie lower than that, or the sides would fold back on themselves.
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
    // A 3-unit stroke reaches 1.5 beyond the front person, which is the width of the empty band
    // left between the two.
    return front.united(back.subtracted(gap));
  }
  const QPainterPath frontHead = disk(9, 7.8, 3.1);
  const QPainterPath frontBody = personShoulders(2.7, 15.3, 14.4, 20.1);
  const QPainterPath front = unite({stroked(frontHead), stroked(frontBody)});
  const QPainterPath backOutline =
      unite({stroked(disk(16.4, 7.8, 2.7)), stroked(personShoulders(11.4, 21.3, 14.6, 20.1))});
  // The front person's inside has to be covered as well as the edge: the 4.6 stroke reaches 2.3
  // inwards, which leaves a hole of radius 0.8 in a head of 3.1 where the lines of the person
  // behind would show. Outwards it goes 1.4 further than the drawn 1.8 stroke, and that is the
  // gap.
  const QPainterPath cover =
      unite({frontHead, frontBody, stroked(frontHead, 4.6), stroked(frontBody, 4.6)});
  return front.united(backOutline.subtracted(cover));
}

// A four-pointed sparkle centred on the point.
QPainterPath sparkle(qreal cx, qreal cy, qreal r) {
  QPainterPath p;
  // The control points lie 0.28 of the radius from the centre along both axes, which pulls the
  // sides inwards between the points. A larger factor makes the sparkle fatter.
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
  // Filled, these disks are the dots on the line. Outlined, they are never drawn but cut the line
  // away where the rings go.
  for (const QPointF& p : points) nodes = nodes.united(disk(p.x(), p.y(), filled ? 2.3 : 2.1));
  const QPainterPath spark = sparkle(6.5, 5.5, filled ? 3.0 : 2.6);
  if (filled) return unite({stroked(line, 2.2), nodes, spark});
  QPainterPath rings;
  // A circle of radius 1.6 under a 1.6 pen gives a ring from 0.8 to 2.4. The line was cut at 2.1,
  // so it runs 0.3 under the ring without showing in its hole.
  for (const QPointF& p : points) rings = rings.united(stroked(disk(p.x(), p.y(), 1.6), 1.6));
  return unite({stroked(line).subtracted(nodes), rings, spark});
}

// A toothed wheel round (12, 12), with its teeth reaching to outer and its valleys at root. The
// softening at the end adds 0.4 all round, so an outer radius of 9.8 comes out at about 10.2.
QPainterPath gear(qreal outer, qreal root) {
  QPolygonF polygon;
  const int teeth = 8;
  // Each tooth spans 45 degrees and adds five points: the middle of the valley before it, the foot
  // and tip of one flank, then the tip and foot of the other. The valley after it is left to the
  // next tooth, whose first point is the same angle: 0 + 22.5 = 45 - 22.5.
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
  // addPolygon leaves the outline open. Without closing it, the softening stroke would miss the
  // edge from the last point to the first.
  p.closeSubpath();
  // Softened corners, as a machined part has.
  return p.united(stroked(p, 0.8));
}

QPainterPath settings(bool filled) {
  if (filled) return gear(9.8, 7.4).subtracted(disk(12, 12, 3.1));
  // Smaller radii than the filled gear, to make up for the stroke: 9.0 + 0.4 + 0.9 is 10.3, close
  // to the filled 10.2.
  return unite({stroked(gear(9.0, 6.7)), stroked(disk(12, 12, 3.0))});
}

QPainterPath info(bool filled) {
  const QPainterPath mark = unite({roundedRect(11.1, 10.4, 1.8, 6.8, 0.5), disk(12, 7.7, 1.2)});
  if (filled) return disk(12, 12, 10).subtracted(mark);
  // Radius 9.1 plus half the stroke is 10, the radius of the filled disk.
  return unite({stroked(disk(12, 12, 9.1)), mark});
}

// Builds the shape of a kind afresh; iconPath calls it once for each kind and form and keeps the
// result. A kind without a case here gives an empty path, which paints nothing.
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
    default:
      break;
  }
  return path;
}

// ---- The icons of the screens ----

// A plus of arm length `arm` and stroke `w` centred on (x, y).
void addPlus(QPainterPath& path, qreal x, qreal y, qreal arm, qreal w) {
  path.addRect(QRectF(x - arm, y - w / 2, 2 * arm, w));
  path.addRect(QRectF(x - w / 2, y - arm, w, 2 * arm));
}

// Solid shapes with holes by the winding rule.
QPainterPath solidShape(IconKind kind) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  switch (kind) {
    case IconKind::personAddSolid: {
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
      addPlus(plus, 20, 9, 3, 2);
      path = path.united(plus);
      break;
    }
    case IconKind::addBusiness: {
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
    case IconKind::moreVertical:
      for (qreal y : {5.0, 12.0, 19.0}) path.addEllipse(QPointF(12, y), 2, 2);
      break;
    default:
      break;
  }
  return path;
}

// The area of a 2-unit round pen along the path, not simplified, so the pieces keep their own
// outlines where they overlap.
QPainterPath strokedThin(const QPainterPath& path, qreal width = 2.0) {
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

QPainterPath polyline(std::initializer_list<QPointF> points) {
  QPainterPath p;
  // The first point has to be a moveTo: a lineTo on an empty path would draw a line from (0, 0).
  bool first = true;
  for (const QPointF& pt : points) {
    if (first)
      p.moveTo(pt);
    else
      p.lineTo(pt);
    first = false;
  }
  return p;
}

// Shapes made of pen strokes turned into areas and united.
QPainterPath unitedStrokes(IconKind kind) {
  QPainterPath out;
  // Each stroke is merged into what is there already, so crossing strokes such as the two of the
  // plus become one outline.
  auto add = [&out](const QPainterPath& p) { out = out.united(p); };
  switch (kind) {
    case IconKind::add:
      add(strokedThin(line(12, 5, 12, 19)));
      add(strokedThin(line(5, 12, 19, 12)));
      break;
    case IconKind::delivery: {
      QPainterPath body;
      body.addRoundedRect(QRectF(2.5, 6, 11.5, 9.5), 1, 1);
      add(strokedThin(body));
      // Starts and ends at x 14, the right edge of the load box (2.5 + 11.5), so the cab's strokes
      // run into those of the box.
      add(strokedThin(polyline({{14, 9}, {18, 9}, {21.5, 12.5}, {21.5, 15.5}, {14, 15.5}})));
      QPainterPath wheels;
      wheels.addEllipse(QPointF(7, 17.5), 2, 2);
      wheels.addEllipse(QPointF(17.5, 17.5), 2, 2);
      out.addPath(wheels);
      break;
    }
    case IconKind::upload:
    case IconKind::download: {
      add(strokedThin(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}})));
      add(strokedThin(line(12, 3.5, 12, 15)));
      // Both arrows share the tray and the shaft from 3.5 to 15. The head sits at the shaft's
      // upper end for upload and at its lower end for download.
      if (kind == IconKind::upload) {
        add(strokedThin(polyline({{7.5, 8}, {12, 3.5}, {16.5, 8}})));
      } else {
        add(strokedThin(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})));
      }
      break;
    }
    case IconKind::barcode:
      for (qreal x : {4.0, 6.5, 10.0, 13.5, 15.5, 19.5}) {
        // The second and fourth bars are half as wide. No two bars touch (4 to 6, 6.5 to 7.5, 10
        // to 12 and so on), so they can be added without a union.
        const qreal w = (x == 6.5 || x == 13.5) ? 1.0 : 2.0;
        QPainterPath bar;
        bar.addRect(QRectF(x, 5, w, 14));
        out.addPath(bar);
      }
      break;
    case IconKind::scannerBars: {
      add(strokedThin(polyline({{3, 8}, {3, 4}, {7, 4}})));
      add(strokedThin(polyline({{17, 4}, {21, 4}, {21, 8}})));
      add(strokedThin(polyline({{3, 16}, {3, 20}, {7, 20}})));
      add(strokedThin(polyline({{17, 20}, {21, 20}, {21, 16}})));
      for (qreal x : {7.0, 10.0, 13.0, 16.0}) {
        QPainterPath bar;
        bar.addRect(QRectF(x, 8, x == 10.0 ? 1.2 : 2, 8));
        out.addPath(bar);
      }
      break;
    }
    case IconKind::remove:
      add(strokedThin(line(6, 6, 18, 18)));
      add(strokedThin(line(18, 6, 6, 18)));
      break;
    case IconKind::trashSquare: {
      add(strokedThin(line(4, 6.5, 20, 6.5)));
      add(strokedThin(polyline({{9, 6.5}, {9, 3.5}, {15, 3.5}, {15, 6.5}})));
      add(strokedThin(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}})));
      add(strokedThin(line(10, 10, 10, 17), 1.6));
      add(strokedThin(line(14, 10, 14, 17), 1.6));
      break;
    }
    default:
      break;
  }
  // Set last because each union replaces `out` as a whole, and with it the fill rule.
  out.setFillRule(Qt::WindingFill);
  return out;
}

// Solid shapes with holes by the odd-even rule.
QPainterPath oddEvenShape(IconKind kind) {
  QPainterPath p;
  p.setFillRule(Qt::OddEvenFill);
  switch (kind) {
    case IconKind::pdfFile:
      p.moveTo(6, 2);
      p.lineTo(14, 2);
      p.lineTo(20, 8);
      p.lineTo(20, 22);
      p.lineTo(4, 22);
      p.lineTo(4, 4);
      p.quadTo(4, 2, 6, 2);
      p.closeSubpath();
      // This and the next rectangle lie inside the sheet. A point in them is enclosed twice, an
      // even count, so they come out as holes.
      p.addRect(6, 4, 7, 1.6);
      p.addRect(6.2, 12, 11.6, 6);
      break;
    case IconKind::printer:
      p.addRoundedRect(2, 8, 20, 10, 2, 2);
      p.addRect(6, 3, 12, 4);
      // The paper runs from y 14 to 22 and the printer's body from 8 to 18. Where they overlap, 14
      // to 18, the count is even and a slot stays open; from 18 to 22 the paper is solid.
      p.addRect(6, 14, 12, 8);
      break;
    case IconKind::checkSolid:
      p.moveTo(9, 16.2);
      p.lineTo(4.8, 12);
      p.lineTo(3.4, 13.4);
      p.lineTo(9, 19);
      p.lineTo(21, 7);
      p.lineTo(19.6, 5.6);
      p.closeSubpath();
      break;
    case IconKind::checkCircle:
      p.addEllipse(QPointF(12, 12), 10, 10);
      // The tick lies wholly inside the disk and so is cut out of it. A corner moved outside the
      // circle would show as a solid piece there.
      p.moveTo(10, 17);
      p.lineTo(5, 12);
      p.lineTo(6.4, 10.6);
      p.lineTo(10, 14.2);
      p.lineTo(17.6, 6.6);
      p.lineTo(19, 8);
      p.closeSubpath();
      break;
    case IconKind::closeSolid:
      // One outline of twelve corners instead of two crossed bars, whose overlap in the middle
      // would be a hole under this fill rule.
      p.moveTo(19, 6.4);
      p.lineTo(17.6, 5);
      p.lineTo(12, 10.6);
      p.lineTo(6.4, 5);
      p.lineTo(5, 6.4);
      p.lineTo(10.6, 12);
      p.lineTo(5, 17.6);
      p.lineTo(6.4, 19);
      p.lineTo(12, 13.4);
      p.lineTo(17.6, 19);
      p.lineTo(19, 17.6);
      p.lineTo(13.4, 12);
      p.closeSubpath();
      break;
    default:
      break;
  }
  return p;
}

// Line drawings with a 2-unit round pen.
void drawBoldLines(QPainter& p, IconKind kind, const QColor& color) {
  // The width is in grid units and grows with the icon: at 48 pixels this pen is 4 pixels wide.
  // Pens and brushes changed in the cases below need no putting back, as paintIcon restores the
  // painter afterwards.
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case IconKind::scanner: {
      QPainterPath corners;
      corners.moveTo(3, 8);
      corners.lineTo(3, 4);
      corners.lineTo(7, 4);
      corners.moveTo(17, 4);
      corners.lineTo(21, 4);
      corners.lineTo(21, 8);
      corners.moveTo(21, 16);
      corners.lineTo(21, 20);
      corners.lineTo(17, 20);
      corners.moveTo(7, 20);
      corners.lineTo(3, 20);
      corners.lineTo(3, 16);
      p.drawPath(corners);
      // Flat caps end the bars exactly at 8 and 16. Round ones would add 0.8 at both ends.
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::FlatCap));
      for (double x : {7.0, 9.5, 12.5, 16.0}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      p.setPen(QPen(color, 0.9, Qt::SolidLine, Qt::FlatCap));
      for (double x : {11.0, 14.2, 17.4}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      break;
    }
    case IconKind::search:
      p.drawEllipse(QPointF(10, 10), 6, 6);
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case IconKind::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case IconKind::cart: {
      QPainterPath path;
      // One open line: the handle, down the side, along the bottom, up, and back along the rim.
      // Closing it would add a line from the rim to the end of the handle.
      path.moveTo(2, 4);
      path.lineTo(5, 4);
      path.lineTo(7.5, 15);
      path.lineTo(18, 15);
      path.lineTo(20.5, 7);
      path.lineTo(6, 7);
      p.drawPath(path);
      p.setBrush(color);
      // Without this the 2-unit pen would be drawn round the wheels as well and make their radius
      // 2.7 instead of 1.7.
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(9, 19), 1.7, 1.7);
      p.drawEllipse(QPointF(17, 19), 1.7, 1.7);
      break;
    }
    case IconKind::chevron:
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
      break;
    case IconKind::back:
      p.drawLine(QPointF(20, 12), QPointF(4, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
      break;
    case IconKind::payments:
      p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
      p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
      p.drawLine(QPointF(5.5, 9.5), QPointF(5.5, 9.5));
      p.drawLine(QPointF(18.5, 14.5), QPointF(18.5, 14.5));
      break;
    case IconKind::person:
    case IconKind::personAdd: {
      // Moves the person left to make room for the plus: the shoulder ends at 17 instead of 19.5.
      // The plus reaches 23, and its round cap takes it to 24, the edge of the grid.
      const double shift = kind == IconKind::personAdd ? -2.5 : 0;
      p.drawEllipse(QPointF(12 + shift, 8), 3.6, 3.6);
      QPainterPath body;
      body.moveTo(4.5 + shift, 20);
      body.cubicTo(4.5 + shift, 15.5, 8 + shift, 14, 12 + shift, 14);
      body.cubicTo(16 + shift, 14, 19.5 + shift, 15.5, 19.5 + shift, 20);
      p.drawPath(body);
      if (kind == IconKind::personAdd) {
        p.drawLine(QPointF(20, 6), QPointF(20, 12));
        p.drawLine(QPointF(17, 9), QPointF(23, 9));
      }
      break;
    }
    case IconKind::pause:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRoundedRect(QRectF(6.5, 5, 3.5, 14), 1, 1);
      p.drawRoundedRect(QRectF(14, 5, 3.5, 14), 1, 1);
      break;
    case IconKind::more:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 2, 2);
      break;
    case IconKind::minusCircle:
    case IconKind::plusCircle:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(8, 12), QPointF(16, 12));
      if (kind == IconKind::plusCircle) p.drawLine(QPointF(12, 8), QPointF(12, 16));
      break;
    case IconKind::trash:
      p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      p.drawPolyline(
          QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
      p.drawPolyline(
          QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
      p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
      p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
      break;
    case IconKind::percent:
      p.drawLine(QPointF(18, 5), QPointF(6, 19));
      p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
      p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
      break;
    case IconKind::sparkle: {
      QPainterPath star;
      star.moveTo(12, 2.5);
      star.quadTo(13, 11, 21.5, 12);
      star.quadTo(13, 13, 12, 21.5);
      star.quadTo(11, 13, 2.5, 12);
      star.quadTo(11, 11, 12, 2.5);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(star);
      break;
    }
    case IconKind::catalogue:
      p.drawRoundedRect(QRectF(3, 8, 18, 12.5), 1.5, 1.5);
      p.drawPolyline(
          QPolygonF({QPointF(3, 8), QPointF(5.5, 3.5), QPointF(18.5, 3.5), QPointF(21, 8)}));
      p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
      break;
    case IconKind::undo: {
      // A curve from the right coming back to the left, with the arrow head at its left end.
      QPainterPath curve;
      curve.moveTo(5, 10);
      curve.lineTo(14, 10);
      curve.cubicTo(18, 10, 20, 13, 20, 15.5);
      curve.cubicTo(20, 18, 18, 20, 14, 20);
      curve.lineTo(9, 20);
      p.drawPath(curve);
      QPainterPath head;
      head.moveTo(9, 6);
      head.lineTo(5, 10);
      head.lineTo(9, 14);
      p.drawPath(head);
      break;
    }
    default:
      break;
  }
}

// Line drawings with a 1.8-unit round pen.
void drawLightLines(QPainter& p, IconKind kind, const QColor& color) {
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case IconKind::language:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawEllipse(QPointF(12, 12), 4, 9);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      // At this height the circle runs from about 4.2 to 19.8, so a line from 4.5 to 19.5 ends
      // under the circle's stroke and its caps do not stick out.
      p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
      p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
      break;
    case IconKind::shopFront: {
      QPainterPath roof;
      roof.moveTo(3, 9);
      roof.lineTo(5, 4);
      roof.lineTo(19, 4);
      roof.lineTo(21, 9);
      roof.closeSubpath();
      p.drawPath(roof);
      p.drawRect(QRectF(4.5, 9, 15, 11));
      p.drawRect(QRectF(10, 14, 4, 6));
      break;
    }
    case IconKind::mapMarker: {
      QPainterPath pin;
      pin.moveTo(12, 21.5);
      pin.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
      // Starts at the left of the circle, (5, 9.5), exactly where the curve before ended, and goes
      // over the top to (19, 9.5); the negative sweep means clockwise. arcTo takes whole degrees,
      // unlike drawArc, which takes sixteenths.
      pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      pin.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
      p.drawPath(pin);
      p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
      break;
    }
    case IconKind::telephone: {
      QPainterPath phone;
      phone.moveTo(6.5, 3.5);
      phone.lineTo(9.5, 3.5);
      phone.lineTo(10.5, 8);
      phone.lineTo(8.5, 9.5);
      phone.cubicTo(9.5, 12, 12, 14.5, 14.5, 15.5);
      phone.lineTo(16, 13.5);
      phone.lineTo(20.5, 14.5);
      phone.lineTo(20.5, 17.5);
      phone.cubicTo(20.5, 19.5, 19, 20.5, 17.5, 20.5);
      phone.cubicTo(10, 20, 4, 14, 3.5, 6.5);
      phone.cubicTo(3.5, 5, 4.5, 3.5, 6.5, 3.5);
      p.drawPath(phone);
      break;
    }
    case IconKind::badge:
      p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
      p.drawEllipse(QPointF(8.5, 12), 2, 2);
      p.drawLine(QPointF(6, 16.5), QPointF(11, 16.5));
      p.drawLine(QPointF(13.5, 11), QPointF(18, 11));
      p.drawLine(QPointF(13.5, 14.5), QPointF(18, 14.5));
      p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
      break;
    case IconKind::personLight:
      p.drawEllipse(QPointF(12, 8), 4, 4);
      // The upper half of an ellipse, in sixteenths of a degree: from (20, 20) over (12, 14) to
      // (4, 20).
      p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
      break;
    case IconKind::paymentsLight:
      p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
      p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
      // A line of 0.01 under round caps comes out as a dot about 1.8 across.
      p.drawLine(QPointF(5.5, 9), QPointF(5.5, 9.01));
      p.drawLine(QPointF(18.5, 15), QPointF(18.5, 15.01));
      break;
    case IconKind::priceTag: {
      QPainterPath tag;
      tag.moveTo(3.5, 3.5);
      tag.lineTo(11, 3.5);
      tag.lineTo(20.5, 13);
      tag.lineTo(13, 20.5);
      tag.lineTo(3.5, 11);
      tag.closeSubpath();
      p.drawPath(tag);
      p.drawEllipse(QPointF(7.5, 7.5), 1.3, 1.3);
      break;
    }
    case IconKind::percentLight:
      p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
      p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
      p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
      break;
    case IconKind::bell: {
      QPainterPath bell;
      bell.moveTo(5, 17);
      bell.lineTo(6.5, 15);
      bell.lineTo(6.5, 10.5);
      bell.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
      bell.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
      bell.lineTo(17.5, 15);
      bell.lineTo(19, 17);
      bell.closeSubpath();
      p.drawPath(bell);
      p.drawLine(QPointF(10, 20.5), QPointF(14, 20.5));
      break;
    }
    case IconKind::receipt: {
      QPainterPath paper;
      paper.moveTo(5.5, 2.5);
      paper.lineTo(18.5, 2.5);
      paper.lineTo(18.5, 21);
      // Draws the torn lower edge from right to left in four teeth of 3.25, which add up to the
      // paper's width of 13. The first goes up to (16.9, 19.5) and down to (15.25, 21); the last
      // ends at x 5.5, from where closing the path draws the left edge.
      for (int i = 0; i < 4; ++i) {
        paper.lineTo(18.5 - 1.6 - 3.25 * i, 19.5);
        paper.lineTo(18.5 - 3.25 * (i + 1), 21);
      }
      paper.closeSubpath();
      p.drawPath(paper);
      p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
      p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
      p.drawLine(QPointF(8.5, 14.5), QPointF(12.5, 14.5));
      break;
    }
    case IconKind::shortText:
      p.drawLine(QPointF(4, 9), QPointF(20, 9));
      p.drawLine(QPointF(4, 15), QPointF(14, 15));
      break;
    case IconKind::padlock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      // The shackle's bow is the upper half of this ellipse and ends at y 9 on both sides. The two
      // short lines after it carry it down to the body at 10.5.
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
      p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
      break;
    case IconKind::save:
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      p.drawRect(QRectF(7.5, 3.5, 8, 5));
      p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
      break;
    case IconKind::restore: {
      // Starts a little below the left end of the circle and runs 290 degrees clockwise over the
      // top to the bottom, leaving a gap of 70 degrees at the lower left. The arrow head sits at
      // the start, so the arrow points against the clock.
      p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -290 * 16);
      QPainterPath head;
      head.moveTo(2.5, 10.5);
      head.lineTo(4.5, 14);
      head.lineTo(7.5, 11.5);
      p.drawPath(head);
      p.drawLine(QPointF(12, 8), QPointF(12, 12));
      p.drawLine(QPointF(12, 12), QPointF(15, 14));
      break;
    }
    case IconKind::chevronLight:
      p.drawLine(QPointF(9.5, 6), QPointF(15.5, 12));
      p.drawLine(QPointF(15.5, 12), QPointF(9.5, 18));
      break;
    case IconKind::cartLight: {
      // The basket is drawn as an outline, the wheels filled.
      QPainterPath basket;
      basket.moveTo(1.5, 3.5);
      basket.lineTo(4.5, 3.5);
      basket.lineTo(7.5, 15);
      basket.lineTo(19, 15);
      basket.lineTo(21.5, 6.5);
      basket.lineTo(5.5, 6.5);
      p.drawPath(basket);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(9, 19.5), 1.8, 1.8);
      p.drawEllipse(QPointF(18, 19.5), 1.8, 1.8);
      break;
    }
    default:
      break;
  }
}

// Line drawings whose pens differ from line to line.
void drawMixedLines(QPainter& p, IconKind kind, const QColor& color) {
  // No pen is set here for the whole function, so each case has to set its own before it draws;
  // otherwise the pen the painter came with would be used.
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case IconKind::languageGlobe: {
      // This pen has Qt's default square caps, while the other two cases use round ones.
      p.setPen(QPen(color, 1.8));
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawEllipse(QPointF(12, 12), 4, 9);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      p.setPen(QPen(color, 1.5));
      p.drawLine(QPointF(4.6, 7.5), QPointF(19.4, 7.5));
      p.drawLine(QPointF(4.6, 16.5), QPointF(19.4, 16.5));
      break;
    }
    case IconKind::paymentsDots: {
      p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
      p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(5.8, 12), 1.1, 1.1);
      p.drawEllipse(QPointF(18.2, 12), 1.1, 1.1);
      break;
    }
    case IconKind::check: {
      p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF points[] = {{5, 12.5}, {9.8, 17.2}, {19, 7.2}};
      p.drawPolyline(points, 3);
      break;
    }
    default:
      break;
  }
}

// The ways an icon can be put on the painter. The first four fill an area, the last three draw
// lines.
enum class Drawing { tabPath, solid, unitedStrokes, oddEven, boldLines, lightLines, mixedLines };

// Sends a kind to the function that has its case. A kind listed under the wrong value reaches a
// switch without a case for it and leaves the icon blank, with no error.
Drawing drawingOf(IconKind kind) {
  switch (kind) {
    case IconKind::personAddSolid:
    case IconKind::addBusiness:
    case IconKind::moreVertical:
      return Drawing::solid;
    case IconKind::add:
    case IconKind::delivery:
    case IconKind::upload:
    case IconKind::download:
    case IconKind::barcode:
    case IconKind::scannerBars:
    case IconKind::remove:
    case IconKind::trashSquare:
      return Drawing::unitedStrokes;
    case IconKind::pdfFile:
    case IconKind::printer:
    case IconKind::checkSolid:
    case IconKind::checkCircle:
    case IconKind::closeSolid:
      return Drawing::oddEven;
    case IconKind::scanner:
    case IconKind::search:
    case IconKind::close:
    case IconKind::cart:
    case IconKind::chevron:
    case IconKind::back:
    case IconKind::payments:
    case IconKind::person:
    case IconKind::personAdd:
    case IconKind::pause:
    case IconKind::more:
    case IconKind::minusCircle:
    case IconKind::plusCircle:
    case IconKind::trash:
    case IconKind::percent:
    case IconKind::sparkle:
    case IconKind::catalogue:
    case IconKind::undo:
      return Drawing::boldLines;
    case IconKind::language:
    case IconKind::shopFront:
    case IconKind::mapMarker:
    case IconKind::telephone:
    case IconKind::badge:
    case IconKind::personLight:
    case IconKind::paymentsLight:
    case IconKind::priceTag:
    case IconKind::percentLight:
    case IconKind::bell:
    case IconKind::receipt:
    case IconKind::shortText:
    case IconKind::padlock:
    case IconKind::save:
    case IconKind::restore:
    case IconKind::chevronLight:
    case IconKind::cartLight:
      return Drawing::lightLines;
    case IconKind::languageGlobe:
    case IconKind::paymentsDots:
    case IconKind::check:
      return Drawing::mixedLines;
    // The tab icons and info come here, and so does a kind missing from the lists above; for that
    // one iconPath returns an empty path.
    default:
      return Drawing::tabPath;
  }
}

// Expects a painter already scaled to the 24 grid, and changes its pen and brush without putting
// them back. `filled` matters only for the tab shapes; the other kinds look the same either way.
void drawIcon(QPainter& p, IconKind kind, bool filled, const QColor& color) {
  switch (drawingOf(kind)) {
    case Drawing::tabPath:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(iconPath(kind, filled));
      break;
    case Drawing::solid:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(solidShape(kind));
      break;
    case Drawing::unitedStrokes:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(unitedStrokes(kind));
      break;
    case Drawing::oddEven:
      // fillPath leaves the pen and brush alone and follows the path's own fill rule, which the
      // holes depend on.
      p.fillPath(oddEvenShape(kind), color);
      break;
    case Drawing::boldLines:
      drawBoldLines(p, kind, color);
      break;
    case Drawing::lightLines:
      drawLightLines(p, kind, color);
      break;
    case Drawing::mixedLines:
      drawMixedLines(p, kind, color);
      break;
  }
}

}  // namespace

QPainterPath iconPath(IconKind kind, bool filled) {
  // A shape is made of boolean operations on paths, about a millisecond each; the tabs and the
  // title bar paint their icons at every frame. Each shape is made once and shared from then on.
  static std::mutex mutex;
  // Keyed by kind and form, since the filled and outlined shapes differ. Nothing is ever removed,
  // so it holds at most two shapes for a kind.
  static std::map<std::pair<IconKind, bool>, QPainterPath> made;
  // Held while a shape is made, too: a second thread asking for the same icon waits, and does not
  // find the empty entry that try_emplace has just put in.
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = made.try_emplace({kind, filled});
  if (inserted) it->second = makeIconPath(kind, filled);
  // Returned as a copy made while the lock is still held, so callers never hold a reference into
  // the map. Copies are cheap because QPainterPath shares its data.
  return it->second;
}

// Leaves the painter as it found it, transform, pen, brush and render hints included. An icon
// fills the whole target, so a target that is not square stretches it.
void paintIcon(QPainter& painter, IconKind kind, bool filled, const QColor& color,
               const QRectF& target, bool mirrored) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(target.topLeft());
  painter.scale(target.width() / 24.0, target.height() / 24.0);
  if (mirrored) {
    // The transform nearest the drawing applies first: x is negated, then moved by 24, so 3 lands
    // on 21 and the icon stays on its grid. Without the move it would be drawn to the left of the
    // target.
    painter.translate(24, 0);
    painter.scale(-1, 1);
  }
  drawIcon(painter, kind, filled, color);
  painter.restore();
}

QPixmap iconPixmap(IconKind kind, bool filled, const QColor& color, int size,
                   qreal devicePixelRatio) {
  // A ratio of zero or less counts as 1.
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Rounded up so that the icon is not made too small: 18 at a ratio of 1.25 is 22.5 and gives 23
  // pixels. At least one pixel, because a painter cannot start on an empty pixmap.
  const int pixels = qMax(1, qCeil(size * ratio));
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    // Painted in real pixels while the pixmap's ratio is still 1. Setting the ratio before this
    // would make the painter scale a second time and push the icon over the edge.
    paintIcon(painter, kind, filled, color, QRectF(0, 0, pixels, pixels));
  }
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// Paints the outlined form, with the ratio set before painting, so the target is in logical units,
// the reverse of iconPixmap. The pixel size is rounded to the nearest (17 at 1.25 is 21.25 and
// gives 21), and the ratio is used as given, so it must be above zero.
QPixmap makeIconPixmap(IconKind kind, const QColor& color, int size, qreal ratio, bool mirrored) {
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's contents are undefined, so it has to be cleared before an icon that covers just
  // part of it is drawn.
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    paintIcon(painter, kind, false, color, QRectF(0, 0, size, size), mirrored);
  }
  return pixmap;
}

// Adds one pixmap for each ratio, so that QIcon can choose the one that suits the screen. With no
// ratios the icon is null.
QIcon makeIcon(IconKind kind, const QColor& color, int size, std::initializer_list<qreal> ratios,
               bool mirrored, bool fadedWhenDisabled) {
  QIcon icon;
  for (qreal ratio : ratios) {
    icon.addPixmap(makeIconPixmap(kind, color, size, ratio, mirrored));
    if (fadedWhenDisabled) {
      QColor faded = color;
      // Scales the colour's own opacity instead of replacing it: a colour at 0.5 fades to 0.19.
      // Without a disabled pixmap Qt would derive that look from the normal one.
      faded.setAlphaF(color.alphaF() * 0.38);
      icon.addPixmap(makeIconPixmap(kind, faded, size, ratio, mirrored), QIcon::Disabled);
    }
  }
  return icon;
}

// Calls `paint` once for each ratio, on a clear pixmap, in logical units from 0 to size. Unlike
// paintIcon it sets neither the 24 grid nor antialiasing, so the callback must do so if it wants
// them. The callback must not be empty, as calling an empty std::function throws.
QIcon iconAtRatios(int size, std::initializer_list<qreal> ratios,
                   const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (qreal ratio : ratios) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the icon.
      QPainter painter(&pixmap);
      paint(painter);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace varnel
