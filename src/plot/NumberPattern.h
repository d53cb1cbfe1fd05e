#pragma once

#include <QChar>
#include <QString>

// The thousands separator of tick labels: "." beside a decimal comma, else ",", so that the two
// never coincide.
QChar ThousandSeparator();

// value formatted by a number pattern, as the axes label their ticks:
//   "0" a digit that is always shown, "#" a digit shown only when significant;
//   "," before the decimal point: thousands separators in the integer part;
//   "." the decimal point (the regional separator; left out when no decimals are shown);
//   "E+" / "E-" (or "e"): scientific notation with the exponent signed always / only when
//   negative, and as many exponent digits at least as there are "0"s after the sign;
//   text in double or single quotes, and any other character, as it stands.
// Decimals are rounded to nearest, ties to even; a value that rounds to zero has no sign.
QString FormatNumberPattern(double value, const QString& pattern);
