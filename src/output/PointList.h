#pragma once

#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/ColorText.h"

struct TSeriesPoint {
  double X = 0;
  double Y = 0;
  TColor Color = clBlue;
  QString Label;
  // Filled in by a trace across a gap where the line was not found, not found on the curve;
  // drawn as a hollow marker. A point moved or edited by hand is no longer filled.
  bool Filled = false;
};

// The digitized series' points in list order (the order of drawing, of the table, of the
// data file and of the clipboard text), with the series' pen and the X order rule.
class TPointSeries {
 public:
  // While sorted, an added point goes after the last point whose X is less than or equal to
  // its X; otherwise it is appended. Returns the index it received.
  size_t Add(double x, double y, const QString& label, TColor color);
  void Clear() { FPoints.clear(); }
  // Replaces every point as given, in that order (an undo puts the points back as they were).
  void Assign(std::vector<TSeriesPoint> points) { FPoints = std::move(points); }
  void Delete(size_t index) { FPoints.erase(FPoints.begin() + static_cast<std::ptrdiff_t>(index)); }

  // Only the rule changes: points already in the list keep their order.
  void SetSortedByX(bool sorted) { FSortedByX = sorted; }
  bool SortedByX() const { return FSortedByX; }

  size_t Count() const { return FPoints.size(); }
  bool IsEmpty() const { return FPoints.empty(); }
  const TSeriesPoint& operator[](size_t i) const { return FPoints[i]; }
  TSeriesPoint& operator[](size_t i) { return FPoints[i]; }
  const std::vector<TSeriesPoint>& Points() const { return FPoints; }

  int LineWidth = 1;
  TColor SeriesColor = clBlue;
  bool Visible = true;         // shown or hidden while being rebuilt
  bool Active = true;          // "Hide Graph" makes the series inactive
  bool PointsVisible = false;  // circle markers, on in the hand methods

 private:
  std::vector<TSeriesPoint> FPoints;
  bool FSortedByX = true;
};

// The two point colours of the hand methods.
struct TPointColors {
  TColor Point = clBlue;
  TColor Selected = clRed;
};

// Gives every point whose X equals x the colour: the selected-point colour highlights the
// point at that X together with its equal-X neighbours, the point colour removes it.
void ColorPointsAtX(TPointSeries& series, double x, TColor color);

struct TPlotStyle {
  int LineWidth;
  TColor LineColor;
  TColor PointColor;
  TColor SelectedPointColor;
  bool HandMethod;    // Manual or Correcting
  int SelectedIndex;  // -1 when none
};

// Re-applies the pen and the point colours: every point is taken out and added back (so the
// X order rule then in force applies), labelled with its X. Returns the index the selected point
// has afterwards, -1 when none is selected.
int ApplyPlotStyle(TPointSeries& series, const TPlotStyle& style);
