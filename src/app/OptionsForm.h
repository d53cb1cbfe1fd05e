#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "app/ColorBox.h"
#include "app/SpinEdit.h"

class TProfileFile;

// The preferences dialog. Its controls are the live store of the options for the whole run:
// other code reads them directly. Creation reads the 17 "Options" keys, every closing (Ok,
// Cancel or the close box alike) writes them; Cancel undoes nothing.
class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  // setSortedByX is the main window's SetSortedByX, called when "Not sorted by X" changes.
  TOptionsForm(QWidget* parent, TProfileFile& ini, std::function<void(bool)> setSortedByX);

  QTabWidget* PageControl;
  QCheckBox* chboxScaling;
  QCheckBox* chboxRotate;
  QCheckBox* chboxSort;
  QCheckBox* chboxSubPixel;
  TSpinEdit* spLineSens;
  TSpinEdit* spColorSens;
  TSpinEdit* spLineWeight;
  TColorBox* cboxLine;
  TColorBox* cboxGrid;
  TSpinEdit* spSensitivity;
  TColorBox* cboxPoint;
  TColorBox* cboxSelectPoint;
  QComboBox* cbDecSep;
  TSpinEdit* spDigits;
  QComboBox* cbExponenta;
  QLineEdit* edExponenta;
  QComboBox* cbDelimiter;
  QLineEdit* edDelimiter;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void chboxSortClick();

  TProfileFile& FIni;
  // Whether the settings file holds "SubPixel": written only then or once it is on, so that
  // files of users who never turn it on stay as they were.
  bool FSubPixelStored = false;
  std::function<void(bool)> FSetSortedByX;
};
