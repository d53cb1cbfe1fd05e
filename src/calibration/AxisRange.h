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

// Why an axis cannot take a range, or an empty text when it can: the minimum must lie below the
// maximum, both within the 64-bit float range the plot works in, the span too (so the pixel
// mapping stays finite), and the limits far enough apart for their size that the plot tells
// values across the range apart (ticks and pixels that stop increasing end in a hang or a
// smear otherwise).
QString AxisRangeError(long double minimum, long double maximum);
// The same for a logarithmic axis: the limits above zero, and the range drawable in log10 too.
QString AxisRangeError(long double minimum, long double maximum, bool log);

inline const QString kLogAxisLimitsError =
    QStringLiteral("A logarithmic axis needs limits above zero");

inline const QString kAxisRangeTooNarrowError =
    QStringLiteral("The axis range is too narrow for the size of its values");
inline const QString kAxisRangeTooWideError = QStringLiteral(
    "The axis range is too wide: its limits and their difference must stay below 1.7E308");
inline const QString kMinAxisError = QStringLiteral("Min axis value should be < max");

inline const QString kPlainAxisFormat = QStringLiteral("#,##0.###");
inline const QString kScientificAxisFormat = QStringLiteral("#.0## \"x10\" E+0##");
