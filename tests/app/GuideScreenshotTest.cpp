// Walks the real window through the scenes the user guide shows and checks each one. When
// VANTREL_GUIDE_SHOTS names a folder, every scene is also saved there as a PNG: this is how
// the guide's pictures are made, so they always show the program as it is.
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/HintForm.h"
#include "app/OptionsForm.h"
#include "app/WindowFixture.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

namespace {
// The sample chart draws sin(x) exp(-x/8): x 0..10 over columns 70..610 and y 1..-1 over
// lines 30..430 (from the top) of a 640x480 picture.
constexpr int kSampleW = 640, kSampleH = 480;

class GuideTest : public WindowTest {
 protected:
  TMainForm& StartWithSample() {
    TMainForm& form = Start();
    form.resize(960, 640);
    QApplication::processEvents();
    Scripted->NextPath = QStringLiteral(VANTREL_SAMPLES_DIR "/damped-sine.png");
    form.miOpenFile->trigger();
    QApplication::processEvents();
    return form;
  }

  // The plot pixel where a pixel of the sample picture (column, line from the top) is shown
  // in fit mode.
  static QPoint SamplePixel(const TMainForm& form, int column, int line) {
    const TPlotArea a = form.Chart->PlotArea();
    return {a.L + column * a.PW / kSampleW, a.T + line * a.PH / kSampleH};
  }

  // Places the pointer over a plot pixel, as the magnifier and the prompt read it.
  void PointAt(TMainForm& form, QPoint plotPixel) {
    TestPlatform->Cursor = form.Chart->mapToGlobal(plotPixel);
    QMouseEvent move(QEvent::MouseMove, QPointF(plotPixel), QPointF(TestPlatform->Cursor),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Chart, &move);
  }

  static void Shot(const QString& name, const QImage& image) {
    const QByteArray folder = qgetenv("VANTREL_GUIDE_SHOTS");
    if (folder.isEmpty()) return;
    const QString dir = QString::fromLocal8Bit(folder);
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
  }

  // The window with the floating prompt laid over it where it floats on the screen.
  static QImage WindowWithPrompt(TMainForm& form) {
    QImage shot = form.grab().toImage();
    if (form.HintForm->isVisible()) {
      QPainter painter(&shot);
      painter.drawPixmap(form.HintForm->pos() - form.mapToGlobal(QPoint(0, 0)),
                         form.HintForm->grab());
    }
    return shot;
  }
};

bool IsCurveBlue(QColor c) {
  return c.blue() > 150 && c.red() < 100;
}

// The nearest pixel of the blue curve in the same plot column, searched up and down.
QPoint CurvePixelNear(TMainForm& form, QPoint around) {
  const QImage plot = form.Chart->grab().toImage();
  for (int d = 0; d < 20; ++d)
    for (int y : {around.y() - d, around.y() + d})
      if (IsCurveBlue(plot.pixelColor(around.x(), y))) return {around.x(), y};
  return around;
}

bool HasColourNear(const QImage& image, QColor wanted, int tolerance) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
              std::abs(c.blue() - wanted.blue()) <=
          tolerance)
        return true;
    }
  return false;
}
}  // namespace

