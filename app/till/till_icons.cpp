/*
 * Draws the till's icons from lines, curves and filled shapes, with no image files.
 * paintTillIcon() maps a 24 x 24 grid onto the target, sets a default outline pen and lets one
 * case of the switch draw in grid units. tillIcon() wraps the same drawing in a QIcon for the
 * pixel ratios 1 and 2. A new icon therefore needs only an enumerator and a case with its grid
 * coordinates.
 */
#include "till/till_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "frame/icons.h"

namespace varnel {

// A case may change pen and brush as it likes: the save() and restore() around the drawing give
// the caller its painter back as it was.
void paintTillIcon(QPainter& p, TillIcon kind, const QColor& color, const QRectF& target,
                   bool rightToLeft) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(target.topLeft());
  // The pen scales with the grid: on a 48 x 48 target the factor is 2, so the 2-unit stroke is 4
  // wide. A target that is not square stretches the icon.
  p.scale(target.width() / 24.0, target.height() / 24.0);
  // Together these turn x into 24 - x, so the chevron's tip moves from 15 to 9. The order matters:
  // scaling first would send the drawing out of the target. Any kind is mirrored when asked, so
  // the caller chooses.
  if (rightToLeft) {
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Each enumerator has a case and there is no default: a kind added without one would draw
  // nothing.
  switch (kind) {
    case TillIcon::scanner: {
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
      // Flat caps end the bars exactly at 8 and 16, where round ones would lengthen them by half
      // their width. The thin bars drawn next fall into the gaps between these.
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::FlatCap));
      for (double x : {7.0, 9.5, 12.5, 16.0}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      p.setPen(QPen(color, 0.9, Qt::SolidLine, Qt::FlatCap));
      for (double x : {11.0, 14.2, 17.4}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      break;
    }
    case TillIcon::search:
      p.drawEllipse(QPointF(10, 10), 6, 6);
      // The circle's edge on the diagonal is at about 10 + 6 x 0.71 = 14.2, so the handle starts
      // just outside it.
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case TillIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case TillIcon::cart: {
      QPainterPath path;
      path.moveTo(2, 4);
      path.lineTo(5, 4);
      path.lineTo(7.5, 15);
      path.lineTo(18, 15);
      path.lineTo(20.5, 7);
      path.lineTo(6, 7);
      p.drawPath(path);
      // The wheels are filled without a pen, which would add 1 unit to their radius.
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(9, 19), 1.7, 1.7);
      p.drawEllipse(QPointF(17, 19), 1.7, 1.7);
      break;
    }
    case TillIcon::chevron:
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
      break;
    case TillIcon::back:
      p.drawLine(QPointF(20, 12), QPointF(4, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
      break;
    case TillIcon::payments:
      p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
      p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
      // A line of no length with round caps leaves a dot as wide as the pen.
      p.drawLine(QPointF(5.5, 9.5), QPointF(5.5, 9.5));
      p.drawLine(QPointF(18.5, 14.5), QPointF(18.5, 14.5));
      break;
    case TillIcon::person:
    case TillIcon::personAdd: {
      // Moves the figure left to make room for the plus: the shoulders end at 17 instead of 19.5,
      // and the plus spans 17 to 23 above them.
      const double shift = kind == TillIcon::personAdd ? -2.5 : 0;
      p.drawEllipse(QPointF(12 + shift, 8), 3.6, 3.6);
      QPainterPath body;
      body.moveTo(4.5 + shift, 20);
      body.cubicTo(4.5 + shift, 15.5, 8 + shift, 14, 12 + shift, 14);
      body.cubicTo(16 + shift, 14, 19.5 + shift, 15.5, 19.5 + shift, 20);
      p.drawPath(body);
      if (kind == TillIcon::personAdd) {
        p.drawLine(QPointF(20, 6), QPointF(20, 12));
        p.drawLine(QPointF(17, 9), QPointF(23, 9));
      }
      break;
    }
    case TillIcon::pause:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRoundedRect(QRectF(6.5, 5, 3.5, 14), 1, 1);
      p.drawRoundedRect(QRectF(14, 5, 3.5, 14), 1, 1);
      break;
    case TillIcon::more:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 2, 2);
      break;
    case TillIcon::minusCircle:
    case TillIcon::plusCircle:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(8, 12), QPointF(16, 12));
      if (kind == TillIcon::plusCircle) p.drawLine(QPointF(12, 8), QPointF(12, 16));
      break;
    case TillIcon::trash:
      p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
      p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
      p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
      p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
      break;
    case TillIcon::percent:
      p.drawLine(QPointF(18, 5), QPointF(6, 19));
      p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
      p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
      break;
    case TillIcon::sparkle: {
      QPainterPath star;
      star.moveTo(12, 2.5);
      // The control points lie close to the centre (12, 12), which bends the sides inwards between
      // the four tips.
      star.quadTo(13, 11, 21.5, 12);
      star.quadTo(13, 13, 12, 21.5);
      star.quadTo(11, 13, 2.5, 12);
      star.quadTo(11, 11, 12, 2.5);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(star);
      break;
    }
    case TillIcon::catalogue:
      p.drawRoundedRect(QRectF(3, 8, 18, 12.5), 1.5, 1.5);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(5.5, 3.5), QPointF(18.5, 3.5), QPointF(21, 8)}));
      p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
      break;
  }
  p.restore();
}

QIcon tillIcon(TillIcon kind, const QColor& color, int size, bool rightToLeft) {
  // The lambda holds its values by reference, so it must run before this function returns.
  return iconAtRatios(size, {1.0, 2.0}, [&](QPainter& painter) {
    paintTillIcon(painter, kind, color, QRectF(0, 0, size, size), rightToLeft);
  });
}

}  // namespace varnel
