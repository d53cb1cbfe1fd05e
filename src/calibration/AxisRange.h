#pragma once

#include <QString>
#include <optional>

struct TDecimalSplit {
  long double Mantissa;
  int Exponent;
};

// The value in exponential notation with 15 significant digits, split into mantissa and
// power-of-ten exponent; nothing for infinite and undefined values.
std::optional<TDecimalSplit> SplitDecimal(long double value);

// The label increment to show for a range: the current one while it gives more than 4 and
// fewer than 20 steps, else a power of ten fitted to the range.
long double ChooseAxisIncrement(long double minimum, long double maximum, long double current);

// The tick label pattern: scientific when either limit's exponent exceeds 3 in magnitude.
QString AxisLabelFormat(long double minimum, long double maximum);

inline const QString kPlainAxisFormat = QStringLiteral("#,##0.###");
inline const QString kScientificAxisFormat = QStringLiteral("#.0## \"x10\" E+0##");
