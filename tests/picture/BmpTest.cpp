#include <gtest/gtest.h>

#include <QFileInfo>
#include <iterator>
#include <optional>

#include "base/AppError.h"
#include "picture/BitmapTestSupport.h"
#include "picture/formats/Bmp.h"

using namespace decodertest;

namespace {

const QString kBitmapError = QStringLiteral("Bitmap image is not valid");

// A bitmap file assembled field by field, so each case states only what it is about.
struct BmpFile {
  uint32_t headerSize = 40;
  int32_t width = 1;
  int32_t height = 1;
  int depth = 8;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  int planes = 1;
  std::vector<uint32_t> masks;  // after a 40-byte header, else inside the header
  QByteArray palette;
  QByteArray gap;  // bytes between the colour table and the pixels
  QByteArray pixels;
  bool pointAtPixels = true;  // false leaves the file header's pixel offset 0
};

QByteArray Build(const BmpFile& f) {
  QByteArray info;
  PutLE32(info, f.headerSize);
  if (f.headerSize == 12) {
    PutLE16(info, static_cast<uint32_t>(f.width));
    PutLE16(info, static_cast<uint32_t>(f.height));
    PutLE16(info, f.planes);
    PutLE16(info, f.depth);
  } else {
    PutLE32(info, static_cast<uint32_t>(f.width));
    PutLE32(info, static_cast<uint32_t>(f.height));
    PutLE16(info, f.planes);
    PutLE16(info, f.depth);
    if (f.headerSize >= 40) {
      PutLE32(info, f.compression);
      PutLE32(info, static_cast<uint32_t>(f.pixels.size()));
      PutLE32(info, 2835);
      PutLE32(info, 2835);
      PutLE32(info, f.colorsUsed);
      PutLE32(info, 0);
    }
    for (uint32_t m : f.masks) PutLE32(info, m);
    if (info.size() < static_cast<qsizetype>(f.headerSize))
      info.append(f.headerSize - info.size(), '\0');
  }
  const QByteArray body = info + f.palette + f.gap;
  QByteArray file("BM");
  PutLE32(file, static_cast<uint32_t>(14 + body.size() + f.pixels.size()));
  PutLE32(file, 0);
  PutLE32(file, f.pointAtPixels ? static_cast<uint32_t>(14 + body.size()) : 0);
  return file + body + f.pixels;
}

// Colour table entries, 4 bytes each (3 for the core header).
QByteArray Palette(std::initializer_list<TPixelBGR> colours, bool core = false) {
  QByteArray out;
  for (const TPixelBGR& c : colours) {
    out.append(static_cast<char>(c.Blue));
    out.append(static_cast<char>(c.Green));
    out.append(static_cast<char>(c.Red));
    if (!core) out.append('\0');
  }
  return out;
}

QByteArray GreyPalette(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i) out += Palette({Rgb(i * 20, i * 20, i * 20)});
  return out;
}

// Stored lines, bottom line first unless the case says top-down, each padded to 4 bytes.
QByteArray Lines(std::initializer_list<QByteArray> lines) {
  QByteArray out;
  for (QByteArray line : lines) {
    while (line.size() % 4 != 0) line.append('\0');
    out += line;
  }
  return out;
}

const TPixelBGR kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0),
                kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);

QByteArray OneBitTwoLines() {
  BmpFile f;
  f.width = 9;
  f.height = 2;
  f.depth = 1;
  f.palette = Palette({kBlack, kWhite});
  f.pixels = Lines({Bytes({0x80, 0x80}), Bytes({0x7F, 0x00})});
  return Build(f);
}

QByteArray CoreOneBit() {
  BmpFile f;
  f.headerSize = 12;
  f.width = 2;
  f.depth = 1;
  f.palette = Palette({kRed, kGreen}, true);
  f.pixels = Lines({Bytes({0x40})});
  return Build(f);
}