TEST_F(GuideTest, FromPictureToTracedCurve) {
  TMainForm& form = StartWithSample();
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.StatusBar->PanelText(0), " damped-sine.png");
  EXPECT_EQ(form.StatusBar->PanelText(1), "640x480");
  EXPECT_TRUE(form.btnAxisSet->isEnabled());
  Shot(QStringLiteral("opened"), form.grab().toImage());

  // Binding by two points: the lower-left corner of the chart's frame, then the upper-right.
  const QPoint lowerLeft = SamplePixel(form, 70, 430), upperRight = SamplePixel(form, 610, 30);
  PointAt(form, lowerLeft);
  form.btnAxisSet->click();
  ASSERT_TRUE(form.BindingInProgress());
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, lowerLeft);
  ASSERT_EQ(form.Chart->srAxis.size(), 1u);
  PointAt(form, upperRight + QPoint(-220, 60));
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmax and Ymax points");
  EXPECT_EQ(form.HintForm->pos(), TestPlatform->Cursor + QPoint(10, -10));
  form.TimerTimer();
  EXPECT_EQ(form.PageControl->currentWidget(), form.tabDigit);
  Shot(QStringLiteral("binding"), WindowWithPrompt(form));

  bool dialogShown = false;
  Scripted->OnDialog = [&](QDialog& dialog) {
    auto& axis = dynamic_cast<TSetAxisForm&>(dialog);
    axis.spXMin->SetValue(0);
    axis.spXMax->SetValue(10);
    axis.spYMin->SetValue(-1);
    axis.spYMax->SetValue(1);
    dialogShown = true;
    Shot(QStringLiteral("axis-values"), axis.grab().toImage());
    axis.btnOk->click();
  };
  PointAt(form, upperRight);
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, upperRight);
  Scripted->OnDialog = nullptr;
  ASSERT_TRUE(dialogShown);
  EXPECT_FALSE(form.BindingInProgress());
  // The chart's own frame now lies at 0..10 by -1..1, within the clicked screen pixels.
  const double xPerPixel =
      (form.Chart->BottomAxis.Maximum - form.Chart->BottomAxis.Minimum) / form.Chart->PlotArea().PW;
  EXPECT_NEAR(static_cast<double>(form.Chart->PixelToX(lowerLeft.x())), 0.0, xPerPixel);
  EXPECT_NEAR(static_cast<double>(form.Chart->PixelToX(upperRight.x())), 10.0, xPerPixel);
  EXPECT_NEAR(form.Chart->BottomAxis.Minimum, -70.0 / 54, 0.05);
  EXPECT_NEAR(form.Chart->LeftAxis.Maximum, 1.15, 0.02);

  // The Digitization tab: By Color, the line colour picked by a double click on the curve,
  // with the magnifier showing the pointer's surroundings.
  QTest::keyClick(&form, Qt::Key_F6);
  EXPECT_EQ(form.MetodBox->currentIndex(), 1);
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  const QPoint onCurve = CurvePixelNear(form, SamplePixel(form, 70 + 54 * 3, 211));
  PointAt(form, onCurve);
  form.ChartDblClick();
  const QColor picked = form.ColorPanel1->palette().color(QPalette::Window);
  EXPECT_TRUE(IsCurveBlue(picked)) << picked.name().toStdString();
  form.TimerTimer();
  ASSERT_FALSE(form.Image->pixmap().isNull());
  EXPECT_TRUE(HasColourNear(form.Image->pixmap().toImage(), picked, 60))
      << "the magnifier shows the curve under the pointer";
  Shot(QStringLiteral("digitization-tab"), form.grab().toImage());

  form.btnDigital->click();
  TPointSeries& series = form.Chart->srData;
  ASSERT_EQ(series.Count(), 639u);
  EXPECT_EQ(form.Grid->rowCount(), 639);
  EXPECT_TRUE(form.btnSaveData->isEnabled());
  EXPECT_NEAR(series[300].Y, std::sin(series[300].X) * std::exp(-series[300].X / 8), 0.02);
  Shot(QStringLiteral("traced"), form.grab().toImage());
}

