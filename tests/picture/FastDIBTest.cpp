#include <gtest/gtest.h>

#include "app/AppError.h"
#include "picture/FastDIB.h"

TEST(FastDIB, RowLayoutPerDepth) {
  struct Case {
    const char* name;
    int width, depth, rowBytes, rowGap;
  };
  const Case cases[] = {{"24-bit width 3", 3, 24, 12, 3},
                        {"1-bit width 5", 5, 1, 4, 3},
                        {"4-bit width 3", 3, 4, 4, 2},
                        {"16-bit width 10", 10, 16, 20, 0},
                        {"32-bit width 7", 7, 32, 28, 0}};
  for (const auto& c : cases) {
    TFastDIB dib;
    dib.Allocate(c.width, 2, c.depth);
    EXPECT_EQ(dib.RowBytes, c.rowBytes) << c.name;
    EXPECT_EQ(dib.RowGap, c.rowGap) << c.name;
    EXPECT_EQ(dib.ImageSize(), static_cast<uint32_t>(c.rowBytes * 2)) << c.name;
    EXPECT_EQ(dib.Rows[1], dib.Pixels + c.rowBytes) << c.name;
  }
}
