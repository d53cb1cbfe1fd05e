#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "calibration/Binding.h"

namespace {
const TPlotArea kArea{50, 20, 600, 500};

TPictureView FitView(const TPlotArea& area, int width, int height) {
  return TPictureView{area, true, width, height, 0, 0};
}

TAffixPoints Click(int pointCount, const std::vector<TAffixPoint>& clicks) {
  TAffixPoints points;
  for (int i = 0; i < static_cast<int>(clicks.size()); ++i)
    StoreAffixClick(points, pointCount, i, clicks[i]);
  return points;
}

void ExpectLimits(const TAffixBinding& b, double xMin, double xMax, double yMin, double yMax,
                  const char* name) {
  ASSERT_TRUE(b.Ok()) << name << ": " << b.Error.toStdString();
  EXPECT_NEAR(static_cast<double>(b.X.Minimum), xMin, 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.X.Maximum), xMax, 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.Y.Minimum), yMin, 1e-12) << name;
  EXPECT_NEAR(static_cast<double>(b.Y.Maximum), yMax, 1e-12) << name;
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
      const TAffixStep step = StoreAffixClick(points, c.points, i, {i + 1, 10 * (i + 1)});
      EXPECT_TRUE(step.Accepted) << c.name << " click " << i;
      EXPECT_EQ(step.Complete, c.prompts[i] == nullptr) << c.name << " click " << i;
      EXPECT_EQ(step.NextPrompt, c.prompts[i] ? c.prompts[i] : "") << c.name << " click " << i;
    }
    EXPECT_FALSE(StoreAffixClick(points, c.points, n, {99, 99}).Accepted) << c.name;
    // Click k is at (k + 1, 10 (k + 1)); the last is always YMaxPoint.
    EXPECT_EQ(points.XMinPoint, (TAffixPoint{1, 10})) << c.name;
    EXPECT_EQ(points.XMaxPoint, (TAffixPoint{2, 20})) << c.name;
    EXPECT_EQ(points.YMaxPoint, (TAffixPoint{n, 10 * n})) << c.name;
    const TAffixPoint yMin = c.points == 4 ? TAffixPoint{3, 30} : TAffixPoint{1, 10};
    EXPECT_EQ(points.YMinPoint, yMin) << c.name;
  }
  EXPECT_EQ(BindingHint(BindingPointCount(1)), "Coordinates Binding by 3 Points");
}

TEST(Binding, LimitsAreExtrapolatedToThePlotAreaEdges) {
  // Clicks (100, 400) and (500, 100) valued 0..10 on both axes: 0.025 X units per pixel, so
  // the left edge (50 px left) reads -1.25; 1/30 Y units per pixel, so the bottom edge
  // (120 px below) reads -4 and the top edge (80 px above) 12.667.
  const TAffixValues values{0, 10, 0, 10};
  const TPictureView view = FitView(kArea, 1000, 800);
  struct Case {
    const char* name;
    int points;
    std::vector<TAffixPoint> clicks;
    bool rotate;
  };
  const Case cases[] = {
      {"2 points", 2, {{100, 400}, {500, 100}}, true},
      {"3 points share the origin", 3, {{100, 400}, {500, 400}, {100, 100}}, true},
      {"4 points", 4, {{100, 250}, {500, 250}, {300, 400}, {300, 100}}, true},
      {"3 points without rotation", 3, {{100, 400}, {500, 400}, {100, 100}}, false},
  };
  for (const auto& c : cases) {
    const TAffixBinding b =
        ComputeAffixBinding(Click(c.points, c.clicks), c.points, values, view, c.rotate);
    ExpectLimits(b, -1.25, 13.75, -4, 12.0 + 2.0 / 3.0, c.name);
    EXPECT_EQ(b.Straighten, c.points > 2 && c.rotate) << c.name;
    EXPECT_EQ(b.Angle, 0) << c.name;
  }
  // Typed minimum above maximum: the limits come out reversed, for the axis to refuse.
  const TAffixBinding reversed =
      ComputeAffixBinding(Click(2, {{100, 400}, {500, 100}}), 2, {10, 0, 0, 10}, view, false);
  ASSERT_TRUE(reversed.Ok());
  EXPECT_GT(reversed.X.Minimum, reversed.X.Maximum);
}

