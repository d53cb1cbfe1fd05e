// The main window's keyboard: keys that act on the whole window before the focused control,
// and the shell's own commands (help, home page, about).
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/AboutBox.h"
#include "app/Installation.h"
#include "app/MainForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "app/Strings.h"

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  // Only keys for this window and its tool windows; dialogs handle their own.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || !widget->isWidgetType()) return false;
  QWidget* top = widget->window();
  if (top != this && top->parentWidget() != this) return false;
  if (QApplication::activeModalWidget() != nullptr) return false;
  if (FTracing) return true;  // keys wait until the trace has finished
  // One key press may pass through several widgets as the same event: a control hands it to
  // an inner editor, an ignored key travels on to the parents. It is handled once, at its first
  // receiver.
  if (event == FLastKeyEvent && FLastKeyReceiver != nullptr && widget != FLastKeyReceiver &&
      (widget->isAncestorOf(FLastKeyReceiver) || FLastKeyReceiver->isAncestorOf(widget)))
    return false;
  FLastKeyEvent = event;
  FLastKeyReceiver = widget;
  const auto* key = static_cast<QKeyEvent*>(event);
  bool consumed = false;
  RunGuarded(this, [&] { consumed = FormKeyDown(key->key(), key->modifiers()); });
  return consumed;
}

namespace {
// A control that takes Space and Delete as text, or opens its list with them, keeps them.
bool FocusTakesTypedKeys() {
  const QWidget* focus = QApplication::focusWidget();
  return qobject_cast<const QLineEdit*>(focus) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(focus) != nullptr ||
         qobject_cast<const QComboBox*>(focus) != nullptr ||
         qobject_cast<const QAbstractItemView*>(focus) != nullptr ||
         qobject_cast<const QTextEdit*>(focus) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(focus) != nullptr;
}
}  // namespace

bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  const bool binding = BindingInProgress();
  const bool handWithPicture = IsHandMethod() && HasPicture() && !binding;
  const bool injectClicks = handWithPicture && !FocusTakesTypedKeys();

  // Stage 1, whatever modifiers are held; none of these keys is consumed.
  switch (key) {
    case Qt::Key_Escape:
      if (btnAxisSet->isChecked()) {
        btnAxisSet->setChecked(false);
        btnAxisSetClick();
      }
      if (btnRegSet->isChecked()) {
        btnRegSet->setChecked(false);
        FRegionDragging = false;
        Chart->RubberBand = QRect();
        Chart->update();
      }
      break;
    case Qt::Key_Space:
      if (injectClicks) Platform().ClickAtCursor(Qt::LeftButton);
      break;
    case Qt::Key_Delete:
      if (injectClicks) Platform().ClickAtCursor(Qt::RightButton);
      break;
    case Qt::Key_F1:
      miDigHelpClick();
      break;
    case Qt::Key_F2:
      if (btnSaveData->isEnabled() && !binding) btnSaveDataClick();
      break;
    case Qt::Key_F3:
      if (!binding) miOpenFileClick();
      break;
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
      if (!binding) {
        MetodBox->setCurrentIndex(key - Qt::Key_F5);
        MetodBoxChange();
      }
      break;
    default:
      break;
  }

  const bool arrow =
      key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  if (!arrow) return false;
  const bool shiftHeld = shift & Qt::ShiftModifier, ctrlHeld = shift & Qt::ControlModifier;
  const bool altHeld = shift & Qt::AltModifier;

  // Stage 2: plain arrows move the pointer by one pixel in the hand methods.
  if (!shiftHeld && !ctrlHeld && !altHeld && IsHandMethod() && HasPicture()) {
    QPoint p = Platform().CursorPos();
    if (key == Qt::Key_Left) p.rx() -= 1;
    if (key == Qt::Key_Right) p.rx() += 1;
    if (key == Qt::Key_Up) p.ry() -= 1;
    if (key == Qt::Key_Down) p.ry() += 1;
    Platform().SetCursorPos(p);
    return true;
  }
  // Repeated presses of one key undo together.
  const QString keyGroup = QStringLiteral("key %1 %2").arg(key).arg(shiftHeld ? 1 : 0);
  // Stage 3: Shift with an arrow shifts a range (and the key is then spent).
  if (shiftHeld && !binding) {
    Undoable(
        QStringLiteral("Shift Range"),
        [&] {
          if (key == Qt::Key_Left) spbtnXTopClick();
          if (key == Qt::Key_Up) spbtnYTopClick();
          if (key == Qt::Key_Right) spbtnXBottomClick();
          if (key == Qt::Key_Down) spbtnYBottomClick();
        },
        keyGroup);
    return true;
  }
  // Stage 4: Ctrl with an arrow widens or narrows a range.
  if (ctrlHeld && !binding) {
    Undoable(
        QStringLiteral("Scale Range"),
        [&] {
          if (key == Qt::Key_Left) ScaleAxisRange(true, true);
          if (key == Qt::Key_Right) ScaleAxisRange(true, false);
          if (key == Qt::Key_Up) ScaleAxisRange(false, true);
          if (key == Qt::Key_Down) ScaleAxisRange(false, false);
        },
        keyGroup);
    return true;
  }
  return false;
}

QString TMainForm::HelpFilePath() const {
  // The user guide beside the program (a build folder), else where the installation put it.
  return UserGuidePath(Platform().ExecutablePath());
}

void TMainForm::miDigHelpClick() {
  const QString help = HelpFilePath();
  if (!QFileInfo::exists(help)) return;  // no guide: nothing, no message
  Platform().OpenWithDefaultHandler(help);
}

QString HomePageAddress() {
  return QStringLiteral(VANTREL_HOME_PAGE);
}

void TMainForm::miVisitClick() {
  if (HomePageAddress().isEmpty()) return;  // nothing to open: never a made-up address
  Platform().OpenWithDefaultHandler(HomePageAddress());
}

void TMainForm::miAboutClick() {
  Prompts().ExecDialog(*AboutBox);
}
