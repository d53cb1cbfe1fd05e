// Sub-pixel accuracy on small pictures drawn in the test: pixel centres, weighted centres, the
// run that continues the curve, and the gaps it leaves and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "digitize/DrawnPicture.h"
#include "digitize/SubPixel.h"
#include "digitize/TraceReference.h"
#include "digitize/Tracer.h"

namespace {

// Extent 0..W by 0..H: a data value is the picture coordinate itself.
TTraceOptions PixelUnits(int w, int h, bool subPixel) {
  TTraceOptions o;
  o.Extent = {0, static_cast<long double>(w), 0, static_cast<long double>(h)};
  o.SubPixel = subPixel;
  return o;
}

TScanRange Whole(const TFastDIB& p) {
  return {0, p.Width(), 0, p.RowCount - 1};
}

}  // namespace

TEST(SubPixel, ValuesAtPixelCentresWithTheOptionAndAtCornersWithout) {
  // A bright one-pixel line on row 40 of a dark picture.
  const auto p = Draw(30, 100, [](int r, int) { return Grey(r == 40 ? 255 : 0); });
  const TTraceResult rule = RunTrace(*p, Whole(*p), PixelUnits(30, 100, false));
  const TTraceResult option = RunTrace(*p, Whole(*p), PixelUnits(30, 100, true));
  ASSERT_EQ(rule.Points.size(), 30u);
  ASSERT_EQ(option.Points.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(rule.Points[i].X, static_cast<double>(i)) << "rule: the pixel's left edge";
    EXPECT_EQ(rule.Points[i].Y, 40.0) << "rule: the pixel's lower edge";
    EXPECT_DOUBLE_EQ(option.Points[i].X, i + 0.5) << "option: the pixel's centre";
    EXPECT_DOUBLE_EQ(option.Points[i].Y, 40.5) << "option: the pixel's centre";
  }
  EXPECT_EQ(option.FilledCount, 0);
}

TEST(SubPixel, LineCentreIsTheWeightedCentreOfItsRun) {
  // Anti-aliased profiles of lines whose centres fall between pixel centres, on white, dark
  // lines traced by colour: each pixel a blend of the line colour and white by its coverage.
  struct Case {
    const char* name;
    std::vector<double> coverage;  // rows 50, 51, ...
    double centre;                 // the coverage's centre of mass, a row coordinate
  };
  const Case cases[] = {
      {"half on two rows", {0.5, 0.5}, 51.0},
      {"full row and a quarter above", {1.0, 0.25}, (50.5 * 1 + 51.5 * 0.25) / 1.25},
      {"three rows, thick", {0.3, 1.0, 1.0, 0.7}, (50.5 * 0.3 + 51.5 + 52.5 + 53.5 * 0.7) / 3.0},
  };
  for (const Case& c : cases) {
    const auto p = Draw(20, 120, [&](int r, int) {
      const int k = r - 50;
      const double a = k >= 0 && k < static_cast<int>(c.coverage.size()) ? c.coverage[k] : 0;
      // Line colour (0, 0, 255) blended over white.
      return TRgb{static_cast<int>(std::lround(255 * (1 - a))),
                  static_cast<int>(std::lround(255 * (1 - a))), 255};
    });
    TTraceOptions o = PixelUnits(20, 120, true);
    o.Method = TTraceMethod::ByColor;
    o.LineColor = 0xFF0000;    // blue as an RGB value: red lowest
    o.ColorSensitivity = 300;  // the half-covered rows are 255 from the line colour
    const TTraceResult r = RunTrace(*p, Whole(*p), o);
    ASSERT_EQ(r.Outcome, TTraceOutcome::Traced) << c.name;
    for (const TTracePoint& point : r.Points) EXPECT_NEAR(point.Y, c.centre, 0.02) << c.name;
  }
}

