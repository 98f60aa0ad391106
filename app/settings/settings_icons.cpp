/*
 * Turns an icon kind and a colour into a QIcon by stroking simple outlines with QPainter.
 * settingsIcon prepares the painter first (antialiasing, scale, the optional mirror, pen, no
 * brush) and then calls draw, which only adds shapes and relies on that state. Coordinates in draw
 * are grid units with y growing downwards, so the same numbers serve whatever size is asked for.
 */
#include "settings/settings_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "frame/icons.h"

namespace varnel {

namespace {

// There is no default case, so a value outside the enum draws nothing. The shapes keep clear of
// the 0 and 24 edges because the 1.8 pen reaches 0.9 units beyond a line on each side.
void draw(QPainter& p, SettingsIcon kind) {
  switch (kind) {
    case SettingsIcon::language:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawEllipse(QPointF(12, 12), 4, 9);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
      p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
      break;
    case SettingsIcon::shopFront: {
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
    case SettingsIcon::mapMarker: {
      QPainterPath pin;
      pin.moveTo(12, 21.5);
      pin.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
      // The path takes plain degrees, counter-clockwise from the right. Start 180 is the left end
      // (5, 9.5), and the sweep of -180 runs clockwise over the top at y = 2.5 to (19, 9.5), where
      // the next curve begins.
      pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      pin.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
      p.drawPath(pin);
      p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
      break;
    }
    case SettingsIcon::telephone: {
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
    case SettingsIcon::badge:
      p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
      p.drawEllipse(QPointF(8.5, 12), 2, 2);
      p.drawLine(QPointF(6, 16.5), QPointF(11, 16.5));
      p.drawLine(QPointF(13.5, 11), QPointF(18, 11));
      p.drawLine(QPointF(13.5, 14.5), QPointF(18, 14.5));
      p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
      break;
    case SettingsIcon::person:
      p.drawEllipse(QPointF(12, 8), 4, 4);
      // Unlike arcTo, drawArc counts in sixteenths of a degree, hence the factor 16. This is the
      // upper half of the ellipse: from (20, 20) over y = 14 to (4, 20).
      p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
      break;
    case SettingsIcon::payments:
      p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
      p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
      // A line of almost no length: the round cap of the pen turns it into a dot 1.8 units wide.
      p.drawLine(QPointF(5.5, 9), QPointF(5.5, 9.01));
      p.drawLine(QPointF(18.5, 15), QPointF(18.5, 15.01));
      break;
    case SettingsIcon::priceTag: {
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
    case SettingsIcon::percent:
      p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
      p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
      p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
      break;
    case SettingsIcon::bell: {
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
    case SettingsIcon::receipt: {
      QPainterPath paper;
      paper.moveTo(5.5, 2.5);
      paper.lineTo(18.5, 2.5);
      paper.lineTo(18.5, 21);
      // The torn lower edge, drawn from right to left in four teeth of 3.25 units (13 / 4). The
      // first goes up to (16.9, 19.5) and down to (15.25, 21); the last ends at 18.5 - 13 = 5.5,
      // straight below the starting corner, so closing the path draws the left side.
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
    case SettingsIcon::shortText:
      p.drawLine(QPointF(4, 9), QPointF(20, 9));
      p.drawLine(QPointF(4, 15), QPointF(14, 15));
      break;
    case SettingsIcon::padlock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      // The half ellipse ends at (8, 9) and (16, 9), and the two short lines carry it down to the
      // body's top edge at 10.5.
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
      p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
      break;
    case SettingsIcon::save:
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      p.drawRect(QRectF(7.5, 3.5, 8, 5));
      p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
      break;
    case SettingsIcon::restore: {
      // The negative span runs clockwise: from 200 degrees, at the left near the arrow head, over
      // the top to 200 - 290 = -90, the bottom.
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
    case SettingsIcon::sparkle: {
      QPainterPath star;
      star.moveTo(11, 3);
      star.quadTo(11.8, 10.2, 19, 11);
      star.quadTo(11.8, 11.8, 11, 19);
      star.quadTo(10.2, 11.8, 3, 11);
      star.quadTo(10.2, 10.2, 11, 3);
      p.drawPath(star);
      p.drawLine(QPointF(18.5, 17), QPointF(18.5, 21));
      p.drawLine(QPointF(16.5, 19), QPointF(20.5, 19));
      break;
    }
    case SettingsIcon::chevron:
      p.drawLine(QPointF(9.5, 6), QPointF(15.5, 12));
      p.drawLine(QPointF(15.5, 12), QPointF(9.5, 18));
      break;
  }
}

}  // namespace

QIcon settingsIcon(SettingsIcon kind, const QColor& color, bool rightToLeft, int size) {
  return iconAtRatios(size, {1.0, 2.0}, [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // A size of 36 gives a factor of 1.5, which also widens the pen to 2.7.
    p.scale(size / 24.0, size / 24.0);
    if (rightToLeft && kind == SettingsIcon::chevron) {
      // Set after the scale, so 24 is in grid units. Together the two calls map x to 24 - x: the
      // tip at 15.5 lands on 8.5. In the opposite order the icon would fall outside the picture.
      p.translate(24, 0);
      p.scale(-1, 1);
    }
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p, kind);
  });
}

}  // namespace varnel
