/*
 * A column-by-column reference trace, meant to be compared with the fast walk. Each sampled column
 * yields a row index, or -1 when nothing qualifies. Missing rows are then filled from neighbouring
 * hits. The rows are mapped into chart units through the extent, and a scale-unit step resamples
 * the result evenly.
 */
#pragma once

// The trace written plainly, column by column with the paired up/down scan and the
// extended-precision brightness of every pixel: what the fast row-order walk must match.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "digitize/Tracer.h"

namespace tracereference {

// Brightness is a weighted sum of the channels, rounded. Colour is the summed absolute channel
// difference from LineColor, with red in the low byte, then green, then blue; a smaller value
// there is better.
inline int Value(const TFastDIB& p, int row, int column, const TTraceOptions& o) {
  const TPixelBGR c = p.PixelAt(row, column);
  if (o.Method == TTraceMethod::ByMaxBrightness)
    return static_cast<int>(std::nearbyintl(0.229L * c.Red + 0.5876L * c.Green + 0.114L * c.Blue));
  return std::abs(c.Red - (o.LineColor & 0xFF)) + std::abs(c.Green - ((o.LineColor >> 8) & 0xFF)) +
         std::abs(c.Blue - ((o.LineColor >> 16) & 0xFF));
}

inline int Pick(const TFastDIB& p, const TScanRange& r, int column, const TTraceOptions& o) {
  const bool bright = o.Method == TTraceMethod::ByMaxBrightness;
  const auto better = [&](int v, int best) { return bright ? v > best : v < best; };
  int lo = 0, hi = r.Y1 - 1;
  // A brightness pick must beat 0, which plain black never does. The colour start of 1000 exceeds
  // the largest possible difference of 765, so any pixel can win.
  int bestUp = bright ? 0 : 1000, bestDown = bestUp;
  for (int k = 0; k <= r.Y1 - r.Y0; ++k) {
    const int up = Value(p, r.Y0 + k, column, o), down = Value(p, r.Y1 - k, column, o);
    // Strict comparison keeps the first best from each end, so lo and hi bracket the best run. For
    // example, a best run at rows 10 to 12 gives lo 10, hi 12, and the pick 11.
    if (better(up, bestUp)) bestUp = up, lo = r.Y0 + k;
    if (better(down, bestDown)) bestDown = down, hi = r.Y1 - k;
  }
  if (hi - lo > o.LineSensitivity) return -1;
  if (!bright && (bestUp > o.ColorSensitivity || bestDown > o.ColorSensitivity)) return -1;
  return (lo + hi) / 2;
}

inline long double Interpolate(const std::vector<TTracePoint>& t, long double x) {
  if (x < t.front().X) return t.front().Y;
  if (x > t.back().X) return t.back().Y;
  long double y = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].X > x) continue;
    const long double xi = t[i].X, yi = t[i].Y;
    y = x == xi ? yi : yi + (t[i + 1].Y - yi) * (x - xi) / (t[i + 1].X - xi);
  }
  return y;
}

// The points, or none when the range is empty or no column has a hit.
inline std::vector<TTracePoint> Trace(const TFastDIB& p, const TScanRange& r,
                                      const TTraceOptions& o) {
  const int w = p.Width(), h = p.RowCount;
  long double step =
      o.StepType == TStepType::Pixels ? o.Step : o.Step * o.ScaleWidth / (o.AxisXMax - o.AxisXMin);
  // A step under one pixel is clamped so that no column is taken twice.
  if (step < 1) step = 1;
  std::vector<int> columns, rows;
  if (r.Y1 < r.Y0) return {};
  long double pos = r.X0;
  // X1 itself is never traced: X0 0, X1 20 and step 1 give columns 0 to 19.
  for (int column = static_cast<int>(std::nearbyintl(pos)); column < r.X1;
       column = static_cast<int>(std::nearbyintl(pos))) {
    columns.push_back(column);
    rows.push_back(Pick(p, r, column, o));
    pos += step;
  }
  const int n = static_cast<int>(rows.size());
  bool hit = false;
  for (int v : rows) hit = hit || v != -1;
  if (!hit) return {};
  // Inner gaps follow the line to the next hit. For example, rows 10, -1, -1, 16 become 10, 12,
  // 14, 16.
  for (int i = 0; i < n; ++i) {
    if (rows[i] != -1) continue;
    int j = i + 1;
    while (j < n && rows[j] == -1) ++j;
    if (i == 0) {
      rows[i] = rows[j];
    } else if (j < n) {
      const long double slope = static_cast<long double>(rows[j] - rows[i - 1]) / (j - (i - 1));
      const long double intercept = rows[j] - slope * j;
      rows[i] = static_cast<int>(std::nearbyintl(i * slope + intercept));
    } else {
      rows[i] = rows[i - 1];
    }
  }
  // Row 0 maps to YMin and row h to YMax.
  const long double sx = (o.Extent.XMax - o.Extent.XMin) / w;
  const long double sy = (o.Extent.YMax - o.Extent.YMin) / h;
  std::vector<TTracePoint> points;
  for (int i = 0; i < n; ++i)
    points.push_back({static_cast<double>(o.Extent.XMin + columns[i] * sx),
                      static_cast<double>(o.Extent.YMax - (h - rows[i]) * sy)});
  if (o.StepType == TStepType::Pixels) return points;
  std::vector<TTracePoint> resampled;
  const long double start = std::min(o.ResampleStart, o.ResampleEnd);
  const long double end = std::max(o.ResampleStart, o.ResampleEnd);
  // The last sample is set to end exactly rather than computed, so rounding cannot move it.
  for (int i = 0; i < o.NumberPoints; ++i) {
    const long double x =
        i == o.NumberPoints - 1 ? end : start + (end - start) * i / (o.NumberPoints - 1);
    resampled.push_back({static_cast<double>(x), static_cast<double>(Interpolate(points, x))});
  }
  return resampled;
}

}  // namespace tracereference
