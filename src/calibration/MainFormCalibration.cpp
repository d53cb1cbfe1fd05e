// Axis range editing on the "Axes" tab: the one way new limits reach an axis.
#include <QApplication>

#include "app/MainForm.h"
#include "app/Prompts.h"
#include "calibration/AxisRange.h"
#include "plot/Chart.h"

void TMainForm::SetAxisLimits(bool xAxis, long double minimum, long double maximum) {
  if (const QString error = AxisRangeError(minimum, maximum); !error.isEmpty()) {
    Prompts().ShowError(QApplication::activeWindow(), error);
    return;
  }
  TChartAxis& axis = xAxis ? Chart->BottomAxis : Chart->LeftAxis;
  axis.SetMinMax(static_cast<double>(minimum), static_cast<double>(maximum));
  TSpinEdit* increment = xAxis ? spXIncrement : spYIncrement;
  increment->SetValue(ChooseAxisIncrement(minimum, maximum, increment->Value()));
  axis.AxisValuesFormat = AxisLabelFormat(minimum, maximum);
  if (FTrackExtents != 0) {
    if (FitMode() || !HasPicture()) {
      // The picture spans exactly the axis range. Without a picture the 1:1 mode has no
      // pixels to measure the view by, so the extent follows the limits the same way.
      (xAxis ? FPicXMin : FPicYMin) = minimum;
      (xAxis ? FPicXMax : FPicYMax) = maximum;
    } else {
      // 1:1: the view shows PW x PH picture pixels; the hidden rest of the picture lies on
      // either side in proportion to the scroll position. A picture that is not larger than
      // the area has no hidden part whatever an earlier picture left in the bar.
      const TPlotArea area = Chart->PlotArea();
      if (xAxis) {
        const int W = FSourceDIB->Width();
        const int P = W > area.PW ? sbrHorizontal->value() : 0;
        const int Pmax = W > area.PW ? sbrHorizontal->maximum() : 0;
        FPicXMin = OneToOneExtentXMin(minimum, maximum, W, area.PW, P, Pmax);
        FPicXMax = OneToOneExtentXMax(minimum, maximum, W, area.PW, P, Pmax);
      } else {
        const int H = FSourceDIB->RowCount;
        const int Q = H > area.PH ? sbrVertical->value() : 0;
        const int Qmax = H > area.PH ? sbrVertical->maximum() : 0;
        FPicYMin = OneToOneExtentYMin(minimum, maximum, H, area.PH, Q, Qmax);
        FPicYMax = OneToOneExtentYMax(minimum, maximum, H, area.PH, Q, Qmax);
      }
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
  // The keystrokes typed into one field undo together.
  spXMin->OnChange = [this] {
    Undoable(
        QStringLiteral("Limit Change"), [this] { spXMinChange(); }, QStringLiteral("X minimum"));
  };
  spXMax->OnChange = [this] {
    Undoable(
        QStringLiteral("Limit Change"), [this] { spXMaxChange(); }, QStringLiteral("X maximum"));
  };
  spYMin->OnChange = [this] {
    Undoable(
        QStringLiteral("Limit Change"), [this] { spYMinChange(); }, QStringLiteral("Y minimum"));
  };
  spYMax->OnChange = [this] {
    Undoable(
        QStringLiteral("Limit Change"), [this] { spYMaxChange(); }, QStringLiteral("Y maximum"));
  };
}
