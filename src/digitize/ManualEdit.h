#pragma once

#include <Qt>

#include "output/PointList.h"
#include "plot/PlotGeometry.h"

// The hand methods: Manual builds the point list by clicks, Correcting only moves points
// vertically.
enum class THandMethod { Manual, Correcting };

// What the hand rules need from the plot and the preferences.
struct THandView {
  TPlotArea Area;
  double XMin = 0, XMax = 10, YMin = -3, YMax = 3;  // the bottom and left axes' bounds
  bool LogX = false, LogY = false;                  // logarithmic axes
  int Sensitivity = 1;  // half the side of the selection square, plot pixels
  int LastDrawn = -1;   // the last point index the plot has drawn; negative: all points
  TPointColors Colors;
};

// What a click did, for the window to follow up: Added and Deleted call for the table to be
// refilled, Moved for the moved point's cells (its X too when XMoved), Selected for its row to
// be selected in the table, Background for the click to be handled as a background click.
enum class THandAction { None, Added, Moved, Selected, Deselected, Deleted, Background };

struct THandOutcome {
  THandAction Action = THandAction::None;
  int Index = -1;  // the point concerned (for Deleted: the index it had)
  bool XMoved = false;
};

// The selection as it may stand: -1 unless it names a point of the series. Callers apply it
// after anything that removes points outside these rules (a trace, Remove All Data).
int ValidSelection(int selectedIndex, const TPointSeries& series);

// The data position of a plot pixel, unrounded.
long double HandPlotToX(int px, const THandView& view);
long double HandPlotToY(int py, const THandView& view);

// The point whose plot position is nearest the plot pixel (X, Y) by |px - X| + |py - Y|, the
// first of equals, among points 0..view.LastDrawn; -1 when there is none.
int FindNearestPoint(const TPointSeries& series, int X, int Y, const THandView& view);

// Whether (X, Y) lies in the selection square of the point: within the sensitivity of its
// plot position on both axes, borders included.
bool InSelectionSquare(const TPointSeries& series, int index, int X, int Y, const THandView& view);

// Adds a point at the clicked position (Manual, nothing selected) or moves the selected one
// there (Manual: X and Y; Correcting: Y only), which ends the selection. A moved point keeps
// its index even when its new X breaks the X order.
THandOutcome PlacePoint(TPointSeries& series, int& selectedIndex, int X, int Y, bool manual,
                        const THandView& view);

// A press of a mouse button on the plot background, in a hand method: the left button places.
THandOutcome HandClickBackground(TPointSeries& series, int& selectedIndex, THandMethod method,
                                 Qt::MouseButton button, int X, int Y, const THandView& view);

// A press on a drawn series, in a hand method. Left: with no points, handled as a background
// click; inside the nearest point's square, toggles that point off when it is the selected
// one; outside, places. Right, inside the nearest point's square: in Manual a second right
// click on the selected point deletes it, otherwise the point becomes the selected one.
THandOutcome HandClickSeries(TPointSeries& series, int& selectedIndex, THandMethod method,
                             Qt::MouseButton button, int X, int Y, const THandView& view);
