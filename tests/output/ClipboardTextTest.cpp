/*
 * Checks that ClipboardText writes each point as X, a tab, Y and CR LF, in series order. The
 * regional decimal separator comes from TSeparatorScope, and exponents are written short, as 1E-5
 * and 2.5E20. 0.1 + 0.2 prints as 0.3, and an empty series gives empty text.
 */
#include "output/ClipboardText.h"

#include <gtest/gtest.h>

#include <utility>

#include "TestSupport.h"
#include "base/NumberText.h"

TEST(ClipboardText, FifteenDigitsTabsAndCrLf) {
  struct Case {
    const char* name;
    QChar regional;
    TPointSeries series;
    const char* want;
  };
  const Case cases[] = {
      {"two points", '.', Series({{0.5, 1234567.891}, {1, 0.00001}}),
       "0.5\t1234567.891\r\n1\t1E-5\r\n"},
      {"regional comma", ',', Series({{0.5, 1234567.891}, {1, 0.00001}}),
       "0,5\t1234567,891\r\n1\t1E-5\r\n"},
      {"large, negative and rounded", '.', Series({{2.5e20, -2.5}, {0.1 + 0.2, 123456789}}),
       "2.5E20\t-2.5\r\n0.3\t123456789\r\n"},
      {"series order, not X order", '.', Series({{3, 0}, {1, 0}}), "3\t0\r\n1\t0\r\n"},
      {"empty", '.', TPointSeries{}, ""},
  };
  for (const Case& c : cases) {
    TSeparatorScope scope(c.regional);
    EXPECT_EQ(ClipboardText(c.series), QString::fromLatin1(c.want)) << c.name;
  }
}
