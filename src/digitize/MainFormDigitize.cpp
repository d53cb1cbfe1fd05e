// The "Digitization" tab: method, step unit, step and point count.
#include <QApplication>
#include <QPixmap>

#include "app/MainForm.h"
#include "app/NumberText.h"
#include "app/Platform.h"
#include "digitize/Magnifier.h"
#include "plot/Chart.h"

void TMainForm::MetodBoxChange() {
  const int method = MetodBox->currentIndex();
  const bool hand = method >= 2;
  if (method != 0) PageControl->setCurrentWidget(tabDigit);
  Chart->srData.PointsVisible = hand;
  Chart->setCursor(method == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
  if (method == 0)
    Timer->stop();
  else
    Timer->start();
  SetButtonEnabled(btnDigital, !hand && HasPicture());
  ApplyPlotStyle();
  StatusBar->SetPanelText(2, QStringLiteral(" ") + MetodBox->currentText());
}

void TMainForm::StepBoxChange() {
  const auto stepHandler = [this] { spStepChange(); };
  spStep->OnChange = nullptr;
  if (StepBox->currentIndex() == 1) {
    spStep->SetLimits(0, 0);
    spStep->SetDecimals(3);
    spNumberPointsChange();
  } else {
    spNumberPointsChange();
    spStep->SetLimits(1, 10000);
    spStep->SetValue(static_cast<long double>(RoundHalfEven(spStep->Value())));
    spStep->SetDecimals(0);
  }
  spStep->OnChange = stepHandler;
}

void TMainForm::spStepChange() {
  if (!HasPicture() || spStep->Value() == 0) return;
}

void TMainForm::spNumberPointsChange() {
  if (!HasPicture() || spNumberPoints->Value() <= 1) return;
}

void TMainForm::TimerTimer() {
  const QPoint pointer = Chart->mapFromGlobal(Platform().CursorPos());
  const TPlotArea area = Chart->PlotArea();
  if (MagnifierDraws(pointer, area, isActiveWindow())) {
    // The plot as shown, around the pointer: picture, grid, series and overlays.
    const QRect source = MagnifierSourceRect(pointer, Image->size(), ZoomBox->currentIndex());
    const QRect grabbed = source.intersected(Chart->rect());
    TMagnifierScene scene;
    scene.Origin = grabbed.topLeft();
    scene.Pixels = Chart->grab(grabbed).toImage();
    scene.Pixels.setDevicePixelRatio(1);
    const TViewRange axes{Chart->BottomAxis.Minimum, Chart->BottomAxis.Maximum,
                          Chart->LeftAxis.Minimum, Chart->LeftAxis.Maximum};
    Image->setPixmap(QPixmap::fromImage(
        RenderMagnifier(scene, pointer, area, axes, ZoomBox->currentIndex(), Image->size())));
  }
  QApplication::processEvents();
}
