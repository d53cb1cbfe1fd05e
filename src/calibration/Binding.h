#pragma once

#include <QString>
#include <optional>

#include "calibration/PictureView.h"

// One affixment click in picture coordinates: Column from the left and Row from the bottom, in
// the units the trace gives its points in (column c lies at X = extent's XMin + c * units per
// column, row r at Y = extent's YMin + r * units per row), with fractions where a screen pixel
// covers several picture pixels or part of one.
struct TAffixPoint {
  long double Column = 0, Row = 0;
  friend bool operator==(const TAffixPoint&, const TAffixPoint&) = default;
};

// The reference points of a binding. Only the column of the X points and the row of the Y points
// carry values; the other coordinates measure the picture's tilt.
struct TAffixPoints {
  TAffixPoint XMinPoint, XMaxPoint, YMaxPoint, YMinPoint;
};

// Where a click on the plot lands in the picture: the centre of the picture area under the
// screen pixel, in fit mode and in 1:1 mode (scrolled or not) alike. Nothing when no picture is
// shown.
std::optional<TAffixPoint> PlotClickToPicture(int x, int y, const TPictureView& view);

// The values typed in the affixment dialog.
struct TAffixValues {
  long double XMin = 0, XMax = 10, YMin = 0, YMax = 10;
};

inline const QString kAffixColumnsError =
    QStringLiteral("The affixment points for X must lie on different pixel columns");
inline const QString kAffixRowsError =
    QStringLiteral("The affixment points for Y must lie on different pixel rows");

constexpr long double kDegreesPerRadian = 57.295779513082320877L;

// Points per binding from the mode's image index (0, 1, 2).
constexpr int BindingPointCount(int modeIndex) {
  return modeIndex + 2;
}

// "Coordinates Binding by N Points".
QString BindingHint(int pointCount);

// The prompt shown when a binding starts.
QString AffixStartPrompt(int pointCount);

// What one affixment click did.
struct TAffixStep {
  bool Accepted = false;  // false: the binding has no click with this count; nothing stored
  bool Complete = false;  // the binding's last click: mark it, then apply the binding
  QString NextPrompt;     // the prompt for the next click; empty when complete
};

// Stores click number affixCount (0-based) of a binding by pointCount points. The last click
// also becomes YMaxPoint.
TAffixStep StoreAffixClick(TAffixPoints& points, int pointCount, int affixCount, TAffixPoint click);

// The mean tilt of the X and Y reference lines in radians, measured in picture pixels,
// positive when they are turned clockwise as shown.
long double StraighteningAngle(const TAffixPoints& points);

// Where a point of the picture turned by fromRadians lies once the picture is turned by
// toRadians instead (counter-clockwise as shown; both turns of the same source), as the rotation
// adjustment places it: an unturned picture is the source itself, and a turned one, sampling its
// source at pixel corners, shows the source's pixel at q around
// C + R(angle) * (q + (0.5, 0.5) - C), C = (width div 2, height div 2).
TAffixPoint TurnAffixPoint(TAffixPoint point, long double fromRadians, long double toRadians,
                           int width, int height);

inline const QString kAffixXBackwardsError = QStringLiteral(
    "The Xmax point lies left of the Xmin point: the X axis would run backwards. Click the "
    "points in the order the prompt asks for, or check the values typed.");
inline const QString kAffixYBackwardsError = QStringLiteral(
    "The Ymax point lies below the Ymin point: the Y axis would run backwards. Click the points "
    "in the order the prompt asks for, or check the values typed.");

// The outcome of a binding: either an error text (nothing is to change) or the turn for the
// picture, the turned points and the picture extent (the values at the picture's edges), from
// which the display mode derives the axis limits.
struct TAffixBinding {
  QString Error;
  bool Straighten = false;  // add Angle (in degrees: Angle * kDegreesPerRadian) to the rotation
  long double Angle = 0;
  TAffixPoints Points;
  TExtent Extent;
  bool Ok() const { return Error.isEmpty(); }
};

inline const QString kLogAxisValuesError =
    QStringLiteral("A logarithmic axis needs values above zero");

// Extends the typed values from the reference points to the picture's edges, straightening
// first for 3 or 4 points when rotatePicture is set (the points were clicked on the picture
// turned by currentRadians). Refused with an error: reference points that
// share a column (X) or a row (Y), typed values whose minimum is not below the maximum, points
// that make an axis run backwards, and an extent an axis cannot take. On a logarithmic axis the
// values spread in log10 between the points, and must lie above zero.
TAffixBinding ComputeAffixBinding(const TAffixPoints& points, int pointCount,
                                  const TAffixValues& values, int width, int height,
                                  bool rotatePicture, long double currentRadians = 0,
                                  bool logX = false, bool logY = false);
