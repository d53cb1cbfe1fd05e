// What a trace tells the user: counts, filled points, the frame and the advice; and the line
// colour pick from the line's core.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "digitize/AccuracyHarness.h"
#include "digitize/DrawnPicture.h"
#include "digitize/LineCore.h"
#include "digitize/TraceFeedback.h"
#include "digitize/Tracer.h"
#include "output/PointList.h"
#include "output/PointTable.h"

namespace {

TTraceResult Result(int points, int filled) {
  TTraceResult r;
  r.Outcome = TTraceOutcome::Traced;
  r.Points.resize(static_cast<size_t>(points));
  r.Filled.assign(static_cast<size_t>(points), 0);
  for (int i = 0; i < filled; ++i) r.Filled[static_cast<size_t>(i)] = 1;
  r.FilledCount = filled;
  return r;
}

const QString kCharts = QStringLiteral(VANTREL_FIXTURES_DIR "/accuracy");

}  // namespace

TEST(TraceFeedback, TheRuleMarksTheColumnsItFilledIn) {
  // A bright line with three columns missing (dark columns taller than the line sensitivity):
  // the three filled points are marked, in the points and in the columns, and counted.
  const auto p =
      Draw(20, 100, [](int r, int c) { return Grey(r == 10 + c && (c < 7 || c > 9) ? 255 : 0); });
  TTraceOptions o;
  o.Extent = {0, 20, 0, 100};
  const TTraceResult r = RunTrace(*p, {0, 20, 0, 99}, o);
  ASSERT_EQ(r.Points.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    const uint8_t want = i >= 7 && i <= 9 ? 1 : 0;
    EXPECT_EQ(r.Filled[i], want) << i;
    EXPECT_EQ(r.ColumnFilled[i], want) << i;
    EXPECT_EQ(r.Rows[i], 10.0 + static_cast<double>(i)) << i;
  }
  EXPECT_EQ(r.FilledCount, 3);
  EXPECT_EQ(TraceSummary(r), "20 points, 3 filled");

  // Resampled at every half column, a point is filled where the nearest traced column was (a
  // point halfway between two columns goes with the one before it).
  o.StepType = TStepType::ScaleUnits;
  o.Step = 0.5;
  o.ScaleWidth = 20;
  o.AxisXMin = 0;
  o.AxisXMax = 20;
  o.NumberPoints = 39;
  o.ResampleStart = 0;
  o.ResampleEnd = 19;
  const TTraceResult resampled = RunTrace(*p, {0, 20, 0, 99}, o);
  ASSERT_EQ(resampled.Points.size(), 39u);
  for (size_t i = 0; i < 39; ++i) {
    const double x = resampled.Points[i].X;
    EXPECT_EQ(resampled.Filled[i] != 0, x >= 7 && x <= 9.5) << "x = " << x;
  }
  EXPECT_EQ(resampled.FilledCount, 6);
}

TEST(TraceFeedback, AdviceWhenAQuarterIsFilledOrTheTraceRanAlongTheFrame) {
  struct Case {
    const char* name;
    int points, filled;
    bool region, alongFrame;
    const char* startsWith;  // empty: no advice
  };
  const Case cases[] = {
      {"nothing filled", 100, 0, false, false, ""},
      {"exactly a quarter", 100, 25, false, false, ""},
      {"more than a quarter", 100, 26, false, false, "26 of the 100 points were filled in"},
      {"along the frame, no region", 100, 0, false, true, "The trace ran along the chart's frame"},
      {"along the frame and filled", 100, 60, false, true, "The trace ran along the chart's frame"},
      {"region set: no frame advice", 100, 0, true, true, ""},
      {"region set, many filled", 100, 60, true, true, "60 of the 100 points"},
  };
  for (const Case& c : cases) {
    const QString advice = TraceAdvice(Result(c.points, c.filled), c.region, c.alongFrame);
    if (*c.startsWith == 0)
      EXPECT_TRUE(advice.isEmpty()) << c.name << ": " << qPrintable(advice);
    else
      EXPECT_TRUE(advice.startsWith(c.startsWith)) << c.name << ": " << qPrintable(advice);
  }
}

TEST(TraceFeedback, FindsTheFrameOfAPlottedChart) {
  // The axes box of the drawn charts, dark on white and bright on dark alike; a picture with a
  // curve and no box has none.
  for (const accuracy::TChart& chart : accuracy::ReadCharts(kCharts)) {
    if (chart.Name != "clean-line" && chart.Name != "bright-on-dark") continue;
    const accuracy::TLoaded loaded = accuracy::Load(kCharts, chart);
    const std::optional<TChartFrame> frame = FindChartFrame(*loaded.Picture);
    ASSERT_TRUE(frame) << qPrintable(chart.Name);
    // The region lies just inside the box.
    EXPECT_LT(frame->Left, chart.Region.X0) << qPrintable(chart.Name);
    EXPECT_GT(frame->Right, chart.Region.X1) << qPrintable(chart.Name);
    EXPECT_LT(frame->Bottom, chart.Region.Y0) << qPrintable(chart.Name);
    EXPECT_GT(frame->Top, chart.Region.Y1) << qPrintable(chart.Name);
    EXPECT_GT(frame->Left, 60) << qPrintable(chart.Name) << ": not the picture's edge";
  }
  const auto curve = Draw(200, 100, [](int r, int c) { return Grey(r == 20 + c / 4 ? 0 : 255); });
  EXPECT_FALSE(FindChartFrame(*curve));
}

