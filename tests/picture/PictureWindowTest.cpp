// Opening, pasting and adjusting pictures through the real main window.
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <cstring>
#include <random>

#include "../app/WindowFixture.h"
#include "plot/Chart.h"

namespace {
const QString kCorpus = QStringLiteral(VANTREL_CORPUS_DIR);

// Red rises with x and green with y, so a pixel's position can be read back from its colour; blue
// stays at 128.
QImage Gradient(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return image;
}
}  // namespace

TEST_F(WindowTest, OpeningAPictureTakesItOver) {
  TMainForm& form = Start();
  // The scripted prompt answers the open dialog with this path.
  Scripted->NextPath = kCorpus + "/png/basn2c08.png";
  form.btnOpenImage->click();
  ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(";").toStdString();
  // Before any open, the dialog starts in the bin folder under Root().
  EXPECT_EQ(Scripted->LastFolder, Root() + "/bin/") << "the dialog starts in the last folder";
  EXPECT_TRUE(Scripted->LastFilter.startsWith("All ("));
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.FSourceDIB->Width(), 32);
  EXPECT_EQ(form.FWorkDIB->BitsPerPixel(), form.FSourceDIB->BitsPerPixel());
  // The title is the file name without its extension; the status bar panels show the name, then
  // the size, then the mode text.
  EXPECT_EQ(form.Chart->Title(), "basn2c08");
  EXPECT_EQ(form.StatusBar->PanelText(0), " basn2c08.png");
  EXPECT_EQ(form.StatusBar->PanelText(1), "32x32");
  EXPECT_EQ(form.StatusBar->PanelText(2), " By max Brightness  F5");
  // FCurrentPath becomes the opened file's folder, with a trailing slash.
  EXPECT_EQ(form.FCurrentPath, QFileInfo(kCorpus + "/png").absoluteFilePath() + "/");
  // One entry per pixel row: 32 for this 32x32 picture.
  EXPECT_EQ(form.FColumnRows.size(), 32u);
  for (QToolButton* b :
       {form.btnStretch, form.btnAxisSet, form.btnRegSet, form.btnDigital, form.btnClear})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(form.btnSaveData->isEnabled());
  EXPECT_TRUE(form.tabDigit->isEnabled());
  EXPECT_TRUE(form.tabImage->isEnabled());
  EXPECT_TRUE(form.chRegion->isEnabled());
  EXPECT_FALSE(form.Chart->BackImage.isNull());
}

TEST_F(WindowTest, AFileThatFailsLeavesEverythingAsItWas) {
  TMainForm& form = Start();
  Scripted->NextPath = kCorpus + "/png/basn0g08.png";
  form.miOpenFile->trigger();
  ASSERT_TRUE(form.HasPicture());
  // The pointer identifies the picture, so an unchanged pointer later means it wasn't replaced.
  const TFastDIB* before = form.FSourceDIB.get();
  const QString folder = form.FCurrentPath;

  QTemporaryDir dir;
  // Bytes under a known extension that the JPEG decoder refuses, set against a .txt file that is
  // refused before any decoding.
  WriteFile(dir.path() + "/broken.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg");
  WriteFile(dir.path() + "/notes.txt", "text");
  for (const QString name : {"broken.jpg", "notes.txt"}) {
    // Cleared on each turn, so after the loop Exceptions holds only the .txt error.
    Scripted->Exceptions.clear();
    Scripted->NextPath = dir.path() + "/" + name;
    form.miOpenFile->trigger();
    ASSERT_EQ(Scripted->Exceptions.size(), 1) << name.toStdString();
    EXPECT_EQ(form.FSourceDIB.get(), before);
    EXPECT_EQ(form.FCurrentPath, folder);
    EXPECT_EQ(form.Chart->Title(), "basn0g08");
  }
  EXPECT_TRUE(Scripted->Exceptions[0].startsWith("Unknown picture file extension (.txt)"));
  // With no path the dialog counts as cancelled, and the picture stays.
  Scripted->NextPath.reset();  // cancelled dialog
  form.miOpenFile->trigger();
  EXPECT_EQ(form.FSourceDIB.get(), before);
}

