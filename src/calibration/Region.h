#pragma once

#include "calibration/PictureView.h"
#include "plot/ChartAxis.h"

// The four bound fields of the region, in data values.
struct TRegionBounds {
  long double XMin = 0, XMax = 10, YMin = -3, YMax = 3;
};

// The rectangle shape's corners: (X0, Y0) upper left and (X1, Y1) lower right while the minimum
// fields hold the smaller values.
struct TRegionShape {
  long double X0 = 25, Y0 = 158.5L, X1 = 100, Y1 = 50;
};

// A rectangle in plot pixels, Left <= Right and Top <= Bottom.
struct TPlotRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Picture columns X0 <= column < X1 and rows (from the bottom) Y0 <= row <= Y1 to scan.
struct TScanRange {
  int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  bool HasColumns() const { return X1 > X0; }
  bool HasRows() const { return Y1 >= Y0; }
};

// The bounds a drag gives, from its start (upper left: X minimum, Y maximum) and its last
// position (lower right), through the axes' pixel-to-value mapping. Not reordered.
TRegionBounds RegionFromDrag(int startX, int startY, int endX, int endY, const TChartAxis& x,
                             const TChartAxis& y, const TPlotArea& area);

// The shape's corners for the bound fields.
TRegionShape RegionShapeFromBounds(const TRegionBounds& bounds);

// The spin step of a bound field after a change: a 400th of the field's axis span.
inline long double RegionSpinStep(long double minimum, long double maximum) {
  return (maximum - minimum) / 400;
}

// The region can be switched on only once one has been dragged.
inline bool RegionDefined(int regionStartX) {
  return regionStartX >= 0;
}

// The shape's rectangle in plot pixels, whichever way round its corners are.
TPlotRect RegionPlotRect(const TRegionShape& shape, const TChartAxis& x, const TChartAxis& y,
                         const TPlotArea& area);

// The scan range without a region: every row, every column but the last.
TScanRange FullScanRange(int width, int height);

// The picture columns and rows under a region rectangle, limited to the picture. Empty (no
// columns or no rows) when the rectangle lies beside the picture.
TScanRange RegionScanRange(const TPlotRect& rect, const TPictureView& view);
