// Display modes, scrolling, hiding and the magnifier through the real main window.
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include "../app/WindowFixture.h"
#include "plot/Chart.h"

namespace {
// Narrows a long double so gtest's double comparisons can take it.
double Near(long double v) {
  return static_cast<double>(v);
}
}  // namespace

TEST_F(WindowTest, FitModeShowsTheExtentAndOneToOneShowsPixels) {
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  // A 2000 x 1500 picture is larger than the plot area of a 900 x 700 window, so 1:1 needs both
  // scroll bars.
  PastePicture(form, 2000, 1500, Qt::gray);
  // Fit: the axes show the extent.
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Minimum, Near(form.FPicXMin));
  EXPECT_DOUBLE_EQ(form.Chart->LeftAxis.Maximum, Near(form.FPicYMax));
  EXPECT_FALSE(form.sbrHorizontal->isVisible());
  const TExtent extent = form.Extent();

  // The button switches between fit and 1:1, and the menu item's check follows it.
  form.btnStretch->click();  // 1:1
  QApplication::processEvents();
  EXPECT_FALSE(form.miStretch->isChecked());
  EXPECT_TRUE(form.sbrHorizontal->isVisible());
  EXPECT_TRUE(form.sbrVertical->isVisible());
  const TPlotArea area = form.Chart->PlotArea();
  // Each bar's range is the picture's size less the area's, so at the maximum the picture's far
  // edge falls on the area's last pixel.
  EXPECT_EQ(form.sbrHorizontal->maximum(), 2000 - area.PW);
  EXPECT_EQ(form.sbrVertical->maximum(), 1500 - area.PH);
  const long double sx = form.XUnitsPerPixel();
  // In 1:1 the axis span is the area's width in pixels times the data units one picture pixel
  // covers, while the extent held in FPicXMin and FPicXMax stays unchanged.
  EXPECT_NEAR(Near(form.Chart->BottomAxis.Maximum - form.Chart->BottomAxis.Minimum),
              Near(sx * area.PW), 1e-9)
      << "the view spans PW pixels' worth of data";
  EXPECT_NEAR(Near(form.FPicXMin), Near(extent.XMin), 1e-12) << "the extent stays";

  // Scrolling 100 columns moves the bottom axis right by 100 pixels' worth; scrolling 50 rows
  // lowers the left axis maximum by 50 pixels' worth below the extent's top.
  form.sbrHorizontal->setValue(100);
  form.sbrVertical->setValue(50);
  EXPECT_NEAR(form.Chart->BottomAxis.Minimum, Near(extent.XMin + sx * 100), 1e-9);
  EXPECT_NEAR(form.Chart->LeftAxis.Maximum, Near(extent.YMax - form.YUnitsPerPixel() * 50), 1e-9);
  EXPECT_NEAR(Near(form.FPicXMax), Near(extent.XMax), 1e-9) << "scrolling keeps the extent";

  // Typing a limit in 1:1 moves the extent so that it agrees with the view.
  form.spXMin->SetValue(form.spXMin->Value() - 1);
  const TViewRange v = OneToOneView(form.Extent(), 2000, 1500, form.Chart->PlotArea(),
                                    form.sbrHorizontal->value(), form.sbrVertical->value());
  EXPECT_NEAR(Near(v.XMin), form.Chart->BottomAxis.Minimum, 1e-9);
  EXPECT_NEAR(Near(v.XMax), form.Chart->BottomAxis.Maximum, 1e-9);

  form.btnStretch->click();  // back to fit: the view is the extent whatever the scroll
  EXPECT_TRUE(form.miStretch->isChecked());
  EXPECT_FALSE(form.sbrHorizontal->isVisible());
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Minimum, Near(form.FPicXMin));
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Maximum, Near(form.FPicXMax));
}

TEST_F(WindowTest, SmallPictureInOneToOneSitsTopLeftWithoutBars) {
  TMainForm& form = Start();
  // Extent 0..2 by 0..1 on a 40 x 20 picture is 0.05 units a pixel in x and in y; unchecking the
  // button selects 1:1 before the picture arrives.
  form.spXMin->SetValue(0);
  form.spXMax->SetValue(2);
  form.spYMin->SetValue(0);
  form.spYMax->SetValue(1);
  form.btnStretch->setChecked(false);
  PastePicture(form, 40, 20, Qt::gray);
  EXPECT_FALSE(form.sbrHorizontal->isVisible());
  EXPECT_FALSE(form.sbrVertical->isVisible());
  const TPlotArea area = form.Chart->PlotArea();
  // The view starts at the picture's top-left corner and runs past it: XMax is PW times 2/40, YMin
  // is 1 less PH times 1/20, and the raster outside the picture is white.
  EXPECT_NEAR(form.Chart->BottomAxis.Maximum, 2.0 * area.PW / 40, 1e-9);
  EXPECT_NEAR(form.Chart->LeftAxis.Minimum, 1 - 1.0 * area.PH / 20, 1e-9);
  EXPECT_EQ(form.Chart->BackImage.size(), QSize(area.PW, area.PH));
  EXPECT_EQ(form.Chart->BackImage.pixel(0, 0), QColor(Qt::gray).rgb());
  EXPECT_EQ(form.Chart->BackImage.pixel(area.PW - 1, area.PH - 1), qRgb(255, 255, 255));
}

