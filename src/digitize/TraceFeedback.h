#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "digitize/Tracer.h"

// What a trace tells the user afterwards: how many points it found and filled in, and advice
// when the result is likely wrong.

// Per resampled point: the filled mark of the traced point nearest its X (traced X rising).
std::vector<uint8_t> NearestFilled(const std::vector<TTracePoint>& traced,
                                   const std::vector<uint8_t>& filled,
                                   const std::vector<TTracePoint>& resampled);

// The status line after a trace: "639 points, 12 filled".
QString TraceSummary(const TTraceResult& result);

// A chart's frame: the outermost long straight lines of one colour standing out from the
// picture's background, horizontal and vertical ones meeting at a corner. Picture pixels,
// rows from the bottom, inclusive.
struct TChartFrame {
  int Left = 0, Right = 0, Bottom = 0, Top = 0;
  // The rows of long horizontal lines, with the columns each spans.
  struct TLine {
    int At, From, To;
  };
  std::vector<TLine> Horizontal;
};

// The frame of a picture, when it has one: lines at least half the picture's width (height)
// long, a horizontal one ending within a few pixels of a vertical one.
std::optional<TChartFrame> FindChartFrame(const TFastDIB& picture);

// Whether a trace ran along the frame or the tick labels beside it: enough of the rows it found
// (not filled in) lie on the frame's long lines or outside the frame. A frame alone, with the
// trace inside it on the curve, is no reason.
bool TraceRanAlongFrame(const TChartFrame& frame, const TTraceResult& result);

// The notice after a trace, empty when there is nothing to say: the region suggestion when no
// region was set and the trace ran along the frame, otherwise a warning when more than a quarter
// of the points were filled in.
QString TraceAdvice(const TTraceResult& result, bool regionSet, bool ranAlongFrame);
