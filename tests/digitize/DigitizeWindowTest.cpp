// From a picture file to a data file: open, calibrate, trace, correct by hand, save, copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "../app/WindowFixture.h"
#include "app/OptionsForm.h"
#include "plot/Chart.h"

namespace {
// The sample chart draws sin(x) exp(-x/8) for x in 0..10 over pixels 70..610, y 1..-1 over
// lines 30..430 of a 640x480 picture; these are the values at the picture's edges.
void CalibrateSample(TMainForm& form) {
  form.spXMin->SetValue(-70.0L / 54);
  form.spXMax->SetValue(570.0L / 54);
  form.spYMin->SetValue(-1.25L);
  form.spYMax->SetValue(1.15L);
}

}  // namespace

// Runs the sample curve through the whole window: open through the scripted dialog, calibrate,
// trace by colour, move one point by hand, then save and copy. It checks that the series, the
// table, the file and the clipboard agree.
TEST_F(WindowTest, TraceCorrectSaveAndCopyTheSampleCurve) {
  TMainForm& form = Start();
  Scripted->NextPath = QStringLiteral(VANTREL_SAMPLES_DIR "/damped-sine.png");
  form.miOpenFile->trigger();
  ASSERT_TRUE(form.HasPicture());
  CalibrateSample(form);
  QTest::keyClick(&form, Qt::Key_F6);  // By Color
  EXPECT_EQ(form.StatusBar->PanelText(2), " By Color  F6");
  // Sets the line colour the By Color trace looks for.
  SetLineColour(form, QColor(0x10, 0x40, 0xC0));
  form.btnDigital->click();

  TPointSeries& series = form.Chart->srData;
  ASSERT_EQ(series.Count(), 639u) << "every column but the last";
  EXPECT_TRUE(Scripted->Notices.isEmpty());
  EXPECT_TRUE(form.btnSaveData->isEnabled());
  EXPECT_EQ(form.Grid->rowCount(), 639);
  int checked = 0;
  for (size_t i = 0; i < series.Count(); ++i) {
    const double x = series[i].X;
    // Only x in 0.2..9.8 is compared with the drawn formula, and more than 500 of the 639 points
    // must fall there.
    if (x < 0.2 || x > 9.8) continue;
    EXPECT_NEAR(series[i].Y, std::sin(x) * std::exp(-x / 8), 0.02) << "x = " << x;
    ++checked;
  }
  EXPECT_GT(checked, 500);

  // Correct one point by hand: select it with a right click, move it with a left click.
  QTest::keyClick(&form, Qt::Key_F8);  // Correcting
  const TPlotArea a = form.Chart->PlotArea();
  const size_t index = 300;
  // The point's screen position comes from its data values through the chart's axes, so the right
  // click lands on it.
  const QPoint at(form.Chart->XToPixel(series[index].X), form.Chart->YToPixel(series[index].Y));
  QTest::mouseClick(form.Chart, Qt::RightButton, {}, at);
  ASSERT_EQ(form.FSelectedIndex, static_cast<int>(index));
  // A left click elsewhere moves the selected point to the clicked Y, here 5 pixels below the plot
  // area's top, and clears the selection.
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, QPoint(at.x() + 40, a.T + 5));
  EXPECT_EQ(form.FSelectedIndex, -1);
  EXPECT_GT(series[index].Y, 1.0) << "moved up to the clicked Y";
  // Column 2 of the table shows the new Y in the same format the data file uses.
  EXPECT_EQ(form.Grid->item(static_cast<int>(index), 2)->text(),
            FormatGeneral(series[index].Y, 8, 4));

  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/damped-sine.dat";
  // F2 saves through the scripted dialog to the path set just above, and the last file name is
  // kept without folder or extension.
  QTest::keyClick(&form, Qt::Key_F2);
  EXPECT_EQ(Scripted->LastFileName, "damped-sine");
  const QList<QByteArray> lines = ReadFile(dir.path() + "/damped-sine.dat").split('\n');
  // Splitting 639 lines, each ended by LF, leaves an empty last piece, hence 640.
  ASSERT_EQ(lines.size(), 640) << "639 lines, each ended by CR LF";
  EXPECT_EQ(lines[index], FormatGeneral(series[index].X, 8, 4).toUtf8() + '\t' +
                              FormatGeneral(series[index].Y, 8, 4).toUtf8() + '\r');
  form.btnCopy->click();
  // The clipboard copy holds one line per point.
  EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 639);
}