TEST(TraceFeedback, RanAlongTheFrameOnlyWhenTheTraceDid) {
  // Without a region: black ink by brightness on the negative finds the tick labels beside the
  // box (the box's top and bottom edges are as bright as the curve in every column inside);
  // the blue curve by colour stays on the curve although the box is there.
  struct Case {
    const char* chart;
    bool ran;
  };
  const Case cases[] = {{"ink-on-white", true}, {"clean-line", false}, {"legend", false}};
  for (const Case& c : cases)
    for (const accuracy::TChart& chart : accuracy::ReadCharts(kCharts)) {
      if (chart.Name != c.chart) continue;
      const accuracy::TLoaded loaded = accuracy::Load(kCharts, chart);
      const TFastDIB& p = *loaded.Picture;
      for (const bool subPixel : {false, true}) {
        const TTraceResult r = RunTrace(p, {0, p.Width() - 1, 0, p.RowCount - 1},
                                        accuracy::OptionsFor(chart, loaded.Extent, subPixel));
        const std::optional<TChartFrame> frame = FindChartFrame(p);
        ASSERT_TRUE(frame) << c.chart;
        EXPECT_EQ(TraceRanAlongFrame(*frame, r), c.ran) << c.chart << ", sub-pixel " << subPixel;
      }
    }
}

TEST(LineCore, APickOffTheCoreTakesTheCore) {
  // An anti-aliased blue line on white: rows 49 and 52 are quarter blends, 50 and 51 the core
  // (51 slightly stronger). Clicks on and around it take row 51's colour; a click on plain
  // background farther than the radius keeps the background.
  const auto blend = [](double a) {
    return TRgb{static_cast<int>(std::lround(255 - a * 224)),
                static_cast<int>(std::lround(255 - a * 136)),
                static_cast<int>(std::lround(255 - a * 75))};
  };
  const auto p = Draw(40, 100, [&](int r, int) {
    switch (r) {
      case 49:
      case 52:
        return blend(0.25);
      case 50:
        return blend(0.9);
      case 51:
        return blend(1.0);
      default:
        return Grey(255);
    }
  });
  struct Case {
    const char* name;
    int row;
    int wantRow;
  };
  const Case cases[] = {{"on the core", 51, 51},
                        {"one off, on the blend", 52, 51},
                        {"two off, above", 53, 51},
                        {"three off, below", 48, 51},
                        {"beside, on white", 60, 60}};
  for (const Case& c : cases) {
    const std::optional<TLineCore> core = PickLineCore(*p, 20, c.row, kLineCoreRadius);
    ASSERT_TRUE(core) << c.name;
    EXPECT_EQ(core->Row, c.wantRow) << c.name;
    const TRgb want = c.wantRow == 51 ? blend(1.0) : Grey(255);
    EXPECT_EQ(core->Colour.Red, want.R) << c.name;
    EXPECT_EQ(core->Colour.Green, want.G) << c.name;
    EXPECT_EQ(core->Colour.Blue, want.B) << c.name;
  }
  EXPECT_FALSE(PickLineCore(*p, 40, 10, 3)) << "outside the picture";
  EXPECT_FALSE(PickLineCore(*p, 5, -1, 3)) << "outside the picture";
}

TEST(LineCore, TheFeatureClickedWinsOverAStrongerOneNearby) {
  // A thick mid-grey line (rows 40..45) with black text two pixels below it: a click on the
  // line keeps the line's grey, although black differs more from white.
  const auto p = Draw(40, 100, [](int r, int c) {
    if (r >= 40 && r <= 45) return Grey(128);
    if (r >= 35 && r <= 37 && c >= 18 && c <= 22) return Grey(0);
    return Grey(255);
  });
  const std::optional<TLineCore> core = PickLineCore(*p, 20, 41, kLineCoreRadius);
  ASSERT_TRUE(core);
  EXPECT_EQ(core->Colour.Red, 128);
  EXPECT_GE(core->Row, 40);
}

TEST(LineCore, PicturePixelsMapToThePlotPixelsThatShowThem) {
  TPictureView fit;
  fit.Area = {10, 20, 400, 300};
  fit.Width = 200;
  fit.Height = 150;
  const TPlotPixel a = PicturePixelToPlot(0, 149, fit);  // top-left pixel
  EXPECT_EQ(a.X, 11);
  EXPECT_EQ(a.Y, 21);
  const TPlotPixel b = PicturePixelToPlot(199, 0, fit);  // bottom-right pixel
  EXPECT_EQ(b.X, 409);
  EXPECT_EQ(b.Y, 319);
  TPictureView oneToOne = fit;
  oneToOne.FitMode = false;
  oneToOne.Width = 800;
  oneToOne.Height = 600;
  oneToOne.ScrollX = 100;
  oneToOne.ScrollY = 50;
  const TPlotPixel c = PicturePixelToPlot(100, 599 - 50, oneToOne);
  EXPECT_EQ(c.X, 10);
  EXPECT_EQ(c.Y, 20);
}

TEST(TraceFeedback, FilledMarksSurviveRestylingAndGoWithATypedValue) {
  TPointSeries series;
  for (int i = 0; i < 5; ++i) {
    const size_t at = series.Add(5 - i, i, QString(), clBlue);  // added back to front
    series[at].Filled = i == 1;
  }
  const TPlotStyle style{2, clRed, clBlue, clRed, false, -1};
  ApplyPlotStyle(series, style);
  for (size_t i = 0; i < series.Count(); ++i)
    EXPECT_EQ(series[i].Filled, series[i].X == 4) << "x = " << series[i].X;
  // A Y typed into the table is the user's own value.
  const size_t filled = 3;  // x = 4 in X order
  ASSERT_TRUE(series[filled].Filled);
  EXPECT_TRUE(
      EditTableCell(series, static_cast<int>(filled) + 1, 2, QStringLiteral("7")).PointChanged);
  EXPECT_FALSE(series[filled].Filled);
}
