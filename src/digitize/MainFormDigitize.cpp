// The "Digitization" tab: method, step unit, step and point count.
#include <QApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <initializer_list>
#include <vector>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "base/NumberText.h"
#include "digitize/Magnifier.h"
#include "digitize/TraceFeedback.h"
#include "digitize/Tracer.h"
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

TScanRange TMainForm::CurrentScanRange() const {
  if (!chRegion->isChecked()) return FullScanRange(FWorkDIB->Width(), FWorkDIB->RowCount);
  return RegionScanRange(
      RegionPlotRect(Chart->srRegion, Chart->BottomAxis, Chart->LeftAxis, Chart->PlotArea()),
      CurrentPictureView());
}

TStepFrame TMainForm::CurrentStepFrame() const {
  TStepFrame frame;
  frame.Type = StepBox->currentIndex() == 1 ? TStepType::ScaleUnits : TStepType::Pixels;
  frame.ScaleWidth = FitMode() ? FSourceDIB->Width() : Chart->PlotArea().PW;
  frame.AxisXMin = spXMin->Value();
  frame.AxisXMax = spXMax->Value();
  const TScanRange range = CurrentScanRange();
  frame.ColumnsBegin = range.X0;
  frame.ColumnsEnd = range.X1;
  frame.SpanStart = chRegion->isChecked() ? spXMinReg->Value() : spXMin->Value();
  frame.SpanEnd = chRegion->isChecked() ? spXMaxReg->Value() : spXMax->Value();
  frame.LogX = Chart->BottomAxis.Log;
  return frame;
}

void TMainForm::StepBoxChange() {
  spStep->OnChange = nullptr;
  if (StepBox->currentIndex() == 1) {
    spStep->SetLimits(0, 0);
    spStep->SetDecimals(3);
    NumberPointsChanged(true);
  } else {
    // The count's handling attaches the step handler again when it runs, so the rounding
    // below shows the count for the rounded step.
    NumberPointsChanged(true);
    spStep->SetLimits(1, 10000);
    spStep->SetValue(static_cast<long double>(RoundHalfEven(spStep->Value())));
    spStep->SetDecimals(0);
  }
  spStep->OnChange = [this] { RunGuarded(this, [this] { spStepChange(); }); };
}

void TMainForm::spStepChange() {
  if (!HasPicture() || spStep->Value() == 0) return;
  if (StepBox->currentIndex() == 1 && spStep->Value() < 0) {
    TDetachChange detach(spStep);
    spStep->SetValue(1);
  }
  const std::optional<int> count = PointCountForStep(spStep->Value(), CurrentStepFrame());
  if (!count) return;
  TDetachChange detach(spNumberPoints);
  spNumberPoints->SetValue(*count);
}

void TMainForm::spNumberPointsChange() {
  NumberPointsChanged(false);
}

void TMainForm::NumberPointsChanged(bool fromUnitBox) {
  if (!HasPicture() || spNumberPoints->AsInteger() <= 1) return;
  spStep->OnChange = nullptr;
  if (StepBox->currentIndex() == 0 && !fromUnitBox) {
    const QSignalBlocker block(StepBox);  // the unit switches without its handler
    StepBox->setCurrentIndex(1);
  }
  if (const auto step =
          StepForPointCount(static_cast<int>(spNumberPoints->AsInteger()), CurrentStepFrame())) {
    if (StepBox->currentIndex() == 1) {
      spStep->SetLimits(0, 0);
      spStep->SetDecimals(3);
    }
    spStep->SetValue(*step);
  }
  spStep->OnChange = [this] { RunGuarded(this, [this] { spStepChange(); }); };
}

namespace {
// Disables the window's command surfaces and every enabled action (their shortcuts included)
// for its lifetime, and enables exactly those again afterwards.
class TFrozenCommands {
 public:
  TFrozenCommands(QWidget* window, std::initializer_list<QWidget*> surfaces)
      : FWindow(window), FFocus(QApplication::focusWidget()) {
    for (QWidget* w : surfaces)
      if (w->isEnabled()) FWidgets.emplace_back(w);
    for (QAction* a : window->findChildren<QAction*>())
      if (a->isEnabled()) FActions.emplace_back(a);
    for (QWidget* w : FWidgets) w->setEnabled(false);
    for (QAction* a : FActions) a->setEnabled(false);
  }
  ~TFrozenCommands() {
    for (const QPointer<QWidget>& w : FWidgets)
      if (w) w->setEnabled(true);
    for (const QPointer<QAction>& a : FActions)
      if (a) a->setEnabled(true);
    // Disabling took the keyboard focus away from the control that had it; without it the
    // window's keys (F2, the method keys) would reach nothing.
    if (FFocus != nullptr && FFocus->isEnabled())
      FFocus->setFocus(Qt::OtherFocusReason);
    else if (FWindow != nullptr)
      FWindow->setFocus(Qt::OtherFocusReason);
  }
  TFrozenCommands(const TFrozenCommands&) = delete;
  TFrozenCommands& operator=(const TFrozenCommands&) = delete;

