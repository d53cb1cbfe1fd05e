// Edit > Undo and Redo over the points and the calibration.
#include "app/MainForm.h"
#include "plot/Chart.h"

TWorkspaceState TMainForm::CurrentState() const {
  TWorkspaceState s;
  s.Points = Chart->srData.Points();
  s.Extent = Extent();
  s.XIncrement = spXIncrement->Value();
  s.YIncrement = spYIncrement->Value();
  s.Rotation = spRotate->Value();
  s.LogX = Chart->BottomAxis.Log;
  s.LogY = Chart->LeftAxis.Log;
  return s;
}

void TMainForm::RestoreState(const TWorkspaceState& state) {
  FSelectedIndex = -1;
  Chart->srData.Assign(state.Points);
  if (spRotate->Value() != state.Rotation) spRotate->SetValue(state.Rotation);  // re-renders
  // The calibration comes back as a loaded one does: scales, extent, axes and increments.
  ApplyCalibration(
      TCalibration{state.Extent, state.XIncrement, state.YIncrement, state.LogX, state.LogY});
  ApplyPlotStyle();  // the points' colours for the method in force, the table listed anew
  RefillTable();
  FollowPointCount();
  Chart->update();
}

void TMainForm::Undoable(const QString& name, const std::function<void()>& change,
                         const QString& group) {
  UndoableNamed([&name](const TWorkspaceState&, const TWorkspaceState&) { return name; }, change,
                group);
}

void TMainForm::UndoableNamed(
    const std::function<QString(const TWorkspaceState&, const TWorkspaceState&)>& name,
    const std::function<void()>& change, const QString& group) {
  // A change made while another is being recorded (a field's handler run by a binding) belongs
  // to the outer one.
  if (FRecordingChange) {
    change();
    return;
  }
  const TWorkspaceState before = CurrentState();
  FRecordingChange = true;
  struct End {
    bool& flag;
    ~End() { flag = false; }
  } end{FRecordingChange};
  change();
  const TWorkspaceState after = CurrentState();
  if (!(after == before)) FHistory.Record(name(before, after), before, group);
  UpdateUndoCommands();
}

void TMainForm::UpdateUndoCommands() {
  miUndo->setEnabled(FHistory.CanUndo());
  miUndo->setText(FHistory.CanUndo() ? QStringLiteral("Undo ") + FHistory.UndoName()
                                     : QStringLiteral("Undo"));
  miRedo->setEnabled(FHistory.CanRedo());
  miRedo->setText(FHistory.CanRedo() ? QStringLiteral("Redo ") + FHistory.RedoName()
                                     : QStringLiteral("Redo"));
}

void TMainForm::ClearUndoHistory() {
  FHistory.Clear();
  UpdateUndoCommands();
}

void TMainForm::miUndoClick() {
  if (!FHistory.CanUndo()) return;
  RestoreState(FHistory.Undo(CurrentState()));
  UpdateUndoCommands();
}

void TMainForm::miRedoClick() {
  if (!FHistory.CanRedo()) return;
  RestoreState(FHistory.Redo(CurrentState()));
  UpdateUndoCommands();
}
