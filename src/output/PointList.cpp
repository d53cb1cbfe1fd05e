/*
 * Keeps the digitized series' points in a list ordered by insertion and rebuilds that list when
 * the plot style changes. Add places each point by the X order rule. ApplyPlotStyle copies the
 * points out, clears the series and adds each one back through Add. It tracks where each copy
 * landed, so the selected index can be moved to its new place and recoloured with ColorPointsAtX.
 */
#include "output/PointList.h"

#include <algorithm>

#include "base/NumberText.h"

size_t TPointSeries::Add(double x, double y, const QString& label, TColor color) {
  size_t index = FPoints.size();
  // Walks back from the end past every point with a larger X, so points with equal X stay in
  // arrival order. Adding X=2 to Xs 1, 3, 5 starts at index 3, steps past 5 and 3, stops at 1, and
  // gives 1, 2, 3, 5.
  if (FSortedByX) {
    while (index > 0 && FPoints[index - 1].X > x) --index;
  }
  FPoints.insert(FPoints.begin() + static_cast<std::ptrdiff_t>(index), {x, y, color, label});
  return index;
}

void ColorPointsAtX(TPointSeries& series, double x, TColor color) {
  for (size_t i = 0; i < series.Count(); ++i)
    if (series[i].X == x) series[i].Color = color;
}

// The pen is set even on an empty series, which then returns -1. The selected flag is computed
// against the count before the list is cleared.
int ApplyPlotStyle(TPointSeries& series, const TPlotStyle& style) {
  series.LineWidth = style.LineWidth;
  series.SeriesColor = style.LineColor;
  const bool selected =
      style.SelectedIndex >= 0 && static_cast<size_t>(style.SelectedIndex) < series.Count();
  if (series.IsEmpty()) return -1;
  series.Visible = false;
  std::vector<std::pair<double, double>> copied;
  std::vector<bool> filled;
  copied.reserve(series.Count());
  for (const auto& p : series.Points()) {
    copied.emplace_back(p.X, p.Y);
    filled.push_back(p.Filled);
  }
  series.Clear();
  // The hand methods draw points in the point colour; the other methods use the line colour.
  const TColor color = style.HandMethod ? style.PointColor : style.LineColor;
  // Where each copied point went: adding under the X order rule moves points around.
  std::vector<size_t> origin;
  origin.reserve(copied.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    const size_t at =
        series.Add(copied[i].first, copied[i].second, FormatGeneral(copied[i].first, 15, 0), color);
    series[at].Filled = filled[i];
    // origin[k] holds the copy index of the point now at k, and inserting at the same place Add
    // used keeps it aligned. For example, Xs 3 then 1 give origin [1, 0].
    origin.insert(origin.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  int newIndex = -1;
  if (selected) {
    const auto it =
        std::find(origin.begin(), origin.end(), static_cast<size_t>(style.SelectedIndex));
    // SelectedIndex is a copy index, so its position in origin is its new list index. It is found
    // because origin holds every copy index.
    newIndex = static_cast<int>(it - origin.begin());
    // The highlight goes by X, so the selected point's neighbours with equal X are highlighted
    // too.
    if (style.HandMethod)
      ColorPointsAtX(series, copied[static_cast<size_t>(style.SelectedIndex)].first,
                     style.SelectedPointColor);
  }
  series.Visible = true;
  return newIndex;
}