// A white picture yields no trace, and exactly one notice reports it.
TEST_F(WindowTest, NoHitGivesNoPointsAndSaysSo) {
  TMainForm& form = Start();
  QImage image(50, 200, QImage::Format_RGB32);
  image.fill(Qt::white);  // every row equally bright, further apart than the line sensitivity
  PastePicture(form, image);
  form.btnDigital->click();
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  ASSERT_EQ(Scripted->Notices.size(), 1);
  EXPECT_TRUE(Scripted->Notices[0].startsWith("No curve was found"));
}

TEST_F(WindowTest, StepAndPointCountStayCoupled) {
  TMainForm& form = Start();
  QImage image(101, 40, QImage::Format_RGB32);
  image.fill(Qt::black);
  PastePicture(form, image);
  // 101 columns give 100 points at step 1, as the last column is not scanned.
  EXPECT_EQ(form.spNumberPoints->Value(), 100) << "step 1 over columns 0..99";
  form.spStep->SetValue(3);
  // Step 3 takes columns 0, 3, ..., 99, which gives 34 points.
  EXPECT_EQ(form.spNumberPoints->Value(), 34);
  form.spNumberPoints->SetValue(11);  // typed: the unit becomes Scale Units
  EXPECT_EQ(form.StepBox->currentIndex(), 1);
  EXPECT_NEAR(static_cast<double>(form.spStep->Value()),
              static_cast<double>((form.spXMax->Value() - form.spXMin->Value()) * 10 / 101), 1e-3);
  form.spNumberPoints->SetValue(7);
  form.StepBox->setCurrentIndex(0);
  form.StepBoxChange();
  // Back in pixels, 7 points over 100 columns show a step of 16, and the count stays 7.
  EXPECT_EQ(form.spStep->text(), "16");
  EXPECT_EQ(form.spNumberPoints->Value(), 7);
}

TEST_F(WindowTest, DigitizeWithTheGraphHiddenOnlyShowsIt) {
  TMainForm& form = Start();
  QImage image(60, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int x = 0; x < 60; ++x) image.setPixel(x, 100, qRgb(255, 255, 255));  // a bright line
  PastePicture(form, image);
  form.btnDigital->click();
  // The 60 columns, with the last not scanned, give 59 points.
  ASSERT_EQ(form.Chart->srData.Count(), 59u);
  form.btnSeries->click();  // Hide Graph
  EXPECT_FALSE(form.Chart->srData.Active);
  form.Chart->srData.Clear();
  // The series is cleared first, so an unwanted trace would show up as points.
  form.miDigitize->trigger();
  EXPECT_TRUE(form.Chart->srData.Active);
  EXPECT_FALSE(form.btnSeries->isChecked());
  EXPECT_TRUE(form.Chart->srData.IsEmpty()) << "nothing traced while hidden";
}

TEST_F(WindowTest, EnterWalksDownTheTableAndWraps) {
  TMainForm& form = Start();
  QImage image(5, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int x = 0; x < 5; ++x) image.setPixel(x, 50, qRgb(255, 255, 255));
  PastePicture(form, image);
  form.btnDigital->click();
  ASSERT_EQ(form.Grid->rowCount(), 4);
  form.Grid->setCurrentCell(2, 2);
  QTest::keyClick(form.Grid, Qt::Key_Return);
  EXPECT_EQ(form.Grid->currentRow(), 3);
  // Enter on the last row wraps to the first row and keeps the column.
  QTest::keyClick(form.Grid, Qt::Key_Return);
  EXPECT_EQ(form.Grid->currentRow(), 0);
  EXPECT_EQ(form.Grid->currentColumn(), 2);
}

namespace {
// A 400 x 200 picture with a bright rising line on black: row (from the bottom) 20 + c / 4.
QImage RisingLine() {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  // QImage lines count from the top, hence 199 minus the row from the bottom. Because x / 4 is
  // integer division, the line climbs one row every four columns.
  for (int x = 0; x < 400; ++x) image.setPixel(x, 199 - (20 + x / 4), qRgb(255, 255, 255));
  return image;
}

}  // namespace

