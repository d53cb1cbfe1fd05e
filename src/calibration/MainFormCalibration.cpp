// Axis range editing on the "Axes" tab: the one way new limits reach an axis.
#include <QApplication>

#include "app/MainForm.h"
#include "app/Prompts.h"
#include "calibration/AxisRange.h"
#include "plot/Chart.h"

void TMainForm::SetAxisLimits(bool xAxis, long double minimum, long double maximum) {
  TChartAxis& axis = xAxis ? Chart->BottomAxis : Chart->LeftAxis;
  if (const QString error = AxisRangeError(minimum, maximum, axis.Log); !error.isEmpty()) {
    Prompts().ShowError(QApplication::activeWindow(), error);
    return;
  }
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
      // On a logarithmic axis the same proportions hold for the log10 values.
      const TPlotArea area = Chart->PlotArea();
      const long double low = ToScale(minimum, axis.Log), high = ToScale(maximum, axis.Log);
      if (xAxis) {
        const int W = FSourceDIB->Width();
        const int P = W > area.PW ? sbrHorizontal->value() : 0;
        const int Pmax = W > area.PW ? sbrHorizontal->maximum() : 0;
        FPicXMin = FromScale(OneToOneExtentXMin(low, high, W, area.PW, P, Pmax), axis.Log);
        FPicXMax = FromScale(OneToOneExtentXMax(low, high, W, area.PW, P, Pmax), axis.Log);
      } else {
        const int H = FSourceDIB->RowCount;
        const int Q = H > area.PH ? sbrVertical->value() : 0;
        const int Qmax = H > area.PH ? sbrVertical->maximum() : 0;
        FPicYMin = FromScale(OneToOneExtentYMin(low, high, H, area.PH, Q, Qmax), axis.Log);
        FPicYMax = FromScale(OneToOneExtentYMax(low, high, H, area.PH, Q, Qmax), axis.Log);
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

void TMainForm::chLogClick(bool xAxis) {
  QCheckBox* box = xAxis ? chXLog : chYLog;
  const bool log = box->isChecked();
  if (log) {
    // The extent's edges are what a logarithmic axis maps; they must lie above zero.
    const long double low = xAxis ? FPicXMin : FPicYMin, high = xAxis ? FPicXMax : FPicYMax;
    if (const QString error = AxisRangeError(std::min(low, high), std::max(low, high), true);
        !error.isEmpty()) {
      const QSignalBlocker block(box);
      box->setChecked(false);
      Prompts().ShowError(this, error);
      return;
    }
  }
  SetAxisLog(xAxis, log);
}

void TMainForm::SetAxisLog(bool xAxis, bool log) {
  QCheckBox* box = xAxis ? chXLog : chYLog;
  if (box->isChecked() != log) {
    const QSignalBlocker block(box);
    box->setChecked(log);
  }
  TChartAxis& axis = xAxis ? Chart->BottomAxis : Chart->LeftAxis;
  if (axis.Log == log) return;
  axis.Log = log;
  // The same extent, mapped the other way: the view and its limits follow.
  if (HasPicture()) {
    btnStretchClick();
  } else {
    FTrackExtents = 0;
    WriteLimitFields(xAxis, xAxis ? FPicXMin : FPicYMin, xAxis ? FPicXMax : FPicYMax);
    FTrackExtents = 1;
  }
  spStepChange();  // a Scale Units count spans decades now, or units again
  Chart->update();
}