QByteArray Masked16BlueHigh() {
  BmpFile f;
  f.width = 3;
  f.depth = 16;
  f.compression = kCompressionBitFields;
  f.masks = {0x001F, 0x07E0, 0xF800};
  f.pixels = Lines({Bytes({0x1F, 0x00, 0x00, 0xF8, 0x00, 0x04})});
  return Build(f);
}

QByteArray RunLength8() {
  BmpFile f;
  f.width = 4;
  f.height = 3;
  f.compression = kCompressionRLE8;
  f.palette = GreyPalette(10);
  // A run of two, end of line, a move to column 1 of the top line, an absolute run of
  // three (padded), end of bitmap.
  f.pixels = Bytes({2, 5, 0, 0, 0, 2, 1, 1, 0, 3, 7, 8, 9, 0, 0, 1});
  return Build(f);
}

QByteArray RunLength4() {
  BmpFile f;
  f.width = 6;
  f.height = 2;
  f.depth = 4;
  f.compression = kCompressionRLE4;
  f.palette = GreyPalette(16);
  // Alternating run of five, end of line, absolute run of three nibbles, end of bitmap.
  f.pixels = Bytes({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1});
  return Build(f);
}

std::unique_ptr<TFastDIB> DecodeCorpus(const QString& relative) {
  return DecodeBmp(ReadFileBytes(CorpusPath(QStringLiteral("bmp/") + relative)));
}

}  // namespace

