#pragma once

#include <QString>
#include <algorithm>

#include "base/ColorText.h"

// One linear axis of the plot: its range, label increment (0: the plot chooses), label
// pattern and grid colour.
struct TChartAxis {
  double Minimum = 0;
  double Maximum = 10;
  double Increment = 0;
  QString AxisValuesFormat = QStringLiteral("#,##0.###");
  TColor GridColor = clBlue;
  bool Log = false;  // logarithmic: equal distances are equal ratios (limits above zero)

  // Setting both limits puts the smaller first and keeps them at least 1e-10 apart.
  void SetMinMax(double a, double b) {
    Minimum = std::min(a, b);
    Maximum = std::max(a, b);
    if (Maximum - Minimum < 1e-10) Maximum = Minimum + 1e-10;
  }
};
