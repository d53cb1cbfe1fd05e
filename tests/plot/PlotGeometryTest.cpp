/*
 * Checks the plot's pure pixel and value conversions: axis mapping both ways with its rounding and
 * degenerate ranges, the fit-mode column and row scaling, and the 1:1 view built from an extent, a
 * picture size and a scroll position, together with its inverse.
 */
#include <gtest/gtest.h>

#include "plot/PlotGeometry.h"

TEST(PlotGeometry, AxisMappingRoundsHalfToEvenAndFallsBackToTheCentre) {
  // Left 40, top 20, 400 by 300: x runs from 40 to 440, and y runs from 320 at the minimum up to
  // 20 at the maximum, so the centre is (240, 170).
  const TPlotArea area{40, 20, 400, 300};
  struct Case {
    const char* name;
    long double value;
    double min, max;
    int wantX, wantY;
  };
  // A range of zero width and a quotient too large for an int both land on the centre.
  const Case cases[] = {
      {"minimum", 0, 0, 10, 40, 320},
      {"maximum", 10, 0, 10, 440, 20},
      {"middle", 5, 0, 10, 240, 170},
      {"half pixel to even", 0.0125L, 0, 10, 40, 320},     // 0.5 px -> 0
      {"one and a half pixels", 0.0375L, 0, 10, 42, 319},  // x: 1.5 px -> 2; y: 1.125 px -> 1
      {"zero range", 3, 2, 2, 240, 170},
      {"huge quotient", 1e300L, 0, 1, 240, 170},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueToPlotX(c.value, c.min, c.max, area), c.wantX) << c.name;
    EXPECT_EQ(ValueToPlotY(c.value, c.min, c.max, area), c.wantY) << c.name;
  }
  // The inverse maps the centre column back to 5 and the top row to the maximum 3, and an area of
  // zero size gives 0 for this range.
  EXPECT_EQ(PlotXToValue(240, 0, 10, area), 5);
  EXPECT_EQ(PlotYToValue(20, -3, 3, area), 3);
  EXPECT_EQ(PlotXToValue(240, 0, 10, TPlotArea{0, 0, 0, 0}), 0);
}

TEST(PlotGeometry, FitModeColumnAndValueAgree) {
  // Extent 0..10 over 500 columns: the middle of the area reads 5, column 250.
  const TPlotArea area{10, 10, 300, 200};
  // 150 of 300 pixels is half the width, so column 250 of 500 and value 5 of 0..10 agree; 10 units
  // over 500 columns is 0.02 per column.
  EXPECT_EQ(FitPlotToColumn(area.L + 150, 500, area), 250);
  EXPECT_EQ(PlotXToValue(area.L + 150, 0, 10, area), 5);
  const TExtent e{0, 10, 0, 4};
  EXPECT_EQ(XUnitsPerPixel(e, 500), 0.02L);
  // Rows count up from the bottom: the top line maps to 400 and the line PH below it maps to 0.
  EXPECT_EQ(FitPlotToRow(area.T, 400, area), 400);
  EXPECT_EQ(FitPlotToRow(area.T + 200, 400, area), 0);
}

TEST(PlotGeometry, OneToOneViewRanges) {
  struct Case {
    const char* name;
    TExtent e;
    int w, h, hp, vp;
    TViewRange want;
  };
  const TPlotArea area{0, 0, 400, 300};
  // In the first case 8 units over 800 pixels is 0.01 a pixel, so a scroll of 100 gives XMin 1 and
  // 400 pixels later XMax 5; y is measured down from YMax 6, so 50 rows give 5.5 and 300 more give
  // 2.5. A smaller picture keeps its top-left at XMin and YMax, and the view runs past its other
  // edges.
  const Case cases[] = {
      {"scrolled larger picture", {0, 8, 0, 6}, 800, 600, 100, 50, {1, 5, 2.5L, 5.5L}},
      {"smaller picture sits top-left", {0, 2, 0, 1}, 200, 100, 0, 0, {0, 4, -2, 1}},
      {"exactly as wide", {0, 4, 0, 3}, 400, 300, 0, 0, {0, 4, 0, 3}},
  };
  for (const auto& c : cases) {
    const TViewRange v = OneToOneView(c.e, c.w, c.h, area, c.hp, c.vp);
    // The long double results are compared as doubles within a tolerance, because the mapping
    // divides.
    EXPECT_NEAR(static_cast<double>(v.XMin), static_cast<double>(c.want.XMin), 1e-12) << c.name;
    EXPECT_NEAR(static_cast<double>(v.XMax), static_cast<double>(c.want.XMax), 1e-12) << c.name;
    EXPECT_NEAR(static_cast<double>(v.YMin), static_cast<double>(c.want.YMin), 1e-12) << c.name;
    EXPECT_NEAR(static_cast<double>(v.YMax), static_cast<double>(c.want.YMax), 1e-12) << c.name;
  }
}

TEST(PlotGeometry, OneToOneExtentInvertsTheView) {
  // Limits 1..5 on an 800-wide picture in a 400-wide area scrolled to 100 of 400: extent 0..8.
  EXPECT_NEAR(static_cast<double>(OneToOneExtentXMin(1, 5, 800, 400, 100, 400)), 0, 1e-15);
  EXPECT_NEAR(static_cast<double>(OneToOneExtentXMax(1, 5, 800, 400, 100, 400)), 8, 1e-15);
  // Y limits 2.5..5.5 on a 600-high picture in 300 rows, scrolled 50 of 300 from the top.
  EXPECT_NEAR(static_cast<double>(OneToOneExtentYMin(2.5L, 5.5L, 600, 300, 50, 300)), 0, 1e-15);
  EXPECT_NEAR(static_cast<double>(OneToOneExtentYMax(2.5L, 5.5L, 600, 300, 50, 300)), 6, 1e-15);
}
