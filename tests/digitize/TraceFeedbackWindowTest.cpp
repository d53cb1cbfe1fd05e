// After a trace the window says what it found: the count in the status bar, hollow markers for
// filled points, notices when the result needs a region or another colour; the preference for
// sub-pixel accuracy; the line colour picked from the line's core and marked in the magnifier.
#include <QTest>
#include <cmath>

#include "../app/WindowFixture.h"
#include "app/OptionsForm.h"
#include "base/ProfileFile.h"
#include "digitize/Magnifier.h"
#include "plot/Chart.h"

namespace {
const QString kCharts = QStringLiteral(VANTREL_FIXTURES_DIR "/accuracy");

// A bright line on black over the first columns only: the rest are gaps the trace fills.
QImage PartLine(int width, int height, int drawnColumns) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int x = 0; x < drawnColumns; ++x) image.setPixel(x, height / 2 - x / 8, qRgb(255, 255, 255));
  return image;
}

void OpenChart(TMainForm& form, TScriptedPrompts& prompts, const QString& name,
               const QString& file) {
  prompts.NextPath = kCharts + "/" + file;
  form.miOpenFile->trigger();
  prompts.NextPath = kCharts + "/" + name + ".cal";
  form.btnLoad->click();
}

}  // namespace

TEST_F(WindowTest, TheStatusBarCountsThePointsAndTheFilledOnes) {
  TMainForm& form = Start();
  EXPECT_TRUE(form.StatusBar->PanelText(3).isEmpty());
  EXPECT_EQ(form.StatusBar->PanelWidth(3), 50);
  PastePicture(form, PartLine(200, 120, 180));
  form.btnDigital->click();
  const TPointSeries& series = form.Chart->srData;
  ASSERT_EQ(series.Count(), 199u);
  int filled = 0;
  for (const TSeriesPoint& p : series.Points()) filled += p.Filled ? 1 : 0;
  EXPECT_EQ(filled, 19) << "columns 180..198";
  EXPECT_EQ(form.StatusBar->PanelText(3), " 199 points, 19 filled");
  EXPECT_GT(form.StatusBar->PanelWidth(3), 50) << "the section grows to show its text";
  EXPECT_TRUE(Scripted->Notices.isEmpty()) << "under a quarter filled";
  // The other sections keep what they show.
  EXPECT_EQ(form.StatusBar->PanelText(0), " Clipboard");
  EXPECT_EQ(form.StatusBar->PanelText(1), "200x120");

  Scripted->Answers = {true};
  form.btnClearSeies->click();
  EXPECT_TRUE(form.StatusBar->PanelText(3).isEmpty()) << "no points, no count";
}

TEST_F(WindowTest, FilledPointsAreHollowMarkersAndManyOfThemGiveANotice) {
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  PastePicture(form, PartLine(200, 120, 100));
  form.btnDigital->click();
  ASSERT_EQ(Scripted->Notices.size(), 1);
  EXPECT_TRUE(Scripted->Notices[0].startsWith("99 of the 199 points were filled in"))
      << Scripted->Notices[0].toStdString();
  const TPointSeries& series = form.Chart->srData;
  ASSERT_FALSE(series.PointsVisible) << "markers are otherwise hidden in By max Brightness";
  // A ring of the series' colour around each filled point, none around found ones.
  const QImage shot = form.Chart->grab().toImage();
  const QColor colour = ToQColor(series.SeriesColor);
  const auto ringAt = [&](size_t i) {
    const QPoint c(form.Chart->XToPixel(series[i].X), form.Chart->YToPixel(series[i].Y));
    return shot.pixelColor(c.x(), c.y() - 4) == colour &&
           shot.pixelColor(c.x(), c.y() + 4) == colour;
  };
  EXPECT_TRUE(ringAt(150));
  EXPECT_TRUE(series[150].Filled);
  EXPECT_FALSE(ringAt(50));
  EXPECT_FALSE(series[50].Filled);

  // Moved by hand, a filled point is the user's own.
  QTest::keyClick(&form, Qt::Key_F8);  // Correcting
  const QPoint at(form.Chart->XToPixel(series[150].X), form.Chart->YToPixel(series[150].Y));
  QTest::mouseClick(form.Chart, Qt::RightButton, {}, at);
  ASSERT_EQ(form.FSelectedIndex, 150);
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, at + QPoint(30, -30));
  EXPECT_FALSE(series[150].Filled);
}

TEST_F(WindowTest, ATraceAlongTheFrameSuggestsARegion) {
  // Black ink on white, by brightness on the negative, without a region: the box's edges are
  // as bright as the curve, the trace finds the tick labels beside it.
  TMainForm& form = Start();
  OpenChart(form, *Scripted, "ink-on-white", "ink-on-white.png");
  form.chInvert->click();
  form.btnDigital->click();
  ASSERT_EQ(Scripted->Notices.size(), 1);
  EXPECT_TRUE(Scripted->Notices[0].startsWith("The trace ran along the chart's frame"))
      << Scripted->Notices[0].toStdString();

  // The blue curve by colour stays on the curve: the frame is no reason for that notice (the
  // margins beside the box are filled in, which says so).
  Scripted->Notices.clear();
  form.chInvert->click();
  OpenChart(form, *Scripted, "clean-line", "clean-line.png");
  QTest::keyClick(&form, Qt::Key_F6);  // By Color
  SetLineColour(form, QColor(0x1f, 0x77, 0xb4));
  form.btnDigital->click();
  for (const QString& notice : Scripted->Notices)
    EXPECT_FALSE(notice.startsWith("The trace ran along")) << notice.toStdString();
}

