#pragma once

#include <QLabel>
#include <QWidget>

// The floating prompt: a borderless window on top of all others, in the tooltip colour,
// that follows the pointer during a binding and names the point to click next.
class THintForm : public QWidget {
  Q_OBJECT
 public:
  explicit THintForm(QWidget* parent = nullptr);

  QLabel* lbHint;

  // Sets the text; the width follows it (label width + 6), the height is set when shown.
  void SetHintText(const QString& text);
  // Shows the prompt 10 pixels right of and 10 above the pointer, height label + 8.
  void ShowPrompt();
  // Keeps the prompt beside the pointer as it moves (screen pixels).
  void FollowPointer(const QPoint& globalPos);

 protected:
  void showEvent(QShowEvent* event) override;
};
