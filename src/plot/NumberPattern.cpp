/*
 * Formats numbers by a spreadsheet-style pattern for the axis labels. ParsePattern reads the
 * pattern once into a TPattern of digit counts, flags and literal text; FormatNumberPattern lets
 * std::to_chars round the magnitude to the pattern's most decimals, then trims, pads, groups and
 * signs the digits and joins them with the pattern's literals and the regional decimal separator.
 */
#include "plot/NumberPattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/NumberText.h"

QChar ThousandSeparator() {
  return DecimalSeparator() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

namespace {
// MinFrac is the position of the last "0" after the point and MaxFrac counts every digit there:
// "0.0#" gives 1 and 2.
struct TPattern {
  QString Prefix, Infix, Suffix;  // before the digits, after them, after the exponent
  int MinInt = 0, MinFrac = 0, MaxFrac = 0, MinExp = 0;
  bool Grouping = false, Scientific = false, ExpSignAlways = false;
  QChar ExpMark = QLatin1Char('E');
};

TPattern ParsePattern(const QString& text) {
  // The phase only moves forward, so each character is read by where it stands: before any digit,
  // in the integer part, after the point, or after the exponent mark.
  enum { Before, Integer, Fraction, Exponent } phase = Before;
  TPattern p;
  const auto literal = [&](const QString& s) {
    if (phase == Before)
      p.Prefix += s;
    else if (phase == Exponent)
      p.Suffix += s;
    else
      p.Infix += s;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
      const qsizetype close = text.indexOf(ch, i + 1);
      const qsizetype end = close < 0 ? text.size() : close;
      literal(text.mid(i + 1, end - i - 1));
      // The loop's increment then steps past the closing quote; an unclosed quote takes the rest
      // of the pattern as text.
      i = end;
    } else if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
      const bool shown = ch == QLatin1Char('0');
      if (phase == Exponent) {
        // Exponent digits count only until literal text follows them; later ones are text too. A
        // "#" there adds no minimum.
        if (p.Suffix.isEmpty())
          p.MinExp += shown;
        else
          literal(QString(ch));
        continue;
      }
      // A digit after text that followed the mantissa still belongs to it.
      if (phase == Before) phase = Integer;
      if (phase == Integer) {
        p.MinInt += shown;
      } else {
        ++p.MaxFrac;
        if (shown) p.MinFrac = p.MaxFrac;
      }
    } else if (ch == QLatin1Char(',') && phase != Fraction && phase != Exponent) {
      // A comma anywhere in the integer part turns grouping on; its position sets nothing.
      p.Grouping = true;
    } else if (ch == QLatin1Char('.') && phase != Fraction && phase != Exponent) {
      // Only the first point starts the fraction; a later one is literal text.
      phase = Fraction;
    } else if ((ch == QLatin1Char('E') || ch == QLatin1Char('e')) && !p.Scientific &&
               i + 1 < text.size() &&
               (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'))) {
      p.Scientific = true;
      p.ExpMark = ch;
      p.ExpSignAlways = text[i + 1] == QLatin1Char('+');
      phase = Exponent;
      // Skips the sign, which only chooses ExpSignAlways; a mark without a sign after it is plain
      // text.
      ++i;
    } else {
      literal(QString(ch));
    }
  }
  return p;
}

// Grouped by threes from the right.
QString Group(const std::string& digits, QChar separator) {
  QString text;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // E.g. "1234567": separators go before positions 1 and 4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) text += separator;
    text += QLatin1Char(digits[i]);
  }
  return text;
}
}  // namespace

QString FormatNumberPattern(double value, const QString& patternText) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  const TPattern p = ParsePattern(patternText);

  // to_chars rounds correctly, ties to even, and ignores the C locale.
  char buffer[400];
  const double magnitude = std::fabs(value);
  const auto format = p.Scientific ? std::chars_format::scientific : std::chars_format::fixed;
  // The precision means decimals in fixed form and mantissa decimals in scientific form, so both
  // honour MaxFrac.
  char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, p.MaxFrac).ptr;
  int exponent = 0;
  if (char* mark = static_cast<char*>(std::memchr(buffer, 'e', end - buffer))) {
    // to_chars does not end its text with a zero.
    const char* digitsStart = mark + 1 + (mark[1] == '+');
    std::from_chars(digitsStart, end, exponent);
    end = mark;
  }
  std::string digits(buffer, end);
  std::string fraction;
  if (const auto point = digits.find('.'); point != std::string::npos) {
    fraction = digits.substr(point + 1);
    digits.resize(point);
  }
  // Trailing zeros go down to MinFrac: 1.500 with "0.0#" keeps "1.5".
  while (static_cast<int>(fraction.size()) > p.MinFrac && fraction.back() == '0')
    fraction.pop_back();
  // With no required integer digit a lone zero is dropped: 0.5 with "#.##" gives ".5".
  if (digits == "0" && p.MinInt == 0) digits.clear();
  if (static_cast<int>(digits.size()) < p.MinInt) digits.insert(0, p.MinInt - digits.size(), '0');
  // An empty digit string also counts as zero, so -0.0004 with "0.00" prints "0.00" without a
  // sign.
  const bool zero = (digits + fraction).find_first_not_of('0') == std::string::npos;

  QString text;
  if (value < 0 && !zero) text += QLatin1Char('-');
  text += p.Prefix;
  text += p.Grouping ? Group(digits, ThousandSeparator()) : QString::fromLatin1(digits.c_str());
  if (!fraction.empty()) {
    text += DecimalSeparator();
    text += QString::fromLatin1(fraction.c_str());
  }
  text += p.Infix;
  if (p.Scientific) {
    // E.g. 12345 with "0.00E+00": to_chars gives "1.23e+04", printed as "1.23E+04".
    if (zero) exponent = 0;
    text += p.ExpMark;
    if (exponent < 0)
      text += QLatin1Char('-');
    else if (p.ExpSignAlways)
      text += QLatin1Char('+');
    text +=
        QString::number(std::abs(exponent)).rightJustified(std::max(1, p.MinExp), QLatin1Char('0'));
    text += p.Suffix;
  }
  return text;
}