TEST_F(WindowTest, PastingABitmapTakesItOverAtDisplayDepth) {
  TMainForm& form = Start();
  form.miPaste->trigger();
  // The clipboard holds no image yet, so pasting does nothing.
  EXPECT_FALSE(form.HasPicture()) << "nothing on the clipboard yet";
  QGuiApplication::clipboard()->setImage(Gradient(300, 200));
  form.miPaste->trigger();
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.StatusBar->PanelText(0), " Clipboard");
  EXPECT_EQ(form.StatusBar->PanelText(1), "300x200");
  EXPECT_EQ(form.Chart->Title(), "Picture from clipboard");
  EXPECT_EQ(form.FWorkDIB->BitsPerPixel(), 32);
  // Row 199, column 299 has red 299*255/300 = 254 by integer division.
  EXPECT_EQ(form.FSourceDIB->PixelAt(199, 299).Red, 299 * 255 / 300) << "top-right pixel";
  const TFastDIB* first = form.FSourceDIB.get();
  form.miPaste->trigger();
  // Pasting the same clipboard again still builds a new picture.
  EXPECT_NE(form.FSourceDIB.get(), first) << "a second paste is a new picture";
}

TEST_F(WindowTest, AdjustmentsRebuildTheWorkingPictureAndResetKeepsRotationAndNegative) {
  TMainForm& form = Start();
  QGuiApplication::clipboard()->setImage(Gradient(40, 30));
  form.miPaste->trigger();
  ASSERT_TRUE(form.HasPicture());
  const TPixelBGR original = form.FSourceDIB->PixelAt(10, 10);
  // With every adjustment at its default, the working picture shows the source's pixels.
  EXPECT_EQ(form.FWorkDIB->PixelAt(10, 10), original) << "defaults copy the source";

  form.chInvert->click();
  // Adjustments are computed off the handler; WaitForPicture waits until the result is in
  // FWorkDIB.
  form.WaitForPicture();
  TPixelBGR inverted = form.FWorkDIB->PixelAt(10, 10);
  EXPECT_EQ(inverted.Red, 255 - original.Red);
  form.slContrast->setValue(400);  // a key step or release reports the change
  form.spGaussianBlur->SetValue(2);
  form.WaitForPicture();
  EXPECT_NE(form.FWorkDIB->PixelAt(10, 10), inverted);

  // Reset returns contrast to 255 and blur to 0 but keeps the negative, so the pixel is again the
  // inverted one.
  form.btnReset->click();
  form.WaitForPicture();
  EXPECT_EQ(form.slContrast->value(), 255);
  EXPECT_EQ(form.spGaussianBlur->Value(), 0);
  EXPECT_TRUE(form.chInvert->isChecked()) << "the negative is not reset";
  EXPECT_EQ(form.FWorkDIB->PixelAt(10, 10), inverted);
  EXPECT_EQ(form.FSourceDIB->PixelAt(10, 10), original) << "the source is never touched";
}

TEST_F(WindowTest, SecondPictureKeepsExtentAndAdjustments) {
  TMainForm& form = Start();
  QGuiApplication::clipboard()->setImage(Gradient(100, 50));
  form.miPaste->trigger();
  form.spXMax->SetValue(20);  // typed: the extent follows in fit mode
  EXPECT_EQ(form.FPicXMax, 20);
  form.chInvert->click();
  QGuiApplication::clipboard()->setImage(Gradient(60, 60));
  form.miPaste->trigger();
  form.WaitForPicture();
  // The second, square picture keeps the X extent of 20 and the negative.
  EXPECT_EQ(form.FPicXMax, 20);
  EXPECT_EQ(form.spXMax->Value(), 20);
  // Blue shows the negative is still applied to the new picture.
  EXPECT_EQ(form.FWorkDIB->PixelAt(0, 0).Blue, 255 - form.FSourceDIB->PixelAt(0, 0).Blue);
}

