// The open dialog's picture preview: the headless decode, and the real dialog, which decodes
// off the window's thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
#include "picture/PictureBombs.h"
#include "picture/PictureFormats.h"
#include "picture/PicturePreview.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

void WritePng(const QString& path, int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path, "PNG"));
}

}  // namespace

TEST(PicturePreview, DecodesSmallOrRefusesWithTheReason) {
  QTemporaryDir dir;
  const QString d = dir.path();
  WritePng(d + "/wide.png", 20, 10, qRgb(200, 0, 0));
  WritePng(d + "/tiny.png", 2, 4, qRgb(0, 0, 200));
  WriteFile(d + "/records.wmf", bombs::WmfOfManyRecords(3'000'000));
  ASSERT_EQ(mkfifo(QFile::encodeName(d + "/pipe.png").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), d + "/zero.jpg"));
  {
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
      {"pipe.png", {}, "Cannot open file \"" + d + "/pipe.png\". It is not a regular file"},
      {"zero.jpg", {}, "Cannot open file \"" + d + "/zero.jpg\". It is not a regular file"},
      {"large.png", {}, "Picture file is too large (67108865 bytes)"},
  };
  for (const auto& c : cases) {
    try {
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
  QTemporaryDir dir;
  const QString d = dir.path();
  WritePng(d + "/red.png", 20, 10, qRgb(255, 0, 0));
  WriteFile(d + "/scans.jpg", bombs::JpegRepeatingOneScan(1024, 2000));

  bool checked = false;
  const auto check = [&](QFileDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("Preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(180, 180));
    const auto settled = [] {
      // Every decode has ended and handed its result back.
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    };

    // A file the decoders refuse: the selection returns at once, the refusal comes later.
    emit dialog->currentChanged(d + "/scans.jpg");
    EXPECT_TRUE(preview->pixmap().isNull() && preview->text().isEmpty())
        << "decoded on the window's thread: " << preview->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->text() == "(no preview)"; }, 20000));

    // A costly file, then a small one while it decodes: only the latest is shown, whatever
    // finishes when.
    emit dialog->currentChanged(d + "/scans.jpg");
    emit dialog->currentChanged(d + "/red.png");
    EXPECT_TRUE(preview->pixmap().isNull() && preview->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 20000));
    settled();
    const QImage shown = preview->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(176, 88));
    EXPECT_EQ(shown.pixelColor(88, 44), QColor(255, 0, 0));

    // A metafile's text is drawn on the worker thread too.
    emit dialog->currentChanged(QStringLiteral(VANTREL_FIXTURES_DIR "/metafile/text.wmf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 20000));
    const QImage text = preview->pixmap().toImage();
    int dark = 0;
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < text.width(); ++x) dark += qGray(text.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100) << "the glyphs are missing";

    // The dialog closes while a decode runs: its result goes nowhere.
    emit dialog->currentChanged(d + "/scans.jpg");
    checked = true;
  };
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    check(dialog);
    if (dialog != nullptr) dialog->reject();
  });
  const auto chosen = TPrompts().OpenFile(nullptr, d, PictureFileFilter(), true);
  EXPECT_FALSE(chosen.has_value());
  EXPECT_TRUE(checked);
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}