TEST(BmpDecoder, DecodesEachLayout) {
  struct Probe {
    int row, column;  // row counted from the bottom line
    TPixelBGR want;
  };
  struct Case {
    const char* name;
    QByteArray file;
    int width, height, depth;
    std::vector<Probe> probes;
  };
  auto file = [](auto&& edit) {
    BmpFile f;
    edit(f);
    return Build(f);
  };
  const TPixelBGR g100 = Rgb(100, 100, 100), g140 = Rgb(140, 140, 140), g180 = Rgb(180, 180, 180),
                  g20 = Rgb(20, 20, 20), g40 = Rgb(40, 40, 40);
  const Case cases[] = {
      {"1-bit line crossing a byte",
       OneBitTwoLines(),
       9,
       2,
       1,
       {{0, 0, kWhite},
        {0, 1, kBlack},
        {0, 8, kWhite},
        {1, 0, kBlack},
        {1, 1, kWhite},
        {1, 8, kBlack}}},
      {"4-bit odd width",
       file([](BmpFile& f) {
         f.width = 3;
         f.depth = 4;
         f.palette = Palette({kBlack, kRed, kGreen, kBlue});
         f.pixels = Lines({Bytes({0x12, 0x30})});
       }),
       3,
       1,
       4,
       {{0, 0, kRed}, {0, 1, kGreen}, {0, 2, kBlue}}},
      {"8-bit top-down stored bottom-up",
       file([](BmpFile& f) {
         f.width = 2;
         f.height = -2;
         f.palette = Palette({kBlack, kRed, kGreen});
         f.pixels = Lines({Bytes({1, 1}), Bytes({2, 2})});  // top line first
       }),
       2,
       2,
       8,
       {{0, 0, kGreen}, {1, 1, kRed}}},
      {"8-bit short colour table reads black past it",
       file([](BmpFile& f) {
         f.width = 2;
         f.colorsUsed = 2;
         f.palette = Palette({kRed, kGreen});
         f.pixels = Lines({Bytes({1, 5})});
       }),
       2,
       1,
       8,
       {{0, 0, kGreen}, {0, 1, kBlack}}},
      {"core header with 3-byte colours", CoreOneBit(), 2, 1, 1, {{0, 0, kRed}, {0, 1, kGreen}}},
      {"core header table cut short by the pixel offset",
       file([](BmpFile& f) {
         f.headerSize = 12;
         f.width = 2;
         f.palette = Palette({kRed, kGreen, kBlue}, true);
         f.pixels = Lines({Bytes({2, 0})});
       }),
       2,
       1,
       8,
       {{0, 0, kBlue}, {0, 1, kRed}}},
      {"2-bit widened to 4 bits",
       file([](BmpFile& f) {
         f.width = 5;
         f.depth = 2;
         f.palette = Palette({kBlack, kRed, kGreen, kBlue});
         f.pixels = Lines({Bytes({0x1B, 0x80})});
       }),
       5,
       1,
       4,
       {{0, 0, kBlack}, {0, 1, kRed}, {0, 2, kGreen}, {0, 3, kBlue}, {0, 4, kGreen}}},
      {"16-bit plain 5-5-5",
       file([](BmpFile& f) {
         f.width = 2;
         f.depth = 16;
         f.pixels = Lines({Bytes({0x00, 0x7C, 0x1F, 0x00})});
       }),
       2,
       1,
       16,
       {{0, 0, kRed}, {0, 1, kBlue}}},
      {"16-bit 5-6-5 masks kept",
       file([](BmpFile& f) {
         f.width = 2;
         f.depth = 16;
         f.compression = kCompressionBitFields;
         f.masks = {0xF800, 0x07E0, 0x001F};
         f.pixels = Lines({Bytes({0xE0, 0x07, 0x00, 0xF8})});
       }),
       2,
       1,
       16,
       {{0, 0, kGreen}, {0, 1, kRed}}},
      {"16-bit masks with blue highest are repacked",
       Masked16BlueHigh(),
       3,
       1,
       16,
       {{0, 0, kRed}, {0, 1, kBlue}, {0, 2, Rgb(0, 130, 0)}}},
      {"32-bit masks with red lowest",
       file([](BmpFile& f) {
         f.depth = 32;
         f.compression = kCompressionBitFields;
         f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
         f.pixels = Bytes({0x11, 0x22, 0x33, 0x00});
       }),
       1,
       1,
       32,
       {{0, 0, Rgb(0x11, 0x22, 0x33)}}},
      {"32-bit 10-bit channels keep their top 8 bits",
       file([](BmpFile& f) {
         f.depth = 32;
         f.compression = kCompressionBitFields;
         f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
         PutLE32(f.pixels, 0x3FF00000 | 0x200 << 10 | 0x001);
       }),
       1,
       1,
       32,
       {{0, 0, Rgb(255, 128, 0)}}},
      {"32-bit mask over the whole word",
       file([](BmpFile& f) {
         f.depth = 32;
         f.compression = kCompressionBitFields;
         f.masks = {0xFFFFFFFF, 0, 0};
         PutLE32(f.pixels, 0xAB123456);
       }),
       1,
       1,
       32,
       {{0, 0, Rgb(0xAB, 0, 0)}}},
      {"24-bit padded lines",
       file([](BmpFile& f) {
         f.height = 2;
         f.depth = 24;
         f.pixels = Lines({Bytes({1, 2, 3}), Bytes({4, 5, 6})});
       }),
       1,
       2,
       24,
       {{0, 0, Rgb(3, 2, 1)}, {1, 0, Rgb(6, 5, 4)}}},
      {"52-byte header carries the masks",
       file([](BmpFile& f) {
         f.headerSize = 52;
         f.depth = 32;
         f.compression = kCompressionBitFields;
         f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
         f.pixels = Bytes({0x33, 0x22, 0x11, 0x00});
       }),
       1,
       1,
       32,
       {{0, 0, Rgb(0x11, 0x22, 0x33)}}},
      {"alpha bit fields after a 40-byte header",
       file([](BmpFile& f) {
         f.depth = 32;
         f.compression = 6;
         f.masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
         f.pixels = Bytes({0x80, 0x33, 0x22, 0x11});
       }),
       1,
       1,
       32,
       {{0, 0, Rgb(0x11, 0x22, 0x33)}}},
      {"108-byte header",
       file([](BmpFile& f) {
         f.headerSize = 108;
         f.depth = 24;
         f.pixels = Lines({Bytes({1, 2, 3})});
       }),
       1,
       1,
       24,
       {{0, 0, Rgb(3, 2, 1)}}},
      {"124-byte header",
       file([](BmpFile& f) {
         f.headerSize = 124;
         f.depth = 24;
         f.pixels = Lines({Bytes({1, 2, 3})});
       }),
       1,
       1,
       24,
       {{0, 0, Rgb(3, 2, 1)}}},
      {"16-byte two-dimensional header",
       file([](BmpFile& f) {
         f.headerSize = 16;
         f.depth = 24;
         f.pixels = Lines({Bytes({1, 2, 3})});
       }),
       1,
       1,
       24,
       {{0, 0, Rgb(3, 2, 1)}}},
      {"64-byte two-dimensional header",
       file([](BmpFile& f) {
         f.headerSize = 64;
         f.palette = Palette({kRed, kGreen});
         f.colorsUsed = 2;
         f.pixels = Lines({Bytes({1})});
       }),
       1,
       1,
       8,
       {{0, 0, kGreen}}},
      {"pixels after a gap",
       file([](BmpFile& f) {
         f.width = 2;
         f.colorsUsed = 2;
         f.palette = Palette({kRed, kGreen});
         f.gap = QByteArray(6, '\xEE');
         f.pixels = Lines({Bytes({0, 1})});
       }),
       2,
       1,
       8,
       {{0, 0, kRed}, {0, 1, kGreen}}},
      {"run-length 8: runs, end of line, delta, absolute run",
       RunLength8(),
       4,
       3,
       8,
       {{0, 0, g100},
        {0, 1, g100},
        {0, 2, kBlack},
        {1, 0, kBlack},
        {2, 0, kBlack},
        {2, 1, g140},
        {2, 3, g180}}},
      {"run-length 4: alternating run and odd absolute run",
       RunLength4(),
       6,
       2,
       4,
       {{0, 0, g20},
        {0, 1, g40},
        {0, 4, g20},
        {0, 5, kBlack},
        {1, 0, Rgb(60, 60, 60)},
        {1, 2, g100},
        {1, 3, kBlack}}},
      {"run-length run past the line end is clipped",
       file([](BmpFile& f) {
         f.width = 2;
         f.height = 2;
         f.compression = kCompressionRLE8;
         f.palette = GreyPalette(4);
         f.pixels = Bytes({4, 3, 0, 1});
       }),
       2,
       2,
       8,
       {{0, 0, Rgb(60, 60, 60)}, {0, 1, Rgb(60, 60, 60)}, {1, 0, kBlack}}},
      {"run-length ending with the last line needs no end mark",
       file([](BmpFile& f) {
         f.compression = kCompressionRLE8;
         f.palette = GreyPalette(8);
         f.pixels = Bytes({1, 4, 0, 0});
       }),
       1,
       1,
       8,
       {{0, 0, Rgb(80, 80, 80)}}},
  };
  ExpectDecodedPictures(cases, DecodeBmp);
}

