// PDF pages as pictures: opening documents, refusing damaged and locked ones, rendering pages
// at a resolution within the picture budget.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <cmath>
#include <random>

#include "base/AppError.h"
#include "picture/PdfSamples.h"
#include "picture/formats/Pdf.h"

namespace {

// Reads a sample from the fixtures folder's pdf subfolder. A file that cannot be opened is
// reported with ADD_FAILURE, which marks the test failed without stopping it.
QByteArray Fixture(const char* name) {
  QFile file(QStringLiteral(VANTREL_FIXTURES_DIR "/pdf/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << name;
  return file.readAll();
}

// Returns the message of the EInvalidGraphic the action throws. If nothing is thrown it returns a
// text no refusal ever has, so EXPECT_EQ prints a readable mismatch. Other exception types pass
// through to the test.
QString Refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return QStringLiteral("(no refusal)");
}

// Pixels of a side of `points` at dotsPerInch, rounded.
int PixelsOf(double points, int dotsPerInch) {
  // For example, 400 points at 150 dpi are 833.3 pixels, rounded to 833, and 300 points at 200 dpi
  // are 833.3, also 833.
  return static_cast<int>(std::lround(points * dotsPerInch / 72));
}

// Three pages, each with one block of its own colour in its own place.
const QRectF kBlocks[] = {{20, 20, 100, 80}, {150, 110, 100, 80}, {280, 200, 100, 80}};
// kColours[i] belongs to kBlocks[i], and ThreePages draws block i on page i + 1 only.
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};

// Pages have Written's default size of 400 x 300 points.
QByteArray ThreePages() {
  return pdfs::Written({pdfs::Block(kBlocks[0], kColours[0]), pdfs::Block(kBlocks[1], kColours[1]),
                        pdfs::Block(kBlocks[2], kColours[2])});
}

}  // namespace

// Each case either opens and reports `pages`, or throws EInvalidGraphic with exactly `refusal`. An
// empty refusal means the case must open.
TEST(Pdf, OpensDocumentsAndRefusesDamagedOrLockedOnes) {
  const QByteArray three = ThreePages();
  // A fixed seed gives the same 6000 bytes on every run, so a failure can be repeated.
  QByteArray garbage(6000, '\0');
  std::mt19937 random(7);
  for (char& c : garbage) c = static_cast<char>(random());
  struct Case {
    const char* name;
    QByteArray bytes;
    int pages;        // when it opens
    QString refusal;  // when it does not
  };
  // The 1100 leading spaces push a valid document's header past the first 1024 bytes, and that
  // case is still refused as "not a PDF file".
  const Case cases[] = {
      {"one page", pdfs::Written({pdfs::Block(kBlocks[0], kColours[0])}), 1, {}},
      {"three pages", three, 3, {}},
      {"written by hand", pdfs::HandWritten({{}, {}}), 2, {}},
      {"restricted by its owner only", Fixture("restricted.pdf"), 1, {}},
      {"encrypted", Fixture("encrypted.pdf"), 0,
       "PDF document is encrypted: it cannot be opened without its password"},
      {"empty", {}, 0, "PDF document is not valid (not a PDF file)"},
      {"not a PDF", "GIF89a and other bytes", 0, "PDF document is not valid (not a PDF file)"},
      {"random bytes", garbage, 0, "PDF document is not valid (not a PDF file)"},
      {"header past the first kilobyte", QByteArray(1100, ' ') + three, 0,
       "PDF document is not valid (not a PDF file)"},
      {"header only", "%PDF-1.4\n", 0, "PDF document is not valid (damaged or incomplete)"},
      {"random bytes after the header", "%PDF-1.4\n" + garbage, 0,
       "PDF document is not valid (damaged or incomplete)"},
      {"first half", three.left(three.size() / 2), 0,
       "PDF document is not valid (damaged or incomplete)"},
      {"no pages", pdfs::HandWritten({}), 0, "PDF document has no pages"},
  };
  for (const auto& c : cases) {
    try {
      // A case expected to refuse that opens anyway fails on the next check. Its page count is
      // compared as well.
      const TPdfDocument document(c.bytes);
      EXPECT_TRUE(c.refusal.isEmpty()) << c.name << ": opened";
      EXPECT_EQ(document.PageCount(), c.pages) << c.name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.refusal) << c.name;
    }
  }
}

