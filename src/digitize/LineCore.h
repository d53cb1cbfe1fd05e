#pragma once

#include <optional>

#include "calibration/PictureView.h"
#include "picture/FastDIB.h"

// Picking the line colour: a click a pixel off the core of an anti-aliased line would take a
// blend of line and background. The pick takes the line's core instead.

// Picture pixels around the click the window searches.
inline constexpr int kLineCoreRadius = 3;

struct TLineCore {
  int Column = 0, Row = 0;  // picture pixel, row from the bottom
  TPixelBGR Colour;
};

// The pixel within radius (a square) of (column, row) that differs most from the local
// background (the per-channel median of a wider square around the click), among the pixels of
// the feature nearest the click: pixels standing out by at least a quarter of the most any
// pixel there stands out, connected to the standing-out pixel nearest the click. Ties go to the
// pixel nearest the click. The clicked pixel itself when nothing stands out. None when
// (column, row) lies outside the picture.
std::optional<TLineCore> PickLineCore(const TFastDIB& picture, int column, int row, int radius);

// The plot pixel that shows the centre of a picture pixel, fit mode or 1:1 (scrolled or not).
struct TPlotPixel {
  int X = 0, Y = 0;
};
TPlotPixel PicturePixelToPlot(int column, int row, const TPictureView& view);
