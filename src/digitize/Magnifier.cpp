#include "digitize/Magnifier.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/NumberText.h"

namespace {
constexpr int kLastZoomIndex = 3;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Scene index of each view pixel along one axis, -1 where the grab does not reach. The view
// pixel's centre (i + 1/2) maps to source offset (i + 1/2) * sourceLength / viewLength; the
// pixel containing it is the nearest. Offsets relative to the grab's first covered pixel.
std::vector<int> NearestTable(int viewLength, int64_t sourceStart, int64_t sourceLength,
                              int64_t coveredStart, int64_t coveredEnd) {
  std::vector<int> table(static_cast<size_t>(viewLength), -1);
  for (int i = 0; i < viewLength; ++i) {
    const int64_t s = sourceStart + (2 * int64_t{i} + 1) * sourceLength / (2 * int64_t{viewLength});
    if (s >= coveredStart && s < coveredEnd)
      table[static_cast<size_t>(i)] = static_cast<int>(s - coveredStart);
  }
  return table;
}

void PutSpan(QImage& view, int x0, int x1, int y, QRgb colour) {
  if (y < 0 || y >= view.height()) return;
  auto* line = reinterpret_cast<QRgb*>(view.scanLine(y));
  for (int x = std::max(x0, 0); x < std::min(x1, view.width()); ++x) line[x] = colour;
}

void PutColumn(QImage& view, int x, int y0, int y1, QRgb colour) {
  if (x < 0 || x >= view.width()) return;
  for (int y = std::max(y0, 0); y < std::min(y1, view.height()); ++y)
    reinterpret_cast<QRgb*>(view.scanLine(y))[x] = colour;
}
}  // namespace

int MagnifierFactor(int zoomIndex) {
  return std::clamp(zoomIndex, 0, kLastZoomIndex) + 2;
}

bool MagnifierDraws(QPoint pointer, const TPlotArea& area, bool windowActive) {
  if (!windowActive) return false;
  const int64_t x = pointer.x(), y = pointer.y();
  return x >= area.L && x < int64_t{area.L} + area.PW && y >= area.T &&
         y < int64_t{area.T} + area.PH;
}

QRect MagnifierSourceRect(QPoint pointer, QSize view, int zoomIndex) {
  const int f = MagnifierFactor(zoomIndex);
  const int dx = std::max(view.width(), 0) / (2 * f);
  const int dy = std::max(view.height(), 0) / (2 * f);
  return QRect(pointer.x() - dx, pointer.y() - dy, std::max(2 * dx, 1), std::max(2 * dy, 1));
}

namespace {
// A value less than a thousandth of a pixel's worth from zero is zero: the pixel that shows zero
// would otherwise read as the rounding residue of the limits ("-4.493E-0016").
long double SnapToZero(long double value, long double minimum, long double maximum, int pixels) {
  const long double perPixel = pixels > 0 ? std::fabs(maximum - minimum) / pixels : 0;
  return std::fabs(value) < perPixel * 1e-3L ? 0 : value;
}
}  // namespace

TMagnifierReadout MagnifierReadout(QPoint pointer, const TPlotArea& area, const TViewRange& axes) {
  // On a logarithmic axis a value is never near zero by rounding: nothing to snap.
  const long double x = axes.LogX
                            ? PlotXToValue(pointer.x(), static_cast<double>(axes.XMin),
                                           static_cast<double>(axes.XMax), area, true)
                            : SnapToZero(PlotXToValue(pointer.x(), static_cast<double>(axes.XMin),
                                                      static_cast<double>(axes.XMax), area),
                                         axes.XMin, axes.XMax, area.PW);
  const long double y = axes.LogY
                            ? PlotYToValue(pointer.y(), static_cast<double>(axes.YMin),
                                           static_cast<double>(axes.YMax), area, true)
                            : SnapToZero(PlotYToValue(pointer.y(), static_cast<double>(axes.YMin),
                                                      static_cast<double>(axes.YMax), area),
                                         axes.YMin, axes.YMax, area.PH);
  return {QStringLiteral("X=") + FormatGeneral(x, 4, 4) + QLatin1Char(' '),
          QStringLiteral("Y=") + FormatGeneral(y, 4, 4) + QLatin1Char(' ')};
}

