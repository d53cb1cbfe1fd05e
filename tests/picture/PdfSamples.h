#pragma once

// PDF documents for the tests, made on the fly: through Qt's PDF writer (real-world documents
// with embedded fonts, as office programs and plotting tools write them) and by hand (the odd
// cases a writer never produces: turned pages, huge pages, heavy drawings).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>
#include <cmath>
#include <functional>
#include <vector>

namespace pdfs {

// Draws one page; the painter counts in points (1/72 inch) from the page's top-left corner.
using TPagePainter = std::function<void(QPainter&)>;

// A document of pages of `points` size, one per painter, written by QPdfWriter.
inline QByteArray Written(const std::vector<TPagePainter>& pages, QSizeF points = {400, 300}) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(points, QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    pages[i](painter);
  }
  painter.end();
  return bytes;
}

// A page filled with one colour over the rectangle, white elsewhere.
inline TPagePainter Block(QRectF rect, QColor colour) {
  return [rect, colour](QPainter& p) { p.fillRect(rect, colour); };
}

// A chart of y = sin(x) for x 0..10 on a 400 x 300 point page: the frame spans x 0..10 over
// points 50..350 from the left and y 1..-1 over points 30..270 from the top, with grey grid
// lines, black labels and the curve in blue, 1.5 points wide.
constexpr double kChartLeft = 50, kChartRight = 350, kChartTop = 30, kChartBottom = 270;
inline double ChartX(double points) {
  return (points - kChartLeft) * 10 / (kChartRight - kChartLeft);
}
inline double ChartY(double pointsFromTop) {
  return 1 - (pointsFromTop - kChartTop) * 2 / (kChartBottom - kChartTop);
}
inline void DrawSineChart(QPainter& p) {
  const auto px = [](double x) { return kChartLeft + x * (kChartRight - kChartLeft) / 10; };
  const auto py = [](double y) { return kChartTop + (1 - y) * (kChartBottom - kChartTop) / 2; };
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(190, 190, 190), 0.5));
  for (int x = 1; x < 10; ++x) p.drawLine(QPointF(px(x), py(-1)), QPointF(px(x), py(1)));
  for (double y = -0.5; y < 1; y += 0.5) p.drawLine(QPointF(px(0), py(y)), QPointF(px(10), py(y)));
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(QRectF(QPointF(px(0), py(1)), QPointF(px(10), py(-1))));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(8);
  p.setFont(font);
  for (int x = 0; x <= 10; x += 2)
    p.drawText(QRectF(px(x) - 15, py(-1) + 4, 30, 12), Qt::AlignCenter, QString::number(x));
  for (int y = -1; y <= 1; ++y)
    p.drawText(QRectF(px(0) - 34, py(y) - 6, 30, 12), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(y));
  QPainterPath curve(QPointF(px(0), py(0)));
  for (int i = 1; i <= 1000; ++i) {
    const double x = i / 100.0;
    curve.lineTo(px(x), py(std::sin(x)));
  }
  p.setPen(QPen(QColor(0x10, 0x40, 0xC0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(curve);
}

// A document written by hand from its objects (numbered from 1, the first the catalogue), with
// a correct cross-reference table.
inline QByteArray FromObjects(const std::vector<QByteArray>& objects) {
  QByteArray out = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out +=
        QByteArray::number(static_cast<qsizetype>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const QByteArray size = QByteArray::number(static_cast<qsizetype>(objects.size() + 1));
  const qsizetype xref = out.size();
  out += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets)
    out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
         "\n%%EOF\n";
  return out;
}

inline QByteArray Stream(const QByteArray& dictionary, const QByteArray& data) {
  return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
         data + "\nendstream";
}

// One page of a document written by hand.
struct TPage {
  QByteArray MediaBox = "0 0 400 300";
  int Rotate = 0;
  QByteArray Content;  // the page's drawing operators
};

// A document of the given pages, written by hand.
inline QByteArray HandWritten(const std::vector<TPage>& pages) {
  QByteArray kids;
  for (size_t i = 0; i < pages.size(); ++i)
    kids += QByteArray::number(static_cast<qsizetype>(3 + 2 * i)) + " 0 R ";
  std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                         QByteArray::number(static_cast<qsizetype>(pages.size())) +
                                         " >>"};
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + pages[i].MediaBox +
                      "] /Rotate " + QByteArray::number(pages[i].Rotate) + " /Contents " +
                      QByteArray::number(static_cast<qsizetype>(4 + 2 * i)) + " 0 R >>");
    objects.push_back(Stream("", pages[i].Content));
  }
  return FromObjects(objects);
}

// A page of forms drawing forms: each of `levels` forms draws the next one `fanout` times, the
// last one draws `fanout` short lines. A few hundred bytes ask for fanout^(levels + 1) lines.
inline QByteArray NestedForms(int levels, int fanout) {
  std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] "
                                     "/Resources << /XObject << /F 5 0 R >> >> /Contents 4 0 R >>",
                                     Stream("", "/F Do")};
  for (int level = 0; level <= levels; ++level) {
    const bool last = level == levels;
    QByteArray draw;
    for (int i = 0; i < fanout; ++i) draw += last ? "10 10 m 390 290 l S\n" : "/F Do\n";
    const QByteArray next = QByteArray::number(static_cast<qsizetype>(objects.size() + 2));
    objects.push_back(
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 400 300]" +
                   (last ? QByteArray() : " /Resources << /XObject << /F " + next + " 0 R >> >>"),
               draw));
  }
  return FromObjects(objects);
}

}  // namespace pdfs
