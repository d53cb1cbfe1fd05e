// The open dialog's picture preview: the headless decode, and the real dialog, which decodes
// off the window's thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "app/Prompts.h"
#include "base/AppError.h"
#include "picture/PdfSamples.h"
#include "picture/PictureBombs.h"
#include "picture/PictureFormats.h"
#include "picture/PicturePreview.h"
#include "picture/formats/Jpeg.h"

namespace {

// ASSERT here returns only from the helper; the test goes on, and its later checks then fail on
// the missing file.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A picture of one colour; the tests read back only its size and colour.
void WritePng(const QString& path, int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path, "PNG"));
}

}  // namespace

TEST(PicturePreview, DecodesSmallOrRefusesWithTheReason) {
  QTemporaryDir dir;
  const QString d = dir.path();
  // 20x10 fits the 176 box as 176x88, a scale of 8.8.
  WritePng(d + "/wide.png", 20, 10, qRgb(200, 0, 0));
  // 2x4 is scaled up 44 times to 88x176.
  WritePng(d + "/tiny.png", 2, 4, qRgb(0, 0, 200));
  // Three million records, which the expected refusal reports as too complex.
  WriteFile(d + "/records.wmf", bombs::WmfOfManyRecords(3'000'000));
  WriteFile(d + "/chart.pdf", pdfs::Written({pdfs::DrawSineChart}));
  // The first string asks for a page 500 wide and 100000 tall; at 176 pixels high it is 0.88 wide
  // and shown as a single column.
  WriteFile(d + "/tall.pdf", pdfs::HandWritten({{"0 0 500 100000", 0, "0 0 m 500 1000 l S"}}));
  // Nested forms, refused when drawing the first page takes more than 3 seconds.
  WriteFile(d + "/forms.pdf", pdfs::NestedForms(4, 30));
  QFile::copy(QStringLiteral(VANTREL_FIXTURES_DIR "/pdf/encrypted.pdf"), d + "/locked.pdf");
  ASSERT_EQ(mkfifo(QFile::encodeName(d + "/pipe.png").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), d + "/zero.jpg"));
  {
    // One byte over kMaxPreviewFileBytes, which the refusal shows as 67108865, so the limit is 64
    // MiB.
    QFile large(d + "/large.png");
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(kMaxPreviewFileBytes + 1));  // sparse
  }
  struct Case {
    const char* file;
    QSize size;       // of the preview
    QString refusal;  // the start of the message, empty when decoded
  };
  const Case cases[] = {
      {"wide.png", {176, 88}, {}},
      {"tiny.png", {88, 176}, {}},  // small pictures fill the box, as before
      {"records.wmf", {}, "Metafile is too complex to draw (3000000 records"},
      {"chart.pdf", {176, 132}, {}},  // the first page, rendered small
      {"tall.pdf", {1, 176}, {}},     // far past the picture budget at any resolution offered
      {"forms.pdf", {}, "PDF page 1 is too complex to draw (more than 3 seconds)"},
      {"locked.pdf", {}, "PDF document is encrypted"},
      {"pipe.png", {}, "Cannot open file \"" + d + "/pipe.png\". It is not a regular file"},
      {"zero.jpg", {}, "Cannot open file \"" + d + "/zero.jpg\". It is not a regular file"},
      {"large.png", {}, "Picture file is too large (67108865 bytes)"},
  };
  // A case may decode only when its refusal is empty, and a refusal must begin with the expected
  // text; the message is printed when it doesn't.
  for (const auto& c : cases) {
    try {
      // 176 is the side of the square the preview must fit in.
      const QImage preview = DecodePreview(d + "/" + c.file, 176);
      EXPECT_TRUE(c.refusal.isEmpty()) << c.file << ": decoded";
      EXPECT_EQ(preview.size(), c.size) << c.file;
    } catch (const EAppError& e) {
      EXPECT_TRUE(!c.refusal.isEmpty() && e.Message().startsWith(c.refusal))
          << c.file << ": " << e.Message().toStdString();
    }
  }
}

