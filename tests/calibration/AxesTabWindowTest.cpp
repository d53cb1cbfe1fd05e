// The "Axes" tab through the real window: shifting, scaling, calibration files, the region.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "../app/WindowFixture.h"
#include "app/OptionsForm.h"
#include "base/NumberText.h"
#include "plot/Chart.h"

namespace {
void SetRange(TMainForm& form, bool x, long double minimum, long double maximum) {
  (x ? form.spXMin : form.spYMin)->SetValue(minimum);
  (x ? form.spXMax : form.spYMax)->SetValue(maximum);
}
}  // namespace

TEST_F(WindowTest, ShiftButtonsMoveARangeByA400th) {
  TMainForm& form = Start();
  SetRange(form, true, 0, 10);
  SetRange(form, false, -3, 3);
  // Each click moves both ends by a 400th of the span. X spans 10, so it moves 0.025; Y spans 6,
  // so it moves 0.015, and Y's top button moves it down.
  form.spbtnX->TopButton->click();
  EXPECT_EQ(form.spXMin->text(), "0.025");
  EXPECT_EQ(form.spXMax->text(), "10.025");
  // The chart's axis follows the fields at once.
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Maximum, 10.025);
  form.spbtnY->TopButton->click();
  EXPECT_EQ(form.spYMin->text(), "-3.015");
  EXPECT_EQ(form.spYMax->text(), "2.985");
}

TEST_F(WindowTest, ScalingWidensAboutTheCentreOrAboutZero) {
  TMainForm& form = Start();
  struct Case {
    const char* name;
    bool relativeZero;
    bool widen;
    long double min, max, wantMin, wantMax;
  };
  // Widening about zero multiplies both ends by one factor: -8 and 32 each grow by 1/320, to
  // -8.025 and 32.1. About the centre, both ends move out by a 400th of the 40-unit span, 0.1.
  // Narrowing 0 to 10 moves each end in by 0.025, and a range of 0 to 0 stays put.
  const Case cases[] = {
      {"relative zero", true, true, -8, 32, -8.025L, 32.1L},
      {"about the centre", false, true, -8, 32, -8.1L, 32.1L},
      {"narrow", false, false, 0, 10, 0.025L, 9.975L},
      {"both zero", true, true, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    form.OptionsForm->chboxScaling->setChecked(c.relativeZero);
    SetRange(form, true, c.min, c.max);
    form.ScaleAxisRange(true, c.widen);
    EXPECT_NEAR(static_cast<double>(form.spXMin->Value()), static_cast<double>(c.wantMin), 1e-12)
        << c.name;
    EXPECT_NEAR(static_cast<double>(form.spXMax->Value()), static_cast<double>(c.wantMax), 1e-12)
        << c.name;
  }
}

TEST_F(WindowTest, MinimumNotBelowMaximumIsRefused) {
  TMainForm& form = Start();
  SetRange(form, false, -3, 3);
  // A maximum equal to the minimum is refused, not only one below it.
  form.spYMax->SetValue(-3);
  ASSERT_EQ(Scripted->Errors.size(), 1);
  EXPECT_EQ(Scripted->Errors[0], "Min axis value should be < max");
  EXPECT_EQ(form.Chart->LeftAxis.Maximum, 3) << "the axis keeps its range";
  EXPECT_EQ(form.spYMax->text(), "-3.000") << "the field keeps the text";
}

TEST_F(WindowTest, CalibrationSavedByteExactAndLoadedIntoTheView) {
  TMainForm& form = Start();
  SetRange(form, true, -1.25L, 13.75L);
  // 12.6666666666667 checks the rounding to 15 significant digits in the saved text.
  SetRange(form, false, -4, 12.6666666666667L);
  form.spXIncrement->SetValue(1);
  form.spYIncrement->SetValue(1);
  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/plot.cal";
  form.btnSave->click();
  // With no calibration file loaded yet, the save dialog offers the name noname.
  EXPECT_EQ(Scripted->LastFileName, "noname");
  EXPECT_EQ(Scripted->LastFilter, "Axes Calibration File (*.cal)|*.cal");
  // Each value is written with 15 significant digits and a signed four-digit exponent. A space
  // stands in for the plus sign of a positive mantissa, and every line ends in CR LF.
  EXPECT_EQ(ReadFile(dir.path() + "/plot.cal"),
            QByteArray(
                "Digitizer v0.4\r\nXmin=-1.25000000000000E+0000\r\nXmax= 1.37500000000000E+0001\r\n"
                "Xincr= 1.00000000000000E+0000\r\nYmin=-4.00000000000000E+0000\r\n"
                "Ymax= 1.26666666666667E+0001\r\nYincr= 1.00000000000000E+0000\r\n"));

  SetRange(form, true, 0, 1);
  SetRange(form, false, 0, 1);
  // NextPath still names plot.cal, so this reads back the file just saved.
  form.btnLoad->click();
  EXPECT_EQ(form.FPicXMin, -1.25L);
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Maximum, 13.75) << "the view follows the loaded extent";
  EXPECT_DOUBLE_EQ(form.Chart->LeftAxis.Minimum, -4);
  EXPECT_EQ(form.spXIncrement->text(), "1.00");

  // Only the header's case differs, and the file is passed over silently with no message raised.
  WriteFile(dir.path() + "/other.cal", "digitizer v0.4\r\nXmin=5\r\n");
  Scripted->NextPath = dir.path() + "/other.cal";
  form.btnLoad->click();
  EXPECT_EQ(form.FPicXMin, -1.25L) << "a wrong header is ignored";
  EXPECT_TRUE(Scripted->Exceptions.isEmpty());
}

