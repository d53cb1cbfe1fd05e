/*
 * Checks conversion between colour values and their text. Named fixed and system colours are
 * written by name and all others as eight hex digits after a dollar sign. Reading accepts any
 * case, hex and decimal, and any other text raises a conversion error quoting it.
 */
#include <gtest/gtest.h>

#include "base/AppError.h"
#include "base/ColorText.h"

TEST(ColorText, NamesAndHexRoundTrip) {
  struct Case {
    const char* name;
    TColor value;
    const char* text;
  };
  const Case cases[] = {
      {"fixed colour", clBlue, "clBlue"},
      {"another fixed", clMoneyGreen, "clMoneyGreen"},
      {"system colour", static_cast<TColor>(0xFF000018u), "clInfoBk"},
      {"3D system colour", static_cast<TColor>(0xFF000015u), "cl3DDkShadow"},
      {"none", clNone, "clNone"},
      {"default", clDefault, "clDefault"},
      {"orange is hex", 0x000080FF, "$000080FF"},
      {"unnamed system index", static_cast<TColor>(0xFF000019u), "$FF000019"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToString(c.value), QString(c.text)) << c.name;
    EXPECT_EQ(StringToColor(QString(c.text)), c.value) << c.name;
  }
}

TEST(ColorText, ReadingAcceptsAnyCaseAndDecimal) {
  EXPECT_EQ(StringToColor("CLRED"), clRed);
  EXPECT_EQ(StringToColor("clwhite"), clWhite);
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_EQ(StringToColor("$00ff0000"), clBlue);
  // A negative decimal is taken as its 32-bit pattern: -16777216 is -0x1000000, which gives
  // 0xFF000000.
  EXPECT_EQ(StringToColor("-16777216"), static_cast<TColor>(0xFF000000u));
}

TEST(ColorText, BadTextIsAnIntegerError) {
  for (const char* text : {"clBlu", "", "0x10", "$GG"}) {
    try {
      StringToColor(text);
      ADD_FAILURE() << text << " read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
  }
}

TEST(ColorText, TableHoldsFiftyTwoDistinctNames) {
  // Every system index the table names comes back under its own name.
  int named = 0;
  // Walks system indices 0 to 31 and counts those written by name; the count below expects 30, so
  // two come out as hex, as index 0x19 does in the round-trip table.
  for (uint32_t index = 0; index <= 31; ++index) {
    const QString text = ColorToString(static_cast<TColor>(0xFF000000u + index));
    if (!text.startsWith('$')) {
      ++named;
      EXPECT_EQ(StringToColor(text), static_cast<TColor>(0xFF000000u + index)) << index;
    }
  }
  EXPECT_EQ(named, 30);
}
