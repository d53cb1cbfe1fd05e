/*
 * Builds a frameless always-on-top tooltip window in the system info colours, holding one label
 * inset at (2, 4); SetHintText sets the width, ShowPrompt the height, and each show moves it
 * beside the pointer.
 */
#include "app/HintForm.h"

#include "app/Platform.h"
#include "base/ColorText.h"

THintForm::THintForm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("HintForm"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(clInfoBk));
  palette.setColor(QPalette::WindowText, ToQColor(clInfoText));
  setPalette(palette);
  lbHint = new QLabel(this);
  lbHint->setObjectName(QStringLiteral("lbHint"));
  lbHint->move(2, 4);
}

void THintForm::SetHintText(const QString& text) {
  lbHint->setText(text);
  lbHint->adjustSize();
  // Width is label + 6: the 2-pixel left inset plus 4 spare on the right.
  resize(lbHint->width() + 6, height());
}

void THintForm::ShowPrompt() {
  resize(width(), lbHint->height() + 8);
  show();
}

void THintForm::FollowPointer(const QPoint& globalPos) {
  move(globalPos.x() + 10, globalPos.y() - 10);
}

void THintForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FollowPointer(Platform().CursorPos());
}