TEST(SubPixel, ColumnsWithSeveralRunsKeepTheOneThatContinuesTheCurve) {
  // A rising bright line over 200 columns; in some columns a second feature of the same
  // brightness: the rule makes those columns gaps (the two lie further apart than the line
  // sensitivity) or picks the feature; the option stays on the line and fills nothing.
  const auto curveRow = [](int c) { return 30 + c / 5; };
  struct Case {
    const char* name;
    std::function<bool(int r, int c)> feature;
  };
  const Case cases[] = {
      {"legend sample above", [](int r, int c) { return c >= 120 && c < 160 && r == 150; }},
      {"label block below", [](int r, int c) { return c >= 60 && c < 75 && r >= 2 && r < 10; }},
      {"second curve far above", [](int r, int c) { return c >= 100 && r == 170; }},
  };
  for (const Case& k : cases) {
    const auto p = Draw(200, 180, [&](int r, int c) {
      return Grey(r == curveRow(c) || k.feature(r, c) ? 240 : 10);
    });
    const TTraceResult option = RunTrace(*p, Whole(*p), PixelUnits(200, 180, true));
    ASSERT_EQ(option.Points.size(), 200u) << k.name;
    for (size_t i = 0; i < option.Points.size(); ++i)
      EXPECT_NEAR(option.Points[i].Y, curveRow(static_cast<int>(i)) + 0.5, 0.01)
          << k.name << ", column " << i;
    EXPECT_EQ(option.FilledCount, 0) << k.name;
    const TTraceResult rule = RunTrace(*p, Whole(*p), PixelUnits(200, 180, false));
    double worst = 0;
    for (size_t i = 0; i < rule.Points.size(); ++i)
      worst = std::max(worst, std::fabs(rule.Points[i].Y - curveRow(static_cast<int>(i))));
    EXPECT_GT(worst, 3) << k.name << ": the rule goes astray here";
  }
}

TEST(SubPixel, AnIslandOffTheCurveIsLeftOutAndFilled) {
  // The curve at row 60 disappears under a box over columns 80..119, where a short segment
  // of its brightness sits 20 rows higher (a legend sample): the segment is not taken, the
  // columns are filled from the curve on either side.
  const auto p = Draw(200, 150, [](int r, int c) {
    const bool hidden = c >= 80 && c < 120;
    return Grey((r == 60 && !hidden) || (hidden && c >= 90 && c < 110 && r == 80) ? 240 : 10);
  });
  const TTraceResult r = RunTrace(*p, Whole(*p), PixelUnits(200, 150, true));
  ASSERT_EQ(r.Points.size(), 200u);
  for (size_t i = 0; i < r.Points.size(); ++i) {
    EXPECT_NEAR(r.Points[i].Y, 60.5, 0.01) << "column " << i;
    EXPECT_EQ(r.Filled[i], i >= 80 && i < 120 ? 1 : 0) << "column " << i;
  }
  EXPECT_EQ(r.FilledCount, 40);
}

TEST(SubPixel, AGenuineJumpOfTheCurveIsFollowed) {
  // A step: rows 40 up to column 99, rows 120 from column 100 on, no vertical edge drawn.
  const auto p =
      Draw(200, 150, [](int r, int c) { return Grey(r == (c < 100 ? 40 : 120) ? 240 : 10); });
  const TTraceResult r = RunTrace(*p, Whole(*p), PixelUnits(200, 150, true));
  ASSERT_EQ(r.Points.size(), 200u);
  for (size_t i = 0; i < 200; ++i)
    EXPECT_NEAR(r.Points[i].Y, i < 100 ? 40.5 : 120.5, 0.01) << "column " << i;
  EXPECT_EQ(r.FilledCount, 0);
}

TEST(SubPixel, AMarkerOnTheLineIsFilledAcrossNotFollowed) {
  // A sloped thin line with a filled disc (radius 5) on it at column 100: the disc's columns
  // are left out and filled in along the line, not bent towards the disc's centre rows.
  const auto lineAt = [](double c) { return 40 + 0.8 * c; };
  const auto p = Draw(200, 250, [&](int r, int c) {
    const double dx = c + 0.5 - 100.5, dy = r + 0.5 - (lineAt(100.5));
    const bool disc = dx * dx + dy * dy <= 25;
    return Grey(disc || std::fabs(r + 0.5 - lineAt(c + 0.5)) < 0.6 ? 240 : 10);
  });
  const TTraceResult r = RunTrace(*p, Whole(*p), PixelUnits(200, 250, true));
  ASSERT_EQ(r.Points.size(), 200u);
  for (size_t i = 0; i < 200; ++i)
    EXPECT_NEAR(r.Points[i].Y, lineAt(i + 0.5), 0.6) << "column " << i;
  EXPECT_GT(r.FilledCount, 4) << "the disc's columns";
}

