#pragma once

#include <optional>
#include <vector>

#include "digitize/Tracer.h"

// Tracing at sub-pixel accuracy, the option beside the column rule of Tracer.h.
//
// Each column of the scan range is read whole. Its background is the median value of the column
// (brightness, or colour distance to the line colour); a pixel's strength is how far it stands
// out from that background towards the line. Where strength reaches half the curve's typical
// strength (the median over the columns of each column's strongest pixel) the pixels form runs;
// a run is a candidate when, with By Color, it holds a pixel within the colour sensitivity; one
// taller than the line sensitivity gives no position but may join others (a vertical stroke). The
// run's position is the strength-weighted centre of its rows, its fading edges included
// (anti-aliasing blends the line into the background in proportion to coverage, so the weighted
// centre is the line's centre in the column).
//
// Where a column holds several candidates (a legend sample, text, another curve), the chosen
// ones form the cheapest path across the columns: runs that touch from column to column cost
// nothing but a little for bending away from where the curve was heading, a break costs by its
// height, a column left out costs a fixed amount, a gap is bridged cheaply where the curve comes
// back about where it was heading, and a candidate weaker than the curve's typical strength
// costs a little. Runs swollen by a marker or a label, and the faint ends of dashes, give no
// position (they still join what they touch). Columns without a position are filled in along a
// cubic joining the slopes on either side.

struct TSubPixelRows {
  // Per scanned column: the curve's position as a picture row coordinate from the bottom edge
  // (row r covers r .. r + 1, so a line centred on row r reads r + 1/2). Empty when no column
  // has a candidate.
  std::vector<long double> Rows;
  std::vector<uint8_t> Filled;  // 1 where the position was filled in across a gap
};

// A candidate run of one column: the rows it covers (fading edges included, bottom up), the rows
// of its core (strength at least half the typical), its weighted centre and its strongest
// pixel's strength in thousandths of the curve's typical strength.
struct TLineRun {
  int Lo = 0, Hi = 0;
  int CoreLo = 0, CoreHi = 0;
  long double Centre = 0;
  int Peak = 0;
  long double Mass = 0;  // the sum of its strengths: how much of the column the line covers
  // Taller than the line sensitivity: no position of the curve (the rule's gap), but a path
  // may pass through it, so that a vertical stroke joins the levels it connects.
  bool Tall = false;
};

// The candidate runs of every column X0 .. X1 - 1 of the range (the range limited to the
// picture by the caller), for the curve strength found over them. None when the picture
// changed under a progress call.
std::optional<std::vector<std::vector<TLineRun>>> FindLineRuns(const TFastDIB& picture,
                                                               const TScanRange& range,
                                                               const TTraceOptions& options,
                                                               const TTraceProgress& progress);

// The cheapest path through the columns' candidates: per column the index of the chosen run,
// -1 where the column is left out. A path through a tall run costs as much as leaving its
// column out.
std::vector<int> ChooseLineRuns(const std::vector<std::vector<TLineRun>>& runs);

// Leaves out (-1) chosen runs whose weighted centre is not the line's: runs whose core is more
// than half again as tall as the median core of the chosen runs within kSwollenWindow columns
// either side, plus a row (a marker or a label touching the line), and runs beside a column
// without one that carry less than kEndMass of the median mass there (the end of a dash, which
// covers part of its column only). Returns whether it left out any.
inline constexpr int kSwollenWindow = 10;
inline constexpr long double kEndMass = 0.85L;
bool DropSwollenRuns(const std::vector<std::vector<TLineRun>>& runs, std::vector<int>& chosen);

// The position of every column from the chosen runs (NaN where none is chosen): across a gap a
// cubic joining the slopes on either side (a straight line when a side has no slope to give or
// the gap is long), before the first and after the last chosen run a straight continuation for
// a few columns and then the nearest position. Filled marks the columns so found.
void FillSubPixelGaps(std::vector<long double>& at, std::vector<uint8_t>& filled);

// The sub-pixel positions of the scanned columns (which lie in X0 .. X1 - 1 of the range). None
// when the picture changed under a progress call.
std::optional<TSubPixelRows> PickSubPixelRows(const TFastDIB& picture, const TScanRange& range,
                                              const std::vector<int>& columns,
                                              const TTraceOptions& options,
                                              const TTraceProgress& progress = {});
