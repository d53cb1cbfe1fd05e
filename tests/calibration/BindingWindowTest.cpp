// Binding by affixment points with clicks on the real plot.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cmath>

#include "../app/WindowFixture.h"
#include "app/HintForm.h"
#include "app/OptionsForm.h"
#include "base/NumberText.h"
#include "calibration/Binding.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

namespace {
// Window fixture for bindings. Click sends a left click to the chart at plot-widget coordinates,
// and AnswerValues scripts the value dialog that the last click of a binding opens.
class BindingTest : public WindowTest {
 protected:
  void Click(TMainForm& form, int x, int y) {
    QTest::mouseClick(form.Chart, Qt::LeftButton, {}, QPoint(x, y));
  }
  void AnswerValues(long double xMin, long double xMax, long double yMin, long double yMax,
                    bool ok = true) {
    // Registered before the final click, and the handler receives whatever dialog opens, so the
    // reference cast throws std::bad_cast for any other dialog. The values are captured by copy
    // because the handler runs after this call returns.
    Scripted->OnDialog = [=](QDialog& dialog) {
      auto& axis = dynamic_cast<TSetAxisForm&>(dialog);
      axis.spXMin->SetValue(xMin);
      axis.spXMax->SetValue(xMax);
      axis.spYMin->SetValue(yMin);
      axis.spYMax->SetValue(yMax);
      (ok ? axis.btnOk : axis.btnCancel)->click();
    };
  }
};
}  // namespace

TEST_F(BindingTest, TwoPointsExtrapolateToThePlotEdges) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  // Starting a binding shows the hint, switches to the digitizing tab and runs the timer; all
  // three are undone when it completes.
  form.btnAxisSet->click();
  ASSERT_TRUE(form.BindingInProgress());
  EXPECT_TRUE(form.HintForm->isVisible());
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmin and Ymin points");
  EXPECT_EQ(form.PageControl->currentWidget(), form.tabDigit);
  EXPECT_TRUE(form.Timer->isActive());

  Click(form, a.L + 50, a.T + 380);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmax and Ymax points");
  // The first click leaves one entry in srAxis, which is cleared when the binding completes.
  EXPECT_EQ(form.Chart->srAxis.size(), 1u);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 450, a.T + 80);

  // Each click stands for the centre of the picture area under its screen pixel; the extent
  // reaches from there to the picture's edges, and in fit mode the axes show the extent.
  const long double W = 300, H = 200;
  // Same centre rule as PlotClickToPicture in fit mode: the pixel's middle is scaled to picture
  // units, less half a picture pixel, and rows count from the bottom.
  const auto column = [&](int x) { return (x - a.L + 0.5L) * W / a.PW - 0.5L; };
  const auto row = [&](int y) { return H - (y - a.T + 0.5L) * H / a.PH - 0.5L; };
  // Values 0 and 10 at the two clicks give kx per column, so the left edge, column 0, lies kx
  // times the first click's column below 0.
  const long double kx = 10 / (column(a.L + 450) - column(a.L + 50));
  const long double ky = 10 / (row(a.T + 80) - row(a.T + 380));
  const long double xMin = -kx * column(a.L + 50), yMin = -ky * row(a.T + 380);
  EXPECT_NEAR(static_cast<double>(form.FPicXMin), static_cast<double>(xMin), 1e-12);
  EXPECT_NEAR(static_cast<double>(form.FPicXMax), static_cast<double>(xMin + kx * W), 1e-12);
  EXPECT_NEAR(static_cast<double>(form.FPicYMin), static_cast<double>(yMin), 1e-12);
  EXPECT_NEAR(static_cast<double>(form.FPicYMax), static_cast<double>(yMin + ky * H), 1e-12);
  EXPECT_NEAR(form.Chart->BottomAxis.Minimum, static_cast<double>(xMin), 1e-12);
  EXPECT_NEAR(form.Chart->LeftAxis.Maximum, static_cast<double>(yMin + ky * H), 1e-12);
  // The field shows the new minimum with three decimals.
  EXPECT_EQ(form.spXMin->text(), FormatFixed(xMin, 3));
  EXPECT_FALSE(form.BindingInProgress());
  EXPECT_FALSE(form.HintForm->isVisible());
  EXPECT_TRUE(form.Chart->srAxis.empty());
  EXPECT_FALSE(form.Timer->isActive());
}

TEST_F(BindingTest, ThreePointsShareTheOriginAndStraightenWhenAsked) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  form.mi3PointSet->trigger();
  // Mode 1 is the 3-point binding.
  EXPECT_EQ(form.BindingMode(), 1);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmin and Ymin points");
  Click(form, a.L + 50, a.T + 380);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmax point");
  Click(form, a.L + 450, a.T + 381);  // falls 1 pixel over 400
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Ymax point");
  // Set before the last click, which completes the binding and straightens the picture.
  form.OptionsForm->chboxRotate->setChecked(true);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 51, a.T + 80);  // leans 1 pixel right over 300
  // The tilt is measured in picture pixels: the 300 x 200 picture is stretched unequally.
  const long double sx = 300.0L / a.PW, sy = 200.0L / a.PH;
  // The X line drops 1 screen pixel over 400 across and the Y line leans 1 across over 300 up.
  // Their mean angle, times degrees per radian, should land in the rotation field.
  const long double theta = (std::atan2(1 * sy, 400 * sx) + std::atan2(1 * sx, 300 * sy)) / 2;
  EXPECT_NEAR(static_cast<double>(form.spRotate->Value()),
              static_cast<double>(theta * 57.295779513082320877L), 1e-12);
}

