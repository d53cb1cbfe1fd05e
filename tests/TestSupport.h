#pragma once

#include <QString>
#include <ostream>

#include <initializer_list>
#include <utility>

#include "base/NumberText.h"
#include "output/PointList.h"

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

// A point series in the given order (no X sorting), every point blue and unlabelled.
inline TPointSeries Series(std::initializer_list<std::pair<double, double>> points) {
  TPointSeries s;
  s.SetSortedByX(false);
  for (const auto& [x, y] : points) s.Add(x, y, QString(), clBlue);
  return s;
}