 private:
  QPointer<QWidget> FWindow, FFocus;
  std::vector<QPointer<QWidget>> FWidgets;
  std::vector<QPointer<QAction>> FActions;
};
}  // namespace

void TMainForm::btnDigitalClick() {
  WaitForPicture();  // the picture read here is the one the adjustments asked for
  if (FTracing || BindingInProgress() || IsHandMethod() || !HasPicture()) return;
  TPointSeries& series = Chart->srData;
  series.LineWidth = static_cast<int>(Truncate(OptionsForm->spLineWeight->Value()));
  series.SeriesColor = OptionsForm->cboxLine->Selected();
  if (series.Active) {
    TTraceOptions options;
    options.Method =
        MetodBox->currentIndex() == 1 ? TTraceMethod::ByColor : TTraceMethod::ByMaxBrightness;
    options.LineColor = LineColor();
    options.LineSensitivity = static_cast<int>(OptionsForm->spLineSens->AsInteger());
    options.ColorSensitivity = static_cast<int>(OptionsForm->spColorSens->AsInteger());
    const TStepFrame frame = CurrentStepFrame();
    options.StepType = frame.Type;
    options.Step = spStep->Value();
    options.ScaleWidth = frame.ScaleWidth;
    options.AxisXMin = frame.AxisXMin;
    options.AxisXMax = frame.AxisXMax;
    options.NumberPoints = static_cast<int>(spNumberPoints->AsInteger());
    options.ResampleStart = chRegion->isChecked() ? spXMinReg->Value() : spXMin->Value();
    options.ResampleEnd = chRegion->isChecked() ? spXMaxReg->Value() : FPicXMax;
    options.Extent = Extent();
    options.LogX = Chart->BottomAxis.Log;
    options.LogY = Chart->LeftAxis.Log;
    options.SubPixel = OptionsForm->chboxSubPixel->isChecked();

    TTraceResult result;
    {
      // The window keeps repainting; its commands are disabled meanwhile, so that no toggle
      // changes its state while its handler would be ignored.
      FTracing = true;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const TFrozenCommands frozen(this, {menuBar(), Toolbar, ToolWindow97, ToolWndTable});
      struct End {
        TMainForm* form;
        ~End() {
          form->FTracing = false;
          QApplication::restoreOverrideCursor();
        }
      } end{this};
      result =
          RunTrace(*FWorkDIB, CurrentScanRange(), options, [] { QApplication::processEvents(); });
    }
    TakeAdjustedPicture();  // one that came during the trace
    if (result.Outcome == TTraceOutcome::Traced) {
      series.Visible = false;
      series.Clear();
      for (size_t i = 0; i < result.Points.size(); ++i) {
        const TTracePoint& p = result.Points[i];
        const size_t at = series.Add(p.X, p.Y, FormatGeneral(p.X, 15, 0), series.SeriesColor);
        series[at].Filled = result.Filled[i] != 0;
      }
      series.Visible = true;
      FSelectedIndex = ValidSelection(FSelectedIndex, series);
      StatusBar->SetPanelText(3, QStringLiteral(" ") + TraceSummary(result));
      // Looking for the frame reads the whole picture: only where its advice can apply.
      const bool region = chRegion->isChecked();
      bool alongFrame = false;
      if (!region)
        if (const std::optional<TChartFrame> frame = FindChartFrame(*FWorkDIB))
          alongFrame = TraceRanAlongFrame(*frame, result);
      const QString advice = TraceAdvice(result, region, alongFrame);
      if (!advice.isEmpty()) {
        Chart->update();  // the user reads the notice with the hollow markers in view
        Prompts().ShowInfo(this, advice);
      }
    } else if (result.Outcome == TTraceOutcome::NoHit) {
      // A trace that finds nothing keeps the points the user had.
      Prompts().ShowInfo(
          this, QStringLiteral("No curve was found: no scanned column has rows that stand out "
                               "within the line sensitivity. Check the method, the line colour "
                               "and the sensitivities."));
    } else if (result.Outcome == TTraceOutcome::EmptyRange) {
      Prompts().ShowInfo(
          this, QStringLiteral("There is nothing to scan: the digitization region covers no "
                               "picture columns or rows."));
    }
  }
  series.Active = true;
  series.Visible = true;
  btnSeries->setChecked(false);
  miHideSeies->setChecked(false);
  FollowPointCount();
  RefillTable();
  Chart->update();
}

namespace {
constexpr int kPickMarkSlack = 2;
constexpr qint64 kPickMarkMilliseconds = 3000;
}  // namespace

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
                          Chart->LeftAxis.Minimum,   Chart->LeftAxis.Maximum,
                          Chart->BottomAxis.Log,     Chart->LeftAxis.Log};
    // The last colour pick stays marked until the pointer moves on or a few seconds pass.
    if (FPickMark && ((pointer - FPickPointer).manhattanLength() > kPickMarkSlack ||
                      FPickAge.hasExpired(kPickMarkMilliseconds)))
      FPickMark.reset();
    Image->setPixmap(QPixmap::fromImage(RenderMagnifier(
        scene, pointer, area, axes, ZoomBox->currentIndex(), Image->size(), FPickMark)));
  }
  QApplication::processEvents();
}
