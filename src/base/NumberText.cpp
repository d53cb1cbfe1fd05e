/*
 * Writes and reads numbers as text using one process-wide decimal separator. The formatters let
 * the C library produce correctly rounded digits with "." and then put in the separator. The
 * readers check the grammar by hand, rebuild the text in plain ASCII with "." and pass only that
 * to strtold, so every call depends on the separator set at that moment. IsNumberBeginning repeats
 * the grammar leniently for text still being typed, while the integer reader and the rounding
 * helpers do not use the separator.
 */
#include "base/NumberText.h"

#include <QLocale>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/AppError.h"

namespace {
// Starts as "."; a change applies to every later call, so text written under one separator need
// not read back under another.
QChar gDecimalSeparator = QLatin1Char('.');

// Only space and tab count as blanks: a newline or other whitespace around a number makes it
// unreadable.
bool IsBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
}  // namespace

QChar DecimalSeparator() {
  return gDecimalSeparator;
}
void SetDecimalSeparator(QChar separator) {
  gDecimalSeparator = separator;
}

// The C library's number conversions below expect the "C" numeric locale, which the
// application object sets at start.
QChar SystemDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QString FormatGeneral(long double value, int precision, int exponentDigits) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Precision outside 2..18 is clamped, so 1 acts as 2; exponent digits outside 0..4 count as 0,
  // which still prints one digit.
  const int p = std::clamp(precision, 2, 18);
  const int minExponentDigits = exponentDigits > 4 || exponentDigits < 0 ? 0 : exponentDigits;
  if (value == 0) return QStringLiteral("0");

  // Correctly rounded digits from the C library: d.ddd...e+x, value = 0.dddd x 10^(x+1).
  char buffer[64];
  // p - 1 decimals in e-notation give p significant digits of the magnitude, and the sign is added
  // by hand. For 1234.5 with p 5 the buffer holds "1.2345e+03".
  std::snprintf(buffer, sizeof buffer, "%.*Le", p - 1, std::fabs(value));
  std::string digits;
  const char* c = buffer;
  for (; *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits.push_back(*c);
  // Adding one to the printed exponent turns d.ddd x 10^x into 0.dddd x 10^e; in the example e is
  // 4.
  const int e = std::atoi(c + 1) + 1;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());

  QString text;
  if (value < 0) text += QLatin1Char('-');
  const QChar separator = DecimalSeparator();
  // 1234.5 with p 5 has e 4 and is written "1234.5". With p 3 the digits are "123", e 4 exceeds p,
  // and the result is "1.23E3". 0.00012 has e -3 and stays fixed as "0.00012", while 0.000012 has
  // e -4 and becomes "1.2E-5".
  if (e >= -3 && e <= p) {
    if (e <= 0) {
      text += QLatin1Char('0');
      text += separator;
      text += QString(-e, QLatin1Char('0'));
      text += QString::fromLatin1(digits.c_str());
    } else {
      // Missing integer digits are zeros: 1200 keeps only the digits "12" after trimming, and e 4
      // pads it back to "1200".
      for (int i = 0; i < e; ++i) text += i < k ? QLatin1Char(digits[i]) : QLatin1Char('0');
      if (k > e) {
        text += separator;
        text += QString::fromLatin1(digits.c_str() + e);
      }
    }
    return text;
  }
  text += QLatin1Char(digits[0]);
  if (k > 1) {
    text += separator;
    text += QString::fromLatin1(digits.c_str() + 1);
  }
  text += QLatin1Char('E');
  const int exponent = e - 1;
  // The exponent carries a sign only when it is negative and is zero-padded to the minimum width,
  // e.g. "1.2E-05" with two exponent digits.
  if (exponent < 0) text += QLatin1Char('-');
  text += QString::number(std::abs(exponent))
              .rightJustified(std::max(1, minExponentDigits), QLatin1Char('0'));
  return text;
}

QString FormatFixed(long double value, int decimals) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", std::max(0, decimals), value);
  QString text = QString::fromLatin1(buffer);
  // "-0.000" is shown as "0.000": a field never shows a negative zero.
  bool allZero = true;
  for (QChar ch : text)
    if (ch.isDigit() && ch != QLatin1Char('0')) allZero = false;
  // Only digits are checked, so "-0.000" loses its sign while "-0.001" keeps it.
  if (allZero && text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
  text.replace(QLatin1Char('.'), DecimalSeparator());
  return text;
}