TEST_F(WindowTest, RegionIsDraggedSwitchedAndStyled) {
  TMainForm& form = Start();
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  PastePicture(form, image);
  form.chRegion->setChecked(true);
  // Checking the box is undone while no region has been dragged.
  EXPECT_FALSE(form.chRegion->isChecked()) << "no region dragged yet";

  const TPlotArea a = form.Chart->PlotArea();
  form.btnRegSet->click();
  ASSERT_TRUE(form.btnRegSet->isChecked());
  QTest::mousePress(form.Chart, Qt::LeftButton, {}, QPoint(a.L + 10, a.T + 10));
  // The move is built by hand so it reports the left button held, as a real drag would.
  QMouseEvent move(QEvent::MouseMove, QPointF(a.L + 60, a.T + 40),
                   form.Chart->mapToGlobal(QPointF(a.L + 60, a.T + 40)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.Chart, &move);
  EXPECT_FALSE(form.Chart->RubberBand.isNull());
  QTest::mouseRelease(form.Chart, Qt::LeftButton, {}, QPoint(a.L + 80, a.T + 90));

  EXPECT_FALSE(form.btnRegSet->isChecked());
  EXPECT_TRUE(form.chRegion->isChecked());
  EXPECT_TRUE(form.Chart->RegionActive);
  EXPECT_TRUE(form.spXMinReg->isEnabled());
  // The tolerance 5e-4 is half a unit in the third decimal the fields show, as in -3.000 above.
  EXPECT_NEAR(static_cast<double>(form.spXMinReg->Value()),
              static_cast<double>(form.Chart->PixelToX(a.L + 10)), 5e-4);
  EXPECT_NEAR(static_cast<double>(form.spXMaxReg->Value()),
              static_cast<double>(form.Chart->PixelToX(a.L + 60)), 5e-4)
      << "the end is the last position seen while dragging";
  EXPECT_NEAR(static_cast<double>(form.spYMaxReg->Value()),
              static_cast<double>(form.Chart->PixelToY(a.T + 10)), 5e-4);
  // The region's shape on the chart takes the field's value, not the raw pixel position.
  EXPECT_EQ(form.Chart->srRegion.X0, form.spXMinReg->Value());

  form.pmiRegion->trigger();
  EXPECT_TRUE(form.Chart->RegionHatched);
  form.spXMaxReg->SetValue(form.spXMaxReg->Value() + 1);
  EXPECT_EQ(form.Chart->srRegion.X1, form.spXMaxReg->Value()) << "typing moves the shape";
  // Unchecking turns the region off and disables its fields.
  form.chRegion->setChecked(false);
  EXPECT_FALSE(form.Chart->RegionActive);
  EXPECT_FALSE(form.spXMinReg->isEnabled());
}

TEST_F(WindowTest, ACalibrationThatCannotBeUsedIsRefusedOnceAndChangesNothing) {
  TMainForm& form = StartWithPicture();
  // The extent and field texts are kept so each refused file can be shown to change nothing.
  const TExtent before = form.Extent();
  const QString xMinField = form.spXMin->text(), yMaxField = form.spYMax->text();
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray text;
    const char* message;
  };
  // One file has its X ends reversed and the other stops before Ymax. Each must raise exactly one
  // exception message naming the file's fault.
  const Case cases[] = {
      {"reversed X range",
       "Digitizer v0.4\r\nXmin= 2.0E+0001\r\nXmax= 1.0E+0001\r\nXincr=0\r\nYmin=0\r\nYmax=1\r\n"
       "Yincr=0\r\n",
       "The calibration file's X range cannot be used: Min axis value should be < max"},
      {"cut short", "Digitizer v0.4\r\nXmin=0\r\nXmax=1\r\nXincr=0\r\nYmin=0\r\n",
       "The calibration file is incomplete: no line Ymax"},
  };
  for (const auto& c : cases) {
    // Messages are cleared each round so every case is checked on its own.
    Scripted->Exceptions.clear();
    Scripted->Errors.clear();
    WriteFile(dir.path() + "/bad.cal", c.text);
    Scripted->NextPath = dir.path() + "/bad.cal";
    form.btnLoad->click();
    EXPECT_EQ(Scripted->Exceptions, QStringList({c.message})) << c.name;
    EXPECT_TRUE(Scripted->Errors.isEmpty()) << c.name << ": one message, not two";
    EXPECT_EQ(form.FPicXMin, before.XMin) << c.name;
    EXPECT_EQ(form.FPicXMax, before.XMax) << c.name;
    EXPECT_EQ(form.FPicYMax, before.YMax) << c.name;
    EXPECT_EQ(form.spXMin->text(), xMinField) << c.name;
    EXPECT_EQ(form.spYMax->text(), yMaxField) << c.name;
  }
}
