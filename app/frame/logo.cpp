/*
 * Supplies the logo from the bundled picture, or from drawLogo() when that picture does not load;
 * scaledLogo() makes this choice for both logoPixmap() and appIcon().
 */
#include "frame/logo.h"

#include <QImage>
#include <QPainter>

#include "frame/theme.h"

namespace varnel {

QPixmap drawLogo(int size, qreal devicePixelRatio) {
  // Size 32 at ratio 2 makes 64 x 64 device pixels, still painted in coordinates from 0 to 32.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor brand = QColor::fromRgb(kBrandColor);
  p.setBrush(brand);
  p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
  // The till on a 24 x 24 grid: a display on a stand, the keyed body and the cash drawer.
  p.scale(size / 24.0, size / 24.0);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(7, 4.5, 10, 5), 1, 1);
  p.drawRect(QRectF(11, 9.5, 2, 2));
  p.drawRoundedRect(QRectF(5, 11.5, 14, 6), 1.2, 1.2);
  p.drawRoundedRect(QRectF(4, 18.5, 16, 2), 0.8, 0.8);
  p.setBrush(brand);
  for (double x : {7.0, 9.7, 12.4}) {
    for (double y : {12.9, 15.1}) p.drawRect(QRectF(x, y, 1.6, 1.4));
  }
  // The tall key spans both key rows: 12.9 + 3.6 = 16.5, the same bottom edge as 15.1 + 1.4.
  p.drawRect(QRectF(15.1, 12.9, 2.2, 3.6));
  return pixmap;
}

namespace {

QPixmap scaledLogo(const QImage& bundled, int size, qreal devicePixelRatio) {
  if (bundled.isNull()) return drawLogo(size, devicePixelRatio);
  QPixmap scaled = QPixmap::fromImage(bundled.scaled(
      QSize(size, size) * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // Without the ratio the picture would show at its device-pixel size, 64 instead of 32 at ratio
  // 2.
  scaled.setDevicePixelRatio(devicePixelRatio);
  return scaled;
}

}  // namespace

QPixmap logoPixmap(int size, qreal devicePixelRatio) {
  return scaledLogo(QImage(QStringLiteral(":/assets/logo.png")), size, devicePixelRatio);
}

QIcon appIcon() {
  // The bundled picture is decoded once for all the sizes.
  const QImage bundled(QStringLiteral(":/assets/logo.png"));
  QIcon icon;
  // At ratio 1.0 these sizes are device pixels.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(scaledLogo(bundled, size, 1.0));
  return icon;
}

}  // namespace varnel
