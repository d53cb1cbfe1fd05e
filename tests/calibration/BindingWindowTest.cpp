// Binding by affixment points with clicks on the real plot.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "../app/WindowFixture.h"
#include "app/HintForm.h"
#include "app/OptionsForm.h"
#include "base/NumberText.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

namespace {
class BindingTest : public WindowTest {
 protected:
  void Click(TMainForm& form, int x, int y) {
    QTest::mouseClick(form.Chart, Qt::LeftButton, {}, QPoint(x, y));
  }
  void AnswerValues(long double xMin, long double xMax, long double yMin, long double yMax,
                    bool ok = true) {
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
  form.btnAxisSet->click();
  ASSERT_TRUE(form.BindingInProgress());
  EXPECT_TRUE(form.HintForm->isVisible());
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmin and Ymin points");
  EXPECT_EQ(form.PageControl->currentWidget(), form.tabDigit);
  EXPECT_TRUE(form.Timer->isActive());

  Click(form, a.L + 50, a.T + 380);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmax and Ymax points");
  EXPECT_EQ(form.Chart->srAxis.size(), 1u);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 450, a.T + 80);

  const long double kx = 10.0L / 400, ky = 10.0L / 300;
  EXPECT_NEAR(form.Chart->BottomAxis.Minimum, static_cast<double>(-kx * 50), 1e-12);
  EXPECT_NEAR(form.Chart->BottomAxis.Maximum, static_cast<double>(10 + kx * (a.PW - 450)), 1e-12);
  EXPECT_NEAR(form.Chart->LeftAxis.Minimum, static_cast<double>(-ky * (a.PH - 380)), 1e-12);
  EXPECT_NEAR(form.Chart->LeftAxis.Maximum, static_cast<double>(10 + ky * 80), 1e-12);
  EXPECT_EQ(form.spXMin->text(), FormatFixed(-kx * 50, 3));
  EXPECT_NEAR(static_cast<double>(form.FPicXMin), form.Chart->BottomAxis.Minimum, 1e-12)
      << "fit: extent follows";
  EXPECT_FALSE(form.BindingInProgress());
  EXPECT_FALSE(form.HintForm->isVisible());
  EXPECT_TRUE(form.Chart->srAxis.empty());
  EXPECT_FALSE(form.Timer->isActive());
}

TEST_F(BindingTest, ThreePointsShareTheOriginAndStraightenWhenAsked) {
  TMainForm& form = StartWithPicture();
  const TPlotArea a = form.Chart->PlotArea();
  form.mi3PointSet->trigger();
  EXPECT_EQ(form.BindingMode(), 1);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmin and Ymin points");
  Click(form, a.L + 50, a.T + 380);
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Xmax point");
  Click(form, a.L + 450, a.T + 381);  // falls 1 pixel over 400
  EXPECT_EQ(form.HintForm->lbHint->text(), "Set Ymax point");
  form.OptionsForm->chboxRotate->setChecked(true);
  AnswerValues(0, 10, 0, 10);
  Click(form, a.L + 51, a.T + 80);  // leans 1 pixel right over 300
  const long double theta = (std::atan2(1.0L, 400.0L) + std::atan2(1.0L, 300.0L)) / 2;
  EXPECT_NEAR(static_cast<double>(form.spRotate->Value()),
              static_cast<double>(theta * 57.295779513082320877L), 1e-12);
  EXPECT_EQ(form.spRotate->text(), "0.17");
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
  AnswerValues(0, 10, 0, 10, false);
  Click(form, a.L + 300, a.T + 50);
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, xMin);
  EXPECT_FALSE(form.BindingInProgress());

  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  AnswerValues(0, 10, 0, 10);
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
  EXPECT_EQ(form.btnAxisSet->toolTip(), "Coordinates Binding by 3 Points");
  form.btnAxisSet->click();
  Click(form, a.L + 50, a.T + 300);
  form.mi2PointSet->trigger();  // a fresh binding at once
  EXPECT_TRUE(form.BindingInProgress());
  EXPECT_EQ(form.FAffixCount, 0);
  EXPECT_TRUE(form.pmi2Points->isChecked());
  QTest::mouseClick(form.Chart, Qt::RightButton, {}, QPoint(a.L + 10, a.T + 10));
  EXPECT_EQ(form.FAffixCount, 0) << "only the left button counts";
  TestPlatform->Cursor = QPoint(0, 0);
  QTest::mouseMove(form.Chart, QPoint(a.L + 20, a.T + 30));
  EXPECT_EQ(form.HintForm->pos(), form.Chart->mapToGlobal(QPoint(a.L + 30, a.T + 20)));
}
