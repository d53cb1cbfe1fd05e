#include "output/PointList.h"

#include "base/NumberText.h"

size_t TPointSeries::Add(double x, double y, const QString& label, TColor color) {
  size_t index = FPoints.size();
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

void ApplyPlotStyle(TPointSeries& series, const TPlotStyle& style) {
  series.LineWidth = style.LineWidth;
  series.SeriesColor = style.LineColor;
  if (series.IsEmpty()) return;
  series.Visible = false;
  std::vector<std::pair<double, double>> copied;
  copied.reserve(series.Count());
  for (const auto& p : series.Points()) copied.emplace_back(p.X, p.Y);
  series.Clear();
  const TColor color = style.HandMethod ? style.PointColor : style.LineColor;
  for (const auto& [x, y] : copied) series.Add(x, y, FormatGeneral(x, 15, 0), color);
  if (style.HandMethod && style.SelectedIndex >= 0 &&
      static_cast<size_t>(style.SelectedIndex) < copied.size()) {
    ColorPointsAtX(series, copied[static_cast<size_t>(style.SelectedIndex)].first,
                   style.SelectedPointColor);
  }
  series.Visible = true;
}