TEST_F(WindowTest, SubPixelAccuracyIsAPreferenceThatTracesAtPixelCentres) {
  TMainForm& form = Start();
  QImage image(100, 60, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int x = 0; x < 100; ++x) image.setPixel(x, 59 - 20, qRgb(255, 255, 255));  // row 20
  PastePicture(form, image);
  form.spXMin->SetValue(0);
  form.spXMax->SetValue(100);
  form.spYMin->SetValue(0);
  form.spYMax->SetValue(60);
  form.btnDigital->click();
  ASSERT_EQ(form.Chart->srData.Count(), 99u);
  EXPECT_DOUBLE_EQ(form.Chart->srData[7].X, 7);
  EXPECT_DOUBLE_EQ(form.Chart->srData[7].Y, 20);

  EXPECT_FALSE(form.OptionsForm->chboxSubPixel->isChecked()) << "off by default";
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSubPixel->setChecked(true); }, "btnOk");
  form.btnDigital->click();
  ASSERT_EQ(form.Chart->srData.Count(), 99u);
  EXPECT_NEAR(form.Chart->srData[7].X, 7.5, 1e-9);
  EXPECT_NEAR(form.Chart->srData[7].Y, 20.5, 1e-9);
}

TEST_F(WindowTest, SubPixelIsStoredOnlyOnceItIsUsed) {
  const QString absent = QStringLiteral("absent");
  TMainForm& form = Start();
  RunPreferences(
      form, *Scripted, [](TOptionsForm&) {}, "btnOk");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "SubPixel", absent), absent)
      << "never turned on: the settings file keeps its keys";
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSubPixel->setChecked(true); }, "btnOk");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "SubPixel", absent), "1");
  TMainForm& again = Restart();
  EXPECT_TRUE(again.OptionsForm->chboxSubPixel->isChecked());
  RunPreferences(
      again, *Scripted, [](TOptionsForm& o) { o.chboxSubPixel->setChecked(false); }, "btnCancel");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "SubPixel", absent), "0");
  EXPECT_FALSE(Restart().OptionsForm->chboxSubPixel->isChecked());
}

TEST_F(WindowTest, PickingTheLineColourTakesTheCoreAndTheMagnifierMarksIt) {
  // An anti-aliased blue line on white, one picture pixel per screen pixel (1:1 mode): a
  // double click a pixel off the core takes the core's colour, not the blend under the pointer.
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QRgb core = qRgb(31, 119, 180), blend = qRgb(199, 221, 236);
  for (int x = 0; x < 300; ++x) {
    image.setPixel(x, 99, blend);
    image.setPixel(x, 100, core);
    image.setPixel(x, 101, blend);
  }
  PastePicture(form, image);
  form.btnStretch->click();  // 1:1
  ASSERT_FALSE(form.FitMode());
  QTest::keyClick(&form, Qt::Key_F6);  // By Color: the magnifier runs
  ASSERT_TRUE(form.Timer->isActive());
  const TPlotArea a = form.Chart->PlotArea();
  const QPoint onBlend(a.L + 150, a.T + 101);  // the blend's line, top-down 101
  TestPlatform->Cursor = form.Chart->mapToGlobal(onBlend);
  QTest::mouseDClick(form.Chart, Qt::LeftButton, {}, onBlend);
  EXPECT_EQ(form.LineColor(), FromQColor(QColor(core)));
  ASSERT_TRUE(form.FPickMark);
  EXPECT_EQ(form.FPickMark->y(), a.T + 100) << "the core's line";

  // The magnifier shows the mark while the pointer stays, and drops it when it moves on.
  form.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(form.isActiveWindow());
  form.TimerTimer();
  const QImage marked = form.Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  const std::optional<QPoint> mark = form.FPickMark;
  form.FPickMark.reset();
  form.TimerTimer();
  const QImage plain = form.Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  form.FPickMark = mark;
  ASSERT_EQ(marked.size(), plain.size());
  // The two views differ only on a small square outline around the view's centre row.
  QRect changed;
  for (int y = 0; y < marked.height(); ++y)
    for (int x = 0; x < marked.width(); ++x)
      if (marked.pixel(x, y) != plain.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty()) << "the mark is drawn";
  EXPECT_LE(changed.width(), 12);
  EXPECT_LE(changed.height(), 12);
  EXPECT_NEAR(changed.center().x(), marked.width() / 2, 3);
  EXPECT_NEAR(changed.center().y(), marked.height() / 2 - 1 * MagnifierFactor(0), 4)
      << "one plot pixel above the pointer";
  TestPlatform->Cursor = form.Chart->mapToGlobal(onBlend + QPoint(10, 0));
  form.TimerTimer();
  EXPECT_FALSE(form.FPickMark) << "the pointer moved on";
}
