/*
 * Paints the toolbar glyphs on a transparent 19-pixel square: each glyph index has its own case of
 * painter primitives, the three point modes sharing an axis corner and red marks, and an index
 * outside the enum gives a blank but valid icon.
 */
#include "app/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// An L shape: a y axis at x = 3 from y = 2 to 16 and an x axis along y = 16 out to x = 17.
void DrawAxes(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(3, 2, 3, 16);
  p.drawLine(3, 16, 17, 16);
}

// Each point gets a 5 by 5 plus, one horizontal and one vertical stroke reaching 2 pixels either
// side of it.
void DrawMarks(QPainter& p, std::initializer_list<QPoint> points) {
  p.setPen(QPen(Qt::red, 1));
  for (const QPoint& c : points) {
    p.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
  }
}

QPixmap Draw(int index) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new QPixmap's contents are undefined, so it is cleared before any drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (index) {
    case gl2Points:
      DrawAxes(p);
      DrawMarks(p, {{6, 13}, {15, 4}});
      break;
    case gl3Points:
      DrawAxes(p);
      // The marks sit at an origin, along x and along y; the four-point glyph adds the opposite
      // corner.
      DrawMarks(p, {{6, 13}, {15, 13}, {6, 4}});
      break;
    case gl4Points:
      DrawAxes(p);
      DrawMarks(p, {{6, 13}, {15, 13}, {6, 4}, {15, 4}});
      break;
    case glRegion:
      // Region and contour share the same 11-pixel square, so the two styles differ only by the
      // fill.
      p.fillRect(4, 4, 11, 11, QColor(160, 190, 255));
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(4, 4, 11, 11);
      break;
    case glContour:
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(4, 4, 11, 11);
      break;
    case glOpen:
      p.setPen(Qt::black);
      p.setBrush(QColor(240, 200, 80));
      p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(7, 5), QPoint(9, 7), QPoint(16, 7),
                              QPoint(16, 15), QPoint(2, 15)}));
      break;
    case glSave:
      p.setPen(Qt::black);
      p.setBrush(QColor(60, 90, 160));
      p.drawRect(2, 2, 14, 14);
      p.fillRect(5, 3, 8, 5, Qt::white);
      break;
    case glCopy:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(2, 2, 9, 11);
      p.drawRect(7, 6, 9, 11);
      break;
    case glPaste:
      p.setPen(Qt::black);
      p.setBrush(QColor(200, 160, 100));
      p.drawRect(3, 3, 11, 13);
      p.setBrush(Qt::white);
      p.drawRect(7, 7, 9, 10);
      break;
    case glToolbox:
      p.setPen(Qt::black);
      p.setBrush(QColor(200, 60, 60));
      p.drawRect(2, 6, 15, 10);
      p.drawRect(6, 3, 7, 3);
      break;
    case glTable:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(2, 2, 14, 14);
      for (int y = 6; y < 16; y += 4) p.drawLine(2, y, 16, y);
      p.drawLine(7, 2, 7, 16);
      break;
    case glFit:
      p.setPen(Qt::black);
      p.drawRect(2, 2, 14, 14);
      p.drawLine(5, 5, 13, 13);
      p.drawLine(13, 5, 5, 13);
      break;
    case glDigitize: {
      DrawAxes(p);
      QPainterPath path(QPointF(4, 14));
      path.cubicTo(8, 2, 11, 18, 17, 4);
      p.setPen(QPen(Qt::blue, 2));
      p.drawPath(path);
      break;
    }
    case glHidePicture:
      p.fillRect(2, 3, 15, 13, QColor(120, 180, 120));
      p.setPen(Qt::black);
      p.drawRect(2, 3, 14, 12);
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(3, 15, 16, 3);
      break;
    case glGraph: {
      QPainterPath path(QPointF(2, 14));
      path.cubicTo(7, 0, 11, 18, 17, 4);
      p.setPen(QPen(Qt::blue, 2));
      p.drawPath(path);
      break;
    }
    case glRemove:
      p.setPen(QPen(Qt::red, 3));
      p.drawLine(4, 4, 14, 14);
      p.drawLine(14, 4, 4, 14);
      break;
    case glExit:
      p.setPen(Qt::black);
      p.setBrush(QColor(150, 110, 70));
      p.drawRect(4, 2, 10, 15);
      p.setBrush(Qt::black);
      p.drawEllipse(QPoint(11, 10), 1, 1);
      break;
    // Unknown indexes, glCount included, leave the pixmap blank.
    default:
      break;
  }
  return pixmap;
}

}  // namespace

// A new pixmap is painted on every call; nothing is cached.
QIcon Glyph(int index) {
  return QIcon(Draw(index));
}