TEST_F(BindingTest, AStretchedPictureIsStraightenedByItsOwnTilt) {
  // A 2000 x 500 scan tilted 1.5 degrees clockwise, fitted to a plot of another shape: the
  // binding turns it back by 1.5 degrees whatever the stretch.
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  PastePicture(form, 2000, 500);
  form.OptionsForm->chboxRotate->setChecked(true);
  const TPlotArea a = form.Chart->PlotArea();
  const long double W = 2000, H = 500, tilt = 1.5L / 57.295779513082320877L;
  // Gives the nearest screen pixel whose centre maps to the given picture column and row, the
  // inverse of the centre rule.
  const auto screen = [&](long double column, long double row) {
    return QPoint(static_cast<int>(std::lround(a.L + (column + 0.5L) * a.PW / W - 0.5L)),
                  static_cast<int>(std::lround(a.T + (H - row - 0.5L) * a.PH / H - 0.5L)));
  };
  form.mi3PointSet->trigger();
  Click(form, screen(100, 20).x(), screen(100, 20).y());
  // The right end sits 1800 tan(tilt) rows lower, and the Ymax point 460 tan(tilt) columns to the
  // right, both a 1.5-degree clockwise tilt.
  Click(form, screen(1900, 20 - 1800 * std::tan(tilt)).x(),
        screen(1900, 20 - 1800 * std::tan(tilt)).y());
  AnswerValues(0, 10, 0, 10);
  Click(form, screen(100 + 460 * std::tan(tilt), 480).x(),
        screen(100 + 460 * std::tan(tilt), 480).y());
  // A quarter degree of slack covers rounding the clicks to whole screen pixels.
  EXPECT_NEAR(static_cast<double>(form.spRotate->Value()), 1.5, 0.25);
}

TEST_F(BindingTest, ScrollingBetweenClicksKeepsThePoints) {
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  PastePicture(form, 1200, 900);
  // Without fit, the picture scrolls and one screen pixel is one picture pixel.
  form.btnStretch->click();  // 1:1
  ASSERT_FALSE(form.FitMode());
  ASSERT_TRUE(form.sbrHorizontal->isVisible());
  const TPlotArea a = form.Chart->PlotArea();
  form.btnAxisSet->click();
  Click(form, a.L + 100, a.T + 400);  // column 100, row 899 - 400
  // Scrolling 300 columns between clicks must not move the first point, which is already held in
  // picture coordinates.
  form.sbrHorizontal->setValue(300);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 200, a.T + 100);  // column 500 after the scroll, row 899 - 100
  EXPECT_TRUE(Scripted->Errors.isEmpty()) << Scripted->Errors.join(' ').toStdString();
  // Columns 100 and 500 carry 0 and 10, and rows 499 and 799 carry 0 and 10, so the left edge is
  // at -kx times 100 and the bottom at -ky times 499.
  const long double kx = 10.0L / 400, ky = 10.0L / 300;
  EXPECT_NEAR(static_cast<double>(form.FPicXMin), static_cast<double>(-kx * 100), 1e-12);
  EXPECT_NEAR(static_cast<double>(form.FPicYMin), static_cast<double>(-ky * 499), 1e-12);
  // In 1:1 the axis starts at the value of the first visible column, 300.
  EXPECT_NEAR(form.Chart->BottomAxis.Minimum, static_cast<double>(-kx * 100 + kx * 300), 1e-12)
      << "the view starts at the scrolled column";
}

TEST_F(BindingTest, ClicksInTheOtherOrderAreRefusedAndChangeNothing) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  const double xMin = form.Chart->BottomAxis.Minimum, yMin = form.Chart->LeftAxis.Minimum;
  const QString xField = form.spXMin->text();
  form.btnAxisSet->click();
  // Starting at the upper right makes X run backwards, so the binding is refused.
  Click(form, a.L + 450, a.T + 80);  // the upper right corner first
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 50, a.T + 380);
  // Exactly one error is reported, and the axes and the fields keep their old values.
  ASSERT_EQ(Scripted->Errors.size(), 1);
  EXPECT_EQ(Scripted->Errors[0], kAffixXBackwardsError);
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, xMin);
  EXPECT_EQ(form.Chart->LeftAxis.Minimum, yMin);
  EXPECT_EQ(form.spXMin->text(), xField) << "fields and axes agree";
  Close();
  // The refused binding never reaches the saved settings, which after closing still hold XMin=0.
  EXPECT_TRUE(ReadFile(UserSettingsPath()).contains("\nXMin=0"))
      << ReadFile(UserSettingsPath()).toStdString();
}

