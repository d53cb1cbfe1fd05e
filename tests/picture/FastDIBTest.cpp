/*
 * Tests TFastDIB, the pixel buffer behind the picture code: its row layout per depth,
 * reallocation, channel widening, PixelAt reads for each layout, capture of top-down memory,
 * cloning, drawing through ToImage, allocation from a header block, refusal of unusable formats,
 * and ToStretchedImage against a QPainter stretch. Each test allocates with Allocate,
 * AllocateMasked or AllocateLike, writes raw bytes through Pixels or Rows, and reads back through
 * PixelAt, ToImage or the layout fields. Rows[0] is the bottom line of the picture and Rows follow
 * memory order, so the top line is the last row.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <random>
#include <vector>

#include "base/AppError.h"
#include "picture/FastDIB.h"

// Every row is padded to a multiple of four bytes, and RowGap is the padding. For example, 24-bit
// width 3 has 9 bytes of pixels, rounded up to 12 with a gap of 3. At 1 bit, width 5 fills one
// byte and pads to 4. At 4 bits, width 3 needs 2 bytes and pads to 4.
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
    // Rows[1] starts exactly one padded row after Pixels, so the rows are contiguous in memory
    // order.
    EXPECT_EQ(dib.Rows[1], dib.Pixels + c.rowBytes) << c.name;
  }
}

// The buffer survives only when width, height, depth and all three masks match. Changing any one
// of them gives fresh memory.
TEST(FastDIB, ReallocationKeepsPixelsOnlyForTheSameFormat) {
  struct Case {
    const char* name;
    int width, height, depth, blue, green, red;
    bool kept;
  };
  const Case cases[] = {
      {"same format", 4, 3, 16, 5, 6, 5, true},   {"other width", 5, 3, 16, 5, 6, 5, false},
      {"other height", 4, 2, 16, 5, 6, 5, false}, {"other depth", 4, 3, 24, 0, 0, 0, false},
      {"other masks", 4, 3, 16, 5, 5, 5, false},
  };
  for (const auto& c : cases) {
    TFastDIB dib;
    dib.AllocateMasked(4, 3, 16, 5, 6, 5);
    // Marks every byte, padding included, so the next line can tell reused memory from new memory.
    std::memset(dib.Pixels, 0x5A, dib.ImageSize());
    dib.AllocateMasked(c.width, c.height, c.depth, c.blue, c.green, c.red);
    // Pixels[0] still holding the marker shows that the old memory was kept.
    EXPECT_EQ(dib.Pixels[0] == 0x5A, c.kept) << c.name;
    EXPECT_EQ(dib.Width(), c.width) << c.name;
    EXPECT_EQ(dib.BitsPerPixel(), c.depth) << c.name;
  }
}

// The expected values repeat the value's bits until eight are filled. For example, 5 in 3 bits is
// 101, giving 10110110 = 182, and 16 in 5 bits gives 10000100 = 132. With 0 bits the value passes
// through unchanged (77).
TEST(FastDIB, ExpandChannelWidensToEightBits) {
  struct Case {
    uint32_t value;
    int bits;
    int want;
  };
  const Case cases[] = {{16, 5, 132}, {31, 5, 255},  {63, 6, 255}, {1, 1, 255},
                        {0, 1, 0},    {2, 2, 170},   {5, 3, 182},  {9, 4, 153},
                        {64, 7, 129}, {200, 8, 200}, {77, 0, 77}};
  for (const auto& c : cases)
    EXPECT_EQ(TFastDIB::ExpandChannel(c.value, c.bits), c.want)
        << c.value << " in " << c.bits << " bits";
}

// 16-bit words are little-endian, so {0x00, 0xF8} is 0xF800, the full 5-bit red field, which reads
// as 255. Zero masks on a 16-bit picture read as 5-5-5, so word 0x0010 is blue 16, which reads as
// 132.
TEST(FastDIB, PixelAtPerLayout) {
  struct Case {
    const char* name;
    int depth, blue, green, red;
    std::vector<uint8_t> row;
    int column;
    TPixelBGR want;
  };
  const Case cases[] = {
      {"5-6-5 white", 16, 5, 6, 5, {0xFF, 0xFF}, 0, {255, 255, 255}},
      {"5-6-5 red", 16, 5, 6, 5, {0x00, 0xF8}, 0, {0, 0, 255}},
      {"5-5-5 blue 16", 16, 0, 0, 0, {0x10, 0x00}, 0, {132, 0, 0}},
      {"plain 32 ignores the fourth byte",
       32,
       0,
       0,
       0,
       {1, 2, 3, 0xFF, 4, 5, 6, 0x7F},
       1,
       {4, 5, 6}},
      {"32 with 8-8-8 masks", 32, 8, 8, 8, {1, 2, 3, 0xFF}, 0, {1, 2, 3}},
      {"24 second pixel", 24, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 1, {4, 5, 6}},
      {"1 bit column 0 is the top bit", 1, 0, 0, 0, {0x80, 0x00}, 0, {9, 9, 9}},
      {"1 bit column 8 is the top bit of byte 1", 1, 0, 0, 0, {0x7F, 0x80}, 8, {9, 9, 9}},
      {"1 bit column 7", 1, 0, 0, 0, {0xFE, 0xFF}, 7, {0, 0, 0}},
      {"4 bit odd column is the low nibble", 4, 0, 0, 0, {0x01, 0x10}, 1, {9, 9, 9}},
      {"8 bit index", 8, 0, 0, 0, {0, 1}, 1, {9, 9, 9}},
  };
  for (const auto& c : cases) {
    TFastDIB dib;
    dib.AllocateMasked(16, 1, c.depth, c.blue, c.green, c.red);
    // Sixteen pixels of any depth leave room in row 0 for the longest case row of 8 bytes.
    std::memcpy(dib.Pixels, c.row.data(), c.row.size());
    // Only entry 1 is set, so {9, 9, 9} proves that index 1 was read and {0, 0, 0} proves that
    // index 0 was read.
    if (c.depth <= 8) dib.Palette[1] = {9, 9, 9, 0};  // wider pixels keep masks there
    EXPECT_EQ(dib.PixelAt(0, c.column), c.want) << c.name;
  }
}

// A negative height allocates top-down memory. CaptureBitmap turns it over so that row 0 becomes
// the line stored last.
TEST(FastDIB, TopDownCaptureReadsBottomUp) {
  TFastDIB section;
  section.Allocate(2, -3, 24);  // memory starts with the top line
  // Marks the blue of column 0 with 10, 11 and 12 in memory order.
  for (int line = 0; line < 3; ++line) section.Rows[line][0] = static_cast<uint8_t>(10 + line);
  TFastDIB dib;
  dib.CaptureBitmap(section);
  EXPECT_EQ(dib.Height(), 3);
  EXPECT_EQ(dib.PixelAt(0, 0).Blue, 12) << "row 0 is the bottom line";
  EXPECT_EQ(dib.PixelAt(2, 0).Blue, 10);

  section.CaptureBitmap(section);  // its own rows: turned over in place, not freed
  EXPECT_EQ(section.Height(), 3);
  EXPECT_EQ(section.PixelAt(0, 0).Blue, 12);
}

// At 4 bits the high nibble is column 0, so 0x50 puts index 5 there.
TEST(FastDIB, CloneCarriesThePalette) {
  TFastDIB dib;
  dib.Allocate(9, 2, 4);
  dib.Palette[5] = {10, 20, 30, 0};
  dib.PushPalette();
  dib.Pixels[0] = 0x50;
  TFastDIB clone;
  clone.CloneFrom(dib, true);
  EXPECT_EQ(clone.PixelAt(0, 0), (TPixelBGR{10, 20, 30}));
  EXPECT_EQ(clone.ToImage().pixel(0, 1), qRgb(30, 20, 10)) << "draws the same colour";
  clone.CloneFrom(clone, true);  // a clone of itself keeps its pixels
  EXPECT_EQ(clone.PixelAt(0, 0), (TPixelBGR{10, 20, 30}));
}

TEST(FastDIB, ToImageShowsTheTopLineFirst) {
  TFastDIB dib;
  dib.Allocate(2, 2, 24);
  // With two bottom-up rows, Rows[1] is the top line, and byte 2 of a BGR pixel is red.
  dib.Rows[1][2] = 200;  // top line, red of column 0
  EXPECT_EQ(dib.ToImage().pixel(0, 0), qRgb(200, 0, 0));
}

// The 5-6-5 source gives green 6 bits, and red is shifted past 5 blue and 6 green bits, so
// RedShift is 11 and RedMask is 0xF800.
TEST(FastDIB, AllocateLikeTakesBitCountsFromMasks) {
  TFastDIB source;
  source.AllocateMasked(3, 3, 16, 5, 6, 5);
  TBitmapInfo block = source.Header;
  block.Header.Compression = kCompressionRLE8;  // dropped: the buffer is uncompressed
  TFastDIB dib;
  dib.AllocateLike(block);
  EXPECT_EQ(dib.Compression(), kCompressionRGB);

  block = source.Header;
  TFastDIB masked;
  masked.AllocateLike(block);
  EXPECT_EQ(masked.GreenBits, 6);
  EXPECT_EQ(masked.RedShift, 11);
  EXPECT_EQ(masked.RedMask(), 0xF800u);
}

// Every case declares bit fields. Each must throw EInvalidGraphic from AllocateLike before
// anything is allocated.
TEST(FastDIB, RefusesUnusableFormats) {
  struct Case {
    const char* name;
    int width, height, depth;
    uint32_t red, green, blue;
  };
  const Case cases[] = {
      {"masks wider than a 16-bit pixel", 4, 4, 16, 0xFFFF0000u, 0xFF00u, 0xFFu},
      {"masks past 32 bits", 4, 4, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"blue and green fill 32 bits", 4, 4, 32, 0, 0xFFFF0000u, 0xFFFFu},
      {"depth 7", 4, 4, 7, 0, 0, 0},
      {"no width", 0, 4, 24, 0, 0, 0},
      {"side past the limit", 40000, 1, 24, 0, 0, 0},
      {"too many pixels", 20000, 20000, 8, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TBitmapInfo block{};
    block.Header.Size = 40;
    block.Header.Width = c.width;
    block.Header.Height = c.height;
    block.Header.BitsPerPixel = static_cast<uint16_t>(c.depth);
    block.Header.Compression = kCompressionBitFields;
    const uint32_t masks[] = {c.red, c.green, c.blue};
    // The masks go into Colors in red, green, blue order.
    std::memcpy(block.Colors, masks, sizeof(masks));
    TFastDIB dib;
    EXPECT_THROW(dib.AllocateLike(block), EInvalidGraphic) << c.name;
  }
}

TEST(FastDIB, StretchedImageIsWhatAPainterStretchShows) {
  // The plot's back image is built from the buffer at the plot's size; it must show exactly
  // what stretching the whole picture into the plot without smoothing shows.
  struct Case {
    const char* name;
    int depth, width, height, targetWidth, targetHeight;
    bool masks565;
  };
  const Case cases[] = {
      {"32-bit reduced", 32, 601, 409, 213, 117, false},
      {"32-bit enlarged", 32, 37, 29, 213, 117, false},
      {"32-bit same size", 32, 64, 48, 64, 48, false},
      {"32-bit one more", 32, 99, 33, 100, 34, false},
      {"24-bit reduced", 24, 603, 401, 211, 119, false},
      {"8-bit reduced", 8, 300, 200, 97, 61, false},
      {"4-bit reduced", 4, 301, 203, 97, 61, false},
      {"1-bit reduced", 1, 333, 222, 101, 71, false},
      {"16-bit 5-6-5 reduced", 16, 250, 180, 91, 66, true},
  };
  // A fixed seed gives the same palettes and pixels on every run.
  std::mt19937 random(11);
  for (const Case& c : cases) {
    TFastDIB dib;
    if (c.masks565)
      dib.AllocateMasked(c.width, c.height, c.depth, 5, 6, 5);
    else
      dib.Allocate(c.width, c.height, c.depth);
    // Palette depths fill all of their 2, 16 or 256 entries. For wider depths the bound is 0, so
    // no entry is written.
    for (int i = 0; i < (c.depth <= 8 ? (1 << c.depth) : 0); ++i)
      dib.Palette[i] = TRGBQuad{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                static_cast<uint8_t>(random()), 0};
    // Pushes the new entries so that ToImage draws with them.
    if (c.depth <= 8) dib.PushPalette();
    // Fills the whole buffer, row padding included.
    for (uint32_t i = 0; i < dib.ImageSize(); ++i) dib.Pixels[i] = static_cast<uint8_t>(random());

    // This reference image is white-filled and stretched without smoothing, so QPainter samples
    // the nearest source pixel.
    QImage painted(c.targetWidth, c.targetHeight, QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, c.targetWidth, c.targetHeight),
                      dib.ToImage().convertToFormat(QImage::Format_RGB32));
    painter.end();
    const QImage stretched = dib.ToStretchedImage(c.targetWidth, c.targetHeight);
    ASSERT_EQ(stretched.size(), painted.size()) << c.name;
    // Requires an exact match: even one differing pixel fails the case.
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x)
        differing += stretched.pixel(x, y) != painted.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.name;
  }
}
