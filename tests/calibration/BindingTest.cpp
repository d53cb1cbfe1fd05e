/*
 * Exercises the binding logic without a window. StoreAffixClick fills a TAffixPoints record click
 * by click and reports the next prompt. PlotClickToPicture turns a plot pixel into a fractional
 * picture column and a row counted from the bottom. ComputeAffixBinding combines the stored points
 * with the typed values into an extent reaching the picture's edges, optionally turning the points
 * level first; bad input yields an error and no extent. At and Click build the inputs the cases
 * share.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <vector>

#include "calibration/AxisRange.h"
#include "calibration/Binding.h"
#include "picture/FastDIB.h"
#include "picture/FastFX.h"

namespace {
TAffixPoint At(long double column, long double row) {
  return TAffixPoint{column, row};
}

// Clicks are stored in order as indices 0, 1, 2 and so on, and the step results are dropped, so a
// case's clicks must already suit its point count.
TAffixPoints Click(int pointCount, const std::vector<TAffixPoint>& clicks) {
  TAffixPoints points;
  for (int i = 0; i < static_cast<int>(clicks.size()); ++i)
    StoreAffixClick(points, pointCount, i, clicks[static_cast<size_t>(i)]);
  return points;
}

// Asserts success first and prints the binding's error, so a refused binding stops before its
// extent is compared; each limit must then match within 1e-12.
void ExpectExtent(const TAffixBinding& b, long double xMin, long double xMax, long double yMin,
                  long double yMax, const char* name) {
  ASSERT_TRUE(b.Ok()) << name << ": " << b.Error.toStdString();
  EXPECT_NEAR(static_cast<double>(b.Extent.XMin), static_cast<double>(xMin), 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.Extent.XMax), static_cast<double>(xMax), 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.Extent.YMin), static_cast<double>(yMin), 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.Extent.YMax), static_cast<double>(yMax), 1e-12) << name;
}
}  // namespace

TEST(Binding, PromptsAndStoredPointsFollowTheClickTable) {
  struct Case {
    const char* name;
    int points;
    const char* start;
    std::vector<const char*> prompts;  // after each click; nullptr: the binding completes
  };
  const Case cases[] = {
      {"2 points", 2, "Set Xmin and Ymin points", {"Set Xmax and Ymax points", nullptr}},
      {"3 points", 3, "Set Xmin and Ymin points", {"Set Xmax point", "Set Ymax point", nullptr}},
      {"4 points",
       4,
       "Set Xmin point",
       {"Set Xmax point", "Set Ymin point", "Set Ymax point", nullptr}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AffixStartPrompt(c.points), c.start) << c.name;
    TAffixPoints points;
    const int n = static_cast<int>(c.prompts.size());
    for (int i = 0; i < n; ++i) {
      // Click i lands at (i + 1, 10 (i + 1)), so each stored point shows which click filled it.
      const TAffixStep step = StoreAffixClick(points, c.points, i, At(i + 1, 10 * (i + 1)));
      EXPECT_TRUE(step.Accepted) << c.name << " click " << i;
      EXPECT_EQ(step.Complete, c.prompts[static_cast<size_t>(i)] == nullptr)
          << c.name << " click " << i;
      EXPECT_EQ(step.NextPrompt,
                c.prompts[static_cast<size_t>(i)] ? c.prompts[static_cast<size_t>(i)] : "")
          << c.name << " click " << i;
    }
    // Once the count is reached, a further click is refused.
    EXPECT_FALSE(StoreAffixClick(points, c.points, n, At(99, 99)).Accepted) << c.name;
    // Click k is at (k + 1, 10 (k + 1)); the last is always YMaxPoint.
    EXPECT_EQ(points.XMinPoint, At(1, 10)) << c.name;
    EXPECT_EQ(points.XMaxPoint, At(2, 20)) << c.name;
    EXPECT_EQ(points.YMaxPoint, At(n, 10 * n)) << c.name;
    // With 2 or 3 points the first click is both the Xmin and the Ymin point; only the 4-point
    // mode has a separate Ymin click, the third.
    EXPECT_EQ(points.YMinPoint, c.points == 4 ? At(3, 30) : At(1, 10)) << c.name;
  }
  // Mode 1 stands for 3 points, as the hint shows.
  EXPECT_EQ(BindingHint(BindingPointCount(1)), "Coordinates Binding by 3 Points");
}

TEST(Binding, AClickStandsForTheCentreOfThePictureUnderIt) {
  // The cases place the plot area at x 50 to 449 and y 20 to 319.
  const TPlotArea area{50, 20, 400, 300};
  struct Case {
    const char* name;
    TPictureView view;
    int x, y;
    long double column, row;
  };
  // Fit case traced: x 50 is plot pixel 0, whose centre 0.5 times 4000/400 is 5, less half a
  // column gives 4.5; the row is 3000 - 5 - 0.5 = 2994.5, counted from the bottom. In 1:1, y 30
  // with scroll 50 is row 600 - 1 - 60 = 539.
  const Case cases[] = {
      // 4000 x 3000 in 400 x 300: a screen pixel covers columns 40k .. 40k + 39 and as many
      // rows; it stands for their middle, not for its top-left corner.
      {"fit, shrunk 10 times", {area, true, 4000, 3000, 0, 0}, 50, 20, 4.5L, 2994.5L},
      {"fit, shrunk, far corner", {area, true, 4000, 3000, 0, 0}, 449, 319, 3994.5L, 4.5L},
      // 200 x 150 stretched twice: screen pixel 0 covers half of column 0.
      {"fit, stretched", {area, true, 200, 150, 0, 0}, 50, 20, -0.25L, 149.25L},
      {"fit, stretched, second pixel", {area, true, 200, 150, 0, 0}, 51, 21, 0.25L, 148.75L},
      // 1:1: one screen pixel is one picture pixel, scrolled or not.
      {"1:1, at the corner", {area, false, 800, 600, 0, 0}, 50, 20, 0, 599},
      {"1:1, scrolled", {area, false, 800, 600, 100, 50}, 60, 30, 110, 539},
      {"1:1, scroll ignored when the picture fits",
       {area, false, 200, 100, 30, 40},
       60,
       30,
       10,
       89},
  };
  for (const auto& c : cases) {
    const std::optional<TAffixPoint> p = PlotClickToPicture(c.x, c.y, c.view);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->Column, c.column) << c.name;
    EXPECT_EQ(p->Row, c.row) << c.name;
  }
  // A picture or a plot area of zero size gives no point.
  EXPECT_FALSE(PlotClickToPicture(60, 30, TPictureView{area, true, 0, 0, 0, 0}));
  EXPECT_FALSE(PlotClickToPicture(60, 30, TPictureView{{0, 0, 0, 0}, true, 100, 100, 0, 0}));
}

TEST(Binding, TheExtentReachesThePictureEdges) {
  // Columns 100 and 500 valued 0 and 10: 0.025 per column, -2.5 at the left edge and 22.5 at
  // the right (1000 columns). Rows 200 and 600 valued 0 and 10: -5 at the bottom, 15 at the top.
  const TAffixValues values{0, 10, 0, 10};
  struct Case {
    const char* name;
    int points;
    std::vector<TAffixPoint> clicks;
    bool rotate;
  };
  const Case cases[] = {
      {"2 points", 2, {At(100, 200), At(500, 600)}, true},
      {"3 points share the origin", 3, {At(100, 200), At(500, 200), At(100, 600)}, true},
      {"4 points", 4, {At(100, 400), At(500, 400), At(300, 200), At(300, 600)}, true},
      {"3 points without rotation", 3, {At(100, 200), At(500, 200), At(100, 600)}, false},
  };
  for (const auto& c : cases) {
    // Every case must give the same extent, since the X clicks lie on columns 100 and 500 and the
    // Y clicks on rows 200 and 600; the 4-point case puts them on the midlines, row 400 and column
    // 300.
    const TAffixBinding b =
        ComputeAffixBinding(Click(c.points, c.clicks), c.points, values, 1000, 800, c.rotate);
    ExpectExtent(b, -2.5L, 22.5L, -5, 15, c.name);
    // Straightening is flagged only with the option on and more than two points; the angle stays 0
    // because the clicks are level.
    EXPECT_EQ(b.Straighten, c.points > 2 && c.rotate) << c.name;
    EXPECT_EQ(b.Angle, 0) << c.name;
  }
}

TEST(Binding, TiltIsMeasuredInPicturePixelsAndStraightened) {
  // X line falling 1 column over 400, Y line leaning right 1 row over 300.
  const TAffixPoints tilted = Click(3, {At(100, 400), At(500, 399), At(101, 700)});
  // The two tilts, 1/400 for the X line and 1/300 for the Y line, are averaged.
  const long double want = (std::atan(1.0L / 400) + std::atan(1.0L / 300)) / 2;
  EXPECT_NEAR(static_cast<double>(StraighteningAngle(tilted)), static_cast<double>(want), 1e-18);

  // Both lines turned clockwise by atan(1/100).
  const TAffixPoints steeper = Click(3, {At(100, 400), At(500, 396), At(103, 700)});
  const TAffixValues values{0, 10, 0, 10};
  for (const bool rotate : {true, false}) {
    const TAffixBinding b = ComputeAffixBinding(steeper, 3, values, 1000, 800, rotate);
    ASSERT_TRUE(b.Ok()) << rotate;
    EXPECT_EQ(b.Straighten, rotate);
    EXPECT_NEAR(static_cast<double>(b.Angle), rotate ? std::atan(0.01) : 0, 1e-15) << rotate;
    // Turned, the X line is level and the Y line upright.
    const long double rise = b.Points.XMaxPoint.Row - b.Points.XMinPoint.Row;
    const long double lean = b.Points.YMaxPoint.Column - b.Points.YMinPoint.Column;
    EXPECT_NEAR(static_cast<double>(rise), rotate ? 0 : -4, 1e-12) << rotate;
    EXPECT_NEAR(static_cast<double>(lean), rotate ? 0 : 3, 1e-12) << rotate;
  }
}

TEST(Binding, AffixPointsTurnWithThePicture) {
  // Small blocks turned by the rotation adjustment land where their centre points turn to: on
  // average within a small fraction of a pixel, at worst within the nearest-pixel sampling.
  const int w = 301, h = 200;
  long double errorSum = 0;
  int blocks = 0;
  for (const long double degrees : {2.0L, -7.5L, 13.0L, 30.0L, -41.0L, 90.0L, -135.0L, 0.37L}) {
    for (const auto& [column, row] : {std::pair{230, 60}, {90, 60}, {151, 99}, {200, 150}}) {
      TFastDIB source, turned;
      source.Allocate(w, h, 8);
      turned.Allocate(w, h, 8);
      // A 3 x 3 block of 1s centred on the point; its centroid after the turn is compared with
      // TurnAffixPoint's prediction.
      for (int r = row - 1; r <= row + 1; ++r)
        for (int c = column - 1; c <= column + 1; ++c) source.Rows[r][c] = 1;
      RotatePicture(source, turned, degrees);
      // The picture turns by degrees, while TurnAffixPoint takes the old and the new angle in
      // radians, here starting from 0.
      const TAffixPoint want =
          TurnAffixPoint(At(column, row), 0, degrees / kDegreesPerRadian, w, h);
      long double sumC = 0, sumR = 0;
      int n = 0;
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
          if (turned.Rows[r][c] == 1) sumC += c, sumR += r, ++n;
      ASSERT_GT(n, 0) << degrees;
      // The offset of the turned block's centroid from the predicted point, in pixels.
      const long double dc = sumC / n - want.Column, dr = sumR / n - want.Row;
      EXPECT_LT(std::hypot(dc, dr), 0.75L) << degrees << " at " << column << ", " << row;
      errorSum += std::hypot(dc, dr);
      ++blocks;
    }
  }
  // Each block must land within 0.75 pixel and the mean within 0.3, so a steady half-pixel offset
  // fails even when every single block passes.
  EXPECT_LT(errorSum / blocks, 0.3L) << "no half-pixel shift left over";

  // From one turn to another, and back to none, is the identity.
  const TAffixPoint p = At(123.25L, 45.5L);
  // Turning 0 to 0.3, then 0.3 to -0.2, then -0.2 back to 0 must compose to the identity, and
  // turning between equal angles must leave the point unchanged.
  const TAffixPoint there = TurnAffixPoint(p, 0, 0.3L, w, h);
  const TAffixPoint further = TurnAffixPoint(there, 0.3L, -0.2L, w, h);
  const TAffixPoint back = TurnAffixPoint(further, -0.2L, 0, w, h);
  EXPECT_NEAR(static_cast<double>(back.Column), 123.25, 1e-12);
  EXPECT_NEAR(static_cast<double>(back.Row), 45.5, 1e-12);
  EXPECT_EQ(TurnAffixPoint(p, 0, 0, w, h), p);
}

TEST(Binding, BadBindingsAreRefusedWithoutAnExtent) {
  const TAffixValues values{0, 10, 0, 10};
  struct Case {
    const char* name;
    int points;
    std::vector<TAffixPoint> clicks;
    TAffixValues values;
    bool rotate;
    // Bound to the shared error constants, so each case checks the exact message its refusal
    // reports.
    const QString& error;
  };
  const Case cases[] = {
      {"2 points, one column", 2, {At(100, 400), At(100, 100)}, values, false, kAffixColumnsError},
      {"2 points, one row", 2, {At(100, 400), At(500, 400)}, values, false, kAffixRowsError},
      {"same place twice", 2, {At(100, 400), At(100, 400)}, values, false, kAffixColumnsError},
      {"4 points, Y on one row",
       4,
       {At(100, 250), At(500, 250), At(300, 90), At(310, 90)},
       values,
       false,
       kAffixRowsError},
      // Y max clicked below the origin: the lines are a half turn apart, and the quarter turn
      // that levels them stands the X line upright.
      {"turn puts X on one column",
       3,
       {At(100, 400), At(400, 400), At(100, 100)},
       values,
       true,
       kAffixColumnsError},
      {"clicked in the other order",
       2,
       {At(500, 600), At(100, 200)},
       values,
       false,
       kAffixXBackwardsError},
      {"Y max clicked below Y min",
       4,
       {At(100, 400), At(500, 400), At(300, 600), At(300, 200)},
       values,
       false,
       kAffixYBackwardsError},
      {"typed minimum above maximum",
       2,
       {At(100, 200), At(500, 600)},
       {10, 0, 0, 10},
       false,
       kMinAxisError},
      {"typed equal values", 2, {At(100, 200), At(500, 600)}, {0, 10, 5, 5}, false, kMinAxisError},
      {"values too close for their size",
       2,
       {At(100, 200), At(500, 600)},
       {1e16L, 1e16L + 2, 0, 10},
       false,
       kAxisRangeTooNarrowError},
  };
  for (const auto& c : cases) {
    const TAffixBinding b =
        ComputeAffixBinding(Click(c.points, c.clicks), c.points, c.values, 1000, 800, c.rotate);
    EXPECT_FALSE(b.Ok()) << c.name;
    EXPECT_EQ(b.Error, c.error) << c.name;
  }
  // These are the clicks of the "turn puts X on one column" case. Without rotation they fail on
  // the Y direction instead, so the option decides which check refuses them.
  EXPECT_TRUE(ComputeAffixBinding(Click(3, {At(100, 400), At(400, 400), At(100, 100)}), 3, values,
                                  1000, 800, false)
                  .Error == kAffixYBackwardsError)
      << "unturned, the Y max below the origin runs backwards";
}
