/*
 * Tests the metafile size rules and the renderer. The placeable and enhanced pixel-size formulas
 * are checked on worked cases. Fixture, corpus and built files then go through RenderMetafile,
 * which either returns an RGB32 image at the rule size or throws EInvalidGraphic. Helpers read
 * files, patch little-endian words in place and assemble placeable WMF files record by record. Any
 * edit to the first 20 bytes of a placeable header must be followed by Reseal, or the file is
 * refused for its checksum. The later tests cover refusals: broken headers, truncation, huge
 * declared sizes, files that draw nothing, and the record and output budgets.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstring>

#include "base/AppError.h"
#include "picture/PictureBombs.h"
#include "picture/formats/Metafile.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A missing file fails the current test without stopping it, so the remaining cases of a table
  // still run.
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path.toStdString();
  return file.readAll();
}

QByteArray Fixture(const char* name) {
  return ReadFile(QStringLiteral(VANTREL_FIXTURES_DIR "/metafile/") + QLatin1String(name));
}

QByteArray Corpus(const char* name) {
  return ReadFile(QStringLiteral(VANTREL_CORPUS_DIR "/metafile/") + QLatin1String(name));
}

void Put16(QByteArray& bytes, qsizetype at, int value) {
  qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + at);
}
// Only the low 32 bits of value are written, which lets the 32-bit signature in MakeWmf pass
// through an int64_t parameter.
void Put32(QByteArray& bytes, qsizetype at, int64_t value) {
  qToLittleEndian<quint32>(static_cast<quint32>(value), bytes.data() + at);
}

// Rewrites the placeable header's checksum after a test changed the header.
void Reseal(QByteArray& wmf) {
  quint16 sum = 0;
  // XOR of the ten 16-bit words in bytes 0 to 19, stored at byte 20; bytes from 22 on are outside
  // the sum, so MakeWmf may write them after resealing.
  for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(wmf.constData() + 2 * i);
  Put16(wmf, 20, sum);
}

// A placeable metafile of the given box and records (each a list of 16-bit words after the
// size and function), ending with the end record.
QByteArray MakeWmf(int right, int bottom, int unitsPerInch,
                   const std::vector<std::vector<int>>& records) {
  // 40 bytes: a 22-byte placeable header followed by an 18-byte standard header; fields not
  // written, such as the box's left and top at 6 and 8, stay zero.
  QByteArray wmf(40, '\0');
  Put32(wmf, 0, 0x9AC6CDD7);
  Put16(wmf, 10, right);
  Put16(wmf, 12, bottom);
  Put16(wmf, 14, unitsPerInch);
  Reseal(wmf);
  // The 9 is the standard header's size in 16-bit words, matching its 18 bytes; the refusal test
  // changes this word to 10 to make the header invalid.
  Put16(wmf, 22, 1);
  Put16(wmf, 24, 9);
  Put16(wmf, 26, 0x0300);
  Put16(wmf, 32, 8);  // object table size
  std::vector<std::vector<int>> all = records;
  all.push_back({0x0000});
  for (const auto& record : all) {
    QByteArray r(static_cast<qsizetype>(4 + 2 * record.size()), '\0');
    // The size counts 16-bit words: two for the 32-bit size field plus one per listed word,
    // function included, so the end record {0} is 3 words, 6 bytes.
    Put32(r, 0, static_cast<int64_t>(2 + record.size()));
    for (size_t i = 0; i < record.size(); ++i)
      Put16(r, static_cast<qsizetype>(4 + 2 * i), record[i]);
    wmf += r;
  }
  return wmf;
}

// Colours are compared as #rrggbb names so that failures print readable values; a QColor built
// from a QRgb ignores the alpha.
std::string Name(QRgb c) {
  return QColor(c).name().toStdString();
}

}  // namespace

TEST(Metafile, PlaceableSizeRule) {
  struct Case {
    const char* name;
    int left, top, right, bottom, unitsPerInch, ppi;
    MetafileSize want;
  };
  // First case: 1440 units at 1440 per inch is one inch, so 96 pixels at 96 ppi, and 720 units
  // gives 48. Only the box's extent counts, so shifting it keeps 96 x 48, and an inverted box
  // yields a negative width rather than being flipped.
  const Case cases[] = {
      {"one inch by half an inch", 0, 0, 1440, 720, 1440, 96, {96, 48}},
      {"box off the origin", 100, -200, 1540, 520, 1440, 96, {96, 48}},
      {"zero units per inch means 96", 0, 0, 96, 48, 0, 96, {96, 48}},
      {"larger display", 0, 0, 1440, 720, 1440, 120, {120, 60}},
      // 1369 * 2540 / 1200 = 2897.6 -> 2898; 2898 * 96 / 2540 = 109.5 -> 110.
      {"hundredths rounded first", 0, 0, 1369, 1369, 1200, 96, {110, 110}},
      // 25 and 35 hundredths at 254 dpi are 2.5 and 3.5 pixels: halves go to even.
      {"halves to even", 0, 0, 25, 35, 2540, 254, {2, 4}},
      {"inverted box", 1440, 0, 0, 720, 1440, 96, {-96, 48}},
  };
  for (const auto& c : cases) {
    const MetafileSize got =
        PlaceableMetafilePixelSize(c.left, c.top, c.right, c.bottom, c.unitsPerInch, c.ppi);
    EXPECT_EQ(got, c.want) << c.name << ": got " << got.Width << " x " << got.Height;
  }
}

TEST(Metafile, EnhancedSizeRule) {
  struct Case {
    const char* name;
    MetafileRect frame;
    MetafileSize pixels, millimetres, want;
  };
  // Pixels are frame hundredths of a millimetre times device pixels over device millimetres times
  // 100: 2540 * 960 / (254 * 100) = 96, and 1270 gives 48. A zero width in millimetres makes both
  // sides 0, and the extreme case needs a result wider than 32 bits.
  const Case cases[] = {
      {"96-dpi device", {0, 0, 2540, 1270}, {960, 960}, {254, 254}, {96, 48}},
      {"frame off the origin", {-1000, 500, 1540, 1770}, {960, 960}, {254, 254}, {96, 48}},
      // 2899 * 10205 / 21600 = 1369.7 and 2899 * 13181 / 27900 = 1369.6.
      {"unequal axes", {0, 0, 2899, 2899}, {10205, 13181}, {216, 279}, {1370, 1370}},
      {"halves to even", {0, 0, 25, 35}, {10, 10}, {1, 1}, {2, 4}},
      {"no millimetres", {0, 0, 2540, 1270}, {960, 960}, {0, 254}, {0, 0}},
      // 2^31 - 1 hundredths on a 32767-pixel, 1-mm device: the product needs 62 bits.
      {"extreme frame", {0, 0, 2147483647, 100}, {32767, 1}, {1, 1}, {703665966612, 1}},
  };
  for (const auto& c : cases) {
    const MetafileSize got = EnhancedMetafilePixelSize(c.frame, c.pixels, c.millimetres);
    EXPECT_EQ(got, c.want) << c.name << ": got " << got.Width << " x " << got.Height;
  }
}

TEST(Metafile, RendersFixturesAtKnownSpots) {
  struct Case {
    const char* name;
    const char* file;
    int x, y;
    QRgb want;
  };
  const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255),
             green = qRgb(0, 255, 0), black = qRgb(0, 0, 0);
  // Every fixture is drawn at 96 x 48, so probe coordinates are output pixels; the white probes
  // check that the background shows where a clip, hole or bound should keep drawing out.
  const Case cases[] = {
      {"rectangle", "shapes.wmf", 10, 24, red},
      {"ellipse centre", "shapes.wmf", 48, 24, blue},
      {"outside the ellipse", "shapes.wmf", 34, 2, white},
      {"bitmap top left", "shapes.wmf", 72, 12, qRgb(255, 0, 255)},
      {"bitmap top right", "shapes.wmf", 88, 12, qRgb(0, 255, 255)},
      {"bitmap bottom left", "shapes.wmf", 72, 36, green},
      {"bitmap bottom right", "shapes.wmf", 88, 36, qRgb(255, 255, 0)},
      {"y up: lower half", "flipped.wmf", 10, 40, green},
      {"y up: upper half", "flipped.wmf", 40, 4, white},
      {"1-bit bitmap left", "flipped.wmf", 56, 8, red},
      {"1-bit bitmap right", "flipped.wmf", 88, 8, blue},
      {"wide pen", "flipped.wmf", 16, 12, black},
      {"beside the wide pen", "flipped.wmf", 16, 18, white},
      {"clip: excluded corner", "records.wmf", 8, 8, white},
      {"clip: inside", "records.wmf", 30, 24, qRgb(255, 0, 255)},
      {"clip: undone by restore", "records.wmf", 60, 10, white},
      {"poly-polygon: hole", "records.wmf", 84, 12, white},
      {"poly-polygon: ring", "records.wmf", 74, 12, red},
      {"pie: first quarter", "records.wmf", 66, 30, green},
      {"pie: third quarter", "records.wmf", 54, 42, white},
      {"4-bit bitmap left", "records.wmf", 20, 42, black},
      {"4-bit bitmap right", "records.wmf", 28, 42, qRgb(255, 128, 0)},
      {"bitmap pattern brush", "records.wmf", 40, 42, qRgb(128, 128, 128)},
      {"opaque text box", "records.wmf", 93, 45, qRgb(0, 255, 255)},
      {"emf: clipped ellipse", "records.emf", 24, 24, green},
      {"emf: bitmap by nearest pixel", "records.emf", 79, 31, qRgb(255, 0, 255)},
      {"emf: left of the bounds", "shapes.emf", 10, 10, white},
      {"emf: red square", "shapes.emf", 36, 12, red},
      {"emf: blue rectangle", "shapes.emf", 72, 36, blue},
      {"emf: empty quarter", "shapes.emf", 72, 12, white},
  };
  for (const auto& c : cases) {
    const QImage image = RenderMetafile(Fixture(c.file));
    // This is fatal for the test: with a wrong size, the pixel probe would read a meaningless spot
    // or one outside the image.
    ASSERT_EQ(image.size(), QSize(96, 48)) << c.name;
    EXPECT_EQ(image.format(), QImage::Format_RGB32) << c.name;
    EXPECT_EQ(Name(image.pixel(c.x, c.y)), Name(c.want)) << c.name;
  }
}

TEST(Metafile, DrawsTextWhereAligned) {
  const QImage image = RenderMetafile(Fixture("text.wmf"));
  ASSERT_EQ(image.size(), QSize(96, 48));
  int dark = 0, darkRight = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) (x < 64 ? dark : darkRight)++;
  EXPECT_GT(dark, 100) << "the glyphs are missing";
  EXPECT_EQ(darkRight, 0) << "text drawn past its end";
  // Top-aligned text must hang below its reference point, so the whole top row stays white.
  for (int x = 0; x < image.width(); ++x)
    EXPECT_EQ(image.pixel(x, 0), qRgb(255, 255, 255))
        << "top-aligned text above its line at x " << x;
}

TEST(Metafile, CorpusFilesRenderAtRuleSize) {
  struct Case {
    const char* file;
    QSize want;
  };
  // These are the worked results above: 110 x 110 is the placeable "hundredths rounded first" case
  // and 1370 x 1370 the enhanced "unequal axes" case.
  const Case cases[] = {{"drawing.wmf", {110, 110}}, {"drawing.emf", {1370, 1370}}};
  for (const auto& c : cases) {
    const QByteArray bytes = Corpus(c.file);
    const MetafileSize size = MetafilePixelSize(bytes);
    // MetafilePixelSize reads the size without drawing and must agree with the image
    // RenderMetafile then produces.
    EXPECT_EQ(QSize(static_cast<int>(size.Width), static_cast<int>(size.Height)), c.want) << c.file;
    const QImage image = RenderMetafile(bytes);
    EXPECT_EQ(image.size(), c.want) << c.file;
    // Both draw a red disc; its middle lies inside the picture.
    EXPECT_EQ(Name(image.pixel(c.want.width() * 3 / 4, c.want.height() * 3 / 4)),
              Name(qRgb(255, 0, 0)))
        << c.file;
  }
}

TEST(Metafile, RefusesWhatIsNotAPlaceableOrEnhancedMetafile) {
  const QByteArray wmf = Fixture("shapes.wmf");
  QByteArray badChecksum = wmf;
  // Flipping one bit of the stored checksum leaves it unequal to the XOR of bytes 0 to 19.
  badChecksum[20] = static_cast<char>(badChecksum[20] ^ 1);
  QByteArray badHeader = wmf;
  Put16(badHeader, 24, 10);
  // Resealing keeps the placeable checksum right, so only the standard header is at fault.
  Reseal(badHeader);
  QByteArray noSignature = Fixture("shapes.emf");
  noSignature[40] = 'X';
  QByteArray noMillimetres = Fixture("shapes.emf");
  Put32(noMillimetres, 80, 0);
  QByteArray overrun = wmf;
  // Byte 40 holds the first record's size, right after the headers: 0x7FFFFFFF words runs far past
  // the file, and 2 words is less than the 3 taken by a record's size and function.
  Put32(overrun, 40, 0x7FFFFFFF);
  QByteArray undersized = wmf;
  Put32(undersized, 40, 2);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Each case must throw EInvalidGraphic with this one message; any other exception escapes the
  // try and fails the test.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"bad checksum", badChecksum},
      {"standard header without the placeable one", wmf.mid(22)},
      {"bad standard header", badHeader},
      {"emf without signature", noSignature},
      {"emf device without millimetres", noMillimetres},
      {"record past the end", overrun},
      {"record shorter than its own header", undersized},
      {"text", QByteArray("not a metafile at all, just words")},
  };
  for (const auto& c : cases) {
    try {
      RenderMetafile(c.bytes);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Metafile is not valid")) << c.name;
    }
  }
}

TEST(Metafile, TruncatedFilesNeverCrash) {
  for (const char* file :
       {"shapes.wmf", "flipped.wmf", "text.wmf", "records.wmf", "shapes.emf", "records.emf"}) {
    const QByteArray whole = Fixture(file);
    // Every prefix, from empty to one byte short, must either render at the full 96 x 48 or be
    // refused with EInvalidGraphic; any other exception fails the test.
    for (qsizetype length = 0; length < whole.size(); ++length) {
      try {
        const QImage image = RenderMetafile(whole.left(length));
        EXPECT_EQ(image.size(), QSize(96, 48)) << file << " cut at " << length;
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

TEST(Metafile, RefusesHugeDeclaredSizesBeforeAllocating) {
  QByteArray hugeWmf = Fixture("shapes.wmf");
  // 32767 units at 1 unit per inch declares 32767 inches, over three million pixels a side at 96
  // ppi, which must be refused before an image is allocated.
  Put16(hugeWmf, 10, 32767);
  Put16(hugeWmf, 12, 32767);
  Put16(hugeWmf, 14, 1);
  Reseal(hugeWmf);
  QByteArray hugeEmf = Fixture("shapes.emf");
  Put32(hugeEmf, 32, 0x7FFFFFFF);
  Put32(hugeEmf, 36, 0x7FFFFFFF);
  QByteArray emptyEmf = Fixture("shapes.emf");
  // Zeroing the word that the huge case maximised gives the third file, which must be refused as
  // well.
  Put32(emptyEmf, 32, 0);
  for (const QByteArray& bytes : {hugeWmf, hugeEmf, emptyEmf})
    EXPECT_THROW(RenderMetafile(bytes), EInvalidGraphic);
}

TEST(Metafile, SkipsRecordsItCannotDraw) {
  // Bitmap records declaring 30000 x 30000 and 1000 x 1000 pixels in a few bytes, a polygon
  // claiming more points than its record holds, and objects past the table: the file still renders,
  // with the red rectangle drawn after them.
  std::vector<int> hugeBitmap = {0x0F43, 0x0020, 0x00CC, 0, 1,     1, 0,     0, 720, 1440,
                                 0,      0,      40,     0, 30000, 0, 30000, 0, 1,   24};
  // Sixteen zero words follow the bitmap header, far fewer than either declared size needs.
  hugeBitmap.resize(hugeBitmap.size() + 16, 0);
  std::vector<int> shortBitmap = hugeBitmap;
  shortBitmap[14] = shortBitmap[16] = 1000;  // within the budget, but the pixels are missing
  std::vector<std::vector<int>> records = {
      hugeBitmap,
      shortBitmap,
      {0x0324, 30000, 0, 0, 1440, 720},
  };
  // Twenty brushes are created against the table of eight objects that MakeWmf declares at byte
  // 32.
  for (int i = 0; i < 20; ++i) records.push_back({0x02FC, 0, 0x00FF, 0x0000, 0});  // red brushes
  records.push_back({0x012D, 7});      // select the last
  records.push_back({0x012D, 30000});  // no such object
  // Parameters run bottom 720, right 1440, top 0, left 0, so the rectangle covers the whole 96 x
  // 48 picture and (48, 24) lies in its middle.
  records.push_back({0x041B, 720, 1440, 0, 0});
  const QImage image = RenderMetafile(MakeWmf(1440, 720, 1440, records));
  ASSERT_EQ(image.size(), QSize(96, 48));
  EXPECT_EQ(Name(image.pixel(48, 24)), Name(qRgb(255, 0, 0)));
}

TEST(Metafile, RefusesDrawingPastTheBudget) {
  // 400 fills of a 1000 x 1000 raster: past 64 rasters' worth of pixels plus the floor.
  std::vector<std::vector<int>> records(400, std::vector<int>{0x041B, 1000, 1000, 0, 0});
  try {
    RenderMetafile(MakeWmf(1000, 1000, 96, records));
    ADD_FAILURE() << "drawn";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Metafile is too complex to draw"));
  }
  // At 96 units per inch and 96 ppi one unit is one pixel, so each rectangle fills the whole 1000
  // x 1000 raster; 100 of them stay within the budget.
  records.resize(100);
  EXPECT_EQ(RenderMetafile(MakeWmf(1000, 1000, 96, records)).size(), QSize(1000, 1000));
}

TEST(Metafile, RefusesMetafilesWithoutADrawingRecord) {
  using bombs::EmfFile;
  using bombs::EmfRecord;
  // The headers alone, without even the end record.
  const QByteArray headerOnly = MakeWmf(1440, 720, 1440, {}).left(40);
  const std::vector<int> setWindowOrg = {0x020B, 0, 0}, createPen = {0x02FA, 0, 1, 0, 0, 0},
                         selectPen = {0x012D, 0}, rectangle = {0x041B, 720, 1440, 0, 0},
                         floodFill = {0x0419, 0, 0, 10, 10};
  const QByteArray setMapMode = EmfRecord(17, {1}), emfRectangle = EmfRecord(43, {0, 0, 50, 40});
  // An EMF+ comment: its data size, the "EMF+" identifier, then an EMF+ record (a header).
  const QByteArray emfPlus = EmfRecord(70, {32, 0x2B464D45, 0x00004001, 28, 16, 0xDBC01002, 0, 0});
  struct Case {
    const char* name;
    QByteArray file;
    bool valid;
  };
  // A file is accepted only if one of its records draws: state records and the end record do not
  // count, while a drawing record the player cannot do, or an EMF+ comment, does.
  const Case cases[] = {
      {"wmf: headers only", headerOnly, false},
      {"wmf: the end record only", MakeWmf(1440, 720, 1440, {}), false},
      {"wmf: state records only", MakeWmf(1440, 720, 1440, {setWindowOrg, createPen, selectPen}),
       false},
      {"wmf: a rectangle", MakeWmf(1440, 720, 1440, {setWindowOrg, rectangle}), true},
      // Drawing this player does not support still makes a picture, if a blank one.
      {"wmf: a flood fill", MakeWmf(1440, 720, 1440, {floodFill}), true},
      {"emf: the header and end records only", EmfFile({}), false},
      {"emf: state records only", EmfFile({setMapMode}), false},
      {"emf: a rectangle", EmfFile({setMapMode, emfRectangle}), true},
      {"emf: an EMF+ comment", EmfFile({emfPlus}), true},
  };
  for (const auto& c : cases) {
    try {
      const QImage image = RenderMetafile(c.file);
      EXPECT_TRUE(c.valid) << c.name << ": accepted";
      EXPECT_FALSE(image.isNull()) << c.name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.valid) << c.name << ": " << e.Message().toStdString();
      EXPECT_EQ(e.Message(), QStringLiteral("Metafile is not valid")) << c.name;
    }
  }
}

TEST(Metafile, RefusesMoreRecordsThanThePictureAllows) {
  // The budget: 2^18 records plus one per 64 pixels, counted before anything is drawn. Moves
  // draw nothing and cost little: a file of them shows what the count alone refuses.
  const auto moves = [](int right, int bottom, int count) {
    std::vector<std::vector<int>> records(static_cast<size_t>(count), {0x0214, 10, 10});
    // The move records draw nothing, so a single rectangle ensures each file is judged on its
    // record count alone.
    records.back() = {0x041B, 20, 20, 0, 0};  // one rectangle: something is drawn
    return MakeWmf(right, bottom, 96, records);
  };
  struct Case {
    const char* name;
    QByteArray file;
    QString refusal;  // empty: drawn
  };
  // Worked budget: 96 x 96 is 9216 pixels, and 9216 / 64 = 144, so 262288 records pass and one
  // more is refused; 2000 x 2000 adds 62500, giving 324644; 96 x 48 adds 72, giving 262216.
  const Case cases[] = {
      {"wmf 96 x 96 at the budget", moves(96, 96, 262144 + 144), {}},
      {"wmf 96 x 96 one record past it", moves(96, 96, 262144 + 145),
       "Metafile is too complex to draw (262289 records; at most 262288 for a 96 x 96 picture)"},
      {"wmf 2000 x 2000 allows more", moves(2000, 2000, 262144 + 62500), {}},
      {"wmf bomb of 3 million records", bombs::WmfOfManyRecords(3'000'000),
       "Metafile is too complex to draw (3000000 records; at most 324644 for a 2000 x 2000 "
       "picture)"},
      {"emf bomb of 1.4 million records", bombs::EmfOfManyRecords(32 * 1024 * 1024 / 24),
       "Metafile is too complex to draw (1398101 records; at most 262216 for a 96 x 48 picture)"},
  };
  for (const auto& c : cases) {
    try {
      const QImage image = RenderMetafile(c.file);
      EXPECT_TRUE(c.refusal.isEmpty()) << c.name << ": drawn";
      EXPECT_FALSE(image.isNull()) << c.name;
    } catch (const EInvalidGraphic& e) {
      // An empty refusal makes any message a mismatch, so a file expected to draw fails here if it
      // is refused.
      EXPECT_EQ(e.Message(), c.refusal) << c.name;
    }
  }
}

TEST(Metafile, RefusesAConvertedDrawingPastItsBudget) {
  // 300,000 rectangles are within the record budget of a 2000 x 2000 picture, but their SVG
  // form (some 170 bytes each) is past its 32 MB plus two bytes per pixel.
  try {
    RenderMetafile(bombs::EmfOfManyRecords(300'000, 2000, 2000));
    ADD_FAILURE() << "drawn";
  } catch (const EInvalidGraphic& e) {
    // The limit is 32 MB plus 2000 * 2000 * 2 bytes: 33554432 + 8000000 = 41554432 bytes, about
    // 39.6 MB, shown as 39; the measured size is not fixed, so only the ends of the message are
    // checked.
    EXPECT_TRUE(e.Message().startsWith("Metafile is too complex to draw (") &&
                e.Message().endsWith(" MB of converted drawing; at most 39 MB for a 2000 x 2000 "
                                     "picture)"))
        << e.Message().toStdString();
  }
  // 1000 rectangles, well under both budgets, still render at the full 2000 x 2000.
  EXPECT_EQ(RenderMetafile(bombs::EmfOfManyRecords(1000, 2000, 2000)).size(), QSize(2000, 2000));
}
