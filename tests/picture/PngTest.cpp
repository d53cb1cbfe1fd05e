/*
 * Tests the PNG decoder in three ways: on files that libpng's writer builds from plain samples, on
 * a corpus of PngSuite files, and on damaged input. MakePng turns a PngSpec into bytes by handing
 * libpng AppendBytes and NoFlush as its output callbacks. WithDeclaredSize rewrites the header's
 * width and height and then recomputes the header checksum, so a false size reaches the decoder
 * instead of failing as a bad CRC. Each sample case is decoded both plain and Adam7-interlaced,
 * and both decodes must give the same size, bit depth and corner pixels.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QRegularExpression>
#include <csetjmp>
#include <vector>

#include "picture/DecoderTestSupport.h"
#include "picture/formats/Png.h"

namespace {

// Several damaged-file cases expect a message that begins with this text.
const QString kPngError =
    QStringLiteral("Cannot load image. Invalid or unexpected PNG image format.");

// Defaults to a 3x2 8-bit gray image. samples holds one value per channel per pixel at any bit
// depth, and MakePng packs them. PLTE and tRNS chunks are written only when palette or
// paletteAlpha is non-empty; hasKey writes key as a tRNS colour.
struct PngSpec {
  int width = 3, height = 2, colorType = PNG_COLOR_TYPE_GRAY, bitDepth = 8;
  std::vector<uint16_t> samples;  // row-major, channels interleaved
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  bool hasKey = false;
  png_color_16 key{};
  bool interlaced = false;
};

// libpng's write callback. The io pointer is the QByteArray given to png_set_write_fn, so each
// block of output is appended to it.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// A PNG written by the reference library from plain samples.
QByteArray MakePng(const PngSpec& spec) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error. The structs are freed and an empty array is
  // returned, which the first test checks for.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.paletteAlpha.empty())
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                 nullptr);
  if (spec.hasKey) png_set_tRNS(png, info, nullptr, 0, &spec.key);
  png_write_info(png, info);

  // Channels follow the colour type: 1 for gray and palette, 2 for gray with alpha, 3 for RGB, 4
  // for RGBA.
  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Rows start zeroed because sub-byte samples are ORed into them.
  std::vector<std::vector<png_byte>> rows(spec.height, std::vector<png_byte>(rowBytes, 0));
  for (int y = 0; y < spec.height; ++y)
    for (int i = 0; i < spec.width * channels; ++i) {
      const uint16_t v = spec.samples[static_cast<size_t>(y * spec.width * channels + i)];
      auto& row = rows[y];
      // PNG stores 16-bit samples big-endian, high byte first.
      if (spec.bitDepth == 16) {
        row[2 * i] = static_cast<png_byte>(v >> 8);
        row[2 * i + 1] = static_cast<png_byte>(v);
      } else if (spec.bitDepth == 8) {
        row[i] = static_cast<png_byte>(v);
      } else {
        // Sub-byte samples fill each byte from its top bits. At 2 bits there are 4 samples per
        // byte: sample 0 shifts by 6, sample 1 by 4, and sample 5 goes into byte 1 with a shift of
        // 4.
        const int perByte = 8 / spec.bitDepth;
        const int shift = 8 - spec.bitDepth * (i % perByte + 1);
        row[i / perByte] = static_cast<png_byte>(row[i / perByte] | (v << shift));
      }
    }
  // png_write_image takes an array of row pointers, so one pointer is collected per row.
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// zlib's CRC-32, starting from 0, over length bytes beginning at from.
uint32_t Crc(const QByteArray& bytes, int from, int length) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + from),
                                     static_cast<uInt>(length)));
}

// Writes value big-endian, most significant byte at offset at.
void PutBigEndian(QByteArray& bytes, int at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The file with its header declaring another size (and a matching checksum).
QByteArray WithDeclaredSize(QByteArray file, uint32_t width, uint32_t height) {
  // The 8-byte signature is followed by the IHDR length at 8 and its type at 12, with width at 16
  // and height at 20. The CRC covers the type and the 13 data bytes (17 bytes from 12) and is
  // stored at 12 + 17 = 29.
  PutBigEndian(file, 16, width);
  PutBigEndian(file, 20, height);
  PutBigEndian(file, 29, Crc(file, 12, 17));
  return file;
}

// colorType uses PNG's numbers: 0 gray, 2 RGB, 3 palette, 4 gray with alpha, 6 RGBA.
PngSpec Spec(int colorType, int bitDepth, std::vector<uint16_t> samples, int width = 3,
             int height = 2) {
  PngSpec spec;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  spec.samples = std::move(samples);
  spec.width = width;
  spec.height = height;
  return spec;
}

}  // namespace

TEST(PngDecoder, SamplesBecomeBufferPixels) {
  // depth is the expected BitsPerPixel; topLeft is pixel (0,0) and bottomRight is pixel (2,1).
  struct Case {
    const char* name;
    PngSpec spec;
    int depth;
    TPixelBGR topLeft, bottomRight;
  };
  // Gray images match the key on gray and truecolour images on red, green and blue; a matching
  // pixel is expected to come out white.
  auto withKey = [](PngSpec spec, uint16_t gray, uint16_t r, uint16_t g, uint16_t b) {
    spec.hasKey = true;
    spec.key.gray = gray;
    spec.key.red = r;
    spec.key.green = g;
    spec.key.blue = b;
    return spec;
  };
  auto withPalette = [](PngSpec spec, std::vector<png_byte> alpha) {
    spec.palette = {{10, 20, 30}, {200, 100, 0}, {0, 0, 255}, {1, 2, 3}};
    // The palette is trimmed to the 2^bitDepth entries that fit the depth, so a 1-bit image keeps
    // 2 entries.
    spec.palette.resize(std::min<size_t>(spec.palette.size(), size_t{1} << spec.bitDepth));
    spec.paletteAlpha = std::move(alpha);
    return spec;
  };
  // Worked values: 2-bit gray 2 becomes 2*85 = 170 at depth 8; 4-bit gray 7 becomes 7*17 = 119 but
  // keeps depth 4; 16-bit 0x8080 keeps its high byte, 128; gray 0 at alpha 128 over white gives
  // 127; a palette entry (0,0,255) at alpha 128 gives (127,127,255).
  const Case cases[] = {
      {"gray 1-bit", Spec(0, 1, {1, 0, 0, 0, 0, 0}), 1, Bgr(255, 255, 255), Bgr(0, 0, 0)},
      {"gray 2-bit widened", Spec(0, 2, {2, 0, 0, 0, 0, 1}), 8, Bgr(170, 170, 170),
       Bgr(85, 85, 85)},
      {"gray 4-bit", Spec(0, 4, {7, 0, 0, 0, 0, 15}), 4, Bgr(119, 119, 119), Bgr(255, 255, 255)},
      {"gray 8-bit", Spec(0, 8, {100, 0, 0, 0, 0, 7}), 8, Bgr(100, 100, 100), Bgr(7, 7, 7)},
      {"gray 8-bit key over white", withKey(Spec(0, 8, {100, 0, 0, 0, 0, 7}), 100, 0, 0, 0), 8,
       Bgr(255, 255, 255), Bgr(7, 7, 7)},
      {"gray 16-bit scaled", Spec(0, 16, {0x8080, 0, 0, 0, 0, 0xFFFF}), 8, Bgr(128, 128, 128),
       Bgr(255, 255, 255)},
      {"gray 16-bit key over white",
       withKey(Spec(0, 16, {0x1234, 0, 0, 0, 0, 0x1235}), 0x1234, 0, 0, 0), 8, Bgr(255, 255, 255),
       Bgr(18, 18, 18)},
      {"gray alpha 8-bit", Spec(4, 8, {100, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 128}), 8,
       Bgr(255, 255, 255), Bgr(127, 127, 127)},
      {"gray alpha 16-bit", Spec(4, 16, {0x6400, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 8,
       Bgr(100, 100, 100), Bgr(255, 255, 255)},
      {"rgb 8-bit", Spec(2, 8, {10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 100, 50}), 24,
       Bgr(10, 20, 30), Bgr(200, 100, 50)},
      {"rgb 8-bit key over white",
       withKey(Spec(2, 8, {10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 31}), 0, 10, 20,
               30),
       24, Bgr(255, 255, 255), Bgr(10, 20, 31)},
      {"rgb 16-bit scaled",
       Spec(2, 16, {0xFFFF, 0, 0x8080, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0101, 0x0202, 0x0303}),
       24, Bgr(255, 0, 128), Bgr(1, 2, 3)},
      {"rgba 8-bit over white", Spec(6, 8, {255, 0, 0, 0,   0, 0, 0, 255, 0, 0, 0,   255,
                                            0,   0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 128}),
       24, Bgr(255, 255, 255), Bgr(127, 127, 255)},
      {"rgba 16-bit over white", Spec(6, 16, {0xFFFF, 0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0,      0, 0, 0,      0, 0, 0, 0, 0, 0, 0, 0}),
       24, Bgr(255, 0, 0), Bgr(255, 255, 255)},
      {"palette 1-bit", withPalette(Spec(3, 1, {1, 0, 0, 0, 0, 0}), {}), 1, Bgr(200, 100, 0),
       Bgr(10, 20, 30)},
      {"palette 2-bit widened", withPalette(Spec(3, 2, {3, 0, 0, 0, 0, 2}), {}), 8, Bgr(1, 2, 3),
       Bgr(0, 0, 255)},
      {"palette 4-bit alpha over white", withPalette(Spec(3, 4, {1, 0, 0, 0, 0, 2}), {255, 0, 128}),
       4, Bgr(255, 255, 255), Bgr(127, 127, 255)},
      {"palette 8-bit", withPalette(Spec(3, 8, {2, 0, 0, 0, 0, 1}), {}), 8, Bgr(0, 0, 255),
       Bgr(200, 100, 0)},
  };
  for (const auto& c : cases) {
    // This build only proves that MakePng accepts the spec; each pass below builds a file again
    // with the interlace flag set.
    const QByteArray file = MakePng(c.spec);
    ASSERT_FALSE(file.isEmpty()) << c.name;
    for (const bool interlaced : {false, true}) {
      PngSpec spec = c.spec;
      spec.interlaced = interlaced;
      const auto picture = DecodePng(MakePng(spec));
      const std::string name = std::string(c.name) + (interlaced ? " interlaced" : "");
      // Every case keeps Spec's default size of 3x2.
      EXPECT_EQ(picture->Width(), 3) << name;
      EXPECT_EQ(picture->Height(), 2) << name;
      EXPECT_EQ(picture->BitsPerPixel(), c.depth) << name;
      EXPECT_EQ(TopPixel(*picture, 0, 0), c.topLeft) << name;
      EXPECT_EQ(TopPixel(*picture, 2, 1), c.bottomRight) << name;
    }
  }
}

// PngSuite names its files by colour type and depth ("n3p04": palette, 4 bits); interlaced
// ("i" prefix) files must give exactly the pixels of their plain twins.
TEST(PngDecoder, SuiteFilesDecode) {
  const QStringList files = CorpusFiles(QStringLiteral("png"), {QStringLiteral("*.png")});
  // Requiring at least 50 files keeps a missing corpus from passing with nothing checked.
  ASSERT_GE(files.size(), 50);
  // Captures the colour-type digit and the two-digit bit depth at the end of the name.
  const QRegularExpression kind(QStringLiteral("n(\\d)[a-z](\\d\\d)\\.png$"));
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const auto match = kind.match(name);
    ASSERT_TRUE(match.hasMatch());
    const int colorType = match.captured(1).toInt(), bits = match.captured(2).toInt();
    // Expected depth: palette files and gray files up to 8 bits keep their bits, except that 2
    // bits widen to 8. 16-bit gray and any gray with alpha give 8, and everything else gives 24.
    // So "n3p04" gives 4, "n0g16" gives 8 and "n2c08" gives 24.
    int depth = 24;
    if (colorType == 3 || (colorType == 0 && bits <= 8))
      depth = bits == 2 ? 8 : bits;
    else if (colorType == 0 || colorType == 4)
      depth = 8;

    const auto picture = DecodePng(ReadCorpusFile(QStringLiteral("png"), name));
    EXPECT_EQ(picture->Width(), 32);
    EXPECT_EQ(picture->Height(), 32);
    EXPECT_EQ(picture->BitsPerPixel(), depth);
    if (name.startsWith(QLatin1Char('i'))) {
      // Dropping the leading "i" gives the name of the plain file.
      const auto twin = DecodePng(ReadCorpusFile(QStringLiteral("png"), name.mid(1)));
      EXPECT_TRUE(SamePixels(*picture, *twin));
    }
  }
}

TEST(PngDecoder, DamagedFilesRaiseTheError) {
  // An 8x8 RGB image with every sample 77 serves as the base for each damaged copy.
  const QByteArray good = MakePng(Spec(2, 8, std::vector<uint16_t>(8 * 8 * 3, 77), 8, 8));
  ASSERT_NO_THROW(DecodePng(good));
  // Truncated copies of the good file are checked against kPngError, and the helper's result must
  // be -1.
  EXPECT_EQ(FirstTruncationAccepted(
                good, good.size(), [](const QByteArray& f) { DecodePng(f); }, kPngError),
            -1);

  struct Case {
    const char* name;
    QByteArray file;
    QString text;
  };
  QByteArray badCrc = good;
  badCrc[40] = static_cast<char>(badCrc[40] ^ 0x5A);  // inside the image data
  QByteArray badSignature = good;
  badSignature[1] = 'X';
  // An empty text matches any message, so the 40000-wide case only needs some EInvalidGraphic.
  // 30000x30000 pixels trips the size check, while 10000x10000 passes it and fails only because
  // the 8x8 data is too short.
  const Case cases[] = {
      {"image data checksum", badCrc, kPngError},
      {"signature", badSignature, kPngError},
      {"wider than a side may be", WithDeclaredSize(good, 40000, 8), QString()},
      {"past the pixel budget", WithDeclaredSize(good, 30000, 30000),
       QStringLiteral("Picture is too large")},
      {"more pixels than the data can hold", WithDeclaredSize(good, 10000, 10000), kPngError},
      {"empty", QByteArray(), kPngError},
  };
  // Any exception other than EInvalidGraphic escapes the loop and fails the test.
  for (const auto& c : cases) {
    try {
      DecodePng(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(c.text)) << c.name << ": " << e.Message().toStdString();
    }
  }
}