// The resolutions include 37, just above the lowest accepted (36), and 1200, the highest.
TEST(Pdf, RendersTheChosenPageAtTheChosenResolution) {
  const TPdfDocument document(ThreePages());
  struct Case {
    int page, dotsPerInch;
  };
  const Case cases[] = {{1, 200}, {2, 72}, {3, 150}, {2, 37}, {1, 1200}};
  for (const auto& c : cases) {
    const QString name = QStringLiteral("page %1 at %2 dpi").arg(c.page).arg(c.dotsPerInch);
    // The third argument is the stop question that DrawingsStopWhenAsked exercises; here it is
    // empty.
    const QImage image = document.RenderPage(c.page, c.dotsPerInch, {});
    // ASSERT stops the case, so the pixel reads below never leave a wrongly sized image.
    ASSERT_EQ(image.size(), QSize(PixelsOf(400, c.dotsPerInch), PixelsOf(300, c.dotsPerInch)))
        << name.toStdString();
    EXPECT_EQ(image.format(), QImage::Format_RGB32) << name.toStdString();
    // PagePixelSize must predict exactly the size RenderPage produces.
    EXPECT_EQ(document.PagePixelSize(c.page, c.dotsPerInch), image.size()) << name.toStdString();
    // Each block's centre has its colour on its own page only; the corners stay paper white.
    const double scale = c.dotsPerInch / 72.0;
    for (int block = 0; block < 3; ++block) {
      // Points scale to pixels by dpi / 72. For example, block 2's centre (200, 150) at 1200 dpi
      // lands on (3333.3, 2500), read at pixel (3333, 2500).
      const QPointF centre = kBlocks[block].center() * scale;
      const QColor seen = image.pixelColor(centre.toPoint());
      EXPECT_EQ(seen, block + 1 == c.page ? kColours[block] : QColor(Qt::white))
          << name.toStdString() << ", block " << block + 1;
    }
    // No block reaches x = 0 at the bottom row, so the bottom-left pixel is paper on every page.
    EXPECT_EQ(image.pixelColor(0, image.height() - 1), QColor(Qt::white)) << name.toStdString();
  }
  // Pages count from 1, so both 0 and one past the last are refused.
  EXPECT_EQ(Refusal([&] { document.RenderPage(4, 200, {}); }),
            "PDF document has no page 4 (it has 3)");
  EXPECT_EQ(Refusal([&] { document.RenderPage(0, 200, {}); }),
            "PDF document has no page 0 (it has 3)");
  EXPECT_EQ(Refusal([&] { document.RenderPage(1, 35, {}); }),
            "PDF resolution must lie between 36 and 1200 dots per inch");
}

