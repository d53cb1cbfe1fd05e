/*
 * Tests how TPointSeries places new points. With sorting on, which is the default, Add inserts
 * after the last point whose X is not greater than the new X and returns that index. With sorting
 * off, Add appends. Switching the rule never reorders what is already stored. ApplyPlotStyle sets
 * the width and colour and re-adds the points in sorted order.
 */
#include <gtest/gtest.h>

#include "output/PointList.h"

namespace {
std::vector<double> Xs(const TPointSeries& s) {
  std::vector<double> xs;
  for (const auto& p : s.Points()) xs.push_back(p.X);
  return xs;
}
}  // namespace

TEST(PointList, SortedInsertGoesAfterEqualX) {
  TPointSeries s;
  for (double x : {3.0, 1.0, 2.0, 2.0, 0.5}) s.Add(x, 0, "", clBlue);
  EXPECT_EQ(Xs(s), (std::vector<double>{0.5, 1, 2, 2, 3}));
  // The stored Xs are 0.5, 1, 2, 2, 3. The last X <= 2 is at index 3, so the new point goes to
  // index 4, after both equal Xs.
  const size_t index = s.Add(2, 7, "", clRed);
  EXPECT_EQ(index, 4u) << "after the last point with X <= 2";
  EXPECT_EQ(s[4].Y, 7);
}

TEST(PointList, UnsortedAppendsAndChangingTheRuleMovesNothing) {
  TPointSeries s;
  s.SetSortedByX(false);
  for (double x : {3.0, 1.0, 2.0}) s.Add(x, 0, "", clBlue);
  EXPECT_EQ(Xs(s), (std::vector<double>{3, 1, 2}));
  s.SetSortedByX(true);
  EXPECT_EQ(Xs(s), (std::vector<double>{3, 1, 2}));
  s.Add(1.5, 0, "", clBlue);  // after the last point whose X <= 1.5, which is the 1
  EXPECT_EQ(Xs(s), (std::vector<double>{3, 1, 1.5, 2}));
}

TEST(PointList, PlotStyleReaddsPointsWithLabelsAndColours) {
  TPointSeries s;
  s.SetSortedByX(false);
  for (double x : {2.0, 0.25, 1.0}) s.Add(x, x * 10, "", clBlack);
  s.SetSortedByX(true);
  // The points come back sorted, carry their X as the label, keep their Y, and take the series
  // colour. The style is applied to an empty series as well.
  ApplyPlotStyle(s, TPlotStyle{3, clGreen, clBlue, clRed, false, -1});
  EXPECT_EQ(s.LineWidth, 3);
  EXPECT_EQ(s.SeriesColor, clGreen);
  EXPECT_EQ(Xs(s), (std::vector<double>{0.25, 1, 2}));
  EXPECT_EQ(s[0].Label, "0.25");
  EXPECT_EQ(s[0].Y, 2.5);
  EXPECT_EQ(s[2].Color, clGreen);
  EXPECT_TRUE(s.Visible);

  TPointSeries empty;
  ApplyPlotStyle(empty, TPlotStyle{5, clRed, clBlue, clRed, true, 0});
  EXPECT_EQ(empty.LineWidth, 5);
  EXPECT_EQ(empty.SeriesColor, clRed);
}
