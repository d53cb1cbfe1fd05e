#pragma once

#include <QString>
#include <ostream>

#include "app/NumberText.h"

// Failures show Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// Runs a scope under another regional decimal separator and restores the previous one.
class TSeparatorScope {
 public:
  explicit TSeparatorScope(QChar separator) : FOld(DecimalSeparator()) {
    SetDecimalSeparator(separator);
  }
  ~TSeparatorScope() { SetDecimalSeparator(FOld); }
  TSeparatorScope(const TSeparatorScope&) = delete;
  TSeparatorScope& operator=(const TSeparatorScope&) = delete;

 private:
  QChar FOld;
};