// The real open dialog (not the scripted prompts of the window tests), driven while it runs.
TEST(PicturePreview, TheDialogDecodesOffTheWindowThreadAndShowsTheLatestSelection) {
  // A small PNG, a JPEG the preview refuses only after costly work, and a one-page PDF.
  QTemporaryDir dir;
  const QString d = dir.path();
  WritePng(d + "/red.png", 20, 10, qRgb(255, 0, 0));
  WriteFile(d + "/scans.jpg", bombs::JpegRepeatingOneScan(1024, 2000));
  WriteFile(d + "/chart.pdf", pdfs::Written({pdfs::DrawSineChart}));

  // Stays false if a check inside the dialog stops early, which the test reports after the dialog
  // has closed.
  bool checked = false;
  const auto check = [&](QFileDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    // The preview label is found by its object name among the dialog's children.
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("Preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(180, 180));
    // A wait and an event round, done twice, so a decode that ends late, such as an abandoned one
    // for scans.jpg, has shown or dropped its result before the pixmap is read.
    const auto settled = [] {
      // Every decode has ended and handed its result back.
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    };

    // A file the decoders refuse: the selection returns at once, the refusal comes later.
    emit dialog->currentChanged(d + "/scans.jpg");
    // Both are empty right after the selection, so no decode ran on this thread.
    EXPECT_TRUE(preview->pixmap().isNull() && preview->text().isEmpty())
        << "decoded on the window's thread: " << preview->text().toStdString();
    // The refusal arrives as the text (no preview), within 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->text() == "(no preview)"; }, 20000));

    // A costly file, then a small one while it decodes: only the latest is shown, whatever
    // finishes when.
    emit dialog->currentChanged(d + "/scans.jpg");
    emit dialog->currentChanged(d + "/red.png");
    // The new selection clears the label at once, before either decode has ended.
    EXPECT_TRUE(preview->pixmap().isNull() && preview->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 20000));
    settled();
    const QImage shown = preview->pixmap().toImage();
    // 176x88, red at its centre (88, 44): the small PNG is shown, not the JPEG that may finish
    // later.
    EXPECT_EQ(shown.size(), QSize(176, 88));
    EXPECT_EQ(shown.pixelColor(88, 44), QColor(255, 0, 0));

    // A metafile's text is drawn on the worker thread too.
    emit dialog->currentChanged(QStringLiteral(VANTREL_FIXTURES_DIR "/metafile/text.wmf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 20000));
    const QImage text = preview->pixmap().toImage();
    int dark = 0;
    // Counts pixels darker than mid grey; more than 100 means glyphs were drawn.
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < text.width(); ++x) dark += qGray(text.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100) << "the glyphs are missing";

    // The first page of a PDF, rendered on the worker thread too.
    emit dialog->currentChanged(d + "/chart.pdf");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 20000));
    const QImage page = preview->pixmap().toImage();
    EXPECT_EQ(page.size(), QSize(176, 132));
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        blue += qBlue(page.pixel(x, y)) > qRed(page.pixel(x, y)) + 80;
    EXPECT_GT(blue, 100) << "the curve is missing";

    // The dialog closes while a decode runs: its result goes nowhere.
    emit dialog->currentChanged(d + "/scans.jpg");
    checked = true;
  };
  // OpenFile runs the dialog modally and returns only when it closes, so the checks run from a
  // zero timer that fires inside the dialog's event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    check(dialog);
    // Rejecting closes the dialog with no file chosen.
    if (dialog != nullptr) dialog->reject();
  });
  const auto chosen = TPrompts().OpenFile(nullptr, d, PictureFileFilter(), true);
  EXPECT_FALSE(chosen.has_value());
  EXPECT_TRUE(checked);
  // Lets the last decode finish and deliver its result after the dialog is gone, before the test
  // ends.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}

