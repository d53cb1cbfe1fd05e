/*
 * Decimal helpers for axis ranges. SplitDecimal breaks a value into mantissa and exponent through
 * printf-style text; ChooseAxisIncrement and AxisLabelFormat use that split to pick a tick step
 * and a label pattern. AxisRangeError checks limits directly, and its log overload repeats the
 * check on the limits' log10.
 */
#include "calibration/AxisRange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

std::optional<TDecimalSplit> SplitDecimal(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[64];
  // One digit before the point and 14 after make 15 significant digits; 1234.5 gives mantissa
  // 1.2345 and exponent 3. Non-finite values are excluded above, so the 'e' is always present.
  std::snprintf(buffer, sizeof buffer, "%.14Le", value);  // d.dddddddddddddde+x
  char* exponentMark = std::strchr(buffer, 'e');
  *exponentMark = '\0';
  return TDecimalSplit{std::strtold(buffer, nullptr), std::atoi(exponentMark + 1)};
}

namespace {
long double PowerOfTen(int exponent) {
  long double result = 1;
  // Repeated multiplication; a negative exponent takes the reciprocal, so -2 gives 1/100.
  for (int i = 0; i < std::abs(exponent); ++i) result *= 10;
  return exponent < 0 ? 1 / result : result;
}
}  // namespace

long double ChooseAxisIncrement(long double minimum, long double maximum, long double current) {
  // A zero current increment gives n 0, forcing a new one. Range 0..100 with current 10 gives n 10
  // and keeps 10; with current 50, n 2, mantissa 1 gives 10; range 0..500 gives mantissa 5 and
  // 100.
  const long double n = current != 0 ? (maximum - minimum) / current : 0;
  if (n > 4 && n < 20) return current;
  const auto split = SplitDecimal(maximum - minimum);
  if (!split) return current;
  return std::fabs(std::trunc(split->Mantissa)) > 3 ? PowerOfTen(split->Exponent)
                                                    : PowerOfTen(split->Exponent - 1);
}

QString AxisLabelFormat(long double minimum, long double maximum) {
  const auto a = SplitDecimal(minimum);
  const auto b = SplitDecimal(maximum);
  // A limit that cannot be split counts as exponent 0. 0.001 (exponent -3) stays plain; 12345
  // (exponent 4) turns scientific.
  const int ea = a ? std::abs(a->Exponent) : 0;
  const int eb = b ? std::abs(b->Exponent) : 0;
  return std::max(ea, eb) > 3 ? kScientificAxisFormat : kPlainAxisFormat;
}

QString AxisRangeError(long double minimum, long double maximum) {
  // Written as a negation so a NaN limit also fails here.
  if (!(maximum > minimum)) return kMinAxisError;
  constexpr long double kLargest = std::numeric_limits<double>::max();
  if (std::fabs(minimum) > kLargest || std::fabs(maximum) > kLargest ||
      maximum - minimum > kLargest)
    return kAxisRangeTooWideError;
  // About 4,500 distinct 64-bit values across the range at the least: plenty for any plot width.
  constexpr long double kLeastRelativeSpan = 1e-12L;
  // Limits 1e6 and 1e6 + 1e-7 have a span below 1e-6 and are refused as too narrow.
  if (maximum - minimum < kLeastRelativeSpan * std::max(std::fabs(minimum), std::fabs(maximum)))
    return kAxisRangeTooNarrowError;
  return QString();
}

QString AxisRangeError(long double minimum, long double maximum, bool log) {
  if (const QString error = AxisRangeError(minimum, maximum); !error.isEmpty() || !log)
    return error;
  // Only the minimum needs checking: the maximum already lies above it.
  if (!(minimum > 0)) return kLogAxisLimitsError;
  return AxisRangeError(std::log10(minimum), std::log10(maximum));
}
