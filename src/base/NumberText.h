#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// The regional decimal separator, one process-wide setting: read from the system locale at
// start, used by every number written or read as text.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
QChar SystemDecimalSeparator();

// The general number format: P significant digits (2..18), fixed notation while the decimal
// exponent e lies in -3..P, else scientific with "E" and at least E exponent digits (0..4).
QString FormatGeneral(long double value, int precision, int exponentDigits);

// value with a fixed number of decimals and the regional separator, as number fields show it.
QString FormatFixed(long double value, int decimals);

// The number reader: blanks around an optional sign, digits with at most one regional
// separator and an optional exponent. Anything else raises EConvertError
// "'%s' is not a valid floating point value".
long double ReadNumber(const QString& text);
// The same reader without the error: false when the text does not parse.
bool TryReadNumber(const QString& text, long double& value);

// Whether typing more could still make the text a number for the reader: a number already, or
// its beginning ("-", "+", "1e", "1e-", the separator alone, "-" and the separator). Text that
// no typing can repair ("abc", "1-", "e5", the other separator) is not.
bool IsNumberBeginning(const QString& text);

// The integer reader: decimal, or hexadecimal after "$" or "0x". Raises EConvertError
// "'%s' is not a valid integer value".
int64_t ReadInteger(const QString& text);
bool TryReadInteger(const QString& text, int64_t& value);

// Round: to the nearest integer, halves to the even neighbour. Truncate: toward zero.
int64_t RoundHalfEven(long double value);
int64_t Truncate(long double value);
