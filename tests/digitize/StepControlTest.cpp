/*
 * Checks the conversions between a trace step and a point count, in pixels or in scale units, and
 * the columns a step visits. TStepFrame carries the picture width, the axis limits, the column
 * range and the span over which points are spread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "digitize/StepControl.h"

namespace {
// A picture 101 pixels wide in fit mode without a region: columns [0, 100), axis 0 .. 10.
TStepFrame Frame101(TStepType type) {
  TStepFrame f;
  f.Type = type;
  f.ScaleWidth = 101;
  f.AxisXMin = 0, f.AxisXMax = 10;
  // Columns run half-open from 0 to 100, while the unit span 0..10 counts both of its ends.
  f.ColumnsBegin = 0, f.ColumnsEnd = 100;
  f.SpanStart = 0, f.SpanEnd = 10;
  return f;
}
}  // namespace

TEST(StepControl, PointCountForStep) {
  struct Case {
    const char* name;
    TStepFrame frame;
    long double step;
    std::optional<int> want;
  };
  TStepFrame region = Frame101(TStepType::ScaleUnits);
  region.SpanStart = 2, region.SpanEnd = 3;
  TStepFrame backwards = region;
  std::swap(backwards.SpanStart, backwards.SpanEnd);
  // In pixels, step 3 gives columns 0, 3, ..., 99, which is 34 points, and step 16 gives 0..96,
  // which is 7. In units both ends count: step 0.25 over 2..3 gives 5, and step 3 over 0..10 gives
  // 0, 3, 6, 9, which is 4. Steps too small to advance stop at kMaxPointCount.
  const Case cases[] = {
      {"pixels, step 1", Frame101(TStepType::Pixels), 1, 100},
      {"pixels, step 3", Frame101(TStepType::Pixels), 3, 34},
      {"pixels, step 16", Frame101(TStepType::Pixels), 16, 7},
      {"pixels, step 2.5 rounds positions to even", Frame101(TStepType::Pixels), 2.5L, 40},
      {"step 0 leaves the count", Frame101(TStepType::Pixels), 0, std::nullopt},
      {"units, step 1 over 0 .. 10", Frame101(TStepType::ScaleUnits), 1, 11},
      {"units, negative step counts as 1", Frame101(TStepType::ScaleUnits), -4, 11},
      {"units, region span", region, 0.25L, 5},
      {"units, region dragged backwards", backwards, 0.25L, 5},
      {"units, tenths reach the end", Frame101(TStepType::ScaleUnits), 0.1L, 101},
      {"units, thousandths reach the end", Frame101(TStepType::ScaleUnits), 0.001L, 10000},
      {"units, a step that does not divide the span", Frame101(TStepType::ScaleUnits), 3, 4},
      {"units, a step past the span", Frame101(TStepType::ScaleUnits), 30, 1},
      {"units, step too small to move the sum", Frame101(TStepType::ScaleUnits), 1e-30L,
       kMaxPointCount},
  };
  for (const auto& c : cases) EXPECT_EQ(PointCountForStep(c.step, c.frame), c.want) << c.name;
}

TEST(StepControl, StepForPointCount) {
  struct Case {
    const char* name;
    TStepFrame frame;
    int count;
    std::optional<long double> want;
  };
  TStepFrame oneToOne = Frame101(TStepType::ScaleUnits);
  oneToOne.ScaleWidth = 400;  // the plot area's width
  TStepFrame noWidth = oneToOne;
  noWidth.ScaleWidth = 0;
  // For 11 points the step is 10 gaps of 10 columns, converted at 10 units per ScaleWidth pixels.
  // In pixels, 100 / 6 is truncated to 16. One point, or no width, leaves no step.
  const Case cases[] = {
      {"units, 11 points", Frame101(TStepType::ScaleUnits), 11, 10.0L * 10 / 101},
      {"units, 1:1 mode", oneToOne, 11, 10.0L * 10 / 400},
      {"pixels, 7 points truncated", Frame101(TStepType::Pixels), 7, 16},
      {"a single point", Frame101(TStepType::Pixels), 1, std::nullopt},
      {"no width to spread over", noWidth, 11, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StepForPointCount(c.count, c.frame), c.want) << c.name;
  // Back in pixels, the truncated step shows the count it came from.
  EXPECT_EQ(PointCountForStep(16, Frame101(TStepType::Pixels)), 7);
}

TEST(StepControl, StepInPixelsAndColumns) {
  EXPECT_EQ(StepInPixels(3, TStepType::Pixels, 400, 0, 10), 3);
  // 0.5 units at 400 pixels per 10 units is 20 pixels. TraceStep never goes below one column, even
  // for NaN.
  EXPECT_EQ(StepInPixels(0.5L, TStepType::ScaleUnits, 400, 0, 10), 20);
  EXPECT_EQ(TraceStep(0.25L), 1);
  EXPECT_EQ(TraceStep(std::nanl("")), 1);
  struct Case {
    const char* name;
    long double px;
    int begin, end;
    std::vector<int> want;
  };
  // Positions 0, 1.5, 3, 4.5, 6 round half to even to 0, 2, 3, 4, 6. An infinite step visits only
  // the first column, and an empty range visits none.
  const Case cases[] = {
      {"step 1", 1, 3, 7, {3, 4, 5, 6}},
      {"step 1.5, positions rounded to even", 1.5L, 0, 7, {0, 2, 3, 4, 6}},
      {"below one pixel", 0.3L, 0, 3, {0, 1, 2}},
      {"infinite step", std::numeric_limits<long double>::infinity(), 5, 9, {5}},
      {"empty range", 1, 4, 4, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanColumns(c.px, c.begin, c.end), c.want) << c.name;
}
