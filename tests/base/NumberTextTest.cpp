/*
 * Checks the number-text helpers: general formatting with a precision and exponent width, reading
 * floating and integer text, half-even rounding, truncation and fixed-decimal formatting. Tests
 * that format or read decimals pin the separator with TSeparatorScope, because only that separator
 * is written and accepted.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <limits>

#include "base/AppError.h"
#include "base/NumberText.h"

TEST(NumberText, FormatGeneralTables) {
  TSeparatorScope point('.');
  struct Case {
    const char* name;
    long double value;
    int p, e;
    const char* want;
  };
  // Precision p caps significant digits and e pads the exponent: 1234567.891 at p 8 keeps eight
  // digits, giving 1234567.9, while 123456789 has nine digits before the point, more than 8, so it
  // goes to scientific form with a four-digit exponent, 1.2345679E0008; with e 0 the exponent is
  // unpadded, as in 2.5E20.
  const Case cases[] = {
      {"half p8", 0.5L, 8, 4, "0.5"},
      {"half p15", 0.5L, 15, 0, "0.5"},
      {"rounded p8", 1234567.891L, 8, 4, "1234567.9"},
      {"exact p15", 1234567.891L, 15, 0, "1234567.891"},
      {"hundred", 100, 8, 4, "100"},
      {"hundred p15", 100, 15, 0, "100"},
      {"1e-4 fixed", 0.0001L, 8, 4, "0.0001"},
      {"1e-4 fixed p15", 0.0001L, 15, 0, "0.0001"},
      {"1e-5 sci", 0.00001L, 8, 4, "1E-0005"},
      {"1e-5 sci p15", 0.00001L, 15, 0, "1E-5"},
      {"e beyond p", 123456789, 8, 4, "1.2345679E0008"},
      {"e within p", 123456789, 15, 0, "123456789"},
      {"2.5e20", 2.5e20L, 8, 4, "2.5E0020"},
      {"2.5e20 p15", 2.5e20L, 15, 0, "2.5E20"},
      {"negative", -2.5L, 8, 4, "-2.5"},
      {"negative p15", -2.5L, 15, 0, "-2.5"},
      {"zero", 0, 8, 4, "0"},
      {"negative zero", -0.0L, 8, 4, "0"},
      {"small negative", -0.001L, 8, 4, "-0.001"},
      {"p2", 12345.678L, 2, 4, "1.2E0004"},
      {"p1 acts as 2", 12345.678L, 1, 4, "1.2E0004"},
      {"p above 18 acts as 18", 0.1L, 30, 0, "0.1"},
      {"E above 4 counts as 0", 1e-7L, 8, 9, "1E-7"},
      {"settings ten", 10, 15, 0, "10"},
      {"settings minus three", -3, 15, 0, "-3"},
      {"settings eighth", 0.125L, 15, 0, "0.125"},
      {"fill zeros before separator", 1.2e7L, 8, 4, "12000000"},
      {"e equals p", 12345678, 8, 4, "12345678"},
      {"rounds up a digit", 9.9999999999L, 8, 4, "10"},
  };
  // Going by the cases, precision below 2 acts as 2 and above 18 as 18, and an exponent width
  // above 4 acts as 0. Negative zero prints as 0, 1e-5 switches to scientific while 1e-4 stays
  // fixed, and 12345678, with exactly p digits, stays fixed.
  for (const auto& c : cases)
    EXPECT_EQ(FormatGeneral(c.value, c.p, c.e), QString(c.want)) << c.name;
  // Infinities and NaN are written as words rather than digits.
  EXPECT_EQ(FormatGeneral(std::numeric_limits<long double>::infinity(), 8, 4), "INF");
  EXPECT_EQ(FormatGeneral(-std::numeric_limits<long double>::infinity(), 8, 4), "-INF");
  EXPECT_EQ(FormatGeneral(std::nanl(""), 8, 4), "NAN");
}

TEST(NumberText, FormatGeneralUnderComma) {
  TSeparatorScope comma(',');
  EXPECT_EQ(FormatGeneral(0.5L, 8, 4), "0,5");
  EXPECT_EQ(FormatGeneral(1234567.891L, 15, 0), "1234567,891");
  EXPECT_EQ(FormatGeneral(123456789, 8, 4), "1,2345679E0008");
}

TEST(NumberText, ReaderAcceptsOnlyNumbers) {
  struct Case {
    const char* name;
    QChar separator;
    const char* text;
    bool ok;
    long double want;
  };
  // Reading trims blanks and allows a sign, an exponent and a separator at either end. It rejects
  // the other separator, a lone separator, trailing junk and values out of range; each case runs
  // under its own separator.
  const Case cases[] = {
      {"blanks around", '.', " 2.5 ", true, 2.5L},
      {"sign and exponent", '.', "-1.5e-3", true, -0.0015L},
      {"upper exponent", '.', "+2E2", true, 200},
      {"leading separator", '.', ".5", true, 0.5L},
      {"trailing separator", '.', "5.", true, 5},
      {"comma under point", '.', "2,5", false, 0},
      {"comma under comma", ',', "2,5", true, 2.5L},
      {"point under comma", ',', "2.5", false, 0},
      {"empty", '.', "", false, 0},
      {"blank", '.', "  ", false, 0},
      {"two separators", '.', "1.2.3", false, 0},
      {"thousands", '.', "1,000", false, 0},
      {"exponent without digits", '.', "1e", false, 0},
      {"separator alone", '.', ".", false, 0},
      {"junk after", '.', "12abc", false, 0},
      {"overflow", '.', "1e99999", false, 0},
  };
  for (const auto& c : cases) {
    TSeparatorScope scope(c.separator);
    long double value = 0;
    EXPECT_EQ(TryReadNumber(QString::fromLatin1(c.text), value), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(value, c.want) << c.name;
    }
  }
}

TEST(NumberText, ReaderErrorNamesTheText) {
  TSeparatorScope point('.');
  try {
    ReadNumber(QStringLiteral("2,5"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2,5' is not a valid floating point value");
  }
  try {
    ReadInteger(QStringLiteral("clBlu"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'clBlu' is not a valid integer value");
  }
}

TEST(NumberText, IntegerReader) {
  struct Case {
    const char* text;
    bool ok;
    int64_t want;
  };
  // Integer text may be decimal, $ hex or 0x hex and padded with blanks; $FF000000 is read as
  // 4278190080 in the 64-bit result, while the eleven-digit 99999999999 is refused.
  const Case cases[] = {{"42", true, 42},
                        {"-7", true, -7},
                        {"$FF", true, 255},
                        {"0x1f", true, 31},
                        {"$FF000000", true, 0xFF000000LL},
                        {" 12 ", true, 12},
                        {"1.5", false, 0},
                        {"", false, 0},
                        {"$", false, 0},
                        {"12a", false, 0},
                        {"99999999999", false, 0}};
  for (const auto& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(TryReadInteger(QString::fromLatin1(c.text), value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.want) << c.text;
    }
  }
}

TEST(NumberText, RoundAndTruncate) {
  struct Case {
    long double value;
    int64_t round, truncate;
  };
  // RoundHalfEven sends exact halves to the even neighbour, so 2.5 gives 2, 3.5 gives 4, 0.5 gives
  // 0 and -2.5 gives -2; Truncate drops the fraction toward zero, so -0.7 gives 0.
  const Case cases[] = {{2.5L, 2, 2},    {3.5L, 4, 3}, {-2.5L, -2, -2}, {-3.5L, -4, -3},
                        {2.4999L, 2, 2}, {0.5L, 0, 0}, {1.5L, 2, 1},    {-0.7L, -1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.round) << static_cast<double>(c.value);
    EXPECT_EQ(Truncate(c.value), c.truncate) << static_cast<double>(c.value);
  }
}

TEST(NumberText, FixedDecimalsFollowTheSeparator) {
  TSeparatorScope comma(',');
  EXPECT_EQ(FormatFixed(2.5L, 3), "2,500");
  // -0.0001 rounds to zero at three decimals and prints without a minus sign; with zero decimals
  // no separator is written.
  EXPECT_EQ(FormatFixed(-0.0001L, 3), "0,000");
  EXPECT_EQ(FormatFixed(0.126L, 2), "0,13");
  EXPECT_EQ(FormatFixed(2.5L, 0), "2");
}
