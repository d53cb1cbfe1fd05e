#pragma once

#include <optional>
#include <vector>

// The unit of the column step: whole picture pixels, or the X units of the axes.
enum class TStepType { Pixels = 0, ScaleUnits = 1 };

constexpr int kMaxPointCount = 10000;

// What the step and point-count conversions read besides the step or the count.
struct TStepFrame {
  TStepType Type = TStepType::Pixels;
  // K: the pixels the bottom axis spans, the picture width in fit mode, the plot area's width
  // in 1:1 mode.
  int ScaleWidth = 0;
  long double AxisXMin = 0, AxisXMax = 10;  // the bottom axis's bounds
  int ColumnsBegin = 0, ColumnsEnd = 0;     // the scanned columns [b, a)
  // The X values a Scale Units count runs over: the region's X bounds while it is on, else
  // the bottom axis's bounds.
  long double SpanStart = 0, SpanEnd = 10;
  // A logarithmic X axis: spans and Scale Units steps are in log10 of X (decades).
  bool LogX = false;
};

// The step in picture pixels: the step itself, or step * K / (axis X span) in Scale Units.
// Not limited; the trace treats anything below 1 (or not a number) as 1.
long double StepInPixels(long double step, TStepType type, int scaleWidth, long double axisXMin,
                         long double axisXMax);

// The step a trace walks with: px below 1 (or not a number) becomes 1.
long double TraceStep(long double px);

// The columns a trace scans: Round(pos) for pos = begin, begin + px, ... (accumulated in
// extended precision, px as TraceStep gives it) while below end. An infinite step scans only
// the first column.
std::vector<int> ScanColumns(long double px, int begin, int end);
int CountPixelPositions(long double px, int begin, int end);

// The number of values start + i * step (i = 0, 1, ...) up to end, the range taken whichever way
// round it is given, counted to at most limit; a rounding error short of a whole number of steps
// still counts the last value.
int CountUnitValues(long double step, long double start, long double end, int limit);

// The point count a step gives (the step edit's change). None for a step of 0; in Scale Units
// a negative step counts as 1, and the count stops at kMaxPointCount, the most the point-count
// edit holds.
std::optional<int> PointCountForStep(long double step, const TStepFrame& frame);

// The step that gives count points (the point-count edit's change): q = (a - b) / (count - 1)
// pixels, as (axis X span) * q / K in Scale Units, truncated to whole pixels otherwise. None
// for a count below 2, or in Scale Units without a width to spread over.
std::optional<long double> StepForPointCount(int count, const TStepFrame& frame);