TEST_F(WindowTest, APastedPictureWithTransparencyLooksLikeTheOpenedFile) {
  QImage image(12, 6, QImage::Format_ARGB32);
  image.fill(qRgba(0, 0, 0, 0));  // transparent black, as most programs leave it
  // Row 1 is opaque, row 3 half covered, and row 4's alpha x*21 runs 0, 21, ... 231 across the 12
  // columns; the other rows stay fully transparent.
  for (int x = 0; x < 12; ++x) {
    image.setPixel(x, 1, qRgba(200, 30, 10, 255));
    image.setPixel(x, 3, qRgba(0, 0, 255, 128));
    image.setPixel(x, 4, qRgba(20, 220, 90, static_cast<int>(x * 21)));
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("transparent.png");
  // Saved as PNG and opened, then the same image pasted: both routes must give the same colours
  // within 1.
  ASSERT_TRUE(image.save(path));
  TMainForm& form = Start();
  Scripted->NextPath = path;
  form.btnOpenImage->click();
  ASSERT_TRUE(form.HasPicture());
  std::vector<TPixelBGR> opened;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 12; ++c) opened.push_back(form.FSourceDIB->PixelAt(r, c));
  PastePicture(form, image);
  size_t i = 0;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 12; ++c, ++i) {
      const TPixelBGR p = form.FSourceDIB->PixelAt(r, c);
      EXPECT_NEAR(p.Red, opened[i].Red, 1) << r << ", " << c;
      EXPECT_NEAR(p.Green, opened[i].Green, 1) << r << ", " << c;
      EXPECT_NEAR(p.Blue, opened[i].Blue, 1) << r << ", " << c;
    }
  // Transparent black comes out white, as if laid over a white background.
  EXPECT_EQ(form.FSourceDIB->PixelAt(0, 0), (TPixelBGR{255, 255, 255})) << "white, not black";
}

namespace {
QImage Noise(int w, int h, unsigned seed) {
  QImage image(w, h, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y,
                     qRgb(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                          static_cast<int>(random() % 256)));
  return image;
}

// Same size, depth and every byte of pixel memory, row padding included.
bool SameBytes(const TFastDIB& a, const TFastDIB& b) {
  return a.Width() == b.Width() && a.RowCount == b.RowCount &&
         a.BitsPerPixel() == b.BitsPerPixel() && a.ImageSize() == b.ImageSize() &&
         std::memcmp(a.Pixels, b.Pixels, a.ImageSize()) == 0;
}
}  // namespace

TEST_F(WindowTest, FitModeKeepsOnlyThePlotSizedPictureForTheDisplay) {
  // The display holds the picture stretched to the plot, not a third full copy, and shows what
  // stretching the whole picture shows.
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  // 2000x1500 of noise, far larger than the plot, so the display copy is much smaller than the
  // picture.
  PastePicture(form, Noise(2000, 1500, 4));
  ASSERT_TRUE(form.FitMode());
  const TPlotArea area = form.Chart->PlotArea();
  // The display image has the plot area's size, not the picture's.
  ASSERT_EQ(form.Chart->BackImage.size(), QSize(area.PW, area.PH));
  QImage painted(area.PW, area.PH, QImage::Format_RGB32);
  painted.fill(Qt::white);
  QPainter painter(&painted);
  // Stretching the whole working picture with QPainter is the reference the display must equal
  // pixel for pixel.
  painter.drawImage(QRect(0, 0, area.PW, area.PH), form.FWorkDIB->ToImage());
  painter.end();
  EXPECT_TRUE(form.Chart->BackImage == painted);
}

TEST_F(WindowTest, QuickAdjustmentsEndWithThePictureOfTheLastValues) {
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  PastePicture(form, Noise(640, 480, 5));
  // Changes faster than the worker: each handler returns at once, the last values win.
  const TFastDIB* shown = form.FWorkDIB.get();
  const TPixelBGR before = shown->PixelAt(7, 7);
  // Six contrast steps and four other changes, all made before any event is processed.
  for (int contrast : {300, 320, 340, 360, 380, 400}) form.slContrast->setValue(contrast);
  form.slLightness->setValue(200);
  form.chInvert->click();
  form.spGaussianBlur->SetValue(1);
  form.slSaturation->setValue(100);
  EXPECT_EQ(form.FWorkDIB.get(), shown) << "the handlers leave the computing to the worker";
  EXPECT_EQ(form.FWorkDIB->PixelAt(7, 7), before);
  form.WaitForPicture();

  TAdjustments last;
  last.Contrast = 400;
  last.Lightness = 200;
  last.Invert = true;
  last.Blur = 1;
  last.Saturation = 100;
  // The controls hold the last value of each change.
  ASSERT_TRUE(form.ReadAdjustments() == last);
  TFastDIB direct;
  // Applying the last values to the source at once gives the reference for the worker's result.
  ApplyAdjustments(*form.FSourceDIB, direct, last);
  EXPECT_TRUE(SameBytes(*form.FWorkDIB, direct)) << "the same bytes as applied at once";
  const TPlotArea area = form.Chart->PlotArea();
  EXPECT_TRUE(form.Chart->BackImage == direct.ToStretchedImage(area.PW, area.PH))
      << "the display shows the last values";

  // Events arriving late change nothing.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_TRUE(SameBytes(*form.FWorkDIB, direct));
}