// The hand-written pages carry no CropBox, so the crop box is their MediaBox.
TEST(Pdf, PageSizesFollowTheCropBoxAndTheTurn) {
  // Odd sizes round as the renderer rounds; a turned page is drawn turned.
  struct Case {
    const char* name;
    pdfs::TPage page;
    int dotsPerInch;
    QSize want;
  };
  // PDF user space starts at the bottom-left with y upwards, so this fills 100 x 50 points in the
  // page's bottom-left corner.
  const QByteArray red = "1 0 0 rg 0 0 100 50 re f";  // the bottom-left corner, unturned
  // For odd size: 200.3 x 97 / 72 = 269.85 and 100.7 x 97 / 72 = 135.66 give 270 x 136. For the
  // offset box: 200.5 x 100.5 points at 144 dpi, twice the points, give 401 x 201. Quarter and
  // three-quarter turns swap width and height.
  const Case cases[] = {
      {"odd size", {"0 0 200.3 100.7", 0, red}, 97, {270, 136}},
      {"offset box", {"-50 30 150.5 130.5", 0, red}, 144, {401, 201}},
      {"turned a quarter", {"0 0 200 100", 90, red}, 72, {100, 200}},
      {"turned half", {"0 0 200 100", 180, red}, 72, {200, 100}},
      {"turned three quarters", {"0 0 200 100", 270, red}, 72, {100, 200}},
  };
  for (const auto& c : cases) {
    const TPdfDocument document(pdfs::HandWritten({c.page}));
    EXPECT_EQ(document.PagePixelSize(1, c.dotsPerInch), c.want) << c.name;
    const QImage image = document.RenderPage(1, c.dotsPerInch, {});
    EXPECT_EQ(image.size(), c.want) << c.name;
  }
  // A quarter turn clockwise puts the page's bottom-left corner at the top-left.
  const QImage turned =
      TPdfDocument(pdfs::HandWritten({{"0 0 200 100", 90, red}})).RenderPage(1, 72, {});
  // The turned image is 100 x 200. Page x 0..100 runs down from the top, and page y 0..50 runs
  // right from the left edge. So (20, 40) is red, and (20, 160) lies at page x 160, outside the
  // fill.
  EXPECT_EQ(turned.pixelColor(20, 40), QColor(255, 0, 0));
  EXPECT_EQ(turned.pixelColor(20, 160), QColor(Qt::white));
}

TEST(Pdf, ChartsAreDrawnSmoothOverWhitePaper) {
  const TPdfDocument chart(pdfs::Written({pdfs::DrawSineChart}));
  const QImage image = chart.RenderPage(1, 200, {});
  // PixelsOf gives 400 and 300 points at 200 dpi as 1111 x 833.
  ASSERT_EQ(image.size(), QSize(1111, 833));
  const double scale = 200 / 72.0;
  // The curve crosses the column of x = pi / 2 at y = 1, the column of x = 3 pi / 2 at y = -1.
  for (const double x : {M_PI / 2, 3 * M_PI / 2, 5.0}) {
    // For x = pi / 2: (50 + 47.12) x 2.778 = 269.8 gives column 270, and the wanted row is 30 x
    // 2.778 = 83.3.
    const int column = static_cast<int>(
        std::lround((pdfs::kChartLeft + x * (pdfs::kChartRight - pdfs::kChartLeft) / 10) * scale));
    const double wantRow =
        (pdfs::kChartTop + (1 - std::sin(x)) * (pdfs::kChartBottom - pdfs::kChartTop) / 2) * scale;
    // Only the curve is bluish: grid, frame and labels are grey or black, so blue minus red is 0
    // for them. The threshold of 100 keeps the curve's core (0xC0 - 0x10 = 176) and drops faint
    // edge pixels.
    double sum = 0, weight = 0;
    for (int row = 0; row < image.height(); ++row) {
      const QColor c = image.pixelColor(column, row);
      const double blue = std::max(0, c.blue() - c.red());  // how much of the curve's colour
      if (blue > 100) sum += row * blue, weight += blue;
    }
    ASSERT_GT(weight, 0) << "no curve at x = " << x;
    // The blue-weighted mean row must lie within one point (scale pixels) of the curve's true row.
    EXPECT_NEAR(sum / weight, wantRow, scale) << "x = " << x;  // within a point
  }
  // Antialiasing: the curve's and the labels' edges are shaded, not stepped.
  QSet<QRgb> shades;
  // A stepped drawing holds a handful of colours (white, grey, black, blue). Antialiased edges add
  // many blends.
  for (int row = 0; row < image.height(); ++row)
    for (int column = 0; column < image.width(); ++column) shades.insert(image.pixel(column, row));
  EXPECT_GT(shades.size(), 200) << "few shades: drawn without antialiasing";

  // Half-transparent paint is laid over white paper.
  const QImage glass =
      TPdfDocument(pdfs::Written({pdfs::Block(QRectF(0, 0, 400, 300), QColor(255, 0, 0, 128))}))
          .RenderPage(1, 72, {});
  EXPECT_EQ(glass.format(), QImage::Format_RGB32);
  const QColor seen = glass.pixelColor(200, 150);
  // Red at alpha 128 over white gives green and blue of 255 x (1 - 128 / 255), about 127; the
  // tolerance absorbs rounding.
  EXPECT_EQ(seen.red(), 255);
  EXPECT_NEAR(seen.green(), 127, 2);
  EXPECT_NEAR(seen.blue(), 127, 2);
}