TEST_F(WindowTest, PointNumberGivesExactlyThatManyPointsOnTheCurve) {
  TMainForm& form = Start();
  PastePicture(form, RisingLine());
  // With x 0..10 and y 0..200 over a 200-line picture, a Y value equals the line's row from the
  // bottom, giving 20 at column 0.
  form.spXMin->SetValue(0);
  form.spXMax->SetValue(10);
  form.spYMin->SetValue(0);
  form.spYMax->SetValue(200);
  // Past the last traced column (398 at most: the last column is never scanned) the points keep
  // the curve's last traced value, at least the line's row at column 392.
  const double firstY = 20, lastY = 20 + 392 / 4;
  // The counts fall both below and above the 399 scanned columns. Each must come out exactly, with
  // the first and last points at x = 0 and 10.
  for (const int count : {128, 256, 512, 51}) {
    form.spNumberPoints->SetValue(count);
    ASSERT_EQ(form.StepBox->currentIndex(), 1) << "Scale Units";
    form.btnDigital->click();
    const TPointSeries& series = form.Chart->srData;
    ASSERT_EQ(series.Count(), static_cast<size_t>(count)) << count;
    EXPECT_EQ(form.spNumberPoints->AsInteger(), count) << "shown and produced counts agree";
    EXPECT_EQ(series[0].X, 0) << count;
    EXPECT_EQ(series[series.Count() - 1].X, 10) << count;
    EXPECT_EQ(series[0].Y, firstY) << count;
    EXPECT_GE(series[series.Count() - 1].Y, lastY) << count << ": not an invented 0";
  }
  // A step typed in Scale Units shows the count the trace then gives.
  form.spStep->SetValue(0.1L);
  // A step of 0.1 over 0..10 gives 10 / 0.1 + 1 = 101 points.
  EXPECT_EQ(form.spNumberPoints->AsInteger(), 101);
  form.btnDigital->click();
  EXPECT_EQ(form.Chart->srData.Count(), 101u);
}

TEST_F(WindowTest, ARegionDraggedBackwardsResamplesLikeOneDraggedForwards) {
  TMainForm& form = Start();
  // The window is made larger, and processing events lets the layout settle before the plot area
  // is read.
  form.resize(900, 700);
  QApplication::processEvents();
  PastePicture(form, RisingLine());
  const TPlotArea a = form.Chart->PlotArea();
  // From the lower right corner to the upper left one.
  DragRegion(form, QPoint(a.L + a.PW * 3 / 4, a.T + a.PH - 5), QPoint(a.L + a.PW / 4, a.T + 5));
  ASSERT_TRUE(form.chRegion->isChecked());
  // The dragged region keeps XMin at the right end, larger than XMax.
  ASSERT_GT(form.spXMinReg->Value(), form.spXMaxReg->Value()) << "the fields as dragged";
  form.spNumberPoints->SetValue(20);
  form.btnDigital->click();
  EXPECT_TRUE(Scripted->Notices.isEmpty()) << Scripted->Notices.join(' ').toStdString();
  const TPointSeries& series = form.Chart->srData;
  ASSERT_EQ(series.Count(), 20u);
  // The points still run from the smaller x, here spXMaxReg, to the larger one.
  EXPECT_NEAR(series[0].X, static_cast<double>(form.spXMaxReg->Value()), 1e-12);
  EXPECT_NEAR(series[19].X, static_cast<double>(form.spXMinReg->Value()), 1e-12);
  EXPECT_EQ(form.spNumberPoints->AsInteger(), 20);
}

