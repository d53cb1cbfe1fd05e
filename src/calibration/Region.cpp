#include "calibration/Region.h"

#include <algorithm>
#include <cstdint>

TRegionBounds RegionFromDrag(int startX, int startY, int endX, int endY, const TChartAxis& x,
                             const TChartAxis& y, const TPlotArea& area) {
  TRegionBounds b;
  b.XMin = PlotXToValue(startX, x.Minimum, x.Maximum, area, x.Log);
  b.YMin = PlotYToValue(endY, y.Minimum, y.Maximum, area, y.Log);
  b.XMax = PlotXToValue(endX, x.Minimum, x.Maximum, area, x.Log);
  b.YMax = PlotYToValue(startY, y.Minimum, y.Maximum, area, y.Log);
  return b;
}

TRegionShape RegionShapeFromBounds(const TRegionBounds& b) {
  return TRegionShape{b.XMin, b.YMax, b.XMax, b.YMin};
}

TPlotRect RegionPlotRect(const TRegionShape& s, const TChartAxis& x, const TChartAxis& y,
                         const TPlotArea& area) {
  const int x0 = ValueToPlotX(s.X0, x.Minimum, x.Maximum, area, x.Log);
  const int x1 = ValueToPlotX(s.X1, x.Minimum, x.Maximum, area, x.Log);
  const int y0 = ValueToPlotY(s.Y0, y.Minimum, y.Maximum, area, y.Log);
  const int y1 = ValueToPlotY(s.Y1, y.Minimum, y.Maximum, area, y.Log);
  // A drag the other way round leaves the minimum fields above the maximum ones; the shape
  // still covers the dragged area, and so does the scan.
  return TPlotRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

TScanRange FullScanRange(int width, int height) {
  return TScanRange{0, width - 1, 0, height - 1};
}

namespace {
// In fit mode a pixel more than the area's size outside it lies beyond the picture; limiting it
// there gives the same clamped column or row without overflowing the scaling.
int Near(int p, int start, int length) {
  return std::clamp(p, start - length, start + 2 * length);
}
}  // namespace

TScanRange RegionScanRange(const TPlotRect& r, const TPictureView& view) {
  const TPlotArea& a = view.Area;
  const int w = view.Width, h = view.Height;
  if (w < 1 || h < 1 || a.PW < 1 || a.PH < 1) return TScanRange{0, 0, 0, -1};
  int64_t x0, x1, y0, y1;
  if (view.FitMode) {
    x0 = FitPlotToColumn(Near(r.Left, a.L, a.PW), w, a);
    x1 = FitPlotToColumn(Near(r.Right, a.L, a.PW), w, a) + int64_t{1};
    y0 = FitPlotToRow(Near(r.Bottom, a.T, a.PH), h, a);
    y1 = FitPlotToRow(Near(r.Top, a.T, a.PH), h, a);
  } else {
    const int64_t c = view.ColumnOffset(), v = view.LineOffset();
    x0 = int64_t{r.Left} - a.L + c;
    x1 = int64_t{r.Right} - a.L + c + 1;
    y0 = h - (int64_t{r.Bottom} - a.T + v);
    y1 = h - (int64_t{r.Top} - a.T + v);
  }
  // An end past the picture stops one column short of its edge; an end of exactly the width
  // scans the last column.
  if (x1 > w) x1 = w - 1;
  if (y1 >= h) y1 = h - 1;
  TScanRange s;
  s.X0 = static_cast<int>(std::clamp<int64_t>(x0, 0, w));
  s.X1 = static_cast<int>(std::max<int64_t>(x1, 0));
  s.Y0 = static_cast<int>(std::clamp<int64_t>(y0, 0, h));
  s.Y1 = static_cast<int>(std::max<int64_t>(y1, -1));
  return s;
}
