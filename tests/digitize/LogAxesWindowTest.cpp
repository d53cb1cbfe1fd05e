// Logarithmic axes end to end: charts with known data on log-log and semi-log axes.
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "../app/WindowFixture.h"
#include "base/ProfileFile.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

namespace {
constexpr int kW = 600, kH = 400;

// A bright curve on black: for each column the row (from the bottom) the function gives.
QImage Chart(const std::function<double(int column)>& row) {
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int c = 0; c < kW; ++c) {
    const int r = static_cast<int>(std::lround(row(c)));
    if (r >= 0 && r < kH) image.setPixel(c, kH - 1 - r, qRgb(255, 255, 255));
  }
  return image;
}

QByteArray Calibration(const char* extent, bool logX, bool logY) {
  QByteArray text = QByteArray("Digitizer v0.4\r\n") + extent + "Xincr=0\r\nYincr=0\r\n";
  if (logX) text += "Xlog=1\r\n";
  if (logY) text += "Ylog=1\r\n";
  return text;
}
}  // namespace

TEST_F(WindowTest, TracesOnLogLogAndSemiLogChartsAgreeWithTheTruth) {
  struct Case {
    const char* name;
    const char* extent;
    bool logX, logY;
    std::function<double(int)> row;       // the drawn curve
    std::function<double(double)> truth;  // y of x
    double tolerance;                     // in log10 of Y (or Y) : one row's worth and a bit
  };
  const Case cases[] = {
      // X 1..1000 and Y 0.01..100 over the picture: 200 columns and 100 rows a decade.
      {"log-log power law", "Xmin=1\r\nXmax=1000\r\nYmin=0.01\r\nYmax=100\r\n", true, true,
       [](int c) { return (std::log10(0.5) + 0.7 * (3.0 * c / kW) + 2) * 100; },
       [](double x) { return 0.5 * std::pow(x, 0.7); }, 0.011},
      // X 0..10 linear, Y 0.1..1000 logarithmic: an exponential is a straight line.
      {"semi-log exponential", "Xmin=0\r\nXmax=10\r\nYmin=0.1\r\nYmax=1000\r\n", false, true,
       [](int c) { return (10.0 * c / kW / 5 - 1 + 1) * 100; },
       [](double x) { return std::pow(10.0, x / 5 - 1); }, 0.0085},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    WriteFile(UserSettingsPath(), "");  // each chart starts afresh, step in pixels
    TMainForm& form = Start();
    PastePicture(form, Chart(c.row));
    WriteFile(dir.path() + "/c.cal", Calibration(c.extent, c.logX, c.logY));
    Scripted->NextPath = dir.path() + "/c.cal";
    form.btnLoad->click();
    ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(' ').toStdString();
    EXPECT_EQ(form.chXLog->isChecked(), c.logX) << c.name;
    EXPECT_EQ(form.chYLog->isChecked(), c.logY) << c.name;
    form.btnDigital->click();
    const TPointSeries& series = form.Chart->srData;
    ASSERT_GT(series.Count(), 500u) << c.name;
    double worst = 0;
    for (const TSeriesPoint& p : series.Points()) {
      if (c.truth(p.X) < 0.1 || c.truth(p.X) > 1000) continue;  // off the picture
      worst = std::max(worst, std::fabs(std::log10(p.Y) - std::log10(c.truth(p.X))));
    }
    EXPECT_LE(worst, c.tolerance) << c.name << ": within a row's worth";

    // Four points in Scale Units: spread evenly in decades on a logarithmic X axis.
    form.spNumberPoints->SetValue(4);
    form.btnDigital->click();
    ASSERT_EQ(series.Count(), 4u) << c.name;
    if (c.logX) {
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(series[static_cast<size_t>(i)].X, std::pow(10.0, i), std::pow(10.0, i) * 1e-9)
            << c.name;
    }
    Close();
  }
}

TEST_F(WindowTest, BindingOnLogAxesByClicks) {
  TMainForm& form = Start();
  form.resize(1000, 700);
  QApplication::processEvents();
  PastePicture(form, Chart([](int c) { return c / 3.0; }));
  form.btnStretch->click();  // 1:1: one screen pixel per picture pixel
  // The default limits (0 .. 10 and -3 .. 3) cannot be logarithmic.
  form.chXLog->click();
  EXPECT_FALSE(form.chXLog->isChecked());
  ASSERT_EQ(Scripted->Errors.size(), 1);
  EXPECT_EQ(Scripted->Errors[0], "A logarithmic axis needs limits above zero");
  form.spXMin->SetValue(1);
  form.spYMin->SetValue(1);
  form.chXLog->click();
  form.chYLog->click();
  ASSERT_TRUE(form.Chart->BottomAxis.Log && form.Chart->LeftAxis.Log);

  // Columns 100 and 500 are 1 and 10^4; rows (from the bottom) 50 and 350 are 1 and 1000.
  const TPlotArea a = form.Chart->PlotArea();
  const auto at = [&](int column, int row) { return QPoint(a.L + column, a.T + kH - 1 - row); };
  form.btnAxisSet->click();
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, at(100, 50));
  Scripted->OnDialog = [](QDialog& dialog) {
    auto& axis = dynamic_cast<TSetAxisForm&>(dialog);
    axis.spXMin->SetValue(1);
    axis.spXMax->SetValue(10000);
    axis.spYMin->SetValue(1);
    axis.spYMax->SetValue(1000);
    axis.btnOk->click();
  };
  QTest::mouseClick(form.Chart, Qt::LeftButton, {}, at(500, 350));
  ASSERT_TRUE(Scripted->Errors.size() == 1) << Scripted->Errors.join(' ').toStdString();
  // A decade per 100 columns from column 100; per 100 rows from row 50.
  EXPECT_NEAR(static_cast<double>(std::log10(form.FPicXMin)), -1, 1e-12);
  EXPECT_NEAR(static_cast<double>(std::log10(form.FPicXMax)), 5, 1e-12);
  EXPECT_NEAR(static_cast<double>(std::log10(form.FPicYMin)), -0.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(std::log10(form.FPicYMax)), 3.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(form.Chart->PixelToX(at(300, 0).x())), 100, 1e-9)
      << "the axis reads the same values";

  // The scales are kept: in the settings file and in a saved calibration.
  Close();
  const TProfileFile ini(UserSettingsPath());
  EXPECT_EQ(ini.ReadString("Calibration", "XLog", ""), "1");
  EXPECT_EQ(ini.ReadString("Calibration", "YLog", ""), "1");
  TMainForm& again = Start();
  EXPECT_TRUE(again.chXLog->isChecked());
  EXPECT_TRUE(again.Chart->LeftAxis.Log);
}

TEST_F(WindowTest, LinearAxesLeaveNoScaleKeysBehind) {
  Start();
  Close();
  const QByteArray saved = ReadFile(UserSettingsPath());
  EXPECT_FALSE(saved.contains("XLog"));
  EXPECT_FALSE(saved.contains("YLog"));
}
