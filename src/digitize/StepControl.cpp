/*
 * Converts between the trace's column step and the number of points it gives, in picture pixels or
 * in X axis units (decades on a log axis). ScanColumns lists the columns a pixel step walks, and
 * the pixel count is that list's length. PointCountForStep serves the step edit, and
 * StepForPointCount serves the point-count edit in the other direction.
 */
#include "digitize/StepControl.h"

#include <algorithm>
#include <cmath>

long double StepInPixels(long double step, TStepType type, int scaleWidth, long double axisXMin,
                         long double axisXMax) {
  if (type == TStepType::Pixels) return step;
  // Example: step 0.5 on an axis from 0 to 10 spanning 400 pixels gives 0.5 * 400 / 10 = 20
  // pixels.
  return step * scaleWidth / (axisXMax - axisXMin);
}

long double TraceStep(long double px) {
  return px >= 1 ? px : 1;  // also catches not-a-number
}

std::vector<int> ScanColumns(long double px, int begin, int end) {
  std::vector<int> columns;
  const long double step = TraceStep(px);
  long double pos = begin;
  // Each accumulated position is rounded, rather than stepping by a rounded step: px 1.5 from 0
  // below 7 gives 0, 2, 3, 4, 6 (ties go to even), keeping an average spacing of 1.5.
  for (long double column = std::nearbyintl(pos); column < end; column = std::nearbyintl(pos)) {
    columns.push_back(static_cast<int>(column));
    pos += step;
  }
  return columns;
}

int CountPixelPositions(long double px, int begin, int end) {
  return static_cast<int>(ScanColumns(px, begin, end).size());
}

int CountUnitValues(long double step, long double start, long double end, int limit) {
  if (end < start) std::swap(start, end);
  // A step that is not positive, or a bound that is not finite, counts as a single value, cut to
  // limit if that is smaller.
  if (!(step > 0) || !std::isfinite(start) || !std::isfinite(end)) return std::min(1, limit);
  const long double steps = (end - start) / step;
  // Also stops an infinite quotient from a tiny step before it is floored and cast.
  if (!(steps < limit)) return limit;
  // A span a rounding error short of a whole number of steps still reaches its last value:
  // 10 / 0.1 is 99.999... in binary, yet the values 0, 0.1, ..., 10 are 101.
  const long double whole = std::floor(steps * (1 + 1e-12L));
  // Example: 0 to 1 in steps of 0.25 is 4 steps, so 5 values.
  return static_cast<int>(std::min<long double>(whole + 1, limit));
}

namespace {
long double OnScale(long double x, const TStepFrame& f) {
  return f.LogX ? std::log10(x) : x;
}
}  // namespace

std::optional<int> PointCountForStep(long double step, const TStepFrame& f) {
  if (step == 0) return std::nullopt;
  if (f.Type == TStepType::Pixels) {
    const long double px = StepInPixels(step, f.Type, f.ScaleWidth, f.AxisXMin, f.AxisXMax);
    return CountPixelPositions(px, f.ColumnsBegin, f.ColumnsEnd);
  }
  if (step < 0) step = 1;
  // On a log axis a span from 1 to 1000 with step 1 covers log values 0 to 3, so 4 values.
  return CountUnitValues(step, OnScale(f.SpanStart, f), OnScale(f.SpanEnd, f), kMaxPointCount);
}

std::optional<long double> StepForPointCount(int count, const TStepFrame& f) {
  if (count <= 1) return std::nullopt;
  // Example: columns 0 to 100 and a count of 11 give q = 10.
  const long double q = static_cast<long double>(f.ColumnsEnd - f.ColumnsBegin) / (count - 1);
  // With a count of 4, q is 33.33, which truncates to 33 pixels.
  if (f.Type == TStepType::Pixels) return std::truncl(q);
  if (f.ScaleWidth < 1) return std::nullopt;
  // With an axis from 0 to 10, width 400 and q = 10, the step is 10 * 10 / 400 = 0.25 units.
  return (OnScale(f.AxisXMax, f) - OnScale(f.AxisXMin, f)) * q / f.ScaleWidth;
}
