/*
 * Builds ICO and CUR files byte by byte and checks DecodeIcon: which directory image it picks, how
 * it composes colour, mask and alpha over white into a 32-bit picture, and what reason it gives
 * for each malformed file. IconImage describes one bitmap image; BuildImage serialises it as a
 * 40-byte information header, a full colour table and the lines; BuildIcon puts a 6-byte header
 * and 16-byte directory entries in front and lays the images out back to back at the offsets it
 * records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/AppError.h"
#include "picture/BitmapTestSupport.h"
#include "picture/formats/Icon.h"

using namespace decodertest;

namespace {

// Each refusal message starts with this, then ": " and a reason.
const QString kIconError = QStringLiteral("Icon image is not valid");

// One image of an icon: information header (height doubled for the mask), colour table,
// colour lines and mask lines, bottom line first.
struct IconImage {
  // Defaults: a 1 by 1, 32-bit image declaring a 40-byte header.
  int width = 1, height = 1, depth = 32;
  uint32_t headerSize = 40;
  // The header height counts colour and mask rows, so height 1 is stored as 2; a non-zero value
  // lets cases store odd or negative heights.
  int32_t storedHeight = 0;  // 0: twice the height
  uint32_t compression = 0;
  QByteArray palette;
  QByteArray colourLines;
  QByteArray maskLines;
};

// Pads a line to a multiple of 4 bytes, e.g. the single mask byte 0x30 becomes 0x30 0 0 0.
QByteArray Padded(QByteArray line) {
  while (line.size() % 4 != 0) line.append('\0');
  return line;
}

// The header written is always 40 bytes: size, width, height, planes 1, bit count, compression (20
// bytes), then 20 zero bytes; headerSize only changes the declared size.
QByteArray BuildImage(const IconImage& image) {
  QByteArray out;
  PutLE32(out, image.headerSize);
  PutLE32(out, static_cast<uint32_t>(image.width));
  PutLE32(out,
          static_cast<uint32_t>(image.storedHeight != 0 ? image.storedHeight : 2 * image.height));
  PutLE16(out, 1);
  PutLE16(out, image.depth);
  PutLE32(out, image.compression);
  out.append(20, '\0');
  QByteArray palette = image.palette;  // the full table, as the header declares no count
  // Fills or cuts the table to 2 to the depth entries of 4 bytes: depth 1 gives 8 bytes, depth 4
  // gives 64, depth 8 gives 1024. Deeper images get no table.
  if (image.depth <= 8) palette.resize(4 << image.depth, '\0');
  return out + palette + image.colourLines + image.maskLines;
}

struct DirectoryEntry {
  // Directory sizes are stored as one byte each, so values of 256 or more wrap; the PNG entries
  // use 0.
  int width, height, bitCount;
  QByteArray data;
};

// Type 1 is an icon, 2 a cursor. The first image starts after the header and all entries, e.g. two
// entries put it at 6 + 32 = 38, and each later one follows the previous image's bytes.
QByteArray BuildIcon(const std::vector<DirectoryEntry>& entries, int type = 1) {
  QByteArray out;
  PutLE16(out, 0);
  PutLE16(out, type);
  PutLE16(out, static_cast<uint32_t>(entries.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const DirectoryEntry& e : entries) {
    // Width, height, colour count and reserved byte.
    out += Bytes({e.width & 0xFF, e.height & 0xFF, 0, 0});
    PutLE16(out, 1);
    PutLE16(out, e.bitCount);
    PutLE32(out, static_cast<uint32_t>(e.data.size()));
    PutLE32(out, offset);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const DirectoryEntry& e : entries) out += e.data;
  return out;
}

// One-entry icon whose directory entry matches the image's own size and depth.
QByteArray SingleImage(const IconImage& image) {
  return BuildIcon({{image.width, image.height, image.depth, BuildImage(image)}});
}

// Table entries in blue, green, red order with a zero fourth byte.
QByteArray Colours(std::initializer_list<TPixelBGR> colours) {
  QByteArray out;
  for (const TPixelBGR& c : colours) out += Bytes({c.Blue, c.Green, c.Red, 0});
  return out;
}

// 32-bit pixels in blue, green, red, alpha order.
QByteArray Bgra(std::initializer_list<std::pair<TPixelBGR, int>> pixels) {
  QByteArray out;
  for (const auto& [c, alpha] : pixels) out += Bytes({c.Blue, c.Green, c.Red, alpha});
  return out;
}

const TPixelBGR kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0),
                kCyan = Rgb(0, 255, 255);

// Red, black, transparent black (white on white) and transparent red (inverted: cyan).
QByteArray OneBitIcon() {
  IconImage image;
  image.width = 4;
  image.depth = 1;
  image.palette = Colours({kBlack, kRed});
  // 0x90 gives the four pixels the bits 1, 0, 0, 1: red, black, black, red.
  image.colourLines = Padded(Bytes({0x90}));
  // 0x30 sets the mask bits of the last two pixels, giving the white and cyan of the expected
  // line.
  image.maskLines = Padded(Bytes({0x30}));
  return SingleImage(image);
}

QByteArray AlphaIcon() {
  IconImage image;
  image.width = 3;
  // Alpha 255, 0 and 128 are expected to give the colour itself, white, and black half over white,
  // which is 127.
  image.colourLines = Bgra({{Rgb(10, 20, 30), 255}, {kRed, 0}, {kBlack, 128}});
  image.maskLines = Padded(Bytes({0xE0}));  // set everywhere: alpha decides, not the mask
  return SingleImage(image);
}

QByteArray SolidImage(int width, int height, TPixelBGR colour) {
  IconImage image;
  image.width = width;
  image.height = height;
  image.depth = 24;
  for (int row = 0; row < height; ++row) {
    QByteArray line;
    for (int x = 0; x < width; ++x) line += Bytes({colour.Blue, colour.Green, colour.Red});
    image.colourLines += Padded(line);
    image.maskLines += Padded(QByteArray((width + 7) / 8, '\0'));
  }
  return BuildImage(image);
}

// The PNG signature and the start of a chunk length, enough for the decoder to report the entry as
// PNG-compressed.
const QByteArray kPngData = Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});

}  // namespace

// Each case decodes and checks the size, 32 bits per pixel, and the bottom line, read as row 0 of
// the picture, against the colours expected after composing over white.
TEST(IconDecoder, ComposesOverWhite) {
  struct Case {
    const char* name;
    QByteArray file;
    int width, height;
    std::vector<TPixelBGR> bottomLine;
  };
  // Starts from the default IconImage and applies the edit before wrapping it in a one-image icon.
  auto single = [](auto&& edit) {
    IconImage image;
    edit(image);
    return SingleImage(image);
  };
  const Case cases[] = {
      {"1-bit with mask", OneBitIcon(), 4, 1, {kRed, kBlack, kWhite, kCyan}},
      {"4-bit with mask",
       single([](IconImage& i) {
         i.width = 3;
         i.depth = 4;
         i.palette = Colours({kBlack, kRed, Rgb(1, 2, 3)});
         // Nibbles 1, 2, 0 pick red, Rgb(1, 2, 3) and black; mask 0x20 sets only the third pixel's
         // bit, so the black shows as white.
         i.colourLines = Padded(Bytes({0x12, 0x00}));
         i.maskLines = Padded(Bytes({0x20}));
       }),
       3,
       1,
       {kRed, Rgb(1, 2, 3), kWhite}},
      {"8-bit with mask",
       single([](IconImage& i) {
         i.width = 2;
         i.depth = 8;
         i.palette = Colours({kBlack, Rgb(9, 8, 7)});
         // Indices 1 and 0; mask 0x40 hides the second pixel, so black becomes white.
         i.colourLines = Padded(Bytes({1, 0}));
         i.maskLines = Padded(Bytes({0x40}));
       }),
       2,
       1,
       {Rgb(9, 8, 7), kWhite}},
      {"24-bit with mask",
       single([](IconImage& i) {
         i.width = 2;
         i.depth = 24;
         // Blue, green, red bytes 30, 20, 10 give Rgb(10, 20, 30).
         i.colourLines = Padded(Bytes({30, 20, 10, 0, 0, 0}));
         i.maskLines = Padded(Bytes({0x40}));
       }),
       2,
       1,
       {Rgb(10, 20, 30), kWhite}},
      {"32-bit alpha wins over the mask",
       AlphaIcon(),
       3,
       1,
       {Rgb(10, 20, 30), kWhite, Rgb(127, 127, 127)}},
      {"32-bit without alpha uses the mask",
       single([](IconImage& i) {
         i.width = 2;
         // Every alpha is 0, so the mask decides: the first pixel shows although its alpha is 0,
         // and the masked second one is white.
         i.colourLines = Bgra({{Rgb(10, 20, 30), 0}, {kBlack, 0}});
         i.maskLines = Padded(Bytes({0x40}));
       }),
       2,
       1,
       {Rgb(10, 20, 30), kWhite}},
      {"largest image wins",
       BuildIcon({{1, 1, 24, SolidImage(1, 1, kRed)},
                  {3, 2, 24, SolidImage(3, 2, Rgb(0, 0, 200))},
                  {2, 2, 24, SolidImage(2, 2, kBlack)}}),
       3,
       2,
       {Rgb(0, 0, 200), Rgb(0, 0, 200), Rgb(0, 0, 200)}},
      {"deeper image wins at equal size",
       BuildIcon({{2, 1, 24, SolidImage(2, 1, kRed)},
                  {2, 1, 32, BuildImage([] {
                     IconImage i;
                     i.width = 2;
                     i.colourLines = Bgra({{kCyan, 255}, {kCyan, 255}});
                     i.maskLines = Padded(Bytes({0}));
                     return i;
                   }())}}),
       2,
       1,
       {kCyan, kCyan}},
      {"bitmap image chosen over a larger PNG one",
       BuildIcon({{0, 0, 32, kPngData}, {2, 1, 24, SolidImage(2, 1, kRed)}}),
       2,
       1,
       {kRed, kRed}},
      {"cursor", BuildIcon({{2, 1, 24, SolidImage(2, 1, kRed)}}, 2), 2, 1, {kRed, kRed}},
  };
  // A decode error is reported and the case's checks are skipped, so the dib is never used unset.
  for (const auto& c : cases) {
    std::unique_ptr<TFastDIB> dib;
    try {
      dib = DecodeIcon(c.file);
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(dib->Width(), c.width) << c.name;
    EXPECT_EQ(dib->Height(), c.height) << c.name;
    EXPECT_EQ(dib->BitsPerPixel(), 32) << c.name;
    for (size_t x = 0; x < c.bottomLine.size(); ++x)
      EXPECT_EQ(Describe(dib->PixelAt(0, static_cast<int>(x))), Describe(c.bottomLine[x]))
          << c.name << " at column " << x;
  }
}

// Each broken file must raise EInvalidGraphic whose message has the icon prefix and contains the
// case's reason.
TEST(IconDecoder, RefusesBrokenFiles) {
  struct Case {
    const char* name;
    QByteArray file;
    const char* reason;
  };
  // The base image is a valid 1 by 1, 32-bit red pixel with a one-byte mask line padded to 4; each
  // case changes one thing.
  auto single = [](auto&& edit) {
    IconImage image;
    image.colourLines = Bgra({{kRed, 0}});
    image.maskLines = Padded(Bytes({0}));
    edit(image);
    return SingleImage(image);
  };
  QByteArray pastTheEnd = OneBitIcon();
  // The first entry's offset field lies after the 6-byte header and 12 bytes of entry: width,
  // height, colour count, reserved, planes, bit count and size. 5000 is past the file's end.
  SetLE32(pastTheEnd, 6 + 12, 5000);  // image offset
  const Case cases[] = {
      {"empty file", QByteArray(), "truncated directory"},
      {"reserved word set", Bytes({1, 0, 1, 0, 1, 0}), "not an icon file"},
      {"type 3", Bytes({0, 0, 3, 0, 1, 0}), "not an icon file"},
      {"no images", Bytes({0, 0, 1, 0, 0, 0}), "the directory is empty"},
      {"directory cut", Bytes({0, 0, 1, 0, 2, 0}) + QByteArray(20, '\0'), "truncated directory"},
      {"only a PNG image", BuildIcon({{0, 0, 32, kPngData}}), "PNG-compressed icon images"},
      {"image past the end", pastTheEnd, "truncated image data"},
      {"header size 20", single([](IconImage& i) { i.headerSize = 20; }),
       "unsupported header size"},
      {"odd stored height", single([](IconImage& i) { i.storedHeight = 3; }),
       "invalid icon height"},
      {"top-down", single([](IconImage& i) { i.storedHeight = -2; }), "top-down"},
      {"run-length", single([](IconImage& i) {
         i.depth = 8;
         i.compression = 1;
       }),
       "compressed icon"},
      {"side past the budget", single([](IconImage& i) { i.width = 40000; }), "too large"},
      {"colour lines cut", single([](IconImage& i) {
         i.width = 4;
         i.maskLines.clear();
       }),
       "truncated pixel data"},
      {"mask missing", single([](IconImage& i) { i.maskLines.clear(); }),
       "truncated transparency mask"},
  };
  // Only EInvalidGraphic is caught; another exception type ends the test.
  for (const auto& c : cases) {
    try {
      DecodeIcon(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(kIconError + QStringLiteral(": ")))
          << c.name << ": " << e.what();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
    }
  }
}

// Each file has a different layout: one palette image, one alpha image, and two images where the
// second, larger one is the one chosen.
TEST(IconDecoder, TruncatedFilesAreRefusedWhole) {
  struct Case {
    const char* name;
    QByteArray file;
  };
  const Case cases[] = {
      {"1-bit", OneBitIcon()},
      {"32-bit alpha", AlphaIcon()},
      {"two images",
       BuildIcon({{1, 1, 24, SolidImage(1, 1, kRed)}, {3, 2, 24, SolidImage(3, 2, kRed)}})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckTruncations(c.file, DecodeIcon, kIconError), "") << c.name;
}