TEST(SubPixel, EveryDepthGivesTheSamePositions) {
  // The same drawing at 24 bits and through the palette path (8 bits) agrees.
  const auto colour = [](int r, int c) {
    return Grey(r == 20 + c / 3 ? 200 : r == 21 + c / 3 ? 100 : 0);
  };
  const auto p24 = Draw(60, 60, colour);
  auto p8 = std::make_unique<TFastDIB>();
  p8->Allocate(60, 60, 8);
  for (int i = 0; i < 256; ++i)
    p8->Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 60; ++c) p8->Rows[r][c] = static_cast<uint8_t>(colour(r, c).R);
  const TTraceResult a = RunTrace(*p24, Whole(*p24), PixelUnits(60, 60, true));
  const TTraceResult b = RunTrace(*p8, Whole(*p8), PixelUnits(60, 60, true));
  ASSERT_EQ(a.Points.size(), b.Points.size());
  for (size_t i = 0; i < a.Points.size(); ++i) EXPECT_EQ(a.Points[i], b.Points[i]) << i;
}

TEST(SubPixel, NothingStandingOutIsNoHitAndAChangedPictureIsAbandoned) {
  const auto flat = Draw(40, 40, [](int, int) { return Grey(128); });
  EXPECT_EQ(RunTrace(*flat, Whole(*flat), PixelUnits(40, 40, true)).Outcome, TTraceOutcome::NoHit);

  // A picture replaced while the trace lets the window run: given up, nothing read from it.
  auto big = Draw(1200, 600, [](int r, int c) { return Grey(r == c / 2 ? 255 : 0); });
  TFastDIB* picture = big.get();
  const TTraceResult r = RunTrace(*picture, Whole(*picture), PixelUnits(1200, 600, true),
                                  [&] { picture->Allocate(10, 10, 24); });
  EXPECT_EQ(r.Outcome, TTraceOutcome::Abandoned);
}

TEST(SubPixel, StepsAndScaleUnitsKeepTheirCounts) {
  const auto p = Draw(101, 80, [](int r, int c) { return Grey(r == 10 + c / 4 ? 255 : 0); });
  TTraceOptions o = PixelUnits(101, 80, true);
  o.Step = 5;
  const TTraceResult stepped = RunTrace(*p, Whole(*p), o);
  ASSERT_EQ(stepped.Points.size(), tracereference::Trace(*p, Whole(*p), o).size());
  for (size_t i = 0; i < stepped.Points.size(); ++i) {
    const int column = static_cast<int>(5 * i);
    EXPECT_DOUBLE_EQ(stepped.Points[i].X, column + 0.5);
    EXPECT_NEAR(stepped.Points[i].Y, 10 + column / 4 + 0.5, 1e-9);
  }
  o.StepType = TStepType::ScaleUnits;
  o.Step = 0.1;
  o.ScaleWidth = 101;
  o.AxisXMin = 0;
  o.AxisXMax = 101;
  o.NumberPoints = 17;
  o.ResampleStart = 0;
  o.ResampleEnd = 100;
  const TTraceResult resampled = RunTrace(*p, Whole(*p), o);
  EXPECT_EQ(resampled.Points.size(), 17u);
  EXPECT_EQ(resampled.Filled.size(), 17u);
}

TEST(SubPixel, GapsAreFilledAlongACubicJoiningTheSlopes) {
  // Positions on a parabola with a gap of 10 columns: the cubic from the slopes on either side
  // stays within a quarter row of it where a straight line misses by 0.6 of a row.
  std::vector<long double> at(60);
  for (int i = 0; i < 60; ++i) at[static_cast<size_t>(i)] = 0.02L * (i - 30) * (i - 30);
  std::vector<long double> gapped = at;
  for (int i = 25; i < 35; ++i) gapped[static_cast<size_t>(i)] = std::nanl("");
  std::vector<uint8_t> filled;
  FillSubPixelGaps(gapped, filled);
  for (int i = 0; i < 60; ++i) {
    EXPECT_NEAR(static_cast<double>(gapped[static_cast<size_t>(i)]),
                static_cast<double>(at[static_cast<size_t>(i)]), 0.25)
        << i;
    EXPECT_EQ(filled[static_cast<size_t>(i)], i >= 25 && i < 35 ? 1 : 0) << i;
  }
  // Leading and trailing gaps follow the slope for a few columns, then stay level.
  std::vector<long double> line(40);
  for (int i = 0; i < 40; ++i) line[static_cast<size_t>(i)] = 10 + 0.5L * i;
  for (int i = 0; i < 20; ++i) line[static_cast<size_t>(i)] = std::nanl("");
  FillSubPixelGaps(line, filled);
  EXPECT_DOUBLE_EQ(static_cast<double>(line[19]), 19.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(line[8]), 14.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(line[0]), 14.0) << "level beyond twelve columns";
}