TEST(Binding, TiltedReferenceLinesAreStraightenedFirst) {
  // X line falling 1 px over 400, Y line leaning right 1 px over 300.
  const TAffixPoints tilted = Click(3, {{100, 400}, {500, 401}, {101, 100}});
  const long double want = (std::atan(1.0L / 400) + std::atan(1.0L / 300)) / 2;
  EXPECT_NEAR(static_cast<double>(StraighteningAngle(tilted)), static_cast<double>(want), 1e-18);
  EXPECT_NEAR(static_cast<double>(want * kDegreesPerRadian), 0.1671, 1e-4);

  // Both lines turned clockwise by atan(1/100): 4 px over 400 and 3 px over 300.
  const TAffixPoints steeper = Click(3, {{100, 400}, {500, 404}, {103, 100}});
  const TAffixValues values{0, 10, 0, 10};
  struct Case {
    const char* name;
    bool rotate;
  };
  for (const Case c : {Case{"rotation on", true}, Case{"rotation off", false}}) {
    const TAffixBinding b =
        ComputeAffixBinding(steeper, 3, values, FitView(kArea, 600, 500), c.rotate);
    ASSERT_TRUE(b.Ok()) << c.name;
    EXPECT_EQ(b.Straighten, c.rotate) << c.name;
    EXPECT_NEAR(static_cast<double>(b.Angle), c.rotate ? std::atan(0.01) : 0, 1e-15) << c.name;
    // Turned, the X line is level and the Y line upright, to the rounding of each point.
    const int dy = std::abs(b.Points.XMaxPoint.Y - b.Points.XMinPoint.Y);
    const int dx = std::abs(b.Points.YMaxPoint.X - b.Points.YMinPoint.X);
    EXPECT_LE(dy, c.rotate ? 1 : 4) << c.name;
    EXPECT_LE(dx, c.rotate ? 1 : 3) << c.name;
    if (!c.rotate) {
      EXPECT_EQ(dy, 4);
      EXPECT_EQ(dx, 3);
    }
  }
}

TEST(Binding, RotateAffixPointTurnsWithThePicture) {
  const long double quarter = std::numbers::pi_v<long double> / 2;
  const TPlotArea origin{0, 0, 400, 300};
  const TPlotArea shifted{50, 20, 400, 300};
  struct Case {
    const char* name;
    TPictureView view;
    TAffixPoint point;
    long double theta;
    TAffixPoint want;
  };
  const Case cases[] = {
      // Fit mode: picture pixels are 2 x 2 plot pixels; right of the centre turns to above it.
      {"fit, uniform scale", {origin, true, 800, 600, 0, 0}, {300, 150}, quarter, {200, 50}},
      // Picture 400 x 600 in 400 x 300: 100 columns right becomes 100 lines up, 50 plot px.
      {"fit, unequal scale", {origin, true, 400, 600, 0, 0}, {300, 150}, quarter, {200, 100}},
      {"fit, offset area", {shifted, true, 800, 600, 0, 0}, {350, 170}, quarter, {250, 70}},
      {"fit, no turn", {shifted, true, 1000, 700, 0, 0}, {123, 77}, 0, {123, 77}},
      {"fit, half turn", {origin, true, 800, 600, 0, 0}, {300, 150}, 2 * quarter, {100, 150}},
      // 1:1, picture 200 x 100 at the area's corner: its centre is at (150, 70), not at the
      // area's centre.
      {"1:1, small picture", {shifted, false, 200, 100, 0, 0}, {250, 70}, quarter, {150, -30}},
      {"1:1, scroll ignored when it fits",
       {shifted, false, 200, 100, 30, 40},
       {250, 70},
       quarter,
       {150, -30}},
      // 800 x 600 scrolled to (100, 50): the centre is drawn at (300, 250).
      {"1:1, scrolled", {origin, false, 800, 600, 100, 50}, {300, 150}, quarter, {200, 250}},
      {"1:1, clockwise", {origin, false, 800, 600, 100, 50}, {300, 150}, -quarter, {400, 250}},
      {"no picture", {origin, true, 0, 0, 0, 0}, {300, 150}, quarter, {300, 150}},
      {"no area", {TPlotArea{0, 0, 0, 0}, true, 800, 600, 0, 0}, {3, 1}, quarter, {3, 1}},
  };
  for (const auto& c : cases) {
    const TAffixPoint got = RotateAffixPoint(c.point, c.theta, c.view);
    EXPECT_EQ(got.X, c.want.X) << c.name;
    EXPECT_EQ(got.Y, c.want.Y) << c.name;
  }
}

TEST(Binding, SharedColumnOrRowIsRefusedWithoutLimits) {
  const TPictureView view = FitView(kArea, 600, 500);
  const TAffixValues values{0, 10, 0, 10};
  struct Case {
    const char* name;
    int points;
    std::vector<TAffixPoint> clicks;
    bool rotate;
    const QString& error;
  };
  const Case cases[] = {
      {"2 points, one column", 2, {{100, 400}, {100, 100}}, false, kAffixColumnsError},
      {"2 points, one row", 2, {{100, 400}, {500, 400}}, false, kAffixRowsError},
      {"same pixel twice", 2, {{100, 400}, {100, 400}}, false, kAffixColumnsError},
      {"4 points, Y on one row",
       4,
       {{100, 250}, {500, 250}, {300, 90}, {310, 90}},
       false,
       kAffixRowsError},
      // Y max clicked below the origin: the lines are a half turn apart, and the quarter turn
      // that levels them stands the X line upright. Unturned, the same clicks bind.
      {"turn puts X on one column",
       3,
       {{100, 100}, {400, 100}, {100, 400}},
       true,
       kAffixColumnsError},
  };
  for (const auto& c : cases) {
    const TAffixBinding b =
        ComputeAffixBinding(Click(c.points, c.clicks), c.points, values, view, c.rotate);
    EXPECT_FALSE(b.Ok()) << c.name;
    EXPECT_EQ(b.Error, c.error) << c.name;
  }
  EXPECT_TRUE(
      ComputeAffixBinding(Click(3, {{100, 100}, {400, 100}, {100, 400}}), 3, values, view, false)
          .Ok());
}