TEST(Pdf, PagesPastThePictureBudgetAreRefusedBeforeDrawing) {
  struct Case {
    const char* name;
    QByteArray mediaBox;
    int dotsPerInch;
    QString refusal;
  };
  // The suggestion is the highest resolution within both limits. For the strip, 24000 points at 98
  // dpi are 32667 pixels, but at 99 dpi 33000, past 32767. A million points are 500000 pixels even
  // at 36 dpi, so no resolution is offered.
  const Case cases[] = {
      {"a 200 inch square page", "0 0 14400 14400", 200,
       "PDF page 1 is too large at 200 dots per inch (40000 x 40000 pixels; at most 32767 a side "
       "and 128 megapixels are supported). Choose 57 dots per inch or less."},
      {"a long strip", "0 0 72 24000", 120,
       "PDF page 1 is too large at 120 dots per inch (120 x 40000 pixels; at most 32767 a side "
       "and 128 megapixels are supported). Choose 98 dots per inch or less."},
      {"an A0 page at the highest resolution", "0 0 2384 3370", 1200,
       "PDF page 1 is too large at 1200 dots per inch (39733 x 56167 pixels; at most 32767 a "
       "side and 128 megapixels are supported). Choose 294 dots per inch or less."},
      {"larger than any resolution allows", "0 0 1000000 1000000", 36,
       "PDF page 1 is too large at 36 dots per inch (500000 x 500000 pixels; at most 32767 a "
       "side and 128 megapixels are supported). It cannot be opened even at 36 dots per inch."},
  };
  for (const auto& c : cases) {
    const TPdfDocument document(pdfs::HandWritten({{c.mediaBox, 0, "0 0 m 10 10 l S"}}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Refusal([&] { document.RenderPage(1, c.dotsPerInch, {}); }), c.refusal) << c.name;
    // A refusal within a second shows the size was checked before any drawing began.
    EXPECT_LT(clock.elapsed(), 1000) << c.name << ": drawn before refusing";
    // The preview is small whatever the page's size.
    const QImage preview = document.RenderPreview(1, 176);
    EXPECT_EQ(std::max(preview.width(), preview.height()), 176) << c.name;
  }
}

TEST(Pdf, DrawingsStopWhenAsked) {
  // Nested forms asking for 30^5 = 24 million lines, hours of drawing, from under 3 kilobytes.
  const QByteArray bomb = pdfs::NestedForms(4, 30);
  EXPECT_LT(bomb.size(), 3000);
  const TPdfDocument document(bomb);
  int asked = 0;
  QElapsedTimer clock;
  clock.start();
  // The callback answers true while drawing may go on. The 20th call returns false, and the render
  // must then stop and return a null image.
  EXPECT_TRUE(document.RenderPage(1, 72, [&] { return ++asked < 20; }).isNull());
  // Exactly 20 calls: after the answer to stop, no further call is made.
  EXPECT_EQ(asked, 20) << "asked again after the answer to stop";
  EXPECT_LT(clock.elapsed(), 5000) << "went on drawing after the answer to stop";
  // Nothing stops an ordinary page.
  asked = 0;
  // The answer is always true, so the page is drawn in full. A count above zero shows the question
  // is asked even on a quick page.
  EXPECT_FALSE(TPdfDocument(ThreePages()).RenderPage(1, 72, [&] { return ++asked > 0; }).isNull());
  EXPECT_GT(asked, 0);
}
