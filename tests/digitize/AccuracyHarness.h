#pragma once

// Traces the accuracy chart set (tests/fixtures/accuracy, drawn by
// tools/make-accuracy-charts/make_charts.py) as a user would: the picture file, its calibration
// file, the negative where the chart needs it, the method and line colour of the chart, a
// digitization region over the curve's columns inside the frame, step 1 pixel. Each traced
// point is measured against the drawn curve: its distance, in picture pixels, to the true
// polyline (the nearest point of any of its segments, not only vertically).

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "calibration/CalibrationFile.h"
#include "digitize/Tracer.h"
#include "picture/Adjustments.h"
#include "picture/PictureFormats.h"

namespace accuracy {

struct TChart {
  QString Name, File, Kind;  // Kind: clean, jpeg, scan
  TTraceMethod Method = TTraceMethod::ByColor;
  bool Negative = false;
  TColor Colour = 0;
  int ColorSensitivity = 50;
  TScanRange Region;
};

inline std::vector<TChart> ReadCharts(const QString& folder) {
  std::vector<TChart> charts;
  QFile file(folder + "/charts.csv");
  if (!file.open(QIODevice::ReadOnly)) return charts;
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].trimmed().split(',');
    if (f.size() != 11) continue;
    TChart c;
    c.Name = f[0];
    c.File = f[1];
    c.Kind = f[2];
    c.Method = f[3] == "color" ? TTraceMethod::ByColor : TTraceMethod::ByMaxBrightness;
    c.Negative = f[4] == "1";
    const uint32_t rgb = f[5].mid(1).toUInt(nullptr, 16);
    c.Colour = static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    c.ColorSensitivity = f[6].toInt();
    c.Region = {f[7].toInt(), f[8].toInt(), f[9].toInt(), f[10].toInt()};
    charts.push_back(c);
  }
  return charts;
}

// The working picture of a chart (negative applied where it needs one) and its calibration.
struct TLoaded {
  std::unique_ptr<TFastDIB> Picture;
  TExtent Extent;
  std::vector<TTracePoint> Truth;  // data values
};

inline TLoaded Load(const QString& folder, const TChart& chart) {
  TLoaded out;
  TDecodedPicture decoded = LoadPictureFile(folder + "/" + chart.File, 96);
  std::unique_ptr<TFastDIB> source = std::move(decoded.Bitmap);
  out.Picture = std::make_unique<TFastDIB>();
  TAdjustments adjustments;
  adjustments.Invert = chart.Negative;
  ApplyAdjustments(*source, *out.Picture, adjustments);
  out.Extent = ReadCalibrationFile(folder + "/" + chart.Name + ".cal").value().Extent;
  QFile curve(folder + "/" + chart.Name + ".curve.csv");
  if (curve.open(QIODevice::ReadOnly)) {
    const QStringList lines = QString::fromUtf8(curve.readAll()).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QStringList f = lines[i].split(',');
      if (f.size() == 2) out.Truth.push_back({f[0].toDouble(), f[1].toDouble()});
    }
  }
  return out;
}

inline TTraceOptions OptionsFor(const TChart& chart, const TExtent& extent, bool subPixel) {
  TTraceOptions o;
  o.Method = chart.Method;
  o.LineColor = chart.Colour;
  o.ColorSensitivity = chart.ColorSensitivity;
  o.Extent = extent;
  o.SubPixel = subPixel;
  return o;
}

struct TFigures {
  int Points = 0, Filled = 0;
  double Median = 0, P95 = 0, Worst = 0;
  std::vector<double> Distances;  // per point, picture pixels
};

// Distance in picture pixels from (u, v) to the polyline.
inline double DistanceToPolyline(double u, double v,
                                 const std::vector<std::pair<double, double>>& line) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].first, ay = line[i].second;
    const double bx = line[i + 1].first, by = line[i + 1].second;
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 == 0 ? 0 : std::clamp(((u - ax) * dx + (v - ay) * dy) / length2, 0.0, 1.0);
    best = std::min(best, std::hypot(u - ax - t * dx, v - ay - t * dy));
  }
  return best;
}

inline TFigures Measure(const TLoaded& loaded, const TTraceResult& result) {
  TFigures f;
  const int w = loaded.Picture->Width(), h = loaded.Picture->RowCount;
  const TExtent& e = loaded.Extent;
  const double sx = static_cast<double>((e.XMax - e.XMin) / w);
  const double sy = static_cast<double>((e.YMax - e.YMin) / h);
  const auto u = [&](double x) { return (x - static_cast<double>(e.XMin)) / sx; };
  const auto v = [&](double y) { return (y - static_cast<double>(e.YMin)) / sy; };
  std::vector<std::pair<double, double>> line;
  for (const TTracePoint& p : loaded.Truth) line.push_back({u(p.X), v(p.Y)});
  for (const TTracePoint& p : result.Points)
    f.Distances.push_back(DistanceToPolyline(u(p.X), v(p.Y), line));
  f.Points = static_cast<int>(result.Points.size());
  f.Filled = result.FilledCount;
  if (f.Distances.empty()) return f;
  std::vector<double> sorted = f.Distances;
  std::sort(sorted.begin(), sorted.end());
  const auto quantile = [&](double q) {
    return sorted[std::min(sorted.size() - 1,
                           static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5))];
  };
  f.Median = quantile(0.5);
  f.P95 = quantile(0.95);
  f.Worst = sorted.back();
  return f;
}

inline TFigures TraceAndMeasure(const TLoaded& loaded, const TChart& chart, bool subPixel) {
  const TTraceResult result =
      RunTrace(*loaded.Picture, chart.Region, OptionsFor(chart, loaded.Extent, subPixel));
  return Measure(loaded, result);
}

}  // namespace accuracy