bool TryReadNumber(const QString& text, long double& value) {
  int begin = 0, end = static_cast<int>(text.size());
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // Holds the sign, digits and exponent in ASCII with "." as the point, so strtold never sees the
  // regional separator.
  std::string plain;
  int i = begin;
  if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
    plain.push_back(text[i++].toLatin1());
  int mantissaDigits = 0;
  bool separatorSeen = false;
  for (; i < end; ++i) {
    const QChar ch = text[i];
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
      plain.push_back(ch.toLatin1());
      ++mantissaDigits;
    } else if (ch == DecimalSeparator() && !separatorSeen) {
      plain.push_back('.');
      separatorSeen = true;
    } else {
      break;
    }
  }
  // The mantissa needs at least one digit, so the separator alone or "-" alone fails, while the
  // separator followed by 5 reads as 0.5.
  if (mantissaDigits == 0) return false;
  if (i < end && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
    plain.push_back('e');
    ++i;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
      plain.push_back(text[i++].toLatin1());
    int exponentDigits = 0;
    for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
      plain.push_back(text[i].toLatin1());
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  // Anything after the number fails, e.g. the third part of "1.2.3".
  if (i != end) return false;
  const long double result = std::strtold(plain.c_str(), nullptr);
  // Overflow to infinity is refused, e.g. "1e99999"; value is left untouched on every failure.
  if (std::isinf(result)) return false;
  value = result;
  return true;
}

bool IsNumberBeginning(const QString& text) {
  long double value = 0;
  if (TryReadNumber(text, value)) return true;
  // The reader's grammar with every part allowed to stop short: blanks, a sign, digits with one
  // separator, then "E" or "e" (after a digit) with a sign and digits. Nothing may follow a part
  // that is cut short, and trailing blanks only follow a whole number (handled above).
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  int digits = 0;
  bool separatorSeen = false;
  for (; i < n; ++i) {
    if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
      ++digits;
    else if (text[i] == DecimalSeparator() && !separatorSeen)
      separatorSeen = true;
    else
      break;
  }
  // Reaching the end without a stop means every part so far was allowed, which also accepts empty
  // text.
  if (i == n) return true;
  // The exponent must follow at least one digit, so "e5" fails, and so does the separator followed
  // by "e".
  if (digits == 0 || (text[i] != QLatin1Char('E') && text[i] != QLatin1Char('e'))) return false;
  ++i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  return i == n;  // exponent digits would have made it a number
}

long double ReadNumber(const QString& text) {
  long double value = 0;
  if (!TryReadNumber(text, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}

bool TryReadInteger(const QString& text, int64_t& value) {
  // Unlike the number reader this trims all whitespace; the sign comes before the hex prefix, so
  // "-$10" gives -16.
  QString t = text.trimmed();
  bool negative = false;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    negative = t[0] == QLatin1Char('-');
    t.remove(0, 1);
  }
  int base = 10;
  if (t.startsWith(QLatin1Char('$'))) {
    base = 16;
    t.remove(0, 1);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t.remove(0, 2);
  }
  if (t.isEmpty()) return false;
  for (QChar ch : t)
    if (!(base == 16 ? ch.isLetterOrNumber() : ch.isDigit())) return false;
  bool ok = false;
  const qulonglong magnitude = t.toULongLong(&ok, base);
  // Hexadecimal covers the full 32-bit pattern ($FF000000); decimal the signed range and
  // the unsigned 32-bit range.
  if (!ok || magnitude > 0xFFFFFFFFull) return false;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

int64_t ReadInteger(const QString& text) {
  int64_t value = 0;
  if (!TryReadInteger(text, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return value;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
int64_t RoundHalfEven(long double value) {
  // nearbyint rounds in the current mode, which the program never changes from
  // to-nearest, ties-to-even.
  return static_cast<int64_t>(std::nearbyintl(value));
}

// -2.7 gives -2 and 2.7 gives 2.
int64_t Truncate(long double value) {
  return static_cast<int64_t>(std::truncl(value));
}
