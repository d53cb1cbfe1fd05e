#pragma once

#include <QString>

#include "output/PointList.h"

// The series as clipboard text: one line per point in series order, X and Y with up to 15
// significant digits (regional separator, "E" with the bare exponent) joined by a tab, each
// line ended by CR LF. The data file preferences play no part. An empty series gives "".
QString ClipboardText(const TPointSeries& series);