TEST_F(BindingTest, RotationPreferenceOffLeavesThePictureAlone) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  form.OptionsForm->chboxRotate->setChecked(false);
  form.mi4PointSet->trigger();
  struct Step {
    int x, y;
    const char* next;
  };
  // The clicks tilt both lines by a few pixels, so an angle would appear if straightening were on.
  const Step steps[] = {
      {40, 300, "Set Xmax point"}, {440, 304, "Set Ymin point"}, {42, 302, "Set Ymax point"}};
  for (const Step& step : steps) {
    Click(form, a.L + step.x, a.T + step.y);
    EXPECT_EQ(form.HintForm->lbHint->text(), step.next);
  }
  AnswerValues(0, 1, 0, 1);
  Click(form, a.L + 45, a.T + 40);
  EXPECT_EQ(form.spRotate->Value(), 0);
}

TEST_F(BindingTest, CancelledDialogAndSameColumnChangeNothing) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  const double xMin = form.Chart->BottomAxis.Minimum, yMax = form.Chart->LeftAxis.Maximum;
  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  // Cancelling the value dialog ends the binding and leaves the axes alone.
  AnswerValues(0, 10, 0, 10, false);
  Click(form, a.L + 300, a.T + 50);
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, xMin);
  EXPECT_FALSE(form.BindingInProgress());

  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  AnswerValues(0, 10, 0, 10);
  // Two X points on one column cannot fix a scale, and the refusal changes no axis.
  Click(form, a.L + 50, a.T + 50);  // same column as the first point
  ASSERT_EQ(Scripted->Errors.size(), 1);
  EXPECT_EQ(Scripted->Errors[0], "The affixment points for X must lie on different pixel columns");
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, xMin);
  EXPECT_EQ(form.Chart->LeftAxis.Maximum, yMax);
}

TEST_F(BindingTest, DropDownTogglesToolsRestartsAndThePromptFollows) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  form.pmi3Points->trigger();  // cancels the running binding, mode now 3 points
  EXPECT_FALSE(form.BindingInProgress());
  EXPECT_EQ(form.BindingMode(), 1);
  // The tool tip follows the chosen mode.
  EXPECT_EQ(form.btnAxisSet->toolTip(), "Coordinates Binding by 3 Points");
  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  form.mi2PointSet->trigger();  // a fresh binding at once
  EXPECT_TRUE(form.BindingInProgress());
  // The fresh binding discards the click made in the cancelled one.
  EXPECT_EQ(form.FAffixCount, 0);
  EXPECT_TRUE(form.pmi2Points->isChecked());
  QTest::mouseClick(form.Chart, Qt::RightButton, {}, QPoint(a.L + 10, a.T + 10));
  EXPECT_EQ(form.FAffixCount, 0) << "only the left button counts";
  TestPlatform->Cursor = QPoint(0, 0);
  QTest::mouseMove(form.Chart, QPoint(a.L + 20, a.T + 30));
  // The hint follows the mouse, 10 pixels to the right of the pointer and 10 above it.
  EXPECT_EQ(form.HintForm->pos(), form.Chart->mapToGlobal(QPoint(a.L + 30, a.T + 20)));
}

TEST_F(BindingTest, ABindingAndACalibrationLoadCanBeUndone) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  const TExtent before = form.Extent();
  form.OptionsForm->chboxRotate->setChecked(true);
  form.mi3PointSet->trigger();
  Click(form, a.L + 50, a.T + 380);
  Click(form, a.L + 450, a.T + 384);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 53, a.T + 80);
  ASSERT_NE(form.spRotate->Value(), 0) << "straightened";
  // The binding is a single undo step, and the turn is part of it.
  EXPECT_EQ(form.miUndo->text(), "Undo Binding");
  const TExtent bound = form.Extent();
  form.miUndo->trigger();
  EXPECT_EQ(form.Extent().XMin, before.XMin);
  EXPECT_EQ(form.Extent().YMax, before.YMax);
  EXPECT_EQ(form.spRotate->Value(), 0) << "the turn is taken back with the binding";
  form.miRedo->trigger();
  EXPECT_EQ(form.Extent().XMin, bound.XMin);
  EXPECT_NE(form.spRotate->Value(), 0);

  QTemporaryDir dir;
  // A file with zero increments. The load becomes its own undo step, and undoing it restores the
  // bound extent to both the fields and the axis.
  WriteFile(dir.path() + "/c.cal",
            "Digitizer v0.4\r\nXmin=-1\r\nXmax=1\r\nXincr=0\r\nYmin=-2\r\nYmax=2\r\nYincr=0\r\n");
  Scripted->NextPath = dir.path() + "/c.cal";
  form.btnLoad->click();
  EXPECT_EQ(form.FPicXMin, -1);
  EXPECT_EQ(form.miUndo->text(), "Undo Load Calibration");
  form.miUndo->trigger();
  EXPECT_EQ(form.Extent().XMin, bound.XMin);
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, static_cast<double>(bound.XMin));
}