QImage StretchScene(const TMagnifierScene& scene, const QRect& source, QSize view) {
  if (view.isEmpty()) return {};
  QImage out(view, QImage::Format_RGB32);
  out.fill(scene.Outside | kBlack);
  if (source.isEmpty()) return out;

  // Only the covered part of the source is converted: a tick reads a few thousand pixels.
  const int64_t left = int64_t{source.x()} - scene.Origin.x();
  const int64_t top = int64_t{source.y()} - scene.Origin.y();
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(left + source.width(), scene.Pixels.width());
  const int64_t y1 = std::min<int64_t>(top + source.height(), scene.Pixels.height());
  if (x0 >= x1 || y0 >= y1) return out;
  const QImage patch = scene.Pixels
                           .copy(static_cast<int>(x0), static_cast<int>(y0),
                                 static_cast<int>(x1 - x0), static_cast<int>(y1 - y0))
                           .convertToFormat(QImage::Format_RGB32);

  const std::vector<int> columns = NearestTable(view.width(), left, source.width(), x0, x1);
  const std::vector<int> rows = NearestTable(view.height(), top, source.height(), y0, y1);
  for (int j = 0; j < view.height(); ++j) {
    const int row = rows[static_cast<size_t>(j)];
    if (row < 0) continue;
    const auto* in = reinterpret_cast<const QRgb*>(patch.constScanLine(row));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(j));
    for (int i = 0; i < view.width(); ++i) {
      const int column = columns[static_cast<size_t>(i)];
      if (column >= 0) line[i] = in[column];
    }
  }
  return out;
}

void DrawMagnifierReadout(QImage& view, const TMagnifierReadout& readout) {
  if (view.isNull()) return;
  QPainter painter(&view);
  painter.fillRect(QRect(0, 0, 50, 25), QColor(kWhite));
  // The name is asked for as it stands; the platform picks whatever it has for it. Unsmoothed
  // glyphs keep the small text black on white.
  QFont font(QStringLiteral("Aral"));
  font.setPointSize(7);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  painter.setPen(QColor(kBlack));
  const QFontMetrics metrics(font, &view);
  const auto line = [&](const QString& text, int top) {
    // Opaque text: the cell behind the whole text, trailing blank included, turns white.
    painter.fillRect(QRect(1, top, metrics.horizontalAdvance(text), metrics.height()),
                     QColor(kWhite));
    painter.drawText(QPoint(1, top + metrics.ascent()), text);
  };
  line(readout.X, 0);
  line(readout.Y, 12);
}

void DrawCrossHair(QImage& view) {
  if (view.isNull()) return;
  if (view.format() != QImage::Format_RGB32 && view.format() != QImage::Format_ARGB32 &&
      view.format() != QImage::Format_ARGB32_Premultiplied)
    view.convertTo(QImage::Format_RGB32);
  const int w = view.width(), h = view.height();
  const int cx = w / 2, cy = h / 2;
  PutSpan(view, w / 4, 3 * (w / 4), cy, kBlack);
  PutColumn(view, cx, h / 4, 3 * (h / 4), kBlack);
  PutSpan(view, cx - 2, cx + 3, cy, kWhite);
  PutColumn(view, cx, cy - 2, cy + 3, kWhite);
}

void DrawPickMark(QImage& view, const QRect& source, QPoint mark) {
  if (view.isNull() || source.isEmpty() || !source.contains(mark)) return;
  if (view.format() != QImage::Format_RGB32) view.convertTo(QImage::Format_RGB32);
  // The view pixels whose centres map into the plot pixel, as the stretch copy places them.
  const auto first = [](int offset, int sourceLength, int viewLength) {
    // The smallest i with (2i + 1) * sourceLength >= 2 * offset * viewLength.
    const int64_t numerator = 2 * int64_t{offset} * viewLength - sourceLength;
    const int64_t denominator = 2 * int64_t{sourceLength};
    return static_cast<int>(numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator);
  };
  const int x0 = first(mark.x() - source.x(), source.width(), view.width());
  const int x1 = first(mark.x() - source.x() + 1, source.width(), view.width()) - 1;
  const int y0 = first(mark.y() - source.y(), source.height(), view.height());
  const int y1 = first(mark.y() - source.y() + 1, source.height(), view.height()) - 1;
  const int left = x0 - 2, right = std::max(x0, x1) + 2, top = y0 - 2,
            bottom = std::max(y0, y1) + 2;
  const auto invert = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= view.width() || y >= view.height()) return;
    QRgb& p = reinterpret_cast<QRgb*>(view.scanLine(y))[x];
    p = (~p & 0x00FFFFFFu) | 0xFF000000u;
  };
  for (int x = left; x <= right; ++x) {
    invert(x, top);
    invert(x, bottom);
  }
  for (int y = top + 1; y < bottom; ++y) {
    invert(left, y);
    invert(right, y);
  }
}

QImage RenderMagnifier(const TMagnifierScene& scene, QPoint pointer, const TPlotArea& area,
                       const TViewRange& axes, int zoomIndex, QSize view,
                       std::optional<QPoint> pickMark) {
  const QRect source = MagnifierSourceRect(pointer, view, zoomIndex);
  QImage out = StretchScene(scene, source, view);
  if (out.isNull()) return out;
  DrawMagnifierReadout(out, MagnifierReadout(pointer, area, axes));
  DrawCrossHair(out);
  if (pickMark) DrawPickMark(out, source, *pickMark);
  return out;
}
