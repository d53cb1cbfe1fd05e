/*
 * Tests TScanAssembler. Each frame is announced by BeginFrame, its bytes arrive through Feed in
 * chunks of any size, and EndFrame closes it. Once Complete is true, TakePicture hands over the
 * QImage. The cases cover gray and colour frames at 1, 8 and 16 bits, three-pass frames that carry
 * one channel each, hand scans whose line count is -1 (unknown), and frames that must raise
 * EInvalidGraphic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/AppError.h"
#include "picture/FastDIB.h"
#include "picture/ScanAssembler.h"

namespace {

using Bytes = std::vector<uint8_t>;
using F = TScanFrameFormat;

// Expected pixels as QRgb values with full alpha.
constexpr QRgb kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Fields in TScanFrame's order: format, last, bytesPerLine, width, lines, depth. last marks the
// final frame of a picture.
TScanFrame Frame(F format, int width, int lines, int depth, int bytesPerLine, bool last = true) {
  return TScanFrame{format, last, bytesPerLine, width, lines, depth};
}

// Samples of 16 bits as the scanner sends them: in this machine's byte order.
Bytes Host16(std::initializer_list<uint16_t> samples) {
  // memcpy keeps each sample's bytes as this machine stores them, so the high-byte checks hold on
  // either byte order.
  Bytes out(samples.size() * 2);
  size_t i = 0;
  for (uint16_t s : samples) std::memcpy(out.data() + 2 * i++, &s, 2);
  return out;
}

struct Scan {
  std::vector<TScanFrame> frames;
  std::vector<Bytes> data;  // one per frame
};

// Runs the frames through an assembler, feeding chunkSize bytes at a time (0: all at once).
QImage Assemble(const Scan& scan, size_t chunkSize) {
  TScanAssembler assembler;
  for (size_t f = 0; f < scan.frames.size(); ++f) {
    assembler.BeginFrame(scan.frames[f]);
    const Bytes& d = scan.data[f];
    // With chunkSize 0 the frame goes in one call; otherwise the last piece is clipped, e.g. 8
    // bytes in chunks of 5 go as 5 then 3.
    const size_t step = chunkSize == 0 ? d.size() : chunkSize;
    for (size_t at = 0; at < d.size(); at += step)
      assembler.Feed(d.data() + at, std::min(step, d.size() - at));
    assembler.EndFrame();
  }
  EXPECT_TRUE(assembler.Complete());
  return assembler.TakePicture();
}

std::vector<QRgb> PixelsOf(const QImage& picture) {
  std::vector<QRgb> out;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) out.push_back(picture.pixel(x, y));
  return out;
}

}  // namespace

TEST(ScanAssembler, ConvertsEveryFrameKindAndDepth) {
  struct Case {
    const char* name;
    Scan scan;
    QImage::Format format;
    int width;
    std::vector<QRgb> want;  // top line first
  };
  const QRgb g12 = qRgb(0x12, 0x12, 0x12);
  // Gray 1-bit: 0xA0 = 10100000 makes pixels 0 and 2 black, 0x40 makes pixel 9 black, and 0xEE
  // falls outside the 10-pixel line. Colour 1-bit sends one red, one green and one blue byte per 8
  // pixels, and there 1 means full channel. So the second group's 0x40, 0x40, 0x40 turns pixel 9
  // white.
  const Case cases[] = {
      {"gray 1-bit, 1 is black, padded line",
       {{Frame(F::Gray, 10, 1, 1, 3)}, {{0xA0, 0x40, 0xEE}}},
       QImage::Format_Mono,
       10,
       {kBlack, kWhite, kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}},
      {"gray 8-bit, two padded lines",
       {{Frame(F::Gray, 3, 2, 8, 4)}, {{0x00, 0x12, 0xFF, 0x99, 0xFF, 0x00, 0x12, 0x99}}},
       QImage::Format_Grayscale8,
       3,
       {kBlack, g12, kWhite, kWhite, kBlack, g12}},
      {"gray 16-bit keeps the high byte",
       {{Frame(F::Gray, 3, 1, 16, 6)}, {Host16({0x12FF, 0xFF00, 0x00FF})}},
       QImage::Format_Grayscale8,
       3,
       {g12, kWhite, kBlack}},
      {"colour 1-bit, channel bytes per 8 pixels",
       {{Frame(F::RGB, 10, 1, 1, 6)}, {{0x80, 0x40, 0x01, 0x40, 0x40, 0x40}}},
       QImage::Format_RGB888,
       10,
       {kRed, kGreen, kBlack, kBlack, kBlack, kBlack, kBlack, kBlue, kBlack, kWhite}},
      {"colour 8-bit",
       {{Frame(F::RGB, 2, 1, 8, 8)}, {{0xFF, 0x00, 0x00, 0x01, 0x02, 0x03, 0x77, 0x77}}},
       QImage::Format_RGB888,
       2,
       {kRed, qRgb(1, 2, 3)}},
      {"colour 16-bit keeps the high bytes",
       {{Frame(F::RGB, 2, 1, 16, 12)}, {Host16({0x00FF, 0xFFFF, 0x0100, 0x0200, 0x03FF, 0x0400})}},
       QImage::Format_RGB888,
       2,
       {qRgb(0, 255, 1), qRgb(2, 3, 4)}},
      {"three-pass 8-bit in blue, green, red order",
       {{Frame(F::Blue, 2, 1, 8, 2, false), Frame(F::Green, 2, 1, 8, 2, false),
         Frame(F::Red, 2, 1, 8, 2)},
        {{0x03, 0xFF}, {0x02, 0x00}, {0x01, 0x00}}},
       QImage::Format_RGB888,
       2,
       {qRgb(1, 2, 3), kBlue}},
      {"three-pass 16-bit",
       {{Frame(F::Red, 1, 1, 16, 2, false), Frame(F::Green, 1, 1, 16, 2, false),
         Frame(F::Blue, 1, 1, 16, 2)},
        {Host16({0x10FF}), Host16({0x2000}), Host16({0x3080})}},
       QImage::Format_RGB888,
       1,
       {qRgb(0x10, 0x20, 0x30)}},
      {"three-pass 1-bit",
       {{Frame(F::Red, 3, 1, 1, 1, false), Frame(F::Green, 3, 1, 1, 1, false),
         Frame(F::Blue, 3, 1, 1, 1)},
        {{0xA0}, {0x20}, {0x40}}},
       QImage::Format_RGB888,
       3,
       {kRed, kBlue, qRgb(255, 255, 0)}},
  };
  for (const auto& c : cases) {
    // Chunks of 1 and 5 bytes split lines, and 16-bit samples, across Feed calls.
    for (size_t chunk : {size_t{0}, size_t{1}, size_t{5}}) {
      const QImage picture = Assemble(c.scan, chunk);
      EXPECT_EQ(picture.format(), c.format) << c.name << ", chunk " << chunk;
      EXPECT_EQ(picture.width(), c.width) << c.name << ", chunk " << chunk;
      EXPECT_EQ(PixelsOf(picture), c.want) << c.name << ", chunk " << chunk;
    }
  }
}

TEST(ScanAssembler, HandScannerTakesTheLinesThatArrive) {
  struct Case {
    const char* name;
    int lines;    // whole lines sent
    int partial;  // bytes of a last, unfinished line
  };
  const Case cases[] = {
      {"three lines", 3, 0}, {"a cut-off last line", 3, 1}, {"past the first allocation", 600, 0}};
  for (const auto& c : cases) {
    Bytes data;
    // Each 2-byte line holds its index (mod 256) and 7, so the last line can be recognised.
    for (int y = 0; y < c.lines; ++y) data.insert(data.end(), {static_cast<uint8_t>(y), 7});
    data.insert(data.end(), static_cast<size_t>(c.partial), 0xFF);
    // Lines -1 marks a hand scan. A partial last line is dropped, so the height must equal the
    // whole lines sent.
    const QImage picture = Assemble({{Frame(F::Gray, 2, -1, 8, 2)}, {data}}, 4096);
    ASSERT_EQ(picture.height(), c.lines) << c.name;
    const int last = c.lines - 1;
    EXPECT_EQ(qGray(picture.pixel(0, last)), last % 256) << c.name;
    EXPECT_EQ(qGray(picture.pixel(1, last)), 7) << c.name;
  }
}

TEST(ScanAssembler, ThreePassHandScanTakesItsLengthFromTheFirstFrame) {
  // The red frame fixes 3 lines, and green's two extra bytes are not used.
  const Bytes red = {1, 2, 3}, green = {4, 5, 6, 9, 9}, blue = {7, 8, 9};
  const QImage picture =
      Assemble({{Frame(F::Red, 1, -1, 8, 1, false), Frame(F::Green, 1, -1, 8, 1, false),
                 Frame(F::Blue, 1, -1, 8, 1)},
                {red, green, blue}},
               0);
  ASSERT_EQ(picture.height(), 3);
  EXPECT_EQ(picture.pixel(0, 2), qRgb(3, 6, 9));
}

TEST(ScanAssembler, IgnoresDataPastTheAnnouncedLines) {
  // Only the first 2 bytes fill the single announced line; the three 200s are dropped.
  const QImage picture = Assemble({{Frame(F::Gray, 2, 1, 8, 2)}, {{5, 6, 200, 200, 200}}}, 0);
  ASSERT_EQ(picture.height(), 1);
  EXPECT_EQ(qGray(picture.pixel(1, 0)), 6);
}

TEST(ScanAssembler, RefusesFramesThatCannotMakeAPicture) {
  struct Case {
    const char* name;
    std::vector<TScanFrame> frames;
    std::vector<Bytes> data;
  };
  // RGB at 8 bits and width 4 needs 12 bytes a line, so 11 is short. 4 bytes make only 2 of 3
  // announced lines. One byte is less than a 2-byte hand-scan line. The multi-frame cases fail as
  // soon as a frame clashes with earlier ones.
  const Case cases[] = {
      {"depth 4", {Frame(F::Gray, 2, 1, 4, 1)}, {{0}}},
      {"no lines", {Frame(F::Gray, 2, 0, 8, 2)}, {{}}},
      {"negative lines other than unknown", {Frame(F::Gray, 2, -2, 8, 2)}, {{}}},
      {"no pixels", {Frame(F::Gray, 0, 1, 8, 0)}, {{}}},
      {"side past the budget", {Frame(F::Gray, 40000, 1, 8, 40000)}, {{}}},
      {"area past the budget", {Frame(F::Gray, 30000, 30000, 8, 30000)}, {{}}},
      {"line shorter than its samples", {Frame(F::RGB, 4, 1, 8, 11)}, {{}}},
      {"huge line padding", {Frame(F::Gray, 4, 1, 8, 1 << 30)}, {{}}},
      {"fewer lines than announced", {Frame(F::Gray, 2, 3, 8, 2)}, {{1, 2, 3, 4}}},
      {"hand scan without a line", {Frame(F::Gray, 2, -1, 8, 2)}, {{1}}},
      {"frame after a gray picture",
       {Frame(F::Gray, 1, 1, 8, 1), Frame(F::Red, 1, 1, 8, 1)},
       {{1}, {1}}},
      {"channel twice",
       {Frame(F::Red, 1, 1, 8, 1, false), Frame(F::Red, 1, 1, 8, 1, false)},
       {{1}, {1}}},
      {"channel of another width",
       {Frame(F::Red, 1, 1, 8, 1, false), Frame(F::Green, 2, 1, 8, 2, false)},
       {{1}, {1, 1}}},
      {"channel of another length",
       {Frame(F::Red, 1, 1, 8, 1, false), Frame(F::Green, 1, 2, 8, 1, false)},
       {{1}, {1, 1}}},
      {"last frame before all channels",
       {Frame(F::Red, 1, 1, 8, 1, false), Frame(F::Green, 1, 1, 8, 1, true)},
       {{1}, {1}}},
  };
  for (const auto& c : cases) {
    TScanAssembler assembler;
    EXPECT_THROW(
        {
          for (size_t f = 0; f < c.frames.size(); ++f) {
            assembler.BeginFrame(c.frames[f]);
            assembler.Feed(c.data[f].data(), c.data[f].size());
            assembler.EndFrame();
          }
        },
        EInvalidGraphic)
        << c.name;
  }
}

TEST(ScanAssembler, HandScanStopsAtThePictureBudget) {
  // A widest 1-bit line: the budget allows 4096 such lines, in 16 MiB.
  const int width = 32767, lineBytes = 4096;
  // Integer division gives the whole lines that fit the budget; one more line must throw.
  const int64_t maxLines = kMaxPicturePixels / width;
  TScanAssembler assembler;
  assembler.BeginFrame(Frame(F::Gray, width, -1, 1, lineBytes));
  const Bytes line(lineBytes, 0x55);
  for (int64_t y = 0; y < maxLines; ++y) assembler.Feed(line.data(), line.size());
  EXPECT_THROW(assembler.Feed(line.data(), line.size()), EInvalidGraphic);
}
