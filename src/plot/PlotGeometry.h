#pragma once

#include <cmath>
#include <cstdint>

// The rectangle inside the axes, in plot pixels.
struct TPlotArea {
  int L = 0, T = 0, PW = 0, PH = 0;
};

// Data values at the picture's left, right, bottom and top edges.
struct TExtent {
  long double XMin = 0, XMax = 10, YMin = -3, YMax = 3;
};

struct TViewRange {
  long double XMin, XMax, YMin, YMax;
  bool LogX = false, LogY = false;  // logarithmic axes
};

// Logarithmic axes map values to pixels through log10 of the value (its "scale value"): equal
// distances on the plot are equal ratios. Linear axes map the value itself.
inline long double ToScale(long double value, bool log) {
  return log ? std::log10(value) : value;
}
inline long double FromScale(long double scaled, bool log) {
  return log ? std::pow(10.0L, scaled) : scaled;
}
// The extent with each edge value as its scale value (log10 on a logarithmic axis).
TExtent ExtentToScale(const TExtent& extent, bool logX, bool logY);
TExtent ExtentFromScale(const TExtent& scaled, bool logX, bool logY);

// The data value of picture column c (row r from the bottom): the extent's edge values spread
// linearly over the pixels in scale values. Linear axes give exactly XMin + c * (XMax - XMin) / W.
long double ColumnToX(const TExtent& extent, long double column, int width, bool log);
long double RowToY(const TExtent& extent, long double row, int height, bool log);

// Axis value to plot pixel: start + round(offset * length / range) (y counts from the bottom
// edge upwards). The quotient is held as a 64-bit float before rounding half to even; a zero
// range or a quotient too large for 32 bits gives the axis centre.
// On a logarithmic axis the offsets are those of the log10 values; a value at or below zero,
// which such an axis cannot show, lies far off the area's low end.
int ValueToPlotX(long double x, double minimum, double maximum, const TPlotArea& area,
                 bool log = false);
int ValueToPlotY(long double y, double minimum, double maximum, const TPlotArea& area,
                 bool log = false);
// Plot pixel to axis value, unrounded; 0 when the area has no width (height).
long double PlotXToValue(int px, double minimum, double maximum, const TPlotArea& area,
                         bool log = false);
long double PlotYToValue(int py, double minimum, double maximum, const TPlotArea& area,
                         bool log = false);

// Units per picture pixel.
inline long double XUnitsPerPixel(const TExtent& e, int width) {
  return (e.XMax - e.XMin) / width;
}
inline long double YUnitsPerPixel(const TExtent& e, int height) {
  return (e.YMax - e.YMin) / height;
}

// The view of the 1:1 mode: PW x PH picture pixels' worth of data, starting at the scroll
// positions (hp: first column shown; vp: first line shown, counted from the top) when the
// picture is larger than the area, else with the picture at the area's left and top edges.
TViewRange OneToOneView(const TExtent& extent, int width, int height, const TPlotArea& area, int hp,
                        int vp, bool logX = false, bool logY = false);

// The picture extent that puts the given axis limits on the view in 1:1 mode, the hidden part
// of the picture shared by the scroll position (P of Pmax; Q of Qmax counted from the top).
// Linear: on a logarithmic axis pass and take scale values (ToScale, FromScale).
long double OneToOneExtentXMin(long double minimum, long double maximum, int width, int plotWidth,
                               int position, int positionMax);
long double OneToOneExtentXMax(long double minimum, long double maximum, int width, int plotWidth,
                               int position, int positionMax);
long double OneToOneExtentYMin(long double minimum, long double maximum, int height, int plotHeight,
                               int position, int positionMax);
long double OneToOneExtentYMax(long double minimum, long double maximum, int height, int plotHeight,
                               int position, int positionMax);

// Picture column and row (row from the bottom) under a plot pixel in fit mode, as tracing
// takes them: round((px - L) * W / PW) and H - round((py - T) * H / PH), ties to even.
int FitPlotToColumn(int px, int width, const TPlotArea& area);
int FitPlotToRow(int py, int height, const TPlotArea& area);
