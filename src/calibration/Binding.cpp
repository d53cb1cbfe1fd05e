#include "calibration/Binding.h"

#include <cmath>
#include <cstdint>

#include "base/NumberText.h"
#include "calibration/AxisRange.h"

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

std::optional<TAffixPoint> PlotClickToPicture(int x, int y, const TPictureView& view) {
  const TPlotArea& a = view.Area;
  if (view.Width < 1 || view.Height < 1) return std::nullopt;
  // Picture coordinates of the screen pixel's centre, from the picture's left and top edges.
  long double left, top;
  if (view.FitMode) {
    if (a.PW < 1 || a.PH < 1) return std::nullopt;
    left = (x - a.L + 0.5L) * view.Width / a.PW;
    top = (y - a.T + 0.5L) * view.Height / a.PH;
  } else {
    left = x - a.L + view.ColumnOffset() + 0.5L;
    top = y - a.T + view.LineOffset() + 0.5L;
  }
  // Column c covers [c, c + 1) from the left edge; row r covers [r, r + 1) from the bottom edge.
  // A point's column (row) is its distance from that edge less the half pixel to the centre.
  return TAffixPoint{left - 0.5L, view.Height - top - 0.5L};
}

long double StraighteningAngle(const TAffixPoints& p) {
  // Rows count upwards: an X line falling to the right and a Y line whose top leans right both
  // give positive angles, i.e. a clockwise tilt.
  const long double thetaX =
      std::atan2(p.XMinPoint.Row - p.XMaxPoint.Row, p.XMaxPoint.Column - p.XMinPoint.Column);
  const long double thetaY =
      std::atan2(p.YMaxPoint.Column - p.YMinPoint.Column, p.YMaxPoint.Row - p.YMinPoint.Row);
  return (thetaX + thetaY) / 2;
}

namespace {
TAffixPoint Turn(TAffixPoint p, long double theta, long double cx, long double cy) {
  const long double dc = p.Column - cx, dr = p.Row - cy;
  const long double c = std::cos(theta), s = std::sin(theta);
  return {cx + c * dc - s * dr, cy + s * dc + c * dr};
}
}  // namespace

TAffixPoint TurnAffixPoint(TAffixPoint point, long double fromRadians, long double toRadians,
                           int width, int height) {
  const long double cx = width / 2, cy = height / 2;
  // Back to the source first: the turned picture's sampling shifts its content by half a pixel.
  TAffixPoint source = point;
  if (fromRadians != 0) {
    source = Turn(point, -fromRadians, cx, cy);
    source.Column -= 0.5L;
    source.Row -= 0.5L;
  }
  if (toRadians == 0) return source;
  return Turn({source.Column + 0.5L, source.Row + 0.5L}, toRadians, cx, cy);
}

TAffixBinding ComputeAffixBinding(const TAffixPoints& points, int pointCount, const TAffixValues& v,
                                  int width, int height, bool rotatePicture,
                                  long double currentRadians, bool logX, bool logY) {
  TAffixBinding b;
  b.Points = points;
  b.Straighten = rotatePicture && (pointCount == 3 || pointCount == 4);
  if (b.Straighten) {
    b.Angle = StraighteningAngle(points);
    if (b.Angle != 0)
      for (TAffixPoint* p :
           {&b.Points.XMinPoint, &b.Points.XMaxPoint, &b.Points.YMaxPoint, &b.Points.YMinPoint})
        *p = TurnAffixPoint(*p, currentRadians, currentRadians + b.Angle, width, height);
  }
  const TAffixPoints& p = b.Points;
  // Checked on the turned points: those are the ones divided by. Points closer than this are
  // one point turned by rounding, not two clicks.
  constexpr long double kSamePlace = 1e-6L;
  const long double columns = p.XMaxPoint.Column - p.XMinPoint.Column;
  const long double rows = p.YMaxPoint.Row - p.YMinPoint.Row;
  if (std::fabs(columns) < kSamePlace) {
    b.Error = kAffixColumnsError;
    return b;
  }
  if (std::fabs(rows) < kSamePlace) {
    b.Error = kAffixRowsError;
    return b;
  }
  if (!(v.XMax > v.XMin) || !(v.YMax > v.YMin)) {
    b.Error = kMinAxisError;
    return b;
  }
  if ((logX && !(v.XMin > 0)) || (logY && !(v.YMin > 0))) {
    b.Error = kLogAxisValuesError;
    return b;
  }
  if (columns < 0) {
    b.Error = kAffixXBackwardsError;
    return b;
  }
  if (rows < 0) {
    b.Error = kAffixYBackwardsError;
    return b;
  }
  // In scale values (log10 on a logarithmic axis) the values spread linearly over the pixels.
  const long double xMin = ToScale(v.XMin, logX), xMax = ToScale(v.XMax, logX);
  const long double yMin = ToScale(v.YMin, logY), yMax = ToScale(v.YMax, logY);
  TExtent s;
  const long double kx = (xMax - xMin) / columns;
  s.XMin = xMin - kx * p.XMinPoint.Column;
  s.XMax = s.XMin + kx * width;
  const long double ky = (yMax - yMin) / rows;
  s.YMin = yMin - ky * p.YMinPoint.Row;
  s.YMax = s.YMin + ky * height;
  for (const bool x : {true, false}) {
    const QString error = x ? AxisRangeError(s.XMin, s.XMax) : AxisRangeError(s.YMin, s.YMax);
    if (!error.isEmpty()) {
      b.Error = error;
      return b;
    }
  }
  b.Extent = ExtentFromScale(s, logX, logY);
  for (const bool x : {true, false}) {
    const QString error = x ? AxisRangeError(b.Extent.XMin, b.Extent.XMax)
                            : AxisRangeError(b.Extent.YMin, b.Extent.YMax);
    if (!error.isEmpty()) {
      b.Error = error;
      return b;
    }
  }
  return b;
}
