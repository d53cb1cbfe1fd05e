// Axis range editing on the "Axes" tab: the one way new limits reach an axis.
#include <QApplication>

#include "app/MainForm.h"
#include "app/Prompts.h"
#include "app/Strings.h"
#include "calibration/AxisRange.h"
#include "plot/Chart.h"

void TMainForm::SetAxisLimits(bool xAxis, long double minimum, long double maximum) {
  if (!(maximum > minimum)) {
    Prompts().ShowError(QApplication::activeWindow(), kMinAxisError);
    return;
  }
  TChartAxis& axis = xAxis ? Chart->BottomAxis : Chart->LeftAxis;
  axis.SetMinMax(static_cast<double>(minimum), static_cast<double>(maximum));
  TSpinEdit* increment = xAxis ? spXIncrement : spYIncrement;
  increment->SetValue(ChooseAxisIncrement(minimum, maximum, increment->Value()));
  axis.AxisValuesFormat = AxisLabelFormat(minimum, maximum);
  if (FTrackExtents != 0) {
    // Without a picture, or in fit mode, the picture spans exactly the axis range.
    if (xAxis) {
      FPicXMin = minimum;
      FPicXMax = maximum;
    } else {
      FPicYMin = minimum;
      FPicYMax = maximum;
    }
  }
  Chart->update();
}

void TMainForm::OnLimitFieldChange(bool xAxis, bool minField) {
  TSpinEdit* minEdit = xAxis ? spXMin : spYMin;
  TSpinEdit* maxEdit = xAxis ? spXMax : spYMax;
  const long double step = (maxEdit->Value() - minEdit->Value()) / 400;
  minEdit->SetIncrement(step);
  maxEdit->SetIncrement(step);
  const TChartAxis& axis = xAxis ? Chart->BottomAxis : Chart->LeftAxis;
  const float fieldValue = static_cast<float>((minField ? minEdit : maxEdit)->Value());
  const float axisValue = static_cast<float>(minField ? axis.Minimum : axis.Maximum);
  if (fieldValue != axisValue) SetAxisLimits(xAxis, minEdit->Value(), maxEdit->Value());
}

void TMainForm::spXMinChange() {
  OnLimitFieldChange(true, true);
}
void TMainForm::spXMaxChange() {
  OnLimitFieldChange(true, false);
}
void TMainForm::spYMinChange() {
  OnLimitFieldChange(false, true);
}
void TMainForm::spYMaxChange() {
  OnLimitFieldChange(false, false);
}

void TMainForm::spXIncrementChange() {
  Chart->BottomAxis.Increment = static_cast<double>(spXIncrement->Value());
  Chart->update();
}

void TMainForm::spYIncrementChange() {
  Chart->LeftAxis.Increment = static_cast<double>(spYIncrement->Value());
  Chart->update();
}

void TMainForm::AttachLimitHandlers() {
  spXMin->OnChange = [this] { spXMinChange(); };
  spXMax->OnChange = [this] { spXMaxChange(); };
  spYMin->OnChange = [this] { spYMinChange(); };
  spYMax->OnChange = [this] { spYMaxChange(); };
}