TEST(BmpDecoder, RepackedMasksUseTheBufferLayout) {
  const std::unique_ptr<TFastDIB> dib = DecodeBmp(Masked16BlueHigh());
  EXPECT_EQ(dib->BlueMask(), 0x001Fu);
  EXPECT_EQ(dib->GreenMask(), 0x07E0u);
  EXPECT_EQ(dib->RedMask(), 0xF800u);
  EXPECT_EQ(dib->RedBits, 5);
  EXPECT_EQ(dib->GreenBits, 6);
}

TEST(BmpDecoder, RefusesBrokenFiles) {
  struct Case {
    const char* name;
    QByteArray file;
    const char* reason;
  };
  auto file = [](auto&& edit) {
    BmpFile f;
    f.pixels = Lines({Bytes({0})});
    edit(f);
    return Build(f);
  };
  const Case cases[] = {
      {"empty file", QByteArray(), "truncated file header"},
      {"other signature", QByteArray("XM") + QByteArray(60, '\0'), "not a bitmap file"},
      {"header size 20", file([](BmpFile& f) { f.headerSize = 20; }), "unsupported header size"},
      {"zero width", file([](BmpFile& f) { f.width = 0; }), "invalid width"},
      {"negative width", file([](BmpFile& f) { f.width = -3; }), "invalid width"},
      {"zero height", file([](BmpFile& f) { f.height = 0; }), "invalid height"},
      {"two planes", file([](BmpFile& f) { f.planes = 2; }), "unsupported plane count"},
      {"3 bits per pixel", file([](BmpFile& f) { f.depth = 3; }), "unsupported bit count"},
      {"run-length 8 at 4 bits", file([](BmpFile& f) {
         f.depth = 4;
         f.compression = kCompressionRLE8;
       }),
       "does not match the depth"},
      {"bit fields at 24 bits", file([](BmpFile& f) {
         f.depth = 24;
         f.compression = kCompressionBitFields;
         f.masks = {0xFF0000, 0xFF00, 0xFF};
       }),
       "bit-field masks need 16 or 32 bits"},
      {"embedded JPEG", file([](BmpFile& f) { f.compression = 4; }), "JPEG and PNG"},
      {"unknown compression", file([](BmpFile& f) { f.compression = 9; }),
       "unsupported compression"},
      {"fax code in a two-dimensional header", file([](BmpFile& f) {
         f.headerSize = 64;
         f.compression = 3;
       }),
       "unsupported compression"},
      {"side past the budget", file([](BmpFile& f) { f.width = 40000; }), "too large"},
      {"area past the budget", file([](BmpFile& f) {
         f.width = 20000;
         f.height = -20000;
       }),
       "too large"},
      {"pixels missing", file([](BmpFile& f) {
         f.width = 4;
         f.height = 4;
       }),
       "truncated pixel data"},
      {"colour table past the end", file([](BmpFile& f) {
         f.colorsUsed = 256;
         f.palette = GreyPalette(2);
         f.pointAtPixels = false;
       }),
       "truncated colour table"},
      {"colour count past the end", file([](BmpFile& f) {
         f.depth = 24;
         f.colorsUsed = 0xFFFFFFFF;
         f.pointAtPixels = false;
       }),
       "truncated pixel data"},
      {"run-length data without end", file([](BmpFile& f) {
         f.height = 2;
         f.compression = kCompressionRLE8;
         f.pixels = Bytes({1, 0, 0, 0});
       }),
       "truncated run-length data"},
      {"run-length absolute run past the end", file([](BmpFile& f) {
         f.width = 8;
         f.compression = kCompressionRLE8;
         f.pixels = Bytes({0, 6, 1, 2});
       }),
       "truncated run-length data"},
      {"top-down run-length", file([](BmpFile& f) {
         f.height = -1;
         f.compression = kCompressionRLE8;
       }),
       "top-down"},
      {"gapped mask", file([](BmpFile& f) {
         f.depth = 16;
         f.compression = kCompressionBitFields;
         f.masks = {0xF00F, 0x00F0, 0x0F00};
         f.pixels = Lines({Bytes({0, 0})});
       }),
       "not contiguous"},
      {"empty masks", file([](BmpFile& f) {
         f.depth = 32;
         f.compression = kCompressionBitFields;
         f.masks = {0, 0, 0};
         f.pixels = Bytes({0, 0, 0, 0});
       }),
       "empty"},
  };
  for (const auto& c : cases) {
    try {
      DecodeBmp(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(kBitmapError + QStringLiteral(": ")))
          << c.name << ": " << e.what();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
    }
  }
}

