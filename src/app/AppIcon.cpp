/*
 * Draws the compiled-in SVG icon into square transparent images; AppIcon gathers them at seven
 * sizes into one QIcon, leaving out any size whose drawing failed.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "app/Installation.h"

QImage RenderAppIcon(int size) {
  QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(kDesktopId));
  // A missing or unreadable resource yields a null image, which AppIcon then skips.
  if (!renderer.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QImage image = RenderAppIcon(size);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}
