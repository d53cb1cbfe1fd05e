/*
 * Handles mouse clicks on the plot in the hand methods: it converts plot pixels to data values
 * through the view's axes, finds the nearest drawn point, and adds, moves, selects, deselects or
 * deletes points. The caller owns the selected index and passes it by reference. Each entry point
 * first runs it through ValidSelection, so a stale index never reaches the series. Changes report
 * back through THandOutcome, so the window knows what to refresh. Highlights follow X, so a
 * point's highlight is recoloured before its X changes.
 */
#include "digitize/ManualEdit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/NumberText.h"

namespace {
// Returned as int64_t, so the differences and sums in FindNearestPoint are taken in 64 bits.
int64_t PointPlotX(const TPointSeries& series, size_t i, const THandView& view) {
  return ValueToPlotX(series[i].X, view.XMin, view.XMax, view.Area, view.LogX);
}
int64_t PointPlotY(const TPointSeries& series, size_t i, const THandView& view) {
  return ValueToPlotY(series[i].Y, view.YMin, view.YMax, view.Area, view.LogY);
}

// Colours every point at this point's X, so equal-X neighbours change along with it.
void Highlight(TPointSeries& series, int index, TColor color) {
  ColorPointsAtX(series, series[static_cast<size_t>(index)].X, color);
}
}  // namespace

int ValidSelection(int selectedIndex, const TPointSeries& series) {
  return selectedIndex >= 0 && static_cast<size_t>(selectedIndex) < series.Count() ? selectedIndex
                                                                                   : -1;
}

long double HandPlotToX(int px, const THandView& view) {
  return PlotXToValue(px, view.XMin, view.XMax, view.Area, view.LogX);
}

long double HandPlotToY(int py, const THandView& view) {
  return PlotYToValue(py, view.YMin, view.YMax, view.Area, view.LogY);
}

int FindNearestPoint(const TPointSeries& series, int X, int Y, const THandView& view) {
  size_t count = series.Count();
  // With 10 points and LastDrawn 4, only indices 0..4 are searched, so points the plot has not
  // drawn cannot be picked.
  if (view.LastDrawn >= 0) count = std::min(count, static_cast<size_t>(view.LastDrawn) + 1);
  int nearest = -1;
  int64_t best = 0;
  for (size_t i = 0; i < count; ++i) {
    const int64_t d =
        std::llabs(PointPlotX(series, i, view) - X) + std::llabs(PointPlotY(series, i, view) - Y);
    // The strict comparison keeps the first of equal distances: points at distance 3 with indices
    // 2 and 5 give 2.
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(i);
      best = d;
    }
  }
  return nearest;
}

bool InSelectionSquare(const TPointSeries& series, int index, int X, int Y, const THandView& view) {
  if (ValidSelection(index, series) < 0) return false;
  const auto i = static_cast<size_t>(index);
  // With sensitivity 2 and a point at (100, 50), a click at (102, 48) is inside and one at (103,
  // 50) is outside.
  const int64_t s = view.Sensitivity;
  return std::llabs(X - PointPlotX(series, i, view)) <= s &&
         std::llabs(Y - PointPlotY(series, i, view)) <= s;
}

THandOutcome PlacePoint(TPointSeries& series, int& selectedIndex, int X, int Y, bool manual,
                        const THandView& view) {
  const long double x = HandPlotToX(X, view);
  const long double y = HandPlotToY(Y, view);
  // A stale index left by removed points becomes -1, so this click adds rather than moves.
  selectedIndex = ValidSelection(selectedIndex, series);
  if (selectedIndex >= 0) {
    const int i = selectedIndex;
    TSeriesPoint& point = series[static_cast<size_t>(i)];
    series.Visible = false;
    // The highlight goes from the old X first, so that equal-X neighbours left behind do not
    // stay coloured as selected; then from the point at its new X.
    Highlight(series, i, view.Colors.Point);
    // In Correcting only Y moves; the X and its label stay, and XMoved reports false.
    if (manual) {
      point.X = static_cast<double>(x);
      point.Label = FormatGeneral(point.X, 15, 0);
    }
    point.Y = static_cast<double>(y);
    point.Filled = false;  // placed by the user now
    Highlight(series, i, view.Colors.Point);
    series.Visible = true;
    // Ending the selection means the next left click in Manual adds a new point.
    selectedIndex = -1;
    return {THandAction::Moved, i, manual};
  }
  // Correcting with nothing selected places nothing and returns None.
  if (!manual) return {};
  series.Visible = false;
  const double px = static_cast<double>(x);
  const size_t index =
      series.Add(px, static_cast<double>(y), FormatGeneral(px, 15, 0), view.Colors.Point);
  series.Visible = true;
  return {THandAction::Added, static_cast<int>(index), false};
}

THandOutcome HandClickBackground(TPointSeries& series, int& selectedIndex, THandMethod method,
                                 Qt::MouseButton button, int X, int Y, const THandView& view) {
  if (button != Qt::LeftButton) return {};
  return PlacePoint(series, selectedIndex, X, Y, method == THandMethod::Manual, view);
}

THandOutcome HandClickSeries(TPointSeries& series, int& selectedIndex, THandMethod method,
                             Qt::MouseButton button, int X, int Y, const THandView& view) {
  selectedIndex = ValidSelection(selectedIndex, series);
  if (button != Qt::LeftButton && button != Qt::RightButton) return {};
  const int e = FindNearestPoint(series, X, Y, view);
  if (button == Qt::LeftButton) {
    // No candidate means an empty series; the window handles the click as if it fell on the
    // background.
    if (e < 0) return {THandAction::Background, -1, false};
    if (!InSelectionSquare(series, e, X, Y, view))
      return PlacePoint(series, selectedIndex, X, Y, method == THandMethod::Manual, view);
    // A left click inside the square of a point that is not selected does nothing.
    if (e != selectedIndex) return {};
    Highlight(series, e, view.Colors.Point);
    selectedIndex = -1;
    return {THandAction::Deselected, e, false};
  }
  if (e < 0 || !InSelectionSquare(series, e, X, Y, view)) return {};
  // Deleting takes two right clicks, the first selecting and the second deleting; in Correcting a
  // second right click only selects the point again.
  if (method == THandMethod::Manual && e == selectedIndex) {
    // Equal-X neighbours lose the highlight with it.
    Highlight(series, e, view.Colors.Point);
    series.Delete(static_cast<size_t>(e));
    selectedIndex = -1;
    return {THandAction::Deleted, e, false};
  }
  // The previous selection's highlight is cleared before the new point is coloured.
  if (selectedIndex >= 0) Highlight(series, selectedIndex, view.Colors.Point);
  Highlight(series, e, view.Colors.Selected);
  selectedIndex = e;
  return {THandAction::Selected, e, false};
}
