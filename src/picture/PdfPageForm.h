#pragma once

#include <QDialog>

#include "picture/formats/Pdf.h"

class QLabel;
class QSpinBox;
class QPushButton;

// The question File > Open asks before a PDF becomes a picture: which page (only when the
// document has more than one) and at what resolution.
class TPdfPageForm : public QDialog {
 public:
  TPdfPageForm(QWidget* parent, const QString& fileName, int pageCount, int dotsPerInch);

  // The page and resolution the controls hold.
  TPdfPageChoice Choice() const;

  QLabel* lbDocument;
  QLabel* lbPage;
  QSpinBox* spPage;
  QSpinBox* spResolution;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};
