/*
 * Maps between data values, plot pixels and picture columns and rows. Logarithmic axes reuse the
 * linear maps on log10 values (ToScale and FromScale convert extents), values that cannot be shown
 * fall outside the area, and pixel results are rounded half to even and held within int.
 * OneToOneView and the OneToOneExtent functions turn a scroll position into the value range that
 * shows the picture pixel for pixel, and the Fit functions turn plot pixels into picture columns
 * and rows when it is stretched.
 */
#include "plot/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/NumberText.h"

namespace {
constexpr double kLargestOffset = 2147483647.0;

// ok tells the caller whether the result is usable; on a zero range, a non-finite quotient or one
// beyond int the centre comes back with ok false.
int MapToPixel(long double offset, double range, int length, int centre, bool& ok) {
  ok = false;
  if (range == 0) return centre;
  const double quotient = static_cast<double>(offset * length / range);
  if (!std::isfinite(quotient) || std::fabs(quotient) >= kLargestOffset) return centre;
  ok = true;
  return static_cast<int>(RoundHalfEven(quotient));
}
}  // namespace

namespace {
// Pixel sums far off screen are held within int rather than wrapping.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
}  // namespace

TExtent ExtentToScale(const TExtent& e, bool logX, bool logY) {
  return {ToScale(e.XMin, logX), ToScale(e.XMax, logX), ToScale(e.YMin, logY),
          ToScale(e.YMax, logY)};
}

TExtent ExtentFromScale(const TExtent& e, bool logX, bool logY) {
  return {FromScale(e.XMin, logX), FromScale(e.XMax, logX), FromScale(e.YMin, logY),
          FromScale(e.YMax, logY)};
}

long double ColumnToX(const TExtent& e, long double column, int width, bool log) {
  // On a log axis the step is taken in log10 values and converted back, so equal columns are equal
  // ratios.
  if (!log) return e.XMin + column * XUnitsPerPixel(e, width);
  const TExtent s = ExtentToScale(e, true, false);
  return FromScale(s.XMin + column * XUnitsPerPixel(s, width), true);
}

long double RowToY(const TExtent& e, long double row, int height, bool log) {
  // Rows count from the bottom: row r lies (H - r) rows below the top edge.
  if (!log) return e.YMax - (height - row) * YUnitsPerPixel(e, height);
  const TExtent s = ExtentToScale(e, false, true);
  return FromScale(s.YMax - (height - row) * YUnitsPerPixel(s, height), true);
}

namespace {
// Where values a logarithmic axis cannot show are drawn: far beyond the low end, clipped away.
constexpr int kBeyondTheArea = 100000;
}  // namespace

int ValueToPlotX(long double x, double minimum, double maximum, const TPlotArea& area, bool log) {
  if (log) {
    // Zero and negative values have no log, so they land far left of the area, where clipping
    // hides them.
    if (!(x > 0)) return area.L - kBeyondTheArea;
    // The recursive call uses the linear branch on exponents.
    return ValueToPlotX(std::log10(x), static_cast<double>(std::log10(minimum)),
                        static_cast<double>(std::log10(maximum)), area);
  }
  bool ok = false;
  // E.g. x = 5 on 0..10 with L = 20 and PW = 200: offset 100, pixel 120. An unusable offset puts
  // the point at the area's middle.
  const int offset = MapToPixel(x - minimum, maximum - minimum, area.PW, 0, ok);
  return ok ? ClampToInt(int64_t{area.L} + offset) : area.L + area.PW / 2;
}

int ValueToPlotY(long double y, double minimum, double maximum, const TPlotArea& area, bool log) {
  if (log) {
    if (!(y > 0)) return area.T + area.PH + kBeyondTheArea;
    return ValueToPlotY(std::log10(y), static_cast<double>(std::log10(minimum)),
                        static_cast<double>(std::log10(maximum)), area);
  }
  bool ok = false;
  const int offset = MapToPixel(y - minimum, maximum - minimum, area.PH, 0, ok);
  // Pixel rows grow downwards, so the offset is taken from the bottom edge and the minimum lands
  // at T + PH.
  return ok ? ClampToInt(int64_t{area.T} + area.PH - offset) : area.T + area.PH / 2;
}

long double PlotXToValue(int px, double minimum, double maximum, const TPlotArea& area, bool log) {
  if (log)
    return FromScale(PlotXToValue(px, static_cast<double>(std::log10(minimum)),
                                  static_cast<double>(std::log10(maximum)), area),
                     true);
  // An area without width maps every pixel to 0.
  if (area.PW < 1) return 0;
  return minimum + static_cast<long double>(px - area.L) *
                       (static_cast<long double>(maximum) - minimum) / area.PW;
}

