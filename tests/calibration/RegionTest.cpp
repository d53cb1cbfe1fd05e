/*
 * Checks the region arithmetic. A mouse drag over the plot area becomes bounds in axis units, kept
 * in the order dragged. Bounds become a shape whose plot rectangle is the dragged pixels again. A
 * plot rectangle becomes the picture columns and rows a trace scans, in stretched (fit) and 1:1
 * views. Each table case is compared field by field and reports its name on failure.
 */
#include <gtest/gtest.h>

#include <climits>

#include "calibration/Region.h"

namespace {
const TPlotArea kArea{50, 20, 400, 300};

TChartAxis Axis(double minimum, double maximum) {
  TChartAxis axis;
  axis.SetMinMax(minimum, maximum);
  return axis;
}
}  // namespace

TEST(Region, DragCornersBecomeBoundsAsDragged) {
  const TChartAxis x = Axis(0, 10), y = Axis(-3, 3);
  struct Case {
    const char* name;
    int sx, sy, ex, ey;
    TRegionBounds want;
  };
  // Start x gives XMin and end x gives XMax, while the end line gives YMin and the start line
  // gives YMax, since lines grow downwards. Inner case: x = (150 - 50) / 400 * 10 = 2.5 and y = 3
  // - (95 - 20) / 300 * 6 = 1.5.
  const Case cases[] = {
      {"whole area", 50, 20, 450, 320, {0, 10, -3, 3}},
      {"inner", 150, 95, 250, 245, {2.5L, 5, -1.5L, 1.5L}},
      {"backwards keeps the order of the drag", 450, 320, 50, 20, {10, 0, 3, -3}},
      {"press and release", 250, 170, 250, 170, {5, 5, 0, 0}},
  };
  for (const auto& c : cases) {
    const TRegionBounds b = RegionFromDrag(c.sx, c.sy, c.ex, c.ey, x, y, kArea);
    EXPECT_EQ(b.XMin, c.want.XMin) << c.name;
    EXPECT_EQ(b.XMax, c.want.XMax) << c.name;
    EXPECT_EQ(b.YMin, c.want.YMin) << c.name;
    EXPECT_EQ(b.YMax, c.want.YMax) << c.name;
    // The shape comes back to the dragged pixels whichever way the drag went.
    const TPlotRect r = RegionPlotRect(RegionShapeFromBounds(b), x, y, kArea);
    EXPECT_EQ(r.Left, std::min(c.sx, c.ex)) << c.name;
    EXPECT_EQ(r.Right, std::max(c.sx, c.ex)) << c.name;
    EXPECT_EQ(r.Top, std::min(c.sy, c.ey)) << c.name;
    EXPECT_EQ(r.Bottom, std::max(c.sy, c.ey)) << c.name;
  }
  // The shape swaps the Y bounds, so Y0 takes YMax and Y1 takes YMin, while X keeps its order.
  const TRegionShape s = RegionShapeFromBounds({1, 2, 3, 4});
  EXPECT_EQ(s.X0, 1);
  EXPECT_EQ(s.X1, 2);
  EXPECT_EQ(s.Y0, 4);
  EXPECT_EQ(s.Y1, 3);
  EXPECT_EQ(RegionSpinStep(-3, 3), 0.015L);
  // A negative value means no region, and zero already counts as defined.
  EXPECT_FALSE(RegionDefined(-1));
  EXPECT_TRUE(RegionDefined(0));
}

TEST(Region, ScanRangeUnderTheRegion) {
  const TPlotArea origin{0, 0, 400, 300};
  struct Case {
    const char* name;
    TPlotRect rect;
    TPictureView view;
    TScanRange want;
  };
  const Case cases[] = {
      // Picture 200 x 100 stretched: 2 plot pixels a column, 3 a row.
      {"fit, inner", {100, 75, 300, 225}, {origin, true, 200, 100, 0, 0}, {50, 151, 25, 75}},
      {"fit, whole area stops short of the right edge",
       {0, 0, 400, 300},
       {origin, true, 200, 100, 0, 0},
       {0, 199, 0, 99}},
      {"fit, end of exactly the width",
       {0, 0, 398, 300},
       {origin, true, 200, 100, 0, 0},
       {0, 200, 0, 99}},
      // 4 plot pixels a column: 0.5 and 2.5 round down to even, 1.5 up.
      {"fit, halves to even", {2, 0, 10, 300}, {origin, true, 100, 100, 0, 0}, {0, 3, 0, 99}},
      {"fit, half up to even", {6, 0, 6, 300}, {origin, true, 100, 100, 0, 0}, {2, 3, 0, 99}},
      {"fit, left of the picture",
       {-500, 0, -100, 300},
       {origin, true, 200, 100, 0, 0},
       {0, 0, 0, 99}},
      {"fit, below the picture",
       {0, 400, 400, 900},
       {origin, true, 200, 100, 0, 0},
       {0, 199, 0, -1}},
      {"fit, extreme pixels",
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       {origin, true, 200, 100, 0, 0},
       {0, 199, 0, 99}},
      // 1:1, picture 200 x 100 at the area's corner; scroll positions count only when larger.
      {"1:1, small picture",
       {60, 30, 160, 80},
       {kArea, false, 200, 100, 30, 40},
       {10, 111, 40, 90}},
      {"1:1, scrolled", {0, 0, 399, 299}, {origin, false, 800, 600, 100, 50}, {100, 500, 251, 550}},
      {"1:1, beyond the visible area",
       {900, 0, 1000, 10},
       {origin, false, 3000, 600, 0, 0},
       {900, 1001, 590, 599}},
      {"1:1, extreme pixels",
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       {origin, false, 800, 600, 100, 50},
       {0, 799, 0, 599}},
      {"no picture", {0, 0, 10, 10}, {origin, true, 0, 0, 0, 0}, {0, 0, 0, -1}},
  };
  for (const auto& c : cases) {
    const TScanRange s = RegionScanRange(c.rect, c.view);
    EXPECT_EQ(s.X0, c.want.X0) << c.name;
    EXPECT_EQ(s.X1, c.want.X1) << c.name;
    EXPECT_EQ(s.Y0, c.want.Y0) << c.name;
    EXPECT_EQ(s.Y1, c.want.Y1) << c.name;
  }
  // The full range ends at the last index, one less than each size.
  const TScanRange full = FullScanRange(100, 50);
  EXPECT_EQ(full.X1, 99);
  EXPECT_EQ(full.Y1, 49);
  EXPECT_FALSE(RegionScanRange({-500, 0, -100, 300}, {origin, true, 200, 100, 0, 0}).HasColumns());
  EXPECT_FALSE(RegionScanRange({0, 400, 400, 900}, {origin, true, 200, 100, 0, 0}).HasRows());
}
