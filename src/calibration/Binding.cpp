#include "calibration/Binding.h"

#include <cmath>
#include <cstdint>

#include "base/NumberText.h"

QString BindingHint(int pointCount) {
  return QStringLiteral("Coordinates Binding by %1 Points").arg(pointCount);
}

QString AffixStartPrompt(int pointCount) {
  return pointCount == 4 ? QStringLiteral("Set Xmin point")
                         : QStringLiteral("Set Xmin and Ymin points");
}

TAffixStep StoreAffixClick(TAffixPoints& points, int pointCount, int affixCount,
                           TAffixPoint click) {
  const auto next = [](const char* prompt) {
    return TAffixStep{true, false, QString::fromLatin1(prompt)};
  };
  const auto complete = [&points, click] {
    points.YMaxPoint = click;
    return TAffixStep{true, true, QString()};
  };
  switch (pointCount * 10 + affixCount) {
    case 20:
      points.XMinPoint = points.YMinPoint = click;
      return next("Set Xmax and Ymax points");
    case 21:
      points.XMaxPoint = click;
      return complete();
    case 30:
      points.XMinPoint = points.YMinPoint = click;
      return next("Set Xmax point");
    case 31:
      points.XMaxPoint = click;
      return next("Set Ymax point");
    case 32:
      return complete();
    case 40:
      points.XMinPoint = click;
      return next("Set Xmax point");
    case 41:
      points.XMaxPoint = click;
      return next("Set Ymin point");
    case 42:
      points.YMinPoint = click;
      return next("Set Ymax point");
    case 43:
      return complete();
    default:
      return TAffixStep{};
  }
}

long double StraighteningAngle(const TAffixPoints& p) {
  // Screen y grows downwards: an X line falling to the right and a Y line whose top leans
  // right both give positive angles, i.e. a clockwise tilt.
  const long double thetaX = std::atan2(static_cast<long double>(p.XMaxPoint.Y - p.XMinPoint.Y),
                                        static_cast<long double>(p.XMaxPoint.X - p.XMinPoint.X));
  const long double thetaY = std::atan2(static_cast<long double>(p.YMaxPoint.X - p.YMinPoint.X),
                                        static_cast<long double>(p.YMinPoint.Y - p.YMaxPoint.Y));
  return (thetaX + thetaY) / 2;
}

namespace {
// Turns (c, d), d counted downwards, counter-clockwise by theta about (cx, cy).
void Turn(long double& c, long double& d, long double cx, long double cy, long double theta) {
  const long double r = std::sqrt((cx - c) * (cx - c) + (cy - d) * (cy - d));
  const long double phi = std::atan2(cy - d, c - cx);  // angle with y upwards
  c = r * std::cos(theta + phi) + cx;
  d = cy - r * std::sin(theta + phi);
}

int ToPixel(int origin, long double offset) {
  return static_cast<int>(origin + RoundHalfEven(offset));
}
}  // namespace

TAffixPoint RotateAffixPoint(TAffixPoint point, long double theta, const TPictureView& view) {
  const TPlotArea& a = view.Area;
  if (view.Width < 1 || view.Height < 1) return point;
  if (view.FitMode) {
    if (a.PW < 1 || a.PH < 1) return point;
    // Picture coordinates from the top-left corner; the picture turns in its own pixels.
    long double c = static_cast<long double>(int64_t{point.X - a.L} * view.Width) / a.PW;
    long double d = static_cast<long double>(int64_t{point.Y - a.T} * view.Height) / a.PH;
    Turn(c, d, view.Width / 2.0L, view.Height / 2.0L, theta);
    return {ToPixel(a.L, c * a.PW / view.Width), ToPixel(a.T, d * a.PH / view.Height)};
  }
  // 1:1: the picture's centre lies where the picture is drawn, from the area's corner less the
  // scroll offsets, which is the centre of the area only when the picture happens to fill it.
  long double c = point.X - a.L;
  long double d = point.Y - a.T;
  Turn(c, d, view.Width / 2.0L - view.ColumnOffset(), view.Height / 2.0L - view.LineOffset(),
       theta);
  return {ToPixel(a.L, c), ToPixel(a.T, d)};
}

TAffixBinding ComputeAffixBinding(const TAffixPoints& points, int pointCount, const TAffixValues& v,
                                  const TPictureView& view, bool rotatePicture) {
  TAffixBinding b;
  b.Points = points;
  b.Straighten = rotatePicture && (pointCount == 3 || pointCount == 4);
  if (b.Straighten) {
    b.Angle = StraighteningAngle(points);
    if (b.Angle != 0)
      for (TAffixPoint* p :
           {&b.Points.XMinPoint, &b.Points.XMaxPoint, &b.Points.YMaxPoint, &b.Points.YMinPoint})
        *p = RotateAffixPoint(*p, b.Angle, view);
  }
  const TAffixPoints& p = b.Points;
  // Checked on the turned points: those are the ones divided by.
  if (p.XMaxPoint.X == p.XMinPoint.X) {
    b.Error = kAffixColumnsError;
    return b;
  }
  if (p.YMinPoint.Y == p.YMaxPoint.Y) {
    b.Error = kAffixRowsError;
    return b;
  }
  const TPlotArea& a = view.Area;
  const long double kx = (v.XMax - v.XMin) / (p.XMaxPoint.X - p.XMinPoint.X);
  b.X.Minimum = v.XMin - kx * (p.XMinPoint.X - a.L);
  b.X.Maximum = v.XMax + kx * (a.L + a.PW - p.XMaxPoint.X);
  const long double ky = (v.YMax - v.YMin) / (p.YMinPoint.Y - p.YMaxPoint.Y);
  b.Y.Minimum = v.YMin - ky * (a.T + a.PH - p.YMinPoint.Y);
  b.Y.Maximum = v.YMax + ky * (p.YMaxPoint.Y - a.T);
  return b;
}
