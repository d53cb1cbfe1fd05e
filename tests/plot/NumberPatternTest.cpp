/*
 * Tests FormatNumberPattern with the plain and scientific axis formats and with hand-written
 * patterns. Check runs each case twice under TSeparatorScope, first with '.' and then with ',' as
 * the decimal separator, and the grouping mark takes the other character each time. Rounding ties
 * go to even, and values that round to zero lose their minus sign.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <limits>

#include "base/NumberText.h"
#include "calibration/AxisRange.h"
#include "plot/NumberPattern.h"

namespace {
struct Case {
  const char* name;
  double value;
  const char* point;  // with "." as the decimal separator
  const char* comma;  // with ","
};

void Check(const QString& pattern, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    {
      TSeparatorScope guard(QLatin1Char('.'));
      EXPECT_EQ(FormatNumberPattern(c.value, pattern), c.point) << c.name;
    }
    TSeparatorScope guard(QLatin1Char(','));
    EXPECT_EQ(FormatNumberPattern(c.value, pattern), c.comma) << c.name << " (comma)";
  }
}
}  // namespace

TEST(NumberPattern, PlainAxisLabels) {
  Check(kPlainAxisFormat,
        {
            {"zero", 0, "0", "0"},
            {"integer", 100, "100", "100"},
            {"thousand", 1000, "1,000", "1.000"},
            {"grouped with decimals", 1234567.891, "1,234,567.891", "1.234.567,891"},
            {"trailing zeros dropped", 12.25, "12.25", "12,25"},
            {"rounded to three decimals", -1234.5678, "-1,234.568", "-1.234,568"},
            {"tie to even", 2.0625, "2.062", "2,062"},
            {"carry into a new group", 999.9996, "1,000", "1.000"},
            {"below a thousandth", 0.0004, "0", "0"},
            {"no negative zero", -0.0004, "0", "0"},
            {"fraction keeps its zero", -0.25, "-0.25", "-0,25"},
            {"large", 1e20, "100,000,000,000,000,000,000", "100.000.000.000.000.000.000"},
        });
}

TEST(NumberPattern, ScientificAxisLabels) {
  Check(kScientificAxisFormat,
        {
            {"exponent 4", 20000, "2.0 x10 E+4", "2,0 x10 E+4"},
            {"three decimals, tie to even", 12345, "1.234 x10 E+4", "1,234 x10 E+4"},
            {"exponent 3", 5000, "5.0 x10 E+3", "5,0 x10 E+3"},
            {"negative exponent", 0.0001, "1.0 x10 E-4", "1,0 x10 E-4"},
            {"negative value", -0.00015, "-1.5 x10 E-4", "-1,5 x10 E-4"},
            {"carry into the exponent", 999960, "1.0 x10 E+6", "1,0 x10 E+6"},
            {"three exponent digits", 1e100, "1.0 x10 E+100", "1,0 x10 E+100"},
            // The integer digit is optional: zero shows only its mandatory decimal.
            {"zero", 0, ".0 x10 E+0", ",0 x10 E+0"},
        });
}

TEST(NumberPattern, PatternRules) {
  struct Rule {
    const char* name;
    const char* pattern;
    double value;
    const char* want;
  };
  const Rule rules[] = {
      {"mandatory decimals", "0.00", 1.5, "1.50"},
      {"mandatory integer digits", "000", 7, "007"},
      {"optional digit of zero", "#", 0, ""},
      {"no decimals, no point", "0.##", 3, "3"},
      {"exponent sign only when negative", "0.0E-00", 1234, "1.2E03"},
      {"negative exponent", "0.0e-00", 0.00123, "1.2e-03"},
      {"quoted and plain text", "'x='0 m", 5, "x=5 m"},
      {"unclosed quote", "0\"tail", 5, "5tail"},
      {"E without a sign is text", "0E", 5, "5E"},
  };
  TSeparatorScope guard(QLatin1Char('.'));
  for (const auto& r : rules) EXPECT_EQ(FormatNumberPattern(r.value, r.pattern), r.want) << r.name;
  EXPECT_EQ(FormatNumberPattern(std::numeric_limits<double>::quiet_NaN(), kPlainAxisFormat), "NAN");
  EXPECT_EQ(FormatNumberPattern(-std::numeric_limits<double>::infinity(), kPlainAxisFormat),
            "-INF");
  // The largest double has 309 integer digits, and grouping by three adds 308 / 3 = 102 marks.
  EXPECT_EQ(FormatNumberPattern(std::numeric_limits<double>::max(), kPlainAxisFormat).size(),
            309 + 102);
}
