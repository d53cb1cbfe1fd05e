/*
 * Tests DecodePcx on PCX files assembled in memory, on prefixes of them and on a small corpus. A
 * PcxFile describes a file, Build writes its 128-byte header, its pixel lines and an optional
 * 256-colour table, and PutRuns run-length encodes the lines the way the decoder must undo.
 * Decoded pictures are checked at probe pixels through the decodertest helpers. Every refusal must
 * be an EInvalidGraphic whose message starts with the common PCX error and names its reason in
 * parentheses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/AppError.h"
#include "picture/BitmapTestSupport.h"
#include "picture/formats/Pcx.h"

using namespace decodertest;

namespace {

const QString kPcxError =
    QStringLiteral("Cannot load image. Invalid or unexpected PCX image format.");

// A PCX file assembled from its lines, each given as its planes' bytes one after another.
struct PcxFile {
  int version = 5;
  // 1 run-length encodes the lines and 0 writes them raw; any other value is written unchanged so
  // that it can be refused.
  int encoding = 1;
  int bits = 8;
  int planes = 1;
  int left = 0, top = 0;
  int width = 1, height = 1;
  int lineBytes = 0;        // 0: the smallest that holds a line
  QByteArray headerColors;  // up to 16 RGB triples
  // One entry per line, top line first, each holding every plane's bytes for that line in plane
  // order.
  std::vector<QByteArray> lines;
  QByteArray vgaColors;      // 256 RGB triples, written after the 12 mark
  bool wholeStream = false;  // runs may cross line ends
};

void PutRuns(QByteArray& out, const QByteArray& bytes) {
  for (qsizetype i = 0; i < bytes.size();) {
    qsizetype n = 1;
    while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < 63) ++n;
    const auto b = static_cast<uint8_t>(bytes[i]);
    // A byte with both top bits set would read as a count, so even alone it is written as a run of
    // one: 0xC5 becomes 0xC1 0xC5.
    if (n > 1 || b >= 0xC0) {
      out.append(static_cast<char>(0xC0 | n));
      out.append(static_cast<char>(b));
    } else {
      out.append(static_cast<char>(b));
    }
    i += n;
  }
}

int LineBytesOf(const PcxFile& f) {
  // The fewest whole bytes: 10 one-bit pixels need (10 + 7) / 8 = 2.
  return f.lineBytes != 0 ? f.lineBytes : (f.width * f.bits + 7) / 8;
}

QByteArray Build(const PcxFile& f) {
  // The 0x0A maker byte, version, encoding and bits per plane come first, then the window as
  // inclusive left, top, right and bottom, so a width of 1 gives right equal to left.
  QByteArray out = Bytes({0x0A, f.version, f.encoding, f.bits});
  PutLE16(out, f.left);
  PutLE16(out, f.top);
  PutLE16(out, f.left + f.width - 1);
  PutLE16(out, f.top + f.height - 1);
  PutLE16(out, 72);
  PutLE16(out, 72);
  QByteArray colors = f.headerColors;
  // The header colour table is always 48 bytes, 16 RGB triples, padded with zeros.
  colors.resize(48, '\0');
  out += colors;
  // A zero byte, the plane count, the bytes per line and a palette kind of 1 follow, then zeros up
  // to the fixed 128-byte header.
  out.append('\0');
  out.append(static_cast<char>(f.planes));
  PutLE16(out, LineBytesOf(f));
  PutLE16(out, 1);
  out.append(128 - out.size(), '\0');
  QByteArray all;
  for (const QByteArray& line : f.lines) {
    if (f.encoding == 0)
      out += line;
    else if (f.wholeStream)
      all += line;
    else
      PutRuns(out, line);
  }
  // Encoding all lines in one pass lets a run carry over from one line into the next.
  if (f.wholeStream) PutRuns(out, all);
  // The 12 mark and the 768 table bytes make up the file's last 769 bytes.
  if (!f.vgaColors.isEmpty()) out += Bytes({12}) + f.vgaColors;
  return out;
}

QByteArray Rgb3(std::initializer_list<TPixelBGR> colours) {
  QByteArray out;
  for (const TPixelBGR& c : colours) out += Bytes({c.Red, c.Green, c.Blue});
  return out;
}

QByteArray VgaColors() {
  QByteArray out;
  // Entry i is (i, 255 - i, i / 2): index 250 gives (250, 5, 125) and index 1 gives (1, 254, 0),
  // as probed below.
  for (int i = 0; i < 256; ++i) out += Bytes({i, 255 - i, i / 2});
  return out;
}

const TPixelBGR kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0),
                kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);

QByteArray Mono() {
  PcxFile f;
  f.bits = 1;
  f.width = 10;
  f.height = 2;
  // The high bit is the leftmost pixel: the first line sets all 10, the second only column 9,
  // through 0x40 in its second byte; the bits past column 9 are unused.
  f.lines = {Bytes({0xFF, 0xC0}), Bytes({0x00, 0x40})};  // top line first
  return Build(f);
}

QByteArray FourPlanes() {
  PcxFile f;
  f.bits = 1;
  f.planes = 4;
  f.width = 2;
  // 15 zero bytes skip entries 0 to 4, so (50, 60, 70) is entry 5; 12 more skip entries 6 to 9, so
  // (10, 20, 30) is entry 10.
  f.headerColors = QByteArray(15, '\0') + Rgb3({Rgb(50, 60, 70)}) + QByteArray(12, '\0') +
                   Rgb3({Rgb(10, 20, 30)});
  // Index 10 (planes 1 and 3) at column 0, index 5 (planes 0 and 2) at column 1.
  f.lines = {Bytes({0x40, 0x80, 0x40, 0x80})};
  return Build(f);
}

QByteArray WithVgaColors() {
  PcxFile f;
  f.width = 3;
  f.height = 2;
  f.lines = {Bytes({1, 2, 3}), Bytes({200, 200, 250})};
  f.vgaColors = VgaColors();
  return Build(f);
}

QByteArray TrueColour() {
  PcxFile f;
  f.planes = 3;
  f.width = 3;
  f.height = 2;
  // Each line holds the red plane, then green, then blue, so the top line's first pixel is (10,
  // 40, 70).
  f.lines = {Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90}), Bytes({1, 1, 1, 2, 2, 2, 3, 3, 3})};
  return Build(f);
}

}  // namespace

TEST(PcxDecoder, DecodesEachLayout) {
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
    PcxFile f;
    edit(f);
    return Build(f);
  };
  const Case cases[] = {
      {"1 bit black and white",
       Mono(),
       10,
       2,
       1,
       {{1, 0, kWhite}, {1, 9, kWhite}, {0, 0, kBlack}, {0, 8, kBlack}, {0, 9, kWhite}}},
      {"2 planes of 1 bit with the header colours",
       file([](PcxFile& f) {
         f.bits = 1;
         f.planes = 2;
         f.width = 3;
         f.headerColors = Rgb3({kBlack, kRed, kGreen, kBlue});
         // 0xA0 sets plane 0 for columns 0 and 2, and 0x60 sets plane 1 for columns 1 and 2,
         // giving indices 1, 2 and 3: red, green and blue.
         f.lines = {Bytes({0xA0, 0x60})};
       }),
       3,
       1,
       4,
       {{0, 0, kRed}, {0, 1, kGreen}, {0, 2, kBlue}}},
      {"4 planes of 1 bit",
       FourPlanes(),
       2,
       1,
       4,
       {{0, 0, Rgb(10, 20, 30)}, {0, 1, Rgb(50, 60, 70)}}},
      {"blank header table gives the display colours",
       file([](PcxFile& f) {
         // With the 48 header colour bytes all zero, the 16 display colours apply: index 15 is
         // white and index 1 is (0, 0, 170).
         f.bits = 1;
         f.planes = 4;
         f.width = 2;
         f.lines = {Bytes({0xC0, 0x80, 0x80, 0x80})};  // indices 15 and 1
       }),
       2,
       1,
       4,
       {{0, 0, kWhite}, {0, 1, Rgb(0, 0, 170)}}},
      {"2 bits in one plane",
       file([](PcxFile& f) {
         f.bits = 2;
         f.width = 3;
         f.headerColors = Rgb3({kBlack, kRed, kGreen, kBlue});
         // 0x1B is 00 01 10 11 in two-bit fields; the first three give indices 0, 1 and 2.
         f.lines = {Bytes({0x1B})};
       }),
       3,
       1,
       4,
       {{0, 0, kBlack}, {0, 1, kRed}, {0, 2, kGreen}}},
      {"8 bits with the 256-colour table",
       WithVgaColors(),
       3,
       2,
       8,
       {{1, 0, Rgb(1, 254, 0)}, {1, 2, Rgb(3, 252, 1)}, {0, 2, Rgb(250, 5, 125)}}},
      {"8 bits without a table read grey",
       file([](PcxFile& f) {
         f.width = 3;
         // With no table after the pixels, each 8-bit index becomes a grey of that level.
         f.lines = {Bytes({0, 128, 255})};
       }),
       3,
       1,
       8,
       {{0, 0, kBlack}, {0, 1, Rgb(128, 128, 128)}, {0, 2, kWhite}}},
      {"24 bits as 3 planes",
       TrueColour(),
       3,
       2,
       24,
       {{1, 0, Rgb(10, 40, 70)}, {1, 2, Rgb(30, 60, 90)}, {0, 1, Rgb(1, 2, 3)}}},
      {"odd line length",
       file([](PcxFile& f) {
         f.planes = 3;
         f.width = 2;
         f.lineBytes = 3;
         // Each plane's line is 3 bytes for 2 pixels; the third byte of each plane is padding and
         // must not be read as a pixel.
         f.lines = {Bytes({10, 20, 0, 30, 40, 0, 50, 60, 0})};
       }),
       2,
       1,
       24,
       {{0, 0, Rgb(10, 30, 50)}, {0, 1, Rgb(20, 40, 60)}}},
      {"runs crossing line ends",
       file([](PcxFile& f) {
         f.width = 3;
         f.height = 2;
         f.wholeStream = true;
         // The five 7s form one run that crosses from the first line into the second.
         f.lines = {Bytes({7, 7, 7}), Bytes({7, 7, 9})};
       }),
       3,
       2,
       8,
       {{1, 0, Rgb(7, 7, 7)}, {0, 1, Rgb(7, 7, 7)}, {0, 2, Rgb(9, 9, 9)}}},
      {"uncompressed lines",
       file([](PcxFile& f) {
         f.encoding = 0;
         f.width = 2;
         // Raw bytes are taken literally, so 0xC5 is a pixel value and not a count.
         f.lines = {Bytes({0xC5, 3})};
       }),
       2,
       1,
       8,
       {{0, 0, Rgb(0xC5, 0xC5, 0xC5)}, {0, 1, Rgb(3, 3, 3)}}},
      {"window not at the origin",
       file([](PcxFile& f) {
         f.left = 5;
         f.top = 9;
         f.width = 3;
         // A window starting at (5, 9) still decodes as 3 x 1, with its pixels from column 0.
         f.lines = {Bytes({0, 1, 2})};
       }),
       3,
       1,
       8,
       {{0, 2, Rgb(2, 2, 2)}}},
  };
  ExpectDecodedPictures(cases, DecodePcx);
}

TEST(PcxDecoder, RefusesBrokenFiles) {
  struct Case {
    const char* name;
    QByteArray file;
    const char* reason;
  };
  auto file = [](auto&& edit) {
    PcxFile f;
    f.lines = {Bytes({0})};
    edit(f);
    return Build(f);
  };
  QByteArray cutRun = file([](PcxFile& f) { f.width = 4; });
  // The one-byte line is encoded as a single literal byte; it is chopped and replaced by a count
  // of 4 with no value after it.
  cutRun.chop(1);
  cutRun += Bytes({0xC4});  // a run count without its value
  // Each reason must appear inside the message's parentheses; the short header has the right maker
  // byte but only 100 of the 128 header bytes.
  const Case cases[] = {
      {"short header", QByteArray(100, '\x0A'), "truncated header"},
      {"other maker", file([](PcxFile&) {}).replace(0, 1, "\x0B"), "not a PCX file"},
      {"unknown encoding", file([](PcxFile& f) { f.encoding = 2; }), "unsupported encoding"},
      {"3 bits", file([](PcxFile& f) { f.bits = 3; }), "unsupported bit count"},
      {"5 planes", file([](PcxFile& f) { f.planes = 5; }), "unsupported plane count"},
      {"16-bit index", file([](PcxFile& f) {
         f.bits = 4;
         f.planes = 4;
       }),
       "unsupported plane layout"},
      {"right edge before the left", file([](PcxFile& f) {
         // A width of 0 puts the right edge at 4, left of 5.
         f.left = 5;
         f.width = 0;
       }),
       "invalid picture size"},
      {"lines shorter than the width", file([](PcxFile& f) {
         // 88 eight-bit pixels need 88 bytes, but each line declares 12.
         f.width = 88;
         f.lineBytes = 12;
       }),
       "lines shorter"},
      {"side past the budget", file([](PcxFile& f) { f.width = 40000; }), "too large"},
      {"declared size the data cannot fill", file([](PcxFile& f) {
         // 30000 x 3750 passes the size checks, but one encoded byte cannot fill it.
         f.width = 30000;
         f.height = 30000 / 8;
       }),
       "truncated pixel data"},
      {"lines missing", file([](PcxFile& f) { f.height = 5; }), "truncated pixel data"},
      {"run cut before its value", cutRun, "truncated pixel data"},
      {"colour table cut", WithVgaColors().left(WithVgaColors().size() - 100),
       "truncated colour table"},
  };
  for (const auto& c : cases) {
    try {
      DecodePcx(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(kPcxError + QStringLiteral(" (")))
          << c.name << ": " << e.what();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
    }
  }
}

TEST(PcxDecoder, TruncatedFilesAreRefusedWhole) {
  struct Case {
    const char* name;
    QByteArray file;
    qsizetype otherLength;  // a prefix that is a valid file of its own, or -1
  };
  const QByteArray vga = WithVgaColors();
  const Case cases[] = {
      {"1 bit", Mono(), -1},
      {"4 planes", FourPlanes(), -1},
      {"24 bits", TrueColour(), -1},
      // Cut right after the pixels, the file is a complete grey picture.
      {"8 bits with colour table", vga, vga.size() - 769},
      {"corpus p_4_planes", ReadFileBytes(CorpusPath("pcx/p_4_planes.pcx")), -1},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.file.isEmpty()) << c.name;
    // An empty result means that every prefix behaved as expected.
    EXPECT_EQ(CheckTruncations(c.file, DecodePcx, kPcxError, c.otherLength), "") << c.name;
  }
}

TEST(PcxCorpus, FilesDecodeOrRefuse) {
  struct Probe {
    int line, column;  // line counted from the top
    TPixelBGR want;
  };
  struct Case {
    const char* file;
    int width, height, depth;  // width 0: refused
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // A signature drawn in black on white.
      {"pil184.pcx", 447, 144, 1, {{0, 0, kWhite}, {143, 446, kWhite}}},
      // A tram poster: white margins, grey text.
      {"odd_stride.pcx",
       371,
       150,
       8,
       {{0, 0, kWhite}, {149, 370, kWhite}, {70, 100, Rgb(80, 80, 80)}}},
      // One pixel of index 3, red in the header colours.
      {"p_4_planes.pcx", 1, 1, 4, {{0, 0, kRed}}},
      // Declares 8-bit lines of 12 bytes for a width of 88.
      {"01r_00.pcx", 0, 0, 0, {}},
  };
  const QStringList present = CorpusFiles(QStringLiteral("pcx"), QStringLiteral("*.pcx"));
  // Comparing counts catches a corpus file added without a case here.
  EXPECT_EQ(present.size(), static_cast<qsizetype>(std::size(cases)))
      << "a corpus file has no case";
  for (const auto& c : cases) {
    const QByteArray bytes = ReadFileBytes(CorpusPath(QStringLiteral("pcx/") + c.file));
    ASSERT_FALSE(bytes.isEmpty()) << c.file;
    if (c.width == 0) {
      EXPECT_THROW(DecodePcx(bytes), EInvalidGraphic) << c.file;
      continue;
    }
    std::unique_ptr<TFastDIB> dib;
    try {
      dib = DecodePcx(bytes);
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.file << ": " << e.what();
      continue;
    }
    EXPECT_EQ(dib->Width(), c.width) << c.file;
    EXPECT_EQ(dib->Height(), c.height) << c.file;
    EXPECT_EQ(dib->BitsPerPixel(), c.depth) << c.file;
    // Probes count lines from the top while PixelAt counts rows from the bottom, hence RowCount -
    // 1 - line.
    for (const Probe& p : c.probes)
      EXPECT_EQ(Describe(dib->PixelAt(dib->RowCount - 1 - p.line, p.column)), Describe(p.want))
          << c.file << " at line " << p.line << " column " << p.column;
  }
}