TEST(BmpDecoder, TruncatedFilesAreRefusedWhole) {
  struct Case {
    const char* name;
    QByteArray file;
  };
  const Case cases[] = {
      {"1-bit", OneBitTwoLines()},
      {"core header", CoreOneBit()},
      {"16-bit repacked", Masked16BlueHigh()},
      {"run-length 8", RunLength8()},
      {"run-length 4", RunLength4()},
      {"corpus pal4rle", ReadFileBytes(CorpusPath("bmp/g/pal4rle.bmp"))},
      {"corpus pal8os2", ReadFileBytes(CorpusPath("bmp/g/pal8os2.bmp"))},
      {"corpus rgb16-565", ReadFileBytes(CorpusPath("bmp/g/rgb16-565.bmp"))},
      {"corpus rgb32bf", ReadFileBytes(CorpusPath("bmp/g/rgb32bf.bmp"))},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.file.isEmpty()) << c.name;
    EXPECT_EQ(CheckTruncations(c.file, DecodeBmp, kBitmapError), "") << c.name;
  }
}

// The suite's good files all show one 127 x 64 picture (a few other sizes): four colour
// bands (red, green, blue, grey-yellow) fading to black at the bottom, the top-left pixel
// pure red, and the black-outlined white letters "BMP" whose "B" outline starts at column
// 25, line 22 from the top, with the white stroke two columns right of it.
TEST(BmpCorpus, GoodFilesDecode) {
  struct Case {
    const char* file;
    int width, height, depth;
  };
  const Case cases[] = {
      {"pal1.bmp", 127, 64, 1},        {"pal1bg.bmp", 127, 64, 1},
      {"pal1wb.bmp", 127, 64, 1},      {"pal4.bmp", 127, 64, 4},
      {"pal4rle.bmp", 127, 64, 4},     {"pal8-0.bmp", 127, 64, 8},
      {"pal8.bmp", 127, 64, 8},        {"pal8nonsquare.bmp", 127, 32, 8},
      {"pal8os2.bmp", 127, 64, 8},     {"pal8rle.bmp", 127, 64, 8},
      {"pal8topdown.bmp", 127, 64, 8}, {"pal8v4.bmp", 127, 64, 8},
      {"pal8v5.bmp", 127, 64, 8},      {"pal8w124.bmp", 124, 61, 8},
      {"pal8w125.bmp", 125, 62, 8},    {"pal8w126.bmp", 126, 63, 8},
      {"rgb16-565.bmp", 127, 64, 16},  {"rgb16-565pal.bmp", 127, 64, 16},
      {"rgb16.bmp", 127, 64, 16},      {"rgb24.bmp", 127, 64, 24},
      {"rgb24pal.bmp", 127, 64, 24},   {"rgb32.bmp", 127, 64, 32},
      {"rgb32bf.bmp", 127, 64, 32},
  };
  const QStringList present = CorpusFiles(QStringLiteral("bmp/g"), QStringLiteral("*.bmp"));
  EXPECT_EQ(present.size(), static_cast<qsizetype>(std::size(cases))) << "a good file has no case";
  for (const auto& c : cases) {
    std::unique_ptr<TFastDIB> dib;
    try {
      dib = DecodeCorpus(QStringLiteral("g/") + c.file);
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.file << ": " << e.what();
      continue;
    }
    EXPECT_EQ(dib->Width(), c.width) << c.file;
    EXPECT_EQ(dib->Height(), c.height) << c.file;
    EXPECT_EQ(dib->BitsPerPixel(), c.depth) << c.file;
    if (c.width != 127 || c.height != 64) continue;
    auto fromTop = [&](int line, int column) {
      return Describe(dib->PixelAt(dib->RowCount - 1 - line, column));
    };
    const bool blueGreen = std::string(c.file) == "pal1bg.bmp";
    EXPECT_EQ(fromTop(22, 25), Describe(blueGreen ? Rgb(64, 64, 255) : kBlack)) << c.file;
    EXPECT_EQ(fromTop(22, 27), Describe(blueGreen ? Rgb(64, 255, 64) : kWhite)) << c.file;
    if (c.depth >= 4) {
      EXPECT_EQ(fromTop(0, 0), Describe(kRed)) << c.file;
    }
  }
}

