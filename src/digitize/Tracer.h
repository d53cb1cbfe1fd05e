#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/ColorText.h"
#include "calibration/Region.h"
#include "digitize/StepControl.h"
#include "picture/FastDIB.h"
#include "plot/PlotGeometry.h"

enum class TTraceMethod { ByMaxBrightness, ByColor };

// Everything a trace reads besides the picture and the scan range, copied by value so that
// nothing the window does while the trace runs can change it.
struct TTraceOptions {
  TTraceMethod Method = TTraceMethod::ByMaxBrightness;
  TColor LineColor = clWhite;  // the reference colour of ByColor, an RGB value
  int LineSensitivity = 50;    // largest spread of the rows that reach the best value
  int ColorSensitivity = 50;   // largest colour distance in ByColor
  TStepType StepType = TStepType::Pixels;
  long double Step = 1;
  int ScaleWidth = 0;                       // K of a Scale Units step (StepInPixels)
  long double AxisXMin = 0, AxisXMax = 10;  // the bottom axis's bounds
  // Scale Units only: the trace is resampled to NumberPoints equally spaced X values over
  // [ResampleStart, ResampleEnd] (the region's X bounds while it is on, else the bottom
  // axis's minimum to the picture extent's right edge).
  int NumberPoints = 100;
  long double ResampleStart = 0, ResampleEnd = 10;
  TExtent Extent;
  // Logarithmic axes: the extent maps pixels to values in log10 (ColumnToX, RowToY), a Scale
  // Units step on a logarithmic X axis is in decades, and the resampled X values are spaced
  // evenly in log10.
  bool LogX = false, LogY = false;
  // Sub-pixel accuracy (off: the rule above, unchanged): pixel centres, each column's line
  // centre weighted over its run, and the run that continues the curve (digitize/SubPixel.h).
  bool SubPixel = false;
};

struct TTracePoint {
  double X = 0, Y = 0;
  friend bool operator==(const TTracePoint&, const TTracePoint&) = default;
};

// A copy of a trace for resampling.
struct TXYPoint {
  long double X = 0, Y = 0;
};
using TXYArray = std::vector<TXYPoint>;

enum class TTraceOutcome {
  Traced,      // the points replace the series
  EmptyRange,  // no column or no row to scan, or nothing to resample over: no points
  NoHit,       // no scanned column found the line: no points rather than invented ones
  Abandoned,   // the picture changed under the trace: no points
};

struct TTraceResult {
  TTraceOutcome Outcome = TTraceOutcome::EmptyRange;
  std::vector<TTracePoint> Points;
  // Per point: 1 where no row was found and the point was filled in across a gap (after
  // resampling: where the nearest traced column was filled).
  std::vector<uint8_t> Filled;
  int FilledCount = 0;
  // The scanned columns, the picture row found in each (bottom up; fractional with sub-pixel
  // accuracy, the pixel's lower edge otherwise) and whether it was filled in.
  std::vector<int> Columns;
  std::vector<double> Rows;
  std::vector<uint8_t> ColumnFilled;
};

// Called while a trace runs, on the thread that started it, at most every 2^18 pixels read and
// between its stages, to let the window process pending events. No other thread
// reads the picture while it runs. It must not change the picture; a trace that finds the
// picture's buffer or size changed afterwards gives up (Abandoned) rather than read freed rows.
using TTraceProgress = std::function<void()>;

// The vector units the pixel walk may use. Every path picks the same rows.
enum class TTracePath {
  Auto,      // the fastest path this processor supports
  Portable,  // the baseline instruction set of the build
  Avx2,
  Avx512,  // AVX-512 F/BW/VL
};

// Forces a path (tests, benchmarks). A path the processor lacks raises std::invalid_argument.
void SetTracePath(TTracePath path);
// The path now in use (never Auto).
TTracePath TracePath();
bool TracePathSupported(TTracePath path);
const char* TracePathName(TTracePath path);

// Brightness of a pixel: Round(0.229 red + 0.5876 green + 0.114 blue) in extended precision,
// halves to even.
int Brightness(int red, int green, int blue);
// The same from the integer sum N = 2290 red + 5876 green + 1140 blue; only sums that end in
// exactly half go through the extended-precision formula.
int BrightnessFast(int red, int green, int blue);

// The values the walk compares along one row of the picture, for the given columns: brightness
// or colour distance, through the same fast paths as the trace.
std::vector<int> PixelValues(const TFastDIB& picture, int row, const std::vector<int>& columns,
                             const TTraceOptions& options);

// The row picked in each column (-1 where the column has no hit), row-order walk with
// per-column state, in bands of rows on the pool's threads (base/ThreadPool.h). Columns
// are the scanned ones, in order; the range's rows must not be empty and lie in the picture.
// None when the picture changed under a progress call.
std::optional<std::vector<int>> PickRows(const TFastDIB& picture, const TScanRange& range,
                                         const std::vector<int>& columns,
                                         const TTraceOptions& options,
                                         const TTraceProgress& progress = {});

// Fills the gaps (-1) in place: a leading run takes the first hit's row, an inner run the
// rounded line from the last value before it to the first hit after it, a trailing run the
// last hit's row. False, and the rows untouched, when there is no hit at all.
bool FillGaps(std::vector<int>& rows);

// Linear interpolation in a table of increasing X; before the first X the first Y, after the
// last X the last Y (the nearest traced value); 0 for an empty table.
long double InterpolateY(const TXYArray& table, long double x);

// Position index of count equally spaced positions over [start, end]:
// start + (end - start) * index / (count - 1), the last one exactly end.
long double ResampleX(long double start, long double end, int index, int count);

// Exactly count points at ResampleX(start, end, i, count), with Y = InterpolateY(trace, x); the
// range is taken whichever way round it is given. None for fewer than 2 points, an empty trace
// or a range that is not finite.
std::vector<TTracePoint> ResampleTrace(const std::vector<TTracePoint>& trace, long double start,
                                       long double end, int count);
// The same on logarithmic axes: positions spaced evenly in log10 of X on a logarithmic X axis,
// and the trace interpolated as the plot shows it (in log10 of X and of Y where logarithmic).
// With both flags off it is ResampleTrace.
std::vector<TTracePoint> ResampleTraceOnScales(const std::vector<TTracePoint>& trace,
                                               long double start, long double end, int count,
                                               bool logX, bool logY);

// The whole trace of the scan range (limited to the picture): pick, gap filling,
// pixel-to-value mapping through the extent, resampling in Scale Units. Range and options are
// taken by value, so a progress call cannot change them.
TTraceResult RunTrace(const TFastDIB& picture, TScanRange range, TTraceOptions options,
                      const TTraceProgress& progress = {});