long double PlotYToValue(int py, double minimum, double maximum, const TPlotArea& area, bool log) {
  if (log)
    return FromScale(PlotYToValue(py, static_cast<double>(std::log10(minimum)),
                                  static_cast<double>(std::log10(maximum)), area),
                     true);
  if (area.PH < 1) return 0;
  // The inverse of ValueToPlotY: the top pixel row gives maximum.
  return maximum - static_cast<long double>(py - area.T) *
                       (static_cast<long double>(maximum) - minimum) / area.PH;
}

TViewRange OneToOneView(const TExtent& extent, int width, int height, const TPlotArea& area, int hp,
                        int vp, bool logX, bool logY) {
  // Log axes solve the same problem on log10 values and convert each limit back.
  if (logX || logY) {
    const TViewRange s =
        OneToOneView(ExtentToScale(extent, logX, logY), width, height, area, hp, vp);
    return {FromScale(s.XMin, logX),
            FromScale(s.XMax, logX),
            FromScale(s.YMin, logY),
            FromScale(s.YMax, logY),
            logX,
            logY};
  }
  const TExtent& e = extent;
  const long double sx = XUnitsPerPixel(e, width);
  const long double sy = YUnitsPerPixel(e, height);
  TViewRange v{};
  if (width > area.PW) {
    const int hmax = width - area.PW;
    // The picture is wider than the area: hp columns' worth is cut on the left and hmax − hp on
    // the right. E.g. width 1000, PW 600, hp 100: hmax 400, so 100 are cut on the left and 300 on
    // the right.
    v.XMin = e.XMin + sx * hp;
    v.XMax = e.XMax - sx * (hmax - hp);
  } else {
    v.XMin = e.XMin;
    // A narrower picture keeps its left edge at the area's left edge; the empty columns to its
    // right extend XMax.
    v.XMax = e.XMax + sx * (area.PW - width);
  }
  if (height > area.PH) {
    const int vmax = height - area.PH;
    // The vertical position counts from the top, so vp lowers YMax and the rest of the hidden rows
    // raise YMin.
    v.YMin = e.YMin + sy * (vmax - vp);
    v.YMax = e.YMax - sy * vp;
  } else {
    // A shorter picture stays at the top; the empty rows below it extend YMin downwards.
    v.YMin = e.YMin - sy * (area.PH - height);
    v.YMax = e.YMax;
  }
  return v;
}

namespace {
// The hidden part of the picture as a share of the plot: 1500 on 1000 gives 0.5.
long double HiddenFactor(int size, int plotSize) {
  return static_cast<long double>(size) / plotSize - 1;
}
long double Fraction(int position, int positionMax) {
  // No scroll range means position 0.
  return positionMax == 0 ? 0 : static_cast<long double>(position) / positionMax;
}
}  // namespace

long double OneToOneExtentXMin(long double minimum, long double maximum, int width, int plotWidth,
                               int position, int positionMax) {
  // The left edge moves out by the share scrolled past. E.g. 0..10, factor 0.5, position 50 of
  // 100: XMin −2.5 and XMax 12.5.
  return minimum -
         HiddenFactor(width, plotWidth) * (maximum - minimum) * Fraction(position, positionMax);
}

long double OneToOneExtentXMax(long double minimum, long double maximum, int width, int plotWidth,
                               int position, int positionMax) {
  return maximum + HiddenFactor(width, plotWidth) * (maximum - minimum) *
                       (1 - Fraction(position, positionMax));
}

long double OneToOneExtentYMin(long double minimum, long double maximum, int height, int plotHeight,
                               int position, int positionMax) {
  // Rows scroll from the top, so the part below the view is the share not yet scrolled past.
  return minimum - HiddenFactor(height, plotHeight) * (maximum - minimum) *
                       (1 - Fraction(position, positionMax));
}

long double OneToOneExtentYMax(long double minimum, long double maximum, int height, int plotHeight,
                               int position, int positionMax) {
  return maximum +
         HiddenFactor(height, plotHeight) * (maximum - minimum) * Fraction(position, positionMax);
}

int FitPlotToColumn(int px, int width, const TPlotArea& area) {
  if (area.PW < 1) return 0;
  // E.g. PW 500, width 1000, px − L = 250: column 500, ties rounded to even.
  return static_cast<int>(RoundHalfEven(static_cast<long double>(px - area.L) * width / area.PW));
}

int FitPlotToRow(int py, int height, const TPlotArea& area) {
  if (area.PH < 1) return 0;
  // Picture rows count from the bottom, so the scaled offset from the top is taken from height.
  return height -
         static_cast<int>(RoundHalfEven(static_cast<long double>(py - area.T) * height / area.PH));
}
