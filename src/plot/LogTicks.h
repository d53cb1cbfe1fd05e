#pragma once

#include <QString>
#include <vector>

// The ticks of a logarithmic axis over [minimum, maximum] (both above zero) drawn over length
// pixels, labels needing labelSpan pixels each.
struct TLogTicks {
  std::vector<double> Major;  // labelled, with grid lines
  std::vector<double> Minor;  // short ticks only
};

// Decades (10^n) are the major ticks, with minor ticks at 2..9 times each decade; when the
// decades would crowd their labels, only every k-th decade is labelled and the others become
// minor ticks. A range within one decade has the 1..9 multiples of its decade as major ticks.
TLogTicks LogAxisTicks(double minimum, double maximum, int length, int labelSpan);

// A log axis label: the plain number where it is short (0.001 to 10000), else "10" with the
// exponent in superscript digits ("10⁶", "10⁻⁵"), and the plain mantissa form ("2×10⁶") for
// multiples within a decade.
QString LogAxisLabel(double value);