namespace {
// Equal when both hold bitmaps of the same width, row count, size and pixel bytes; a picture
// without a bitmap is never equal.
bool SameBitmap(const TDecodedPicture& a, const TDecodedPicture& b) {
  if (!a.Bitmap || !b.Bitmap) return false;
  return a.Bitmap->Width() == b.Bitmap->Width() && a.Bitmap->RowCount == b.Bitmap->RowCount &&
         a.Bitmap->ImageSize() == b.Bitmap->ImageSize() &&
         std::memcmp(a.Bitmap->Pixels, b.Bitmap->Pixels, a.Bitmap->ImageSize()) == 0;
}
}  // namespace

TEST(PicturePreview, FullDecodeIsKeptForOpeningTheSameFileOnce) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/kept.png";
  const QString other = dir.path() + "/other.png";
  WritePng(path, 300, 200, qRgb(10, 200, 30));
  WritePng(other, 30, 20, qRgb(10, 20, 30));
  // Clears any decode kept by an earlier test.
  ForgetPreviewPicture();

  ASSERT_FALSE(DecodePreview(path, 100).isNull());
  EXPECT_FALSE(TakePreviewPicture(path, 120).has_value()) << "another display's decode";
  // Decoded again so the next take starts from a freshly kept decode.
  ASSERT_FALSE(DecodePreview(path, 100).isNull());
  std::optional<TDecodedPicture> kept = TakePreviewPicture(path, 96);
  ASSERT_TRUE(kept.has_value());
  // The kept decode matches, byte for byte, what loading the file afresh gives.
  EXPECT_TRUE(SameBitmap(*kept, LoadPictureFile(path, 96))) << "what Open would decode";
  // A second take finds nothing, because the first one took it.
  EXPECT_FALSE(TakePreviewPicture(path, 96).has_value()) << "taken once";

  ASSERT_FALSE(DecodePreview(path, 100).isNull());
  EXPECT_FALSE(TakePreviewPicture(other, 96).has_value()) << "another file";
  // The take for another file gave this one up too.
  EXPECT_FALSE(TakePreviewPicture(path, 96).has_value()) << "given up with the other's take";

  ASSERT_FALSE(DecodePreview(path, 100).isNull());
  // Rewritten one pixel wider, so the file on disk no longer matches the one previewed.
  WritePng(path, 301, 200, qRgb(10, 200, 30));  // changed since the preview
  EXPECT_FALSE(TakePreviewPicture(path, 96).has_value()) << "a changed file";

  ASSERT_FALSE(DecodePreview(path, 100).isNull());
  ForgetPreviewPicture();
  EXPECT_FALSE(TakePreviewPicture(path, 96).has_value()) << "forgotten";
}

TEST(PicturePreview, JpegIsDecodedReducedForThePreview) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/big.jpg";
  QImage image(2000, 1000, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 200));
  ASSERT_TRUE(image.save(path, "JPEG"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  struct Case {
    const char* name;
    int side;
    int width;
  };
  // The source is 2000 wide; each side gets the smallest of 1/8, 1/4, 1/2 and whole whose width
  // still reaches it (250 ≥ 176, 500 ≥ 400, 1000 ≥ 999), 1001 needs the whole 2000, and 0 asks for
  // no reduction.
  const Case cases[] = {{"eighth", 176, 250},
                        {"quarter", 400, 500},
                        {"half", 999, 1000},
                        {"whole", 1001, 2000},
                        {"none asked", 0, 2000}};
  for (const Case& c : cases)
    EXPECT_EQ(DecodeJpegReduced(bytes, c.side)->Width(), c.width) << c.name;
  const QImage preview = DecodePreview(path, 176);
  EXPECT_EQ(preview.size(), QSize(176, 88));
  // JPEG compression lets the blue drift, hence the tolerance of 8.
  EXPECT_NEAR(QColor(preview.pixel(80, 40)).blue(), 200, 8);
  // Unlike the full PNG decode above, nothing is kept after a reduced decode.
  EXPECT_FALSE(TakePreviewPicture(path, 96).has_value()) << "a reduced decode is not kept";
}
