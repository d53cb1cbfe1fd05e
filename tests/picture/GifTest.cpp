/*
 * Builds small GIF files in memory with giflib and checks that DecodeGif places the first frame on
 * its logical screen, picks the bit depth from the colour table size, and rejects damaged input.
 * MakeGif turns a GifSpec into bytes: a screen descriptor with a colour table made by Entry, an
 * optional graphics control extension for transparency, then the frame's lines, reordered into the
 * four interlace passes when asked. The tests compare decoded pixels with Entry of the expected
 * index, so the written table and the checked colours come from the same function.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

#include "picture/DecoderTestSupport.h"
#include "picture/formats/Gif.h"

namespace {

// The prefix a GIF decode failure must start with; the damaged-file cases compare with startsWith,
// so the message may carry more detail after it.
const QString kGifError =
    QStringLiteral("Cannot load image. Invalid or unexpected GIF image format.");

// Description of one single-frame GIF; the defaults give a 4 by 3 screen fully covered by the
// frame. pixels must hold width times height indices below colors, since MakeGif takes width
// entries per line from it.
struct GifSpec {
  int screenW = 4, screenH = 3, background = 0;
  int left = 0, top = 0, width = 4, height = 3;
  int colors = 4;  // colour table size; entry i is (10 i, 20 i, 30 i) with the last one blue
  bool interlaced = false;
  int transparent = NO_TRANSPARENT_COLOR;
  std::vector<uint8_t> pixels;  // frame pixels, row-major, top first
};

// Colour of table index i: the last index is forced to Bgr(0, 0, 255) so the top entry differs
// from the gradient, e.g. with 2 colours index 0 is Bgr(0, 0, 0) and index 1 is the blue one.
TPixelBGR Entry(const GifSpec& spec, int i) {
  return i == spec.colors - 1 ? Bgr(0, 0, 255) : Bgr(10 * i, 20 * i, 30 * i);
}

// giflib output callback: appends each chunk to the QByteArray given as user data to EGifOpen and
// reports the whole length as written.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// Writes the stream in GIF order: screen descriptor with global colour table, optional graphics
// control extension, image descriptor, pixel lines, and the trailer when the file is closed.
QByteArray MakeGif(const GifSpec& spec) {
  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  std::vector<GifColorType> colors(static_cast<size_t>(spec.colors));
  for (int i = 0; i < spec.colors; ++i) {
    const TPixelBGR c = Entry(spec, i);
    colors[i] = {c.Red, c.Green, c.Blue};
  }
  // The map is freed only at the end, after EGifCloseFile has finished writing.
  ColorMapObject* map = GifMakeMapObject(spec.colors, colors.data());
  // Asks for the GIF89a header, which the graphics control extension belongs to.
  EGifSetGifVersion(gif, true);
  // Colour resolution is passed as 8; background is the global table index the decoder is expected
  // to show where the frame does not reach.
  EGifPutScreenDesc(gif, spec.screenW, spec.screenH, 8, spec.background, map);
  // The extension is written only when a transparent index is set, so other frames carry no
  // graphics control block.
  if (spec.transparent != NO_TRANSPARENT_COLOR) {
    GraphicsControlBlock control{};
    control.TransparentColor = spec.transparent;
    GifByteType block[4];
    // Packs the control block into its 4-byte extension body and returns the length to write.
    const size_t length = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
  }
  // No local colour map: the frame uses the global table written above.
  EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, nullptr);
  std::vector<int> order;
  if (spec.interlaced) {
    // Interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from
    // 1. For height 11 the file order is 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = starts[pass]; y < spec.height; y += steps[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < spec.height; ++y) order.push_back(y);
  }
  // Lines are written in file order, so the decoder must undo the interlacing to put row y back on
  // screen row y.
  for (const int y : order) {
    std::vector<GifPixelType> line(spec.pixels.begin() + y * spec.width,
                                   spec.pixels.begin() + (y + 1) * spec.width);
    EGifPutLine(gif, line.data(), spec.width);
  }
  // Closing writes the trailer and the last buffered bytes into out.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A frame at the origin whose screen is exactly its own size.
GifSpec Frame(int colors, std::vector<uint8_t> pixels, int width = 4, int height = 3) {
  GifSpec spec;
  spec.colors = colors;
  spec.pixels = std::move(pixels);
  spec.width = spec.screenW = width;
  spec.height = spec.screenH = height;
  return spec;
}

}  // namespace

// Each case decodes a built GIF and compares every screen pixel, top line first, with the table
// entry named in seen. Depth follows the table size: 2 colours give 1 bit, 16 give 4, 256 give 8.
TEST(GifDecoder, FirstFrameLandsOnItsScreen) {
  struct Case {
    const char* name;
    GifSpec spec;
    int depth;
    // Top line first: colour table index per screen pixel, or -1 for white.
    std::vector<int> seen;
  };
  // A 2 by 2 frame at (1, 1) on a 4 by 3 screen with background 5: row 0 is all 5, row 1 is 5, 1,
  // 2, 5 and row 2 is 5, 3, 4, 5.
  GifSpec placed = Frame(16, {1, 2, 3, 4}, 2, 2);
  placed.screenW = 4;
  placed.screenH = 3;
  placed.left = 1;
  placed.top = 1;
  placed.background = 5;
  GifSpec transparent = placed;
  // With index 2 transparent, that frame pixel and every pixel outside the frame are expected
  // white rather than the background entry.
  transparent.transparent = 2;
  // A 2 by 2 frame at x 1 on a 1 by 1 screen: the expected picture is 3 by 2, the screen grown to
  // left plus width by top plus height, and column 0, outside the frame, shows entry 0.
  GifSpec overhanging = Frame(2, {1, 0, 1, 0}, 2, 2);
  overhanging.screenW = overhanging.screenH = 1;
  overhanging.left = 1;
  // One pixel per line with values 1 to 11, so a line put back in the wrong place shows up; 11
  // lines reach all four interlace passes.
  GifSpec interlaced = Frame(256, {}, 1, 11);
  for (int y = 0; y < 11; ++y) interlaced.pixels.push_back(static_cast<uint8_t>(y + 1));
  interlaced.interlaced = true;
  const Case cases[] = {
      {"2 colours, 1 bit",
       Frame(2, {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1}),
       1,
       {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1}},
      {"16 colours, 4 bits",
       Frame(16, {0, 15, 9, 3, 1, 2, 3, 4, 5, 6, 7, 8}),
       4,
       {0, 15, 9, 3, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"256 colours, 8 bits",
       Frame(256, {0, 255, 9, 3, 1, 200, 3, 4, 5, 6, 7, 8}),
       8,
       {0, 255, 9, 3, 1, 200, 3, 4, 5, 6, 7, 8}},
      {"frame inside the screen", placed, 4, {5, 5, 5, 5, 5, 1, 2, 5, 5, 3, 4, 5}},
      {"transparency shows white", transparent, 4, {-1, -1, -1, -1, -1, 1, -1, -1, -1, 3, 4, -1}},
      {"screen grows to hold the frame", overhanging, 1, {0, 1, 0, 0, 1, 0}},
      {"interlaced rows", interlaced, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    const auto picture = DecodeGif(MakeGif(c.spec));
    EXPECT_EQ(picture->BitsPerPixel(), c.depth) << c.name;
    // The 64-bit product keeps the size check from overflowing; ASSERT ends the test before seen
    // could be indexed past its size.
    ASSERT_EQ(int64_t{picture->Width()} * picture->Height(), static_cast<int64_t>(c.seen.size()))
        << c.name;
    for (size_t i = 0; i < c.seen.size(); ++i) {
      // Index i of seen maps to x = i mod width and y = i div width, matching its top-line-first
      // order.
      const int x = static_cast<int>(i) % picture->Width(),
                y = static_cast<int>(i) / picture->Width();
      // Negative entries stand for white.
      const TPixelBGR want = c.seen[i] < 0 ? Bgr(255, 255, 255) : Entry(c.spec, c.seen[i]);
      EXPECT_EQ(TopPixel(*picture, x, y), want) << c.name << " at " << x << ", " << y;
    }
  }
}

// The corpus folder must hold exactly the listed files, so a file added without a case fails the
// count. A decode error is reported per file and the loop goes on.
TEST(GifDecoder, CorpusFilesDecode) {
  struct Case {
    const char* name;
    int width, height, depth;
  };
  const Case cases[] = {{"chi.gif", 320, 240, 8}, {"hopper.gif", 128, 128, 8}};
  ASSERT_EQ(CorpusFiles(QStringLiteral("gif"), {QStringLiteral("*.gif")}).size(), std::size(cases));
  for (const auto& c : cases) {
    try {
      const auto picture =
          DecodeGif(ReadCorpusFile(QStringLiteral("gif"), QString::fromLatin1(c.name)));
      EXPECT_EQ(picture->Width(), c.width) << c.name;
      EXPECT_EQ(picture->Height(), c.height) << c.name;
      EXPECT_EQ(picture->BitsPerPixel(), c.depth) << c.name;
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.name << ": " << e.Message().toStdString();
    }
  }
}

TEST(GifDecoder, DamagedFilesRaiseTheError) {
  // A 40 by 30 frame of varied indices, giving a compressed stream long enough for many truncation
  // points.
  GifSpec spec = Frame(256, std::vector<uint8_t>(40 * 30));
  for (size_t i = 0; i < spec.pixels.size(); ++i)
    spec.pixels[i] = static_cast<uint8_t>(i * 37 % 251);
  const QByteArray good = MakeGif(spec);
  ASSERT_NO_THROW(DecodeGif(good));
  // Only the trailer byte may go: the picture is complete without it.
  EXPECT_EQ(FirstTruncationAccepted(
                good, good.size() - 1, [](const QByteArray& f) { DecodeGif(f); }, kGifError),
            -1);

  // Overwrites the logical screen width and height, 16-bit little-endian at bytes 6 to 9 after the
  // 6-byte signature; 30000 is written as 0x30 then 0x75.
  auto withScreen = [&](int width, int height) {
    QByteArray file = good;
    file[6] = static_cast<char>(width);
    file[7] = static_cast<char>(width >> 8);
    file[8] = static_cast<char>(height);
    file[9] = static_cast<char>(height >> 8);
    return file;
  };
  struct Case {
    const char* name;
    QByteArray file;
    QString text;
  };
  // 30000 by 4000 gets the GIF error while 32000 by 32000 gets the size error, so by these cases
  // the pixel budget lies between 120 million and 1,024 million pixels.
  const Case cases[] = {
      {"not a GIF", QByteArray("GIF00a\0\0\0\0", 11), kGifError},
      {"screen larger than the data can fill", withScreen(30000, 4000), kGifError},
      {"screen past the pixel budget", withScreen(32000, 32000),
       QStringLiteral("Picture is too large")},
      {"no image", QByteArray("GIF89a\1\0\1\0\0\0\0;", 14), kGifError},
  };
  // A decode that returns is a failure; only EInvalidGraphic is caught, so any other exception
  // ends the test.
  for (const auto& c : cases) {
    try {
      DecodeGif(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(c.text)) << c.name << ": " << e.Message().toStdString();
    }
  }
}