// The picture button and the Hide Image menu item mirror each other, and the tooltip names the
// action the next press performs.
TEST_F(WindowTest, HidePictureAndGraph) {
  TMainForm& form = Start();
  PastePicture(form, 30, 30, Qt::gray);
  form.btnClear->click();
  EXPECT_TRUE(form.miHideImage->isChecked());
  EXPECT_EQ(form.btnClear->toolTip(), "Show Picture");
  EXPECT_EQ(form.Chart->BackImage.pixel(5, 5), qRgb(255, 255, 255));
  form.miHideImage->trigger();
  EXPECT_FALSE(form.btnClear->isChecked());
  EXPECT_EQ(form.btnClear->toolTip(), "Hide Picture");
  EXPECT_EQ(form.Chart->BackImage.pixel(5, 5), QColor(Qt::gray).rgb());
  EXPECT_NE(form.FWorkDIB, nullptr) << "hiding touches only the raster";

  // Both controls are enabled first, because Qt's click and trigger do nothing on a disabled
  // button or action; hiding the graph makes the data series inactive.
  form.btnSeries->setEnabled(true);
  form.btnSeries->click();
  EXPECT_TRUE(form.miHideSeies->isChecked());
  EXPECT_FALSE(form.Chart->srData.Active);
  form.miHideSeies->setEnabled(true);
  form.miHideSeies->trigger();
  EXPECT_FALSE(form.btnSeries->isChecked());
  EXPECT_TRUE(form.Chart->srData.Active);
}

TEST_F(WindowTest, MagnifierDrawsOnlyInsideThePlotArea) {
  TMainForm& form = Start();
  PastePicture(form, 50, 50, Qt::gray);
  form.activateWindow();
  const TPlotArea area = form.Chart->PlotArea();
  // The test platform's cursor is put at L + PW, one column past the area's last, where the
  // magnifier must leave its pixmap empty.
  TestPlatform->Cursor =
      form.Chart->mapToGlobal(QPoint(area.L + area.PW, area.T + 5));  // right edge
  form.TimerTimer();
  EXPECT_TRUE(form.Image->pixmap().isNull()) << "nothing drawn on the right edge";
  TestPlatform->Cursor = form.Chart->mapToGlobal(QPoint(area.L + 10, area.T + 10));
  form.TimerTimer();
  // Drawing inside the area needs the window to be active; where the platform refuses activation
  // the rest cannot be checked.
  if (!form.isActiveWindow()) GTEST_SKIP() << "the platform did not activate the window";
  ASSERT_FALSE(form.Image->pixmap().isNull());
  EXPECT_EQ(form.Image->pixmap().size(), QSize(157, 134));
}

TEST(ChartAxes, RangesTooNarrowForTheirValuesStillDrawInFiniteTime) {
  // Limits a few units in the last place apart: a step that cannot move a sum must not keep a
  // tick loop going.
  struct Case {
    const char* name;
    double minimum, maximum;
    double increment;
  };
  // Near 1e16, adjacent doubles are 2 apart, so the first range is one step wide and adding 0.5
  // leaves a value unchanged; near 1e300, a width of 1e285 spans only a few steps.
  const Case cases[] = {
      {"1E16 wide 2", 1e16, 10000000000000002.0, 0},
      {"1E16 with a fixed increment", 1e16, 10000000000000002.0, 0.5},
      {"1E300 wide 1E285", 1e300, 1e300 + 1e285, 0},
  };
  for (const auto& c : cases) {
    TChart chart;
    chart.resize(500, 400);
    chart.BottomAxis.SetMinMax(c.minimum, c.maximum);
    chart.BottomAxis.Increment = c.increment;
    chart.LeftAxis.SetMinMax(c.minimum, c.maximum);
    const std::vector<double> ticks = chart.MajorTicks(true);
    // The axis gives at most 200 ticks, each strictly above the one before, and the chart still
    // renders to a pixmap.
    EXPECT_LE(ticks.size(), 200u) << c.name;
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i], ticks[i - 1]) << c.name;
    EXPECT_FALSE(chart.grab().isNull()) << c.name;
  }
}
