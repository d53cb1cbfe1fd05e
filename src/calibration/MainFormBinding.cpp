// Binding the picture to data values by clicking affixment points.
#include "app/HintForm.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "base/NumberText.h"
#include "calibration/SetAxisForm.h"

TPictureView TMainForm::CurrentPictureView() const {
  TPictureView view;
  view.Area = Chart->PlotArea();
  view.FitMode = FitMode();
  if (FWorkDIB != nullptr) {
    view.Width = FWorkDIB->Width();
    view.Height = FWorkDIB->RowCount;
  }
  view.ScrollX = sbrHorizontal->value();
  view.ScrollY = sbrVertical->value();
  return view;
}

void TMainForm::btnAxisSetClick() {
  if (BindingInProgress()) {
    FAffixCount = 0;
    Chart->setCursor(Qt::CrossCursor);
    PageControl->setCurrentWidget(tabDigit);
    Timer->start();
    HintForm->SetHintText(AffixStartPrompt(BindingPointCount(BindingMode())));
    HintForm->ShowPrompt();
    Chart->setFocus();
    Chart->srAxis.clear();
    Chart->AxisMarkersVisible = true;
  } else {
    Chart->setCursor(Qt::ArrowCursor);
    Timer->stop();
    HintForm->hide();
    Chart->AxisMarkersVisible = false;
    Chart->srAxis.clear();
  }
  Chart->update();
}

void TMainForm::PointSetMenuClick(int mode) {
  SetBindingMode(mode);
  btnAxisSet->click();  // toggles: starts a binding, or cancels the one running
}

void TMainForm::PointSetToolsClick(int mode) {
  SetBindingMode(mode);
  btnAxisSet->setChecked(true);
  btnAxisSetClick();  // always a fresh binding
}

void TMainForm::ChartClickBackground(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  WaitForPicture();  // the picture read here is the one the adjustments asked for
  if (button != Qt::LeftButton) return;
  if (btnRegSet->isChecked()) return;  // the press starts a region drag and nothing else
  if (BindingInProgress()) {
    AffixClick(x, y);
    return;
  }
  if (!IsHandMethod()) return;
  const bool manual = MetodBox->currentIndex() == 2;
  FollowHandOutcome(HandClickBackground(Chart->srData, FSelectedIndex,
                                        manual ? THandMethod::Manual : THandMethod::Correcting,
                                        button, x, y, CurrentHandView()));
}

void TMainForm::ChartClickSeries(TChartSeries, int, Qt::MouseButton button,
                                 Qt::KeyboardModifiers shift, int x, int y) {
  WaitForPicture();
  // During a binding a click is an affixment click wherever it lands, on a marker, the curve or
  // the region outline alike.
  if (BindingInProgress()) {
    ChartClickBackground(button, shift, x, y);
    return;
  }
  if (!IsHandMethod() || btnRegSet->isChecked()) return;
  const THandOutcome outcome =
      HandClickSeries(Chart->srData, FSelectedIndex,
                      MetodBox->currentIndex() == 2 ? THandMethod::Manual : THandMethod::Correcting,
                      button, x, y, CurrentHandView());
  if (outcome.Action == THandAction::Background)
    ChartClickBackground(button, shift, x, y);
  else
    FollowHandOutcome(outcome);
}

void TMainForm::ChartMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
  if (btnRegSet->isChecked() && FRegionDragging && FRegionEndX != -1 &&
      (buttons & Qt::LeftButton)) {
    // The rubber band: the plot draws it inverted over everything until the drag ends.
    Chart->RubberBand = QRect(QPoint(FRegionStartX, FRegionStartY), QPoint(x, y)).normalized();
    FRegionEndX = x;
    FRegionEndY = y;
    Chart->update();
  }
  if (BindingInProgress()) HintForm->FollowPointer(Chart->mapToGlobal(QPoint(x, y)));
}

void TMainForm::AffixClick(int x, int y) {
  // Kept in picture coordinates: scrolling between two clicks must not move the first.
  const std::optional<TAffixPoint> click = PlotClickToPicture(x, y, CurrentPictureView());
  if (!click) return;
  const TAffixStep step =
      StoreAffixClick(FAffixPoints, BindingPointCount(BindingMode()), FAffixCount, *click);
  if (step.Complete) {
    ++FAffixCount;
    CompleteBinding(x, y);
    return;
  }
  if (step.Accepted) {
    MarkAffixPoint(x, y);
    HintForm->SetHintText(step.NextPrompt);
  }
  ++FAffixCount;
}

void TMainForm::MarkAffixPoint(int x, int y) {
  const long double value = Chart->PixelToX(x);
  Chart->srAxis.push_back(
      TAxisMarker{static_cast<double>(value), static_cast<double>(Chart->PixelToY(y)),
                  FormatGeneral(value, 15, 0), OptionsForm->cboxPoint->Selected()});
  Chart->update();
}

void TMainForm::CompleteBinding(int x, int y) {
  MarkAffixPoint(x, y);
  ApplyAffixBinding();
  btnAxisSet->click();  // released: the cancel path tidies up
}

void TMainForm::ApplyAffixBinding() {
  WaitForPicture();  // the picture read here is the one the adjustments asked for
  HintForm->hide();
  Prompts().ExecDialog(*SetAxisForm);
  if (SetAxisForm->result() == QDialog::Accepted) {
    const TAffixValues values{SetAxisForm->spXMin->Value(), SetAxisForm->spXMax->Value(),
                              SetAxisForm->spYMin->Value(), SetAxisForm->spYMax->Value()};
    const TAffixBinding binding = ComputeAffixBinding(
        FAffixPoints, BindingPointCount(BindingMode()), values, FWorkDIB->Width(),
        FWorkDIB->RowCount, OptionsForm->chboxRotate->isChecked(),
        spRotate->Value() / kDegreesPerRadian, Chart->BottomAxis.Log, Chart->LeftAxis.Log);
    if (!binding.Ok()) {
      Prompts().ShowError(this, binding.Error);
    } else {
      if (binding.Straighten)
        spRotate->SetValue(spRotate->Value() + binding.Angle * kDegreesPerRadian);
      FAffixPoints = binding.Points;
      FPicXMin = binding.Extent.XMin;
      FPicXMax = binding.Extent.XMax;
      FPicYMin = binding.Extent.YMin;
      FPicYMax = binding.Extent.YMax;
      btnStretchClick();  // the axes and their fields show the new extent as the mode places it
    }
  }
  Chart->srAxis.clear();
  Chart->AxisMarkersVisible = false;
  Chart->update();
}
