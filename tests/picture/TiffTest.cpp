/*
 * Tests the TIFF decoder against files that libtiff writes from plain sample values. MakeTiff
 * turns a TiffSpec into file bytes inside a temporary directory, Spec and RgbSix fill in common
 * specs, and WithDeclaredSize patches the size tags of a written file. The tests cover bit depths,
 * photometric kinds, compressions, strips against tiles, orientation tags, corpus files and
 * damaged input. Each decoded picture is checked for size, bits per pixel and the BGR values read
 * back through TopPixel.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QTemporaryDir>
#include <vector>

#include "picture/DecoderTestSupport.h"
#include "picture/formats/Tiff.h"

namespace {

// Every damaged file below except the one past the pixel budget must fail with a message that
// starts with this text.
const QString kTiffError =
    QStringLiteral("Cannot load image. Invalid or unexpected TIFF image format.");

// The defaults describe a 3 × 2, 8-bit gray, uncompressed, top-left picture written in strips.
struct TiffSpec {
  int width = 3, height = 2;
  uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
  uint16_t fillOrder = FILLORDER_MSB2LSB, extra = 0;  // extra: 1 when the last sample is alpha
  uint32_t tile = 0;                                  // tile side; 0 writes strips
  // MakeTiff reads width × height × samples entries from this vector, and each value must fit in
  // bits.
  std::vector<uint16_t> samples16;                    // row-major samples
  // The vector holds 3 × 2^bits entries, split into three equal channel arrays.
  std::vector<uint16_t> colorMap;                     // red, green, blue runs of 2^bits
};

// A TIFF written by the reference library from plain samples.
QByteArray MakeTiff(const TiffSpec& spec) {
  // QTemporaryDir deletes its directory when dir goes out of scope, which happens after the file
  // has been read back at the end.
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.tif")));
  TIFF* tiff = TIFFOpen(path.constData(), "w");
  // An empty result means the file could not be written, and callers treat that as failure.
  if (tiff == nullptr) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, spec.orientation);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, spec.fillOrder);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (spec.extra != 0) {
    const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    // EXTRASAMPLES takes a count followed by a pointer to that many sample kinds.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  if (!spec.colorMap.empty()) {
    // n is the number of entries per channel, because the tag takes three separate arrays for red,
    // green and blue.
    const size_t n = spec.colorMap.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, spec.colorMap.data(), spec.colorMap.data() + n,
                 spec.colorMap.data() + 2 * n);
  }
  if (spec.compression == COMPRESSION_JPEG) {
    // Quality 100 keeps the JPEG loss small. JPEGCOLORMODE_RGB makes libtiff take RGB samples and
    // convert them to YCbCr itself.
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 100);
    if (spec.photometric == PHOTOMETRIC_YCBCR)
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (spec.tile != 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tile);
  } else {
    // JPEG strips are written 16 rows at a time, while every other strip holds a single row.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.compression == COMPRESSION_JPEG ? 16 : 1);
  }

  // Packed rows of the whole picture, then cut into strips or tiles.
  const int perRow = spec.width * spec.samples;
  // The bit count is rounded up to whole bytes. For example, 3 pixels of 1 bit give (3 + 7) / 8 =
  // 1 byte, and 3 pixels of 2 bits give (6 + 7) / 8 = 1.
  const size_t rowBytes = (static_cast<size_t>(perRow) * spec.bits + 7) / 8;
  std::vector<uint8_t> packed(rowBytes * spec.height, 0);
  for (int y = 0; y < spec.height; ++y)
    for (int i = 0; i < perRow; ++i) {
      const uint16_t v = spec.samples16[static_cast<size_t>(y * perRow + i)];
      uint8_t* row = packed.data() + rowBytes * y;
      // 16-bit samples are copied in host byte order, which is the order libtiff's writer expects.
      if (spec.bits == 16) {
        std::memcpy(row + 2 * i, &v, 2);
      } else if (spec.bits == 8) {
        row[i] = static_cast<uint8_t>(v);
      } else {
        // Sub-byte samples are packed from the high bits down. With 4 bits, perByte is 2: sample 0
        // is shifted by 4 and sample 1 by 0. With 1 bit, sample 0 lands in bit 7.
        const int perByte = 8 / spec.bits;
        // The OR only works because packed starts out as all zeros.
        row[i / perByte] |= static_cast<uint8_t>(v << (8 - spec.bits * (i % perByte + 1)));
      }
    }
  bool ok = true;
  if (spec.tile == 0) {
    for (int y = 0; y < spec.height && ok; ++y)
      ok = TIFFWriteScanline(tiff, packed.data() + rowBytes * y, static_cast<uint32_t>(y), 0) >= 0;
  } else {
    // libtiff gives the tile size and the tile row size, so padded tiles match what the file
    // expects.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)));
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(tiff));
    const size_t pixelBits = static_cast<size_t>(spec.samples) * spec.bits;
    for (uint32_t top = 0; top < static_cast<uint32_t>(spec.height); top += spec.tile)
      for (uint32_t left = 0; left < static_cast<uint32_t>(spec.width); left += spec.tile) {
        // Each tile is cleared first, so the parts of edge tiles beyond the picture are written as
        // zeros.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t r = 0; r < spec.tile && top + r < static_cast<uint32_t>(spec.height); ++r) {
          // The copy is capped at the bytes left in the row after left. For a 3-pixel, 8-bit gray
          // row in a 16-wide tile, min(16, 3 − 0) = 3.
          const size_t bytes = std::min(tileRow, rowBytes - left * pixelBits / 8);
          std::memcpy(tile.data() + r * tileRow,
                      packed.data() + rowBytes * (top + r) + left * pixelBits / 8, bytes);
        }
        // Once ok is false, the && skips writing any further tiles.
        ok = ok && TIFFWriteTile(tiff, tile.data(), left, top, 0, 0) >= 0;
      }
  }
  // The file is closed before it is read back, so everything libtiff buffered is on disk.
  TIFFClose(tiff);
  if (!ok) return {};
  QFile file(QFile::decodeName(path));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Only the given fields change; size, strips, orientation and fill order keep the TiffSpec
// defaults.
TiffSpec Spec(uint16_t photometric, uint16_t bits, uint16_t samples, std::vector<uint16_t> values,
              uint16_t compression = COMPRESSION_NONE) {
  TiffSpec spec;
  spec.photometric = photometric;
  spec.bits = bits;
  spec.samples = samples;
  spec.samples16 = std::move(values);
  spec.compression = compression;
  return spec;
}

// Six pixels of three samples each, left to right and top to bottom: red, green, blue / white,
// black, gray.
std::vector<uint16_t> RgbSix(uint16_t full) {
  // half is full / 2 + 1, which is 128 for 255 and 32768 for 0xFFFF. The tests expect both to show
  // as 128.
  const uint16_t half = full / 2 + 1;
  return {full, 0, 0, 0, full, 0, 0, 0, full, full, full, full, 0, 0, 0, half, half, half};
}

// The file (little-endian, as the library writes it here) with its directory declaring another
// size.
QByteArray WithDeclaredSize(QByteArray file, uint32_t width, uint32_t height) {
  // word reads a little-endian 16-bit value at a byte offset.
  auto word = [&](int at) { return uint8_t(file[at]) | uint8_t(file[at + 1]) << 8; };
  // Bytes 4 to 7 of a little-endian TIFF header hold the offset of the first directory.
  const int directory = word(4) | word(6) << 16;
  // The directory starts with a 16-bit entry count, and each 12-byte entry holds the tag, type,
  // count and value in that order.
  for (int i = 0; i < word(directory); ++i) {
    const int entry = directory + 2 + 12 * i;
    const int tag = word(entry);
    if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) continue;
    const uint32_t value = tag == TIFFTAG_IMAGEWIDTH ? width : height;
    // The entry's type becomes LONG, so any 32-bit size fits in the four value bytes whatever type
    // libtiff first used.
    file[entry + 2] = 4;  // LONG
    for (int b = 0; b < 4; ++b) file[entry + 8 + b] = static_cast<char>(value >> (8 * b));
  }
  return file;
}

}  // namespace

TEST(TiffDecoder, SamplesBecomeBufferPixels) {
  struct Case {
    const char* name;
    TiffSpec spec;
    int depth;
    TPixelBGR topLeft, bottomRight;
  };
  // The palette keeps 2^bits entries per channel. Entry 0 is red, entry 1 is half green, the last
  // entry is blue, and the rest are black.
  auto palette = [](TiffSpec spec) {
    const size_t n = size_t{1} << spec.bits;
    spec.colorMap.assign(3 * n, 0);
    spec.colorMap[0] = 0xFFFF;              // entry 0 red
    // 0x8000 on the 16-bit palette scale is expected to come out as 128 in the 8-bit palette case.
    spec.colorMap[n + 1] = 0x8000;          // entry 1 half green
    spec.colorMap[2 * n + n - 1] = 0xFFFF;  // last entry blue
    return spec;
  };
  // The first pixel is red with alpha 0 and the last is blue with alpha 128. Over white, 255 ×
  // (255 − 128) / 255 = 127 for red and green.
  auto rgba = Spec(PHOTOMETRIC_RGB, 8, 4,
                   {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 128});
  rgba.extra = 1;
  // The same pixels with the bit order reversed inside each byte must decode the same way.
  auto lsbFirst = Spec(PHOTOMETRIC_MINISWHITE, 1, 1, {1, 0, 0, 0, 0, 1}, COMPRESSION_PACKBITS);
  lsbFirst.fillOrder = FILLORDER_LSB2MSB;
  auto faxLsbFirst = Spec(PHOTOMETRIC_MINISWHITE, 1, 1, {1, 0, 0, 0, 0, 1}, COMPRESSION_CCITTFAX4);
  faxLsbFirst.fillOrder = FILLORDER_LSB2MSB;
  // Each case gives the expected bits per pixel and the top-left and bottom-right pixels. For
  // example, 2-bit level 1 of 3 widens to 85, 4-bit level 7 becomes 7 × 17 = 119, 16-bit 0x8080
  // becomes 128, and value 1 at min-is-white is black.
  const Case cases[] = {
      {"1-bit min-is-white", Spec(PHOTOMETRIC_MINISWHITE, 1, 1, {1, 0, 0, 0, 0, 0}), 1,
       Bgr(0, 0, 0), Bgr(255, 255, 255)},
      {"1-bit min-is-black", Spec(PHOTOMETRIC_MINISBLACK, 1, 1, {1, 0, 0, 0, 0, 0}), 1,
       Bgr(255, 255, 255), Bgr(0, 0, 0)},
      {"1-bit fax G4",
       Spec(PHOTOMETRIC_MINISWHITE, 1, 1, {1, 0, 0, 0, 0, 1}, COMPRESSION_CCITTFAX4), 1,
       Bgr(0, 0, 0), Bgr(0, 0, 0)},
      {"1-bit fax G3",
       Spec(PHOTOMETRIC_MINISWHITE, 1, 1, {0, 0, 0, 0, 0, 1}, COMPRESSION_CCITTFAX3), 1,
       Bgr(255, 255, 255), Bgr(0, 0, 0)},
      {"1-bit fill order reversed", lsbFirst, 1, Bgr(0, 0, 0), Bgr(0, 0, 0)},
      {"1-bit fax fill order reversed", faxLsbFirst, 1, Bgr(0, 0, 0), Bgr(0, 0, 0)},
      {"2-bit gray widened", Spec(PHOTOMETRIC_MINISBLACK, 2, 1, {1, 0, 0, 0, 0, 3}), 8,
       Bgr(85, 85, 85), Bgr(255, 255, 255)},
      {"4-bit gray", Spec(PHOTOMETRIC_MINISBLACK, 4, 1, {7, 0, 0, 0, 0, 15}, COMPRESSION_LZW), 4,
       Bgr(119, 119, 119), Bgr(255, 255, 255)},
      {"4-bit min-is-white", Spec(PHOTOMETRIC_MINISWHITE, 4, 1, {0, 0, 0, 0, 0, 15}), 4,
       Bgr(255, 255, 255), Bgr(0, 0, 0)},
      {"8-bit gray deflate",
       Spec(PHOTOMETRIC_MINISBLACK, 8, 1, {100, 0, 0, 0, 0, 7}, COMPRESSION_ADOBE_DEFLATE), 8,
       Bgr(100, 100, 100), Bgr(7, 7, 7)},
      {"16-bit gray scaled", Spec(PHOTOMETRIC_MINISBLACK, 16, 1, {0x8080, 0, 0, 0, 0, 0xFFFF}), 8,
       Bgr(128, 128, 128), Bgr(255, 255, 255)},
      {"4-bit palette", palette(Spec(PHOTOMETRIC_PALETTE, 4, 1, {0, 0, 0, 0, 0, 15})), 4,
       Bgr(255, 0, 0), Bgr(0, 0, 255)},
      {"8-bit palette packbits",
       palette(Spec(PHOTOMETRIC_PALETTE, 8, 1, {1, 0, 0, 0, 0, 255}, COMPRESSION_PACKBITS)), 8,
       Bgr(0, 128, 0), Bgr(0, 0, 255)},
      {"rgb 8-bit lzw", Spec(PHOTOMETRIC_RGB, 8, 3, RgbSix(255), COMPRESSION_LZW), 24,
       Bgr(255, 0, 0), Bgr(128, 128, 128)},
      {"rgb 16-bit deflate",
       Spec(PHOTOMETRIC_RGB, 16, 3, RgbSix(0xFFFF), COMPRESSION_ADOBE_DEFLATE), 24, Bgr(255, 0, 0),
       Bgr(128, 128, 128)},
      {"rgb alpha over white", rgba, 24, Bgr(255, 255, 255), Bgr(127, 127, 255)},
      {"cmyk", Spec(PHOTOMETRIC_SEPARATED, 8, 4, {0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 255}),
       24, Bgr(255, 0, 0), Bgr(0, 0, 0)},
  };
  for (const auto& c : cases) {
    // Each case is first written untiled, which shows that libtiff accepted its spec.
    const QByteArray file = MakeTiff(c.spec);
    ASSERT_FALSE(file.isEmpty()) << c.name;
    // A 16-pixel tile covers the whole 3 × 2 picture in one zero-padded tile.
    for (const uint32_t tile : {0u, 16u}) {
      TiffSpec spec = c.spec;
      spec.tile = tile;
      // The fax cases are checked only in strips.
      if (tile != 0 &&
          (spec.compression == COMPRESSION_CCITTFAX3 || spec.compression == COMPRESSION_CCITTFAX4))
        continue;
      const std::string name = std::string(c.name) + (tile != 0 ? " tiled" : "");
      try {
        const auto picture = DecodeTiff(MakeTiff(spec));
        EXPECT_EQ(picture->Width(), 3) << name;
        EXPECT_EQ(picture->Height(), 2) << name;
        EXPECT_EQ(picture->BitsPerPixel(), c.depth) << name;
        EXPECT_EQ(TopPixel(*picture, 0, 0), c.topLeft) << name;
        // Point (2, 1) is the last pixel of the 3 × 2 picture.
        EXPECT_EQ(TopPixel(*picture, 2, 1), c.bottomRight) << name;
      } catch (const EAppError& e) {
        ADD_FAILURE() << name << ": " << e.Message().toStdString();
      }
    }
  }
}

// Rows long enough for the vectorised channel swap, with odd tails, compared pixel by pixel.
TEST(TiffDecoder, RgbRowsKeepEveryPixel) {
  // The sample values are (i × 89 + 7) mod 256, for example 7, 96, 185, so neighbouring channels
  // differ and any swapped or shifted channel shows up.
  for (const int width : {5, 6, 7, 37}) {
    for (const uint32_t tile : {0u, 16u}) {
      TiffSpec spec;
      spec.photometric = PHOTOMETRIC_RGB;
      spec.samples = 3;
      spec.width = width;
      spec.height = 5;
      spec.tile = tile;
      for (int i = 0; i < width * 5 * 3; ++i)
        spec.samples16.push_back(static_cast<uint16_t>((i * 89 + 7) % 256));
      const auto picture = DecodeTiff(MakeTiff(spec));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < width; ++x) {
          const uint16_t* p = spec.samples16.data() + (y * width + x) * 3;
          // Bgr is given the file's R, G, B samples in the order they appear.
          ASSERT_EQ(TopPixel(*picture, x, y), Bgr(p[0], p[1], p[2]))
              << "width " << width << (tile != 0 ? " tiled" : "") << " at " << x << ", " << y;
        }
    }
  }
}

TEST(TiffDecoder, JpegStripsComeOutAsRgb) {
  struct Case {
    const char* name;
    uint16_t photometric;
  };
  const Case cases[] = {{"ycbcr", PHOTOMETRIC_YCBCR}, {"rgb", PHOTOMETRIC_RGB}};
  std::vector<uint16_t> values;
  // The 16 × 16 picture is one flat colour in its top 8 rows and another in the bottom 8. The
  // checks read rows 1 and 14, away from the edge between them, and allow 6 levels of JPEG loss.
  for (int i = 0; i < 16 * 16; ++i) {
    const bool top = i < 16 * 8;
    values.insert(values.end(),
                  {uint16_t(top ? 220 : 20), uint16_t(top ? 30 : 40), uint16_t(top ? 40 : 200)});
  }
  for (const auto& c : cases) {
    TiffSpec spec = Spec(c.photometric, 8, 3, values, COMPRESSION_JPEG);
    spec.width = spec.height = 16;
    const auto picture = DecodeTiff(MakeTiff(spec));
    EXPECT_EQ(picture->BitsPerPixel(), 24) << c.name;
    EXPECT_TRUE(Near(TopPixel(*picture, 3, 1), Bgr(220, 30, 40), 6))
        << c.name << TopPixel(*picture, 3, 1);
    EXPECT_TRUE(Near(TopPixel(*picture, 3, 14), Bgr(20, 40, 200), 6))
        << c.name << TopPixel(*picture, 3, 14);
  }
}

// The stored 3 x 2 picture A B C / D E F, shown as each orientation tag says.
TEST(TiffDecoder, OrientationIsApplied) {
  struct Case {
    const char* name;
    uint16_t orientation;
    // The four tags that swap the axes show the 3 × 2 picture as 2 wide.
    int width;
    const char* seen;
  };
  const Case cases[] = {
      {"top left", ORIENTATION_TOPLEFT, 3, "ABCDEF"},
      {"top right", ORIENTATION_TOPRIGHT, 3, "CBAFED"},
      {"bottom right", ORIENTATION_BOTRIGHT, 3, "FEDCBA"},
      {"bottom left", ORIENTATION_BOTLEFT, 3, "DEFABC"},
      {"left top", ORIENTATION_LEFTTOP, 2, "ADBECF"},
      {"right top", ORIENTATION_RIGHTTOP, 2, "DAEBFC"},
      {"right bottom", ORIENTATION_RIGHTBOT, 2, "FCEBDA"},
      {"left bottom", ORIENTATION_LEFTBOT, 2, "CFBEAD"},
  };
  for (const auto& c : cases)
    for (const uint16_t bits : {uint16_t{8}, uint16_t{4}}) {
      // Gray levels 1..6 stand for A..F; the 4-bit file uses the packed path.
      TiffSpec spec = Spec(PHOTOMETRIC_MINISBLACK, bits, 1, {1, 2, 3, 4, 5, 6});
      spec.orientation = c.orientation;
      const auto picture = DecodeTiff(MakeTiff(spec));
      ASSERT_EQ(picture->Width(), c.width) << c.name;
      std::string seen;
      // 4-bit levels widen by 17 (15 becomes 255), so dividing by 17 gets the level back. Level 3
      // reads 51, and 51 / 17 = 3, which gives 'C'.
      const int scale = bits == 8 ? 1 : 17;
      for (int y = 0; y < picture->RowCount; ++y)
        for (int x = 0; x < picture->Width(); ++x)
          seen += static_cast<char>('A' - 1 + TopPixel(*picture, x, y).Red / scale);
      EXPECT_EQ(seen, c.seen) << c.name << " " << bits << " bits";
    }
}

TEST(TiffDecoder, CorpusFilesDecode) {
  struct Case {
    const char* name;
    int width, height, depth;
  };
  const Case cases[] = {
      {"16bit.deflate.tif", 64, 64, 8},      {"g4-fillorder-test.tif", 218, 84, 1},
      {"hopper.tif", 128, 128, 24},          {"hopper_g4.tif", 128, 128, 1},
      {"hopper_gray_4bpp.tif", 128, 128, 4}, {"hopper_jpg.tif", 128, 128, 24},
      {"hopper_lzw.tif", 128, 128, 24},
  };
  // The corpus must hold exactly as many .tif files as there are cases, so a file added without a
  // case fails the test.
  ASSERT_EQ(CorpusFiles(QStringLiteral("tiff"), {QStringLiteral("*.tif")}).size(),
            std::size(cases));
  for (const auto& c : cases) {
    try {
      const auto picture =
          DecodeTiff(ReadCorpusFile(QStringLiteral("tiff"), QString::fromLatin1(c.name)));
      EXPECT_EQ(picture->Width(), c.width) << c.name;
      EXPECT_EQ(picture->Height(), c.height) << c.name;
      EXPECT_EQ(picture->BitsPerPixel(), c.depth) << c.name;
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.name << ": " << e.Message().toStdString();
    }
  }
  // The same photograph stored three ways.
  const auto plain =
      DecodeTiff(ReadCorpusFile(QStringLiteral("tiff"), QStringLiteral("hopper.tif")));
  const auto lzw =
      DecodeTiff(ReadCorpusFile(QStringLiteral("tiff"), QStringLiteral("hopper_lzw.tif")));
  const auto jpeg =
      DecodeTiff(ReadCorpusFile(QStringLiteral("tiff"), QStringLiteral("hopper_jpg.tif")));
  // LZW is lossless, so its pixels must equal those of the plain file.
  EXPECT_TRUE(SamePixels(*plain, *lzw));
  int64_t difference = 0;
  for (int row = 0; row < 128; ++row)
    for (int x = 0; x < 128; ++x) {
      const TPixelBGR a = plain->PixelAt(row, x), b = jpeg->PixelAt(row, x);
      difference +=
          std::abs(a.Red - b.Red) + std::abs(a.Green - b.Green) + std::abs(a.Blue - b.Blue);
    }
  // This is the mean absolute difference over all 128 × 128 × 3 channel values, rounded down by
  // integer division.
  EXPECT_LT(difference / (128 * 128 * 3), 6);
}

TEST(TiffDecoder, DamagedFilesRaiseTheError) {
  std::vector<uint16_t> values(16 * 16);
  // 7 is odd, so the values alternate 0 and 1 along each row, and every 16-wide row repeats the
  // same stripes.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>((i * 7) % 2);
  struct Case {
    const char* name;
    TiffSpec spec;
  };
  auto sized = [](TiffSpec spec) {
    spec.width = spec.height = 16;
    return spec;
  };
  const Case truncated[] = {
      {"fax G4", sized(Spec(PHOTOMETRIC_MINISWHITE, 1, 1, values, COMPRESSION_CCITTFAX4))},
      {"lzw gray", sized(Spec(PHOTOMETRIC_MINISBLACK, 8, 1, values, COMPRESSION_LZW))},
  };
  for (const auto& c : truncated) {
    const QByteArray good = MakeTiff(c.spec);
    // The intact file is decoded first, so any failure below comes from the cuts and not from the
    // spec.
    ASSERT_NO_THROW(DecodeTiff(good)) << c.name;
    EXPECT_EQ(FirstTruncationAccepted(
                  good, good.size(), [](const QByteArray& f) { DecodeTiff(f); }, kTiffError),
              -1)
        << c.name;
  }

  struct Bad {
    const char* name;
    QByteArray file;
    QString text;
  };
  QByteArray faxNoise =
      MakeTiff(sized(Spec(PHOTOMETRIC_MINISWHITE, 1, 1, values, COMPRESSION_CCITTFAX4)));
  // Twelve bytes right after the 8-byte header are zeroed.
  for (int i = 8; i < 20; ++i) faxNoise[i] = 0;
  const QByteArray plain = MakeTiff(sized(Spec(PHOTOMETRIC_MINISBLACK, 8, 1, values)));
  // The file is a bare little-endian header whose directory offset, 8, points at the end of the
  // file, so no directory can be read.
  const QByteArray notTiff("II*\0\x08\0\0\0", 8);
  const Bad bad[] = {
      {"fax data replaced by noise", faxNoise, kTiffError},
      {"no directory", notTiff, kTiffError},
      {"empty", QByteArray(), kTiffError},
      {"wider than its strips", WithDeclaredSize(plain, 3000, 16), kTiffError},
      {"past the pixel budget", WithDeclaredSize(plain, 30000, 30000),
       QStringLiteral("Picture is too large")},
  };
  for (const auto& c : bad) {
    try {
      DecodeTiff(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(c.text)) << c.name << ": " << e.Message().toStdString();
    }
  }
}
