#pragma once

#include <QDialog>
#include <vector>

#include "picture/Scanner.h"

// The scanner's own dialog: one control per setting the device offers (mode, resolution,
// scan area and the rest), built from its option descriptions. Ok starts the scan.
class TScanForm : public QDialog {
  Q_OBJECT
 public:
  TScanForm(QWidget* parent, const QString& sourceTitle, const std::vector<TScanOption>& options);

  // The values to apply, in the order the device listed them, only those the user changed.
  std::vector<TScanSetting> Settings() const;

 private:
  struct Field {
    TScanOption Option;
    std::function<QString()> Read;
  };
  std::vector<Field> FFields;
};
