// Opens the sample chart and checks the window paints it behind the axes. When
// VANTREL_SCREENSHOT names a file, the window's picture is saved there (the user guide's
// screenshots are made this way).
#include <QPixmap>

#include "app/WindowFixture.h"
#include "plot/Chart.h"

TEST_F(WindowTest, MainWindowPaintsAnOpenedChart) {
  TMainForm& form = Start();
  form.resize(960, 640);
  QApplication::processEvents();
  Scripted->NextPath = QStringLiteral(VANTREL_SAMPLES_DIR "/damped-sine.png");
  form.miOpenFile->trigger();
  ASSERT_TRUE(form.HasPicture());
  form.spXMin->SetValue(-1.296296L);
  form.spXMax->SetValue(10.555556L);
  form.spYMin->SetValue(-1.4L);
  form.spYMax->SetValue(1.15L);
  QApplication::processEvents();
  const QPixmap shot = form.grab();
  ASSERT_FALSE(shot.isNull());
  // The picture's blue curve shows inside the plot area.
  const QImage chart = form.Chart->grab().toImage();
  const TPlotArea a = form.Chart->PlotArea();
  bool blue = false;
  for (int y = a.T; y < a.T + a.PH && !blue; ++y)
    for (int x = a.L; x < a.L + a.PW && !blue; ++x) {
      const QColor c = chart.pixelColor(x, y);
      blue = c.blue() > 150 && c.red() < 100;
    }
  EXPECT_TRUE(blue);
  if (const QByteArray path = qgetenv("VANTREL_SCREENSHOT"); !path.isEmpty())
    shot.save(QString::fromLocal8Bit(path));
}