TEST_F(GuideTest, PreferencesAndRegion) {
  TMainForm& form = StartWithSample();
  ASSERT_TRUE(form.HasPicture());

  QStringList tabs;
  Scripted->OnDialog = [&](QDialog& dialog) {
    auto& options = dynamic_cast<TOptionsForm&>(dialog);
    const char* names[] = {"preferences-general", "preferences-dat"};
    for (int i = 0; i < options.PageControl->count(); ++i) {
      options.PageControl->setCurrentIndex(i);
      tabs << options.PageControl->tabText(i);
      QApplication::processEvents();
      if (i < 2) Shot(QString::fromLatin1(names[i]), options.grab().toImage());
    }
    options.PageControl->setCurrentIndex(0);
    options.btnOk->click();
  };
  form.miOptions->trigger();
  Scripted->OnDialog = nullptr;
  EXPECT_EQ(tabs, QStringList({"General", ".dat file format"}));

  // A region dragged over the curve's left half, outlined, leaves out the rest.
  form.pmiContour->trigger();
  form.btnRegSet->click();
  ASSERT_TRUE(form.btnRegSet->isChecked());
  const QPoint from = SamplePixel(form, 90, 50), to = SamplePixel(form, 340, 410);
  QTest::mousePress(form.Chart, Qt::LeftButton, {}, from);
  QMouseEvent drag(QEvent::MouseMove, QPointF(to), form.Chart->mapToGlobal(QPointF(to)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.Chart, &drag);
  QTest::mouseRelease(form.Chart, Qt::LeftButton, {}, to);
  EXPECT_TRUE(form.chRegion->isChecked());
  EXPECT_TRUE(form.Chart->RegionActive);
  EXPECT_FALSE(form.Chart->RegionHatched);
  EXPECT_NEAR(static_cast<double>(form.spXMaxReg->Value()),
              static_cast<double>(form.Chart->PixelToX(to.x())), 5e-4);
  Shot(QStringLiteral("region"), form.grab().toImage());

  QTest::keyClick(&form, Qt::Key_F6);
  QPalette palette = form.ColorPanel1->palette();
  palette.setColor(QPalette::Window, QColor(0x10, 0x40, 0xC0));
  form.ColorPanel1->setPalette(palette);
  form.btnDigital->click();
  TPointSeries& series = form.Chart->srData;
  ASSERT_FALSE(series.IsEmpty());
  // The last scanned column may lie up to one picture column past the rounded bound.
  const long double column = (form.FPicXMax - form.FPicXMin) / kSampleW;
  for (size_t i = 0; i < series.Count(); ++i)
    ASSERT_LE(series[i].X, form.spXMaxReg->Value() + column) << "traced only inside the region";
}

TEST_F(GuideTest, LogarithmicAxesAndUndo) {
  // A power law drawn on log-log axes: 1 .. 1000 across, 0.01 .. 100 up.
  constexpr int w = 600, h = 400;
  QImage chart(w, h, QImage::Format_RGB32);
  chart.fill(QColor(20, 24, 32));
  for (int c = 0; c < w; ++c) {
    const int r = static_cast<int>(std::lround((std::log10(0.5) + 0.7 * (3.0 * c / w) + 2) * 100));
    for (int t = 0; t < 2; ++t)
      if (r + t >= 0 && r + t < h) chart.setPixel(c, h - 1 - r - t, qRgb(255, 255, 255));
  }
  TMainForm& form = Start();
  form.resize(960, 640);
  QApplication::processEvents();
  PastePicture(form, chart);
  QTemporaryDir dir;
  WriteFile(dir.path() + "/loglog.cal",
            "Digitizer v0.4\r\nXmin=1\r\nXmax=1000\r\nXincr=0\r\nYmin=0.01\r\nYmax=100\r\n"
            "Yincr=0\r\nXlog=1\r\nYlog=1\r\n");
  Scripted->NextPath = dir.path() + "/loglog.cal";
  form.btnLoad->click();
  ASSERT_TRUE(form.chXLog->isChecked() && form.chYLog->isChecked());
  form.btnDigital->click();
  ASSERT_GT(form.Chart->srData.Count(), 500u);
  Shot(QStringLiteral("log-axes"), form.grab().toImage());

  // Edit > Undo names what it takes back.
  EXPECT_EQ(form.miUndo->text(), "Undo Trace");
  form.mnEdit->popup(form.mapToGlobal(QPoint(40, 20)));
  QApplication::processEvents();
  Shot(QStringLiteral("undo-menu"), form.mnEdit->grab().toImage());
  form.mnEdit->hide();
  form.miUndo->trigger();
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  EXPECT_EQ(form.miRedo->text(), "Redo Trace");
}