TEST_F(WindowTest, ATraceThatFindsNothingKeepsThePointsAndTheCommandsFollowThem) {
  TMainForm& form = Start();
  QImage blank(50, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  PastePicture(form, blank);
  form.btnDigital->click();
  ASSERT_EQ(Scripted->Notices.size(), 1);
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  // With no points, every data command is off, on the toolbar and in the menus.
  for (QToolButton* b : {form.btnSaveData, form.btnCopy, form.btnClearSeies, form.btnSeries})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " with no points";
  for (QAction* a : {form.miSaveData, form.miCopy, form.miClearSeies, form.miHideSeies})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/empty.dat";
  QTest::keyClick(&form, Qt::Key_F2);
  EXPECT_FALSE(QFile::exists(dir.path() + "/empty.dat")) << "F2 writes no empty file";

  // Points traced once survive a later trace that finds nothing.
  PastePicture(form, RisingLine());
  form.btnDigital->click();
  const size_t traced = form.Chart->srData.Count();
  ASSERT_GT(traced, 0u);
  const double y = form.Chart->srData[10].Y;
  // The blank trace adds a second notice but must keep the earlier points, their values and the
  // table.
  PastePicture(form, blank);
  form.btnDigital->click();
  ASSERT_EQ(Scripted->Notices.size(), 2);
  EXPECT_EQ(form.Chart->srData.Count(), traced) << "the user's points stay";
  EXPECT_EQ(form.Chart->srData[10].Y, y);
  EXPECT_TRUE(form.btnSaveData->isEnabled());
  EXPECT_EQ(form.Grid->rowCount(), static_cast<int>(traced));
}

TEST_F(WindowTest, CommandsKeepTheirStateWhileATraceRuns) {
  TMainForm& form = Start();
  // The picture is large so the trace reports progress several times and processes events in
  // between, letting the timer run poke mid-trace.
  QImage image(1500, 1200, QImage::Format_RGB32);  // several progress calls
  image.fill(Qt::black);
  for (int x = 0; x < 1500; ++x) image.setPixel(x, 600 + (x % 200), qRgb(255, 255, 255));
  PastePicture(form, image);
  ASSERT_TRUE(form.FitMode());
  int attempts = 0;
  std::function<void()> poke = [&] {
    if (!form.FTracing || attempts > 0) return;  // once: a second click would undo the first
    ++attempts;
    // What a user's clicks on the toolbar, the menus and the Toolbox do during the trace.
    form.btnStretch->click();
    form.btnTools->click();
    form.miTable->trigger();
    form.chInvert->click();
  };
  form.activateWindow();
  form.spXIncrement->setFocus();
  ASSERT_TRUE(form.spXIncrement->hasFocus());
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, poke);
  // A zero-interval timer fires whenever the event loop runs, including inside the trace.
  timer.start(0);
  form.btnDigital->click();
  timer.stop();
  EXPECT_TRUE(form.spXIncrement->hasFocus()) << "the keys still reach the control afterwards";
  ASSERT_GT(attempts, 0) << "the trace processed events";
  // Every state is as it was before the clicks: stretch and tools stay checked, the table stays
  // shown and invert stays unchecked. So commands clicked mid-trace have no effect.
  EXPECT_TRUE(form.btnStretch->isChecked());
  EXPECT_TRUE(form.miStretch->isChecked());
  EXPECT_TRUE(form.FitMode());
  EXPECT_TRUE(form.Chart->StretchBackImage);
  EXPECT_TRUE(form.btnTools->isChecked());
  EXPECT_TRUE(form.ToolWindow97->isVisible());
  EXPECT_TRUE(form.miTable->isChecked());
  EXPECT_FALSE(form.chInvert->isChecked());
  EXPECT_TRUE(form.btnStretch->isEnabled()) << "enabled again afterwards";
  EXPECT_TRUE(form.PageControl->isEnabled());
}

TEST_F(WindowTest, ATraceCanBeUndoneAndRedone) {
  TMainForm& form = Start();
  PastePicture(form, RisingLine());
  form.btnDigital->click();
  // Copies the first trace's points to compare after undo and redo.
  const std::vector<TSeriesPoint> traced = form.Chart->srData.Points();
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(form.miUndo->text(), "Undo Trace");
  // A coarser step gives fewer points, so the undo below shows in the count.
  form.spStep->SetValue(5);
  form.miDigitize->trigger();
  ASSERT_LT(form.Chart->srData.Count(), traced.size());
  form.miUndo->trigger();
  EXPECT_EQ(form.Chart->srData.Count(), traced.size()) << "the first trace's points are back";
  EXPECT_EQ(form.Grid->rowCount(), static_cast<int>(traced.size()));
  // A second undo goes back to before the first trace, leaving no points and saving disabled.
  form.miUndo->trigger();
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  EXPECT_FALSE(form.btnSaveData->isEnabled());
  // Redo brings back the first trace, values included.
  form.miRedo->trigger();
  EXPECT_EQ(form.Chart->srData.Count(), traced.size());
  EXPECT_EQ(form.Chart->srData[7].Y, traced[7].Y);
}
