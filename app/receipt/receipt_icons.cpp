/*
 * Draws the receipt icons as vector shapes in one given colour. `receiptIcon` passes
 * `iconAtRatios` a function that scales the 24-unit grid to the icon's size and then fills the
 * path from `iconShape`, except for the cart, which it strokes and fills itself.
 */
#include "receipt/receipt_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "frame/icons.h"

namespace varnel {

namespace {

// With the odd-even rule, an area covered by two subpaths stays empty. Details are therefore cut
// out by adding a shape on top of another, and need no background colour.
QPainterPath iconShape(ReceiptIcon kind) {
  QPainterPath p;
  p.setFillRule(Qt::OddEvenFill);
  switch (kind) {
    case ReceiptIcon::pdfFile:
      p.moveTo(6, 2);
      p.lineTo(14, 2);
      p.lineTo(20, 8);
      p.lineTo(20, 22);
      p.lineTo(4, 22);
      p.lineTo(4, 4);
      p.quadTo(4, 2, 6, 2);
      p.closeSubpath();
      // Both rectangles lie inside the page outline, so they show as gaps in it.
      p.addRect(6, 4, 7, 1.6);
      p.addRect(6.2, 12, 11.6, 6);
      break;
    case ReceiptIcon::printer:
      p.addRoundedRect(2, 8, 20, 10, 2, 2);
      p.addRect(6, 3, 12, 4);
      // The sheet spans y 14 to 22 and the body 8 to 18: the overlap from 14 to 18 is left open,
      // and only 18 to 22 is filled below the body.
      p.addRect(6, 14, 12, 8);
      break;
    case ReceiptIcon::cart:
      p.moveTo(1, 3);
      p.lineTo(5, 3);
      p.lineTo(8, 15);
      p.lineTo(19, 15);
      p.lineTo(22, 6);
      p.lineTo(6.5, 6);
      p.lineTo(6, 4);
      p.lineTo(4.2, 4.6);
      p.lineTo(4, 4.6);
      p.lineTo(1, 4.6);
      p.closeSubpath();
      p.addEllipse(QPointF(9, 19.5), 2, 2);
      p.addEllipse(QPointF(18, 19.5), 2, 2);
      break;
    case ReceiptIcon::check:
      p.moveTo(9, 16.2);
      p.lineTo(4.8, 12);
      p.lineTo(3.4, 13.4);
      p.lineTo(9, 19);
      p.lineTo(21, 7);
      p.lineTo(19.6, 5.6);
      p.closeSubpath();
      break;
    case ReceiptIcon::checkCircle:
      p.addEllipse(QPointF(12, 12), 10, 10);
      // The whole mark lies within the circle, so it appears as a hole.
      p.moveTo(10, 17);
      p.lineTo(5, 12);
      p.lineTo(6.4, 10.6);
      p.lineTo(10, 14.2);
      p.lineTo(17.6, 6.6);
      p.lineTo(19, 8);
      p.closeSubpath();
      break;
    case ReceiptIcon::close:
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
  }
  return p;
}

}  // namespace

QIcon receiptIcon(ReceiptIcon kind, const QColor& color, int size) {
  return iconAtRatios(size, {1.0, 2.0, 3.0}, [&](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The divisor is a double on purpose: 20 / 24 in integers would be 0, while 20 / 24.0 gives
    // 0.83 and puts the grid's centre, 12, at 10.
    painter.scale(size / 24.0, size / 24.0);
    if (kind == ReceiptIcon::cart) {
      // The basket is drawn as an outline, the wheels filled.
      painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Left open and drawn without a brush, so only the line shows. The pen scales with the grid:
      // 1.8 units are 1.5 pixels at size 20.
      QPainterPath basket;
      basket.moveTo(1.5, 3.5);
      basket.lineTo(4.5, 3.5);
      basket.lineTo(7.5, 15);
      basket.lineTo(19, 15);
      basket.lineTo(21.5, 6.5);
      basket.lineTo(5.5, 6.5);
      painter.drawPath(basket);
      // With the pen still on, its half width of 0.9 would enlarge the wheels from a radius of 1.8
      // to 2.7.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(QPointF(9, 19.5), 1.8, 1.8);
      painter.drawEllipse(QPointF(18, 19.5), 1.8, 1.8);
    } else {
      painter.fillPath(iconShape(kind), color);
    }
  });
}

}  // namespace varnel
