#pragma once

#include <QComboBox>

#include "base/ColorText.h"

// A drop-down colour list: the twenty fixed colours, each drawn as a swatch with its name;
// a colour outside them is appended as "Custom" and selected.
class TColorBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorBox(QWidget* parent = nullptr);
  void SetSelected(TColor color);
  TColor Selected() const;
};