TEST_F(WindowTest, AnAdjustmentForAReplacedPictureIsDropped) {
  TMainForm& form = Start();
  PastePicture(form, Noise(300, 200, 6));
  form.slContrast->setValue(400);  // computing for the first picture
  // The second paste comes while the first adjustment may still be computing; its result, for a
  // 300-wide picture, must not replace the 120-wide one.
  PastePicture(form, Noise(120, 90, 7));
  form.WaitForPicture();
  // Extra event rounds give any late result a chance to arrive before the checks.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(form.FWorkDIB->Width(), 120);
  TFastDIB direct;
  // The controls' current values applied to the new source are what the window must hold.
  ApplyAdjustments(*form.FSourceDIB, direct, form.ReadAdjustments());
  EXPECT_TRUE(SameBytes(*form.FWorkDIB, direct));
}

TEST_F(WindowTest, OpeningRunsTheWindowsEventsAndTheLatestOpenWins) {
  QTemporaryDir dir;
  const QString first = dir.path() + "/first.png", second = dir.path() + "/second.png";
  ASSERT_TRUE(Noise(900, 700, 8).save(first, "PNG"));
  ASSERT_TRUE(Noise(90, 70, 9).save(second, "PNG"));
  TMainForm& form = Start();
  form.chInvert->click();  // the opened picture arrives adjusted

  // A timer due during the open runs while the file decodes (the window repaints alike), and
  // an open asked for from there wins over the one running.
  bool opening = false, ranDuringOpen = false;
  // The zero timer can fire only while an event loop runs, which here is the one the open runs
  // while decoding.
  QTimer::singleShot(0, &form, [&] {
    // True only if the timer fired between setting and clearing opening.
    ranDuringOpen = opening;
    // A nested open of the smaller file, which must win over the outer one still running.
    form.OpenPictureFile(second);
  });
  opening = true;
  form.OpenPictureFile(first);
  opening = false;
  EXPECT_TRUE(ranDuringOpen);
  // The outer open returns last, yet the second picture stays, so the outer result was dropped.
  EXPECT_EQ(form.Chart->Title(), "second");
  EXPECT_EQ(form.FSourceDIB->Width(), 90);
  EXPECT_EQ(form.StatusBar->PanelText(1), "90x70");
  form.WaitForPicture();
  TFastDIB direct;
  ApplyAdjustments(*form.FSourceDIB, direct, form.ReadAdjustments());
  EXPECT_TRUE(SameBytes(*form.FWorkDIB, direct)) << "adjusted as the controls say";
}

TEST_F(WindowTest, DefaultAdjustmentsShowTheSourceWithoutACopy) {
  // One full copy of the picture is resident while the adjustments are at their defaults.
  TMainForm& form = Start();
  PastePicture(form, Noise(200, 100, 10));
  // Equal pointers mean one buffer serves as both the source and the working picture.
  EXPECT_EQ(form.FWorkDIB.get(), form.FSourceDIB.get()) << "pasted";
  form.chInvert->click();
  form.WaitForPicture();
  // Adjusting makes a separate working copy.
  EXPECT_NE(form.FWorkDIB.get(), form.FSourceDIB.get()) << "adjusted";
  EXPECT_EQ(form.FWorkDIB->PixelAt(3, 3).Red, 255 - form.FSourceDIB->PixelAt(3, 3).Red);
  form.chInvert->click();
  form.WaitForPicture();
  // Turning the negative off again drops that copy.
  EXPECT_EQ(form.FWorkDIB.get(), form.FSourceDIB.get()) << "back to the defaults";

  QTemporaryDir dir;
  ASSERT_TRUE(Noise(120, 80, 11).save(dir.path() + "/plain.png", "PNG"));
  form.OpenPictureFile(dir.path() + "/plain.png");
  // A newly opened picture with default adjustments also has no copy.
  EXPECT_EQ(form.FWorkDIB.get(), form.FSourceDIB.get()) << "opened";
}
