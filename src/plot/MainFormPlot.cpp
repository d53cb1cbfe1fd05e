// The display mode (fit the picture to the plot or show it pixel for pixel), the scroll bars,
// and hiding the picture or the graph.
#include <QApplication>
#include <QPainter>

#include "app/MainForm.h"
#include "plot/Chart.h"

namespace {
// The busy cursor for the length of a scope.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

long double TMainForm::XUnitsPerPixel() const {
  return ::XUnitsPerPixel(Extent(), FSourceDIB->Width());
}
long double TMainForm::YUnitsPerPixel() const {
  return ::YUnitsPerPixel(Extent(), FSourceDIB->RowCount);
}

void TMainForm::WriteLimitFields(bool xAxis, long double minimum, long double maximum) {
  TSpinEdit* minEdit = xAxis ? spXMin : spYMin;
  TSpinEdit* maxEdit = xAxis ? spXMax : spYMax;
  {
    // Both fields first, then one application: writing them one by one could pass through a
    // minimum above the old maximum and raise a needless range message.
    TDetachChange detachMin(minEdit), detachMax(maxEdit);
    minEdit->SetValue(minimum);
    maxEdit->SetValue(maximum);
  }
  const long double step = (maxEdit->Value() - minEdit->Value()) / 400;
  minEdit->SetIncrement(step);
  maxEdit->SetIncrement(step);
  SetAxisLimits(xAxis, minEdit->Value(), maxEdit->Value());
}

void TMainForm::btnStretchClick() {
  UpdateScrollBars();
  FTrackExtents = 0;
  const bool fit = FitMode();
  miStretch->setChecked(fit);
  Chart->StretchBackImage = fit;
  if (HasPicture()) {
    if (fit) {
      WriteLimitFields(true, FPicXMin, FPicXMax);
      WriteLimitFields(false, FPicYMin, FPicYMax);
    } else {
      const TPlotArea area = Chart->PlotArea();
      const int hp = sbrHorizontal->isVisible() ? sbrHorizontal->value() : 0;
      const int vp = sbrVertical->isVisible() ? sbrVertical->value() : 0;
      const TViewRange v = OneToOneView(Extent(), FSourceDIB->Width(), FSourceDIB->RowCount, area,
                                        hp, vp, Chart->BottomAxis.Log, Chart->LeftAxis.Log);
      Chart->BottomAxis.SetMinMax(static_cast<double>(v.XMin), static_cast<double>(v.XMax));
      WriteLimitFields(true, v.XMin, v.XMax);
      Chart->LeftAxis.SetMinMax(static_cast<double>(v.YMin), static_cast<double>(v.YMax));
      WriteLimitFields(false, v.YMin, v.YMax);
    }
  }
  FTrackExtents = 1;
  if (HasPicture()) DrawPicture();
  Chart->update();
}

void TMainForm::DrawPicture() {
  if (FWorkDIB == nullptr) return;
  BusyCursor busy;
  const TPlotArea area = Chart->PlotArea();
  if (FitMode()) {
    // Stretched to the plot here, once per change of the picture or the plot's size: a
    // repaint then copies the plot area alone, and no third copy of the picture is kept.
    Chart->BackImage = FWorkDIB->ToStretchedImage(std::max(1, area.PW), std::max(1, area.PH));
  } else {
    const int W = FWorkDIB->Width(), H = FWorkDIB->RowCount;
    const int sx0 = W > area.PW ? sbrHorizontal->value() : 0;
    const int sy0 = H > area.PH ? sbrVertical->value() : 0;
    // Only the visible part of the picture is copied; the rest of the area stays blank.
    QImage raster(std::max(1, area.PW), std::max(1, area.PH), QImage::Format_RGB32);
    raster.fill(Qt::white);
    QPainter painter(&raster);
    FWorkDIB->BlitRectTo(painter, 0, 0, std::max(area.PW, W), std::max(area.PH, H), sx0, sy0);
    painter.end();
    Chart->BackImage = raster;
  }
  Chart->StretchBackImage = FitMode();
  Chart->update();
}

void TMainForm::UpdateScrollBars() {
  if (FitMode() || FWorkDIB == nullptr) {
    sbrHorizontal->hide();
    sbrVertical->hide();
    return;
  }
  const TPlotArea area = Chart->PlotArea();
  const int W = FWorkDIB->Width(), H = FWorkDIB->RowCount;
  // Setting a maximum below the position moves the position, which runs the move handler.
  if (H > area.PH) sbrVertical->setMaximum(H - area.PH);
  if (W > area.PW) sbrHorizontal->setMaximum(W - area.PW);
  sbrVertical->setVisible(H > area.PH);
  sbrHorizontal->setVisible(W > area.PW);
}

void TMainForm::sbrHorizontalChange() {
  if (!HasPicture()) return;
  DrawPicture();
  FTrackExtents = 0;
  // In scale values: on a logarithmic axis a scroll step is a ratio.
  const bool log = Chart->BottomAxis.Log;
  const TExtent e = ExtentToScale(Extent(), log, false);
  const long double sx = ::XUnitsPerPixel(e, FSourceDIB->Width());
  const int hp = sbrHorizontal->value();
  WriteLimitFields(true, FromScale(e.XMin + sx * hp, log),
                   FromScale(e.XMax - sx * (sbrHorizontal->maximum() - hp), log));
  FTrackExtents = 1;
}

void TMainForm::sbrVerticalChange() {
  if (!HasPicture()) return;
  DrawPicture();
  FTrackExtents = 0;
  const bool log = Chart->LeftAxis.Log;
  const TExtent e = ExtentToScale(Extent(), false, log);
  const long double sy = ::YUnitsPerPixel(e, FSourceDIB->RowCount);
  const int vp = sbrVertical->value();
  WriteLimitFields(false, FromScale(e.YMin + sy * (sbrVertical->maximum() - vp), log),
                   FromScale(e.YMax - sy * vp, log));
  FTrackExtents = 1;
}

void TMainForm::ChartResize() {
  DrawPicture();
  btnStretchClick();
}

void TMainForm::btnClearClick() {
  const bool hidden = btnClear->isChecked();
  if (hidden) {
    Chart->BackImage.fill(Qt::white);  // the plot's back wall
    Chart->update();
  } else {
    DrawPicture();
  }
  btnClear->setProperty("hint",
                        hidden ? QStringLiteral("Show Picture") : QStringLiteral("Hide Picture"));
  if (btnClear->isEnabled()) btnClear->setToolTip(btnClear->property("hint").toString());
  miHideImage->setChecked(hidden);
}

void TMainForm::miHideImageClick() {
  // The menu item has already flipped its tick; the button follows it.
  btnClear->setChecked(miHideImage->isChecked());
  btnClearClick();
}

void TMainForm::btnSeriesClick() {
  miHideSeies->setChecked(btnSeries->isChecked());
  Chart->srData.Active = !btnSeries->isChecked();
  Chart->update();
}

void TMainForm::miHideSeiesClick() {
  btnSeries->setChecked(miHideSeies->isChecked());
  btnSeriesClick();
}
