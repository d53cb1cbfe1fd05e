#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "picture/Scanner.h"

// The scanner's own dialog: one control per setting the device offers (mode, resolution,
// scan area and the rest), built from its option descriptions. Ok starts the scan.
class TScanForm : public QDialog {
  Q_OBJECT
 public:
  TScanForm(QWidget* parent, const QString& sourceTitle, const std::vector<TScanOption>& options);

  // The values to apply, in the order the device listed them, only those the user changed.
  // A field is compared with what it showed at first, in its own form: a scanner's "0" shown as
  // "0.00" is no change.
  std::vector<TScanSetting> Settings() const;

 private:
  struct Field {
    TScanOption Option;
    std::function<QString()> Read;
    QString Shown;  // what Read gave when the dialog was built
  };
  std::vector<Field> FFields;
};
