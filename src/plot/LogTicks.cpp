/*
 * Builds the tick sets of a logarithmic axis and formats its labels. LogAxisTicks works in decade
 * exponents: it finds the powers of ten inside the range and labels every k-th one so that labels
 * get at least labelSpan pixels, turning the skipped decades and the 2..9 multiples into minor
 * ticks. LogAxisLabel keeps short values plain and writes the rest as powers of ten through
 * Superscript.
 */
#include "plot/LogTicks.h"

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"

namespace {
// Caps the minor ticks; the check runs once per decade, so a decade's multiples can take the list
// a few past it.
constexpr size_t kMostTicks = 400;

QString Superscript(int exponent) {
  static const char16_t kDigits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
  QString text;
  if (exponent < 0) text += QChar(u'⁻');
  const QString digits = QString::number(std::abs(exponent));
  // Each decimal digit's value indexes the superscript table.
  for (const QChar d : digits) text += QChar(kDigits[d.unicode() - '0']);
  return text;
}
}  // namespace

TLogTicks LogAxisTicks(double minimum, double maximum, int length, int labelSpan) {
  TLogTicks ticks;
  // Non-positive, empty, infinite or zero-length ranges give no ticks at all.
  if (!(minimum > 0) || !(maximum > minimum) || !std::isfinite(maximum) || length <= 0)
    return ticks;
  const double lo = std::log10(minimum), hi = std::log10(maximum);
  const auto inside = [&](double v) {
    // The relative slack keeps limits that are exact powers or multiples of ten inside despite log
    // and pow rounding.
    return v >= minimum * (1 - 1e-12) && v <= maximum * (1 + 1e-12);
  };
  const int firstDecade = static_cast<int>(std::floor(lo)),
            lastDecade = static_cast<int>(std::ceil(hi));
  if (lastDecade - firstDecade > 2000) return ticks;  // not a range any plot can show
  std::vector<double> decades;
  for (int n = firstDecade; n <= lastDecade; ++n)
    if (inside(std::pow(10.0, n))) decades.push_back(std::pow(10.0, n));
  // E.g. 2..8: 10⁰ and 10¹ both fall outside, so the majors are 2, 3, …, 8.
  if (decades.empty()) {
    // Within one decade: its multiples are the labelled ticks.
    const double decade = std::pow(10.0, firstDecade);
    for (int m = 1; m <= 10; ++m)
      if (inside(m * decade)) ticks.Major.push_back(m * decade);
    return ticks;
  }
  // Labels a decade apart need labelSpan pixels: label every k-th decade.
  const double pixelsPerDecade = length / std::max(hi - lo, 1e-300);
  const int every =
      std::max(1, static_cast<int>(std::ceil(std::max(1, labelSpan) / pixelsPerDecade)));
  for (int n = firstDecade - 1; n <= lastDecade && ticks.Minor.size() < kMostTicks; ++n) {
    const double decade = std::pow(10.0, n);
    if (inside(decade)) {
      if (n % every == 0)
        ticks.Major.push_back(decade);
      else
        ticks.Minor.push_back(decade);
    }
    // Minor ticks between decades only where a decade has room for them.
    if (pixelsPerDecade >= 30)
      for (int m = 2; m <= 9; ++m)
        if (inside(m * decade)) ticks.Minor.push_back(m * decade);
  }
  // No labelled decade at all (every decade skipped): label the first.
  if (ticks.Major.empty()) ticks.Major.push_back(decades.front());
  return ticks;
}

QString LogAxisLabel(double value) {
  if (!(value > 0)) return FormatGeneral(value, 4, 0);
  if (value >= 1e-3 * (1 - 1e-12) && value <= 1e4 * (1 + 1e-12)) return FormatGeneral(value, 6, 0);
  // The 1e-9 keeps a value such as 1e6, whose log10 can land just below 6, in its own decade.
  const int exponent = static_cast<int>(std::floor(std::log10(value) + 1e-9));
  const double mantissa = value / std::pow(10.0, exponent);
  const long long rounded = std::llround(mantissa);
  const QString power = QStringLiteral("10") + Superscript(exponent);
  // A mantissa rounding to 1 or less gives the bare power, e.g. 1e6 → "10⁶"; 2e6 gives "2×10⁶".
  if (rounded <= 1) return power;
  return QString::number(rounded) + QChar(u'×') + power;
}
