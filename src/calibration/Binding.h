#pragma once

#include <QString>

#include "calibration/PictureView.h"

// One affixment click in plot pixels.
struct TAffixPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TAffixPoint&, const TAffixPoint&) = default;
};

// The reference points of a binding. Only the x of the X points and the y of the Y points carry
// values; the other coordinates measure the picture's tilt.
struct TAffixPoints {
  TAffixPoint XMinPoint, XMaxPoint, YMaxPoint, YMinPoint;
};

// The values typed in the affixment dialog.
struct TAffixValues {
  long double XMin = 0, XMax = 10, YMin = 0, YMax = 10;
};

struct TAxisLimits {
  long double Minimum = 0, Maximum = 0;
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

// The mean tilt of the X and Y reference lines in radians, positive when they are turned
// clockwise on screen.
long double StraighteningAngle(const TAffixPoints& points);

// The point turned counter-clockwise on screen by theta about the picture's centre, as the
// picture itself turns; rounded to whole pixels, halves to even. A view without area or picture
// leaves the point as it is.
TAffixPoint RotateAffixPoint(TAffixPoint point, long double theta, const TPictureView& view);

// The outcome of a binding: either an error text (nothing is to change) or the turn for the
// picture, the turned points and the limits at the plot area's edges.
struct TAffixBinding {
  QString Error;
  bool Straighten = false;  // add Angle (in degrees: Angle * kDegreesPerRadian) to the rotation
  long double Angle = 0;
  TAffixPoints Points;
  TAxisLimits X, Y;
  bool Ok() const { return Error.isEmpty(); }
};

// Extrapolates the typed values from the reference points to the edges of the plot area,
// straightening first for 3 or 4 points when rotatePicture is set. Reference points that share a
// column (X) or a row (Y) give an error and no limits.
TAffixBinding ComputeAffixBinding(const TAffixPoints& points, int pointCount,
                                  const TAffixValues& values, const TPictureView& view,
                                  bool rotatePicture);
