// Axis shifting and scaling, calibration files and the digitization region.
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Prompts.h"
#include "calibration/CalibrationFile.h"

namespace {
const QString kCalibrationDialogFilter = QStringLiteral("Axes Calibration File (*.cal)|*.cal");
}

// ---- shifting and scaling

void TMainForm::ShiftXRange(long double offset) {
  // The offset is in scale values: on a logarithmic axis the limits move by a ratio.
  const bool log = Chart->BottomAxis.Log;
  {
    TDetachChange detachMin(spXMin), detachMax(spXMax);
    spXMin->SetValue(FromScale(ToScale(spXMin->Value(), log) + offset, log));
    spXMax->SetValue(FromScale(ToScale(spXMax->Value(), log) + offset, log));
  }
  SetAxisLimits(true, spXMin->Value(), spXMax->Value());
}

void TMainForm::ShiftYRange(long double offset) {
  const bool log = Chart->LeftAxis.Log;
  {
    TDetachChange detachMin(spYMin), detachMax(spYMax);
    spYMin->SetValue(FromScale(ToScale(spYMin->Value(), log) + offset, log));
    spYMax->SetValue(FromScale(ToScale(spYMax->Value(), log) + offset, log));
  }
  SetAxisLimits(false, spYMin->Value(), spYMax->Value());
}

long double TMainForm::ScaledSpan(bool xAxis) const {
  const bool log = (xAxis ? Chart->BottomAxis : Chart->LeftAxis).Log;
  const TSpinEdit* minEdit = xAxis ? spXMin : spYMin;
  const TSpinEdit* maxEdit = xAxis ? spXMax : spYMax;
  return ToScale(maxEdit->Value(), log) - ToScale(minEdit->Value(), log);
}

void TMainForm::spbtnXTopClick() {
  ShiftXRange(ScaledSpan(true) / 400);
}
void TMainForm::spbtnXBottomClick() {
  ShiftXRange(-ScaledSpan(true) / 400);
}
void TMainForm::spbtnYTopClick() {
  ShiftYRange(-ScaledSpan(false) / 400);
}
void TMainForm::spbtnYBottomClick() {
  ShiftYRange(ScaledSpan(false) / 400);
}

void TMainForm::ScaleAxisRange(bool xAxis, bool widen) {
  TSpinEdit* minEdit = xAxis ? spXMin : spYMin;
  TSpinEdit* maxEdit = xAxis ? spXMax : spYMax;
  // On a logarithmic axis the range widens and narrows in log10 (about 1, relative to zero).
  const bool log = (xAxis ? Chart->BottomAxis : Chart->LeftAxis).Log;
  const long double minimum = ToScale(minEdit->Value(), log);
  const long double maximum = ToScale(maxEdit->Value(), log);
  const long double d = (maximum - minimum) / 400;
  long double wMin = 1, wMax = 1;
  // Relative to zero, both limits move in proportion to their distance from it. With both at
  // zero there is no proportion to keep, and the range scales about its centre.
  if (OptionsForm != nullptr && OptionsForm->chboxScaling->isChecked() &&
      (minimum != 0 || maximum != 0)) {
    if (std::fabs(minimum) > std::fabs(maximum))
      wMax = std::fabs(maximum) / std::fabs(minimum);
    else
      wMin = std::fabs(minimum) / std::fabs(maximum);
  }
  const long double sign = widen ? -1 : 1;
  minEdit->SetValue(FromScale(minimum + sign * d * wMin, log));
  maxEdit->SetValue(FromScale(maximum - sign * d * wMax, log));
}

// ---- calibration files

void TMainForm::btnSaveClick() {
  QString filter;  // one filter: nothing to remember
  const auto path =
      Prompts().SaveFile(this, FCurrentPath, SuggestCalibrationName(Chart->Title().split('\n')),
                         kCalibrationDialogFilter, QStringLiteral("cal"), filter);
  if (!path) return;
  WriteCalibrationFile(*path, TCalibration{Extent(), spXIncrement->Value(), spYIncrement->Value(),
                                           Chart->BottomAxis.Log, Chart->LeftAxis.Log});
}

