#pragma once

#include <QDialog>

// The about box: product name, version and the maker's links; closes with "OK" or Esc.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent);
};