TEST(BmpCorpus, EncodingsOfOnePictureAgree) {
  struct Case {
    const char* file;
    const char* reference;
    int tolerance;  // per channel, for fewer bits per channel
  };
  const Case cases[] = {
      {"g/pal1wb.bmp", "g/pal1.bmp", 0},          {"g/pal4rle.bmp", "g/pal4.bmp", 0},
      {"g/pal8-0.bmp", "g/pal8.bmp", 0},          {"g/pal8os2.bmp", "g/pal8.bmp", 0},
      {"g/pal8rle.bmp", "g/pal8.bmp", 0},         {"g/pal8topdown.bmp", "g/pal8.bmp", 0},
      {"g/pal8v4.bmp", "g/pal8.bmp", 0},          {"g/pal8v5.bmp", "g/pal8.bmp", 0},
      {"g/rgb24pal.bmp", "g/rgb24.bmp", 0},       {"g/rgb32.bmp", "g/rgb24.bmp", 0},
      {"g/rgb32bf.bmp", "g/rgb24.bmp", 0},        {"g/rgb16-565pal.bmp", "g/rgb16-565.bmp", 0},
      {"g/rgb16.bmp", "g/rgb24.bmp", 8},          {"g/rgb16-565.bmp", "g/rgb24.bmp", 8},
      {"q/pal8offs.bmp", "g/pal8.bmp", 0},        {"q/pal8os2sp.bmp", "g/pal8.bmp", 0},
      {"q/pal8os2v2.bmp", "g/pal8.bmp", 0},       {"q/pal8os2v2-16.bmp", "g/pal8.bmp", 0},
      {"q/pal8oversizepal.bmp", "g/pal8.bmp", 0}, {"q/rgb24largepal.bmp", "g/rgb24.bmp", 0},
      {"q/rgb24prof.bmp", "g/rgb24.bmp", 0},      {"q/rgb24lprof.bmp", "g/rgb24.bmp", 0},
      {"q/rgb32fakealpha.bmp", "g/rgb24.bmp", 0}, {"q/rgb32bf-xbgr.bmp", "g/rgb24.bmp", 0},
      {"q/rgb32h52.bmp", "g/rgb24.bmp", 0},       {"q/rgb32-111110.bmp", "g/rgb24.bmp", 1},
  };
  for (const auto& c : cases) {
    try {
      const std::unique_ptr<TFastDIB> dib = DecodeCorpus(c.file);
      const std::unique_ptr<TFastDIB> reference = DecodeCorpus(c.reference);
      EXPECT_EQ(ComparePictures(*dib, *reference, c.tolerance), "") << c.file;
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.file << ": " << e.what();
    }
  }
}

