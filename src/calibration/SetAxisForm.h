#pragma once

#include <QDialog>
#include <QPushButton>

#include "app/SpinEdit.h"

class TProfileFile;

// The affixment dialog: the values of the clicked reference points. Created once at start-up
// with the values of the last run, kept between bindings.
class TSetAxisForm : public QDialog {
  Q_OBJECT
 public:
  TSetAxisForm(QWidget* parent, TProfileFile& ini);

  TSpinEdit* spXMin;
  TSpinEdit* spYMin;
  TSpinEdit* spXMax;
  TSpinEdit* spYMax;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Writes the four values to the settings file (at the main window's close).
  void SaveValues(TProfileFile& ini) const;

 private:
  void FormCreate(TProfileFile& ini);
};
