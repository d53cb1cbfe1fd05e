// Logarithmic axes: ticks, labels and the mapping between values and pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/AxisRange.h"
#include "calibration/Binding.h"
#include "calibration/CalibrationFile.h"
#include "digitize/Tracer.h"
#include "plot/LogTicks.h"
#include "plot/PlotGeometry.h"

TEST(LogScale, DecadesAreMajorTicksWithMinorsBetween) {
  struct Case {
    const char* name;
    double minimum, maximum;
    int length, labelSpan;
    std::vector<double> major;
    size_t minor;
  };
  // Minors are the 2 to 9 multiples inside the range. 1..1000 has 3 × 8, and 2..300 has 2 to 9, 20
  // to 90, and 200 and 300.
  const Case cases[] = {
      {"three decades", 1, 1000, 600, 40, {1, 10, 100, 1000}, 3 * 8},
      {"between decades", 2, 300, 600, 40, {10, 100}, 8 + 8 + 2},
      // 17 pixels a decade, 40 for a label: every third decade labelled, the others ticked.
      {"crowded decades", 1e-6, 1e6, 200, 40, {1e-6, 1e-3, 1, 1e3, 1e6}, 8},
      {"within one decade", 2, 7, 400, 40, {2, 3, 4, 5, 6, 7}, 0},
  };
  for (const auto& c : cases) {
    const TLogTicks t = LogAxisTicks(c.minimum, c.maximum, c.length, c.labelSpan);
    ASSERT_EQ(t.Major.size(), c.major.size()) << c.name;
    for (size_t i = 0; i < c.major.size(); ++i)
      EXPECT_NEAR(t.Major[i], c.major[i], c.major[i] * 1e-12) << c.name << " tick " << i;
    EXPECT_EQ(t.Minor.size(), c.minor) << c.name;
  }
  EXPECT_TRUE(LogAxisTicks(0, 10, 400, 40).Major.empty()) << "no ticks at or below zero";
  struct Label {
    double value;
    const char* want;
  };
  // Plain decimals are used from 0.001 to 10000. Beyond that range, powers of ten are shown with
  // superscripts, with a mantissa when it is not 1.
  for (const Label& l : {Label{1, "1"}, Label{0.001, "0.001"}, Label{10000, "10000"},
                         Label{1e6, "10⁶"}, Label{1e-5, "10⁻⁵"}, Label{2e6, "2×10⁶"}})
    EXPECT_EQ(LogAxisLabel(l.value), QString::fromUtf8(l.want)) << l.value;
}

TEST(LogScale, PixelsMapToRatiosAndLinearAxesStayExact) {
  // From the checks below, the area starts at x 10 and y 20 and is 300 wide and 200 high.
  const TPlotArea area{10, 20, 300, 200};
  // 1..1000 over 300 pixels: 100 pixels a decade.
  EXPECT_EQ(ValueToPlotX(10, 1, 1000, area, true), 110);
  EXPECT_EQ(ValueToPlotX(100, 1, 1000, area, true), 210);
  // y grows downward: 10 on 1..100 is half way, so 20 + 200 − 100 = 120.
  EXPECT_EQ(ValueToPlotY(10, 1, 100, area, true), 120);
  // Pixel 160 is 150 of 300, half way, which is 1000^0.5.
  EXPECT_NEAR(static_cast<double>(PlotXToValue(160, 1, 1000, area, true)), std::sqrt(1000.0), 1e-9);
  // Values at or below zero land more than 1000 pixels off the plot on either axis.
  EXPECT_LT(ValueToPlotX(0, 1, 1000, area, true), area.L - 1000) << "zero lies off the plot";
  EXPECT_GT(ValueToPlotY(-5, 1, 100, area, true), area.T + area.PH + 1000);
  // The picture extent: column c of W at XMin * (XMax / XMin)^(c / W).
  const TExtent e{1, 1000, 0.01L, 100};
  // Column 300 of 600 is half way: 1 × 1000^0.5.
  EXPECT_NEAR(static_cast<double>(ColumnToX(e, 300, 600, true)), std::sqrt(1000.0), 1e-12);
  // Row 200 of 400 is the log midpoint of 0.01 and 100, which is 1.
  EXPECT_NEAR(static_cast<double>(RowToY(e, 200, 400, true)), 1, 1e-15);
  // Linear columns and rows must match these exact expressions, so the order of the arithmetic
  // matters.
  EXPECT_EQ(ColumnToX(e, 123, 600, false), e.XMin + 123 * ((e.XMax - e.XMin) / 600));
  EXPECT_EQ(RowToY(e, 17, 400, false), e.YMax - (400 - 17) * ((e.YMax - e.YMin) / 400));
  // Ranges a logarithmic axis cannot take.
  EXPECT_EQ(AxisRangeError(0, 10, true), kLogAxisLimitsError);
  EXPECT_EQ(AxisRangeError(-1, 10, true), kLogAxisLimitsError);
  EXPECT_EQ(AxisRangeError(0, 10, false), "");
  EXPECT_EQ(AxisRangeError(1e-300, 1e300, true), "");
}

