/*
 * Strokes the icons as vector paths, so one set of coordinates serves every size. `salesIcon`
 * gives `iconAtRatios` a callback into `paintSalesIcon`, which maps the grid onto the target
 * before `drawShape` strokes it. The painter's state is restored afterwards.
 */
#include "sales/sales_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "frame/icons.h"

namespace varnel {

namespace {

// Strokes on the 24 x 24 grid, 2 units wide with round ends.
void drawShape(QPainter& p, SalesIcon kind, const QColor& color) {
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case SalesIcon::search: {
      p.drawEllipse(QPointF(10, 10), 6, 6);
      // The painter holds its own copy of the pen, so the thicker handle needs `setPen` again.
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    }
    case SalesIcon::undo: {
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
  }
}

}  // namespace

void paintSalesIcon(QPainter& painter, SalesIcon kind, const QColor& color, const QRectF& target,
                    bool mirrored) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(target.topLeft());
  // Stroke widths scale too: a 48-wide target doubles the 2-unit pen to 4.
  painter.scale(target.width() / 24.0, target.height() / 24.0);
  if (mirrored) {
    // Together these map x to 24 - x: the arrow's tip moves from 5 to 19, still inside the target.
    painter.translate(24, 0);
    painter.scale(-1, 1);
  }
  drawShape(painter, kind, color);
  painter.restore();
}

QIcon salesIcon(SalesIcon kind, const QColor& color, int size, bool mirrored) {
  return iconAtRatios(size, {1.0, 2.0, 3.0}, [&](QPainter& p) {
    paintSalesIcon(p, kind, color, QRectF(0, 0, size, size), mirrored);
  });
}

}  // namespace varnel