TEST(BmpCorpus, QuestionableAndBadFilesDecodeOrRefuse) {
  // Files a careful decoder must refuse; every other one may decode, safely.
  const QStringList refused = {"rgb24jpeg.bmp",     "rgb24png.bmp",   "badbitcount.bmp",
                               "badheadersize.bmp", "badplanes.bmp",  "badwidth.bmp",
                               "reallybig.bmp",     "rletopdown.bmp", "shortfile.bmp"};
  const QStringList files = CorpusFiles(QStringLiteral("bmp/q"), QStringLiteral("*.bmp")) +
                            CorpusFiles(QStringLiteral("bmp/b"), QStringLiteral("*.bmp"));
  EXPECT_GE(files.size(), 37);
  for (const QString& path : files) {
    const QString name = QFileInfo(path).fileName();
    try {
      const std::unique_ptr<TFastDIB> dib = DecodeBmp(ReadFileBytes(path));
      EXPECT_FALSE(refused.contains(name)) << name.toStdString() << " decoded";
      EXPECT_FALSE(dib->IsEmpty()) << name.toStdString();
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(refused.contains(name)) << name.toStdString() << ": " << e.what();
      EXPECT_TRUE(e.Message().startsWith(kBitmapError)) << name.toStdString();
    }
  }
}