void TMainForm::btnLoadClick() {
  const auto path = Prompts().OpenFile(this, FCurrentPath, kCalibrationDialogFilter, false);
  if (!path) return;
  LoadCalibrationFile(*path);
}

bool TMainForm::LoadCalibrationFile(const QString& path) {
  const std::optional<TCalibration> calibration = ReadCalibrationFile(path);
  if (!calibration) return false;  // not a calibration file: ignored
  Undoable(QStringLiteral("Load Calibration"), [&] { ApplyCalibration(*calibration); });
  return true;
}

void TMainForm::ApplyCalibration(const TCalibration& calibration) {
  // The scales first: the extent is mapped through them.
  Chart->BottomAxis.Log = calibration.LogX;
  Chart->LeftAxis.Log = calibration.LogY;
  for (QCheckBox* box : {chXLog, chYLog}) {
    const QSignalBlocker block(box);
    box->setChecked(box == chXLog ? calibration.LogX : calibration.LogY);
  }
  FPicXMin = calibration.Extent.XMin;
  FPicXMax = calibration.Extent.XMax;
  FPicYMin = calibration.Extent.YMin;
  FPicYMax = calibration.Extent.YMax;
  // The view shows the loaded calibration at once: the axes and their fields follow the extent
  // as the display mode places it, then the stored increments apply.
  if (HasPicture()) {
    btnStretchClick();
  } else {
    FTrackExtents = 0;
    WriteLimitFields(true, FPicXMin, FPicXMax);
    WriteLimitFields(false, FPicYMin, FPicYMax);
    FTrackExtents = 1;
  }
  spXIncrement->SetValue(calibration.XIncrement);
  spYIncrement->SetValue(calibration.YIncrement);
}

// ---- digitization region

void TMainForm::ChartMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  WaitForPicture();  // the picture read here is the one the adjustments asked for
  if (!btnRegSet->isChecked()) return;
  FRegionStartX = FRegionEndX = x;
  FRegionStartY = FRegionEndY = y;
  FRegionDragging = true;
}

void TMainForm::ChartMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (!btnRegSet->isChecked()) return;
  btnRegSet->setChecked(false);
  Chart->RubberBand = QRect();
  if (!FRegionDragging) return;  // released without a press on the plot: nothing was dragged
  FRegionDragging = false;
  const TRegionBounds bounds =
      RegionFromDrag(FRegionStartX, FRegionStartY, FRegionEndX, FRegionEndY, Chart->BottomAxis,
                     Chart->LeftAxis, Chart->PlotArea());
  spXMinReg->SetValue(bounds.XMin);
  spYMinReg->SetValue(bounds.YMin);
  spXMaxReg->SetValue(bounds.XMax);
  spYMaxReg->SetValue(bounds.YMax);
  chRegion->setChecked(true);
  Chart->update();
}

void TMainForm::chRegionClick() {
  if (!RegionDefined(FRegionStartX)) {
    const QSignalBlocker block(chRegion);
    chRegion->setChecked(false);
    return;
  }
  ShowRegion(chRegion->isChecked());
  StatusBar->update();
}

void TMainForm::ShowRegion(bool on) {
  Chart->RegionActive = on;
  for (TSpinEdit* field : {spXMinReg, spYMinReg, spXMaxReg, spYMaxReg}) field->setEnabled(on);
  for (QWidget* label : FRegionLabels) label->setEnabled(on);
  Chart->update();
}

void TMainForm::RegionFieldChange(TSpinEdit* field) {
  const bool xField = field == spXMinReg || field == spXMaxReg;
  field->SetIncrement(xField ? RegionSpinStep(spXMinReg->Value(), spXMaxReg->Value())
                             : RegionSpinStep(spYMinReg->Value(), spYMaxReg->Value()));
  if (field == spXMinReg) Chart->srRegion.X0 = field->Value();
  if (field == spXMaxReg) Chart->srRegion.X1 = field->Value();
  if (field == spYMaxReg) Chart->srRegion.Y0 = field->Value();
  if (field == spYMinReg) Chart->srRegion.Y1 = field->Value();
  Chart->update();
}