TEST(LogScale, ResamplingIsEvenInDecades) {
  // A straight line on log-log axes: y = 2 x^0.5.
  std::vector<TTracePoint> trace;
  // There are 301 points from 1 to 1000, 100 to a decade.
  for (int i = 0; i <= 300; ++i) {
    const double x = std::pow(10.0, i / 100.0);
    trace.push_back({x, 2 * std::sqrt(x)});
  }
  // Four points evenly spaced in decades fall at 1, 10, 100 and 1000.
  const auto points = ResampleTraceOnScales(trace, 1, 1000, 4, true, true);
  ASSERT_EQ(points.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const double x = std::pow(10.0, i);
    EXPECT_NEAR(points[static_cast<size_t>(i)].X, x, x * 1e-12) << i;
    EXPECT_NEAR(points[static_cast<size_t>(i)].Y, 2 * std::sqrt(x), 2 * std::sqrt(x) * 1e-9) << i;
  }
  EXPECT_EQ(ResampleTraceOnScales(trace, 0.1L, 9.7L, 7, false, false),
            ResampleTrace(trace, 0.1L, 9.7L, 7))
      << "linear axes resample as before";
  EXPECT_TRUE(ResampleTraceOnScales(trace, 0, 1000, 4, true, false).empty())
      << "no resampling from zero on a logarithmic axis";
}

TEST(LogScale, BindingSpreadsValuesInDecades) {
  TAffixPoints p;
  StoreAffixClick(p, 2, 0, TAffixPoint{100, 100});
  StoreAffixClick(p, 2, 1, TAffixPoint{400, 300});
  // Columns 100 and 400 at 1 and 1000: a decade per 100 columns; rows 100 and 300 at 0.1 and 10.
  const TAffixBinding b =
      ComputeAffixBinding(p, 2, {1, 1000, 0.1L, 10}, 500, 400, false, 0, true, true);
  ASSERT_TRUE(b.Ok()) << b.Error.toStdString();
  EXPECT_NEAR(static_cast<double>(b.Extent.XMin), 0.1, 1e-15);
  EXPECT_NEAR(static_cast<double>(b.Extent.XMax), 1e4, 1e-9);
  EXPECT_NEAR(static_cast<double>(b.Extent.YMin), 0.01, 1e-16);
  EXPECT_NEAR(static_cast<double>(b.Extent.YMax), 100, 1e-11);
  // The second-to-last flag is the X scale: a zero X bound fails when it is logarithmic and passes
  // when it is linear.
  EXPECT_EQ(ComputeAffixBinding(p, 2, {0, 1000, 0.1L, 10}, 500, 400, false, 0, true, false).Error,
            kLogAxisValuesError);
  EXPECT_TRUE(ComputeAffixBinding(p, 2, {0, 1000, 0.1L, 10}, 500, 400, false, 0, false, true).Ok())
      << "a linear X axis takes zero";
}

TEST(LogScale, CalibrationFilesKeepTheScalesInExtraLines) {
  TCalibration linear{{-1.25L, 13.75L, -4, 12}, 1, 1};
  // A linear file has seven CRLF line ends.
  EXPECT_EQ(FormatCalibration(linear).count("\r\n"), 7) << "linear files are as they were";
  TCalibration log = linear;
  log.Extent = {1, 1000, 0.01L, 100};
  log.LogX = log.LogY = true;
  const QByteArray text = FormatCalibration(log);
  // A logarithmic file adds Xlog and Ylog lines after the Yincr line.
  EXPECT_TRUE(text.endsWith("Yincr= 1.00000000000000E+0000\r\nXlog=1\r\nYlog=1\r\n"));
  const auto back = ParseCalibration(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->LogX && back->LogY);
  const auto old = ParseCalibration(FormatCalibration(linear));
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->LogX || old->LogY) << "a file without the lines is linear";
  TCalibration bad = log;
  bad.Extent.XMin = 0;
  // Parsing throws for a logarithmic range that starts at zero.
  EXPECT_THROW(ParseCalibration(FormatCalibration(bad)), std::exception)
      << "a logarithmic range from zero";
}
