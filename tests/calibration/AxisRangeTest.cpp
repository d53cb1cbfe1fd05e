/*
 * Checks three axis helpers. ChooseAxisIncrement keeps the current tick step or picks a power of
 * ten for the range. AxisLabelFormat chooses a plain or a scaled "x10" label pattern from the
 * range's size. SplitDecimal splits a value into an integer mantissa and a power of ten, and gives
 * nothing for infinity.
 */
#include <gtest/gtest.h>

#include "calibration/AxisRange.h"

TEST(AxisRange, IncrementKeepsOrFitsAPowerOfTen) {
  struct Case {
    const char* name;
    long double min, max, current, want;
  };
  // The table keeps a step that gives 10 or 30 divisions. It replaces one that gives 100 (0.1 over
  // 10), 50 or 3, and a zero step also gets a fresh pick.
  const Case cases[] = {
      {"ten steps kept", 0, 10, 1, 1},
      {"hundred steps recomputed", 0, 10, 0.1L, 1},
      {"fifty", 0, 50, 1, 10},
      {"thirty", 0, 30, 1, 1},
      {"small range", 0, 0.05L, 1, 0.01L},
      {"smaller range", 0, 0.01L, 1, 0.001L},
      {"no current", 0, 10, 0, 1},
      {"exactly four steps recomputed", 0, 4, 1, 1},
      {"three steps recomputed", 0, 3, 1, 0.1L},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<double>(ChooseAxisIncrement(c.min, c.max, c.current)),
                static_cast<double>(c.want), 1e-15)
        << c.name;
}

TEST(AxisRange, LabelPatternByExponent) {
  // A range up to 9999 keeps the plain pattern; 20000, or a range below 0.01, switches to the
  // scaled one.
  EXPECT_EQ(AxisLabelFormat(-1.25L, 13.75L), "#,##0.###");
  EXPECT_EQ(AxisLabelFormat(0, 20000), "#.0## \"x10\" E+0##");
  EXPECT_EQ(AxisLabelFormat(0.0001L, 0.01L), "#.0## \"x10\" E+0##");
  EXPECT_EQ(AxisLabelFormat(0, 9999), "#,##0.###");
  EXPECT_EQ(QString("#.0## \"x10\" E+0##").size(), 17);
}

TEST(AxisRange, SplitDecimal) {
  const auto a = SplitDecimal(20000);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Mantissa, 2);
  EXPECT_EQ(a->Exponent, 4);
  const auto b = SplitDecimal(-0.05L);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Mantissa, -5);
  EXPECT_EQ(b->Exponent, -2);
  const auto zero = SplitDecimal(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->Exponent, 0);
  EXPECT_FALSE(SplitDecimal(std::numeric_limits<long double>::infinity()));
}
