#include "plot/Chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "plot/LogTicks.h"
#include "plot/NumberPattern.h"

namespace {
constexpr int kTickLength = 4;
constexpr int kMinorTicks = 4;
constexpr int kMarkerRadius = 4;
constexpr int kHitDistance = 3;
constexpr size_t kMostTicks = 200;

// A step of 1, 2 or 5 times a power of ten at least as large as rough.
double NiceStep(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough) return m * power;
  return 10 * power;
}

double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a;
  const double length2 = QPointF::dotProduct(ab, ab);
  const double t =
      length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
  const QPointF nearest = a + t * ab;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}
}  // namespace

void DrawSeriesLine(QPainter& painter, const QPolygon& line) {
  // A wide line is outlined as one shape, whose filling costs about the square of its points
  // when the line crosses itself (a trace through paper noise zigzags thousands of times). Runs
  // of a few points each keep the cost linear; a run's joins look as in one line, and the
  // runs meet at shared points. A series of one run is drawn exactly as one line.
  const int count = static_cast<int>(line.size());
  for (int first = 0; first < count - 1; first += kSeriesRunPoints - 1)
    painter.drawPolyline(line.constData() + first, std::min(kSeriesRunPoints, count - first));
  if (count == 1) painter.drawPolyline(line);
}

TChart::TChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Chart"));
  setMouseTracking(true);
  setMinimumSize(60, 60);
  srData.SeriesColor = clRed;
}

void TChart::SetTitle(const QString& title) {
  FTitle = title;
  update();
}

std::vector<double> TChart::Ticks(const TChartAxis& axis, int length, int labelSpan) const {
  const double range = axis.Maximum - axis.Minimum;
  std::vector<double> ticks;
  if (!(range > 0) || length <= 0) return ticks;
  double step = axis.Increment;
  const int fitting = std::max(1, length / std::max(1, labelSpan));
  if (!(step > 0) || range / step > static_cast<double>(kMostTicks)) {
    step = NiceStep(range / fitting);
  } else if (range / step > fitting) {
    // A fixed increment whose labels would run into each other is used in multiples.
    step *= std::ceil(range / step / fitting);
  }
  const double first = std::ceil(axis.Minimum / step - 1e-9) * step;
  for (double v = first; v <= axis.Maximum + step * 1e-9 && ticks.size() < kMostTicks;
       v = first + step * static_cast<double>(ticks.size())) {
    const double tick = std::fabs(v) < step * 1e-12 ? 0 : v;
    // Values too large for the step to change them would repeat the same tick.
    if (!ticks.empty() && !(tick > ticks.back())) break;
    ticks.push_back(tick);
  }
  return ticks;
}

QString TChart::AxisLabel(bool xAxis, double value) const {
  const TChartAxis& axis = xAxis ? BottomAxis : LeftAxis;
  if (axis.Log) return LogAxisLabel(value);
  return FormatNumberPattern(value, axis.AxisValuesFormat);
}

TChart::Layout TChart::ComputeLayout() const {
  const QFontMetrics metrics = fontMetrics();
  const int marginX = width() / 100, marginY = height() / 100;
  const int titleHeight = metrics.height() + 4;
  const int bottomLabels = kTickLength + metrics.height() + 2;
  // Room for labels is fixed by the font, not by the labels of the moment: the plot area, and
  // so the mapping between pixels and values, changes only when the plot changes size.
  const int labelRoom = std::max(metrics.horizontalAdvance(QStringLiteral("-888,888.888")),
                                 metrics.horizontalAdvance(QStringLiteral("-8.888 x10 E-888")));
  Layout layout;
  TPlotArea& a = layout.area;
  a.L = marginX + labelRoom + kTickLength + 4;
  a.T = marginY + titleHeight;
  a.PW = std::max(0, width() - a.L - marginX - labelRoom / 2);
  a.PH = std::max(0, height() - a.T - marginY - bottomLabels);
  if (LeftAxis.Log) {
    const TLogTicks t =
        LogAxisTicks(LeftAxis.Minimum, LeftAxis.Maximum, a.PH, metrics.height() * 2);
    layout.yTicks = t.Major;
    layout.yMinor = t.Minor;
  } else {
    layout.yTicks = Ticks(LeftAxis, a.PH, metrics.height() * 2);
  }
  int xLabelWidth = metrics.horizontalAdvance(AxisLabel(true, BottomAxis.Minimum));
  xLabelWidth =
      std::max(xLabelWidth, metrics.horizontalAdvance(AxisLabel(true, BottomAxis.Maximum)));
  if (BottomAxis.Log) {
    const TLogTicks t =
        LogAxisTicks(BottomAxis.Minimum, BottomAxis.Maximum, a.PW, xLabelWidth * 3 / 2 + 8);
    layout.xTicks = t.Major;
    layout.xMinor = t.Minor;
  } else {
    layout.xTicks = Ticks(BottomAxis, a.PW, xLabelWidth * 3 / 2 + 8);
  }
  return layout;
}

TPlotArea TChart::PlotArea() const {
  return ComputeLayout().area;
}

std::vector<double> TChart::MajorTicks(bool xAxis) const {
  const Layout layout = ComputeLayout();
  return xAxis ? layout.xTicks : layout.yTicks;
}

int TChart::XToPixel(long double x) const {
  return ValueToPlotX(x, BottomAxis.Minimum, BottomAxis.Maximum, PlotArea(), BottomAxis.Log);
}
int TChart::YToPixel(long double y) const {
  return ValueToPlotY(y, LeftAxis.Minimum, LeftAxis.Maximum, PlotArea(), LeftAxis.Log);
}
long double TChart::PixelToX(int px) const {
  return PlotXToValue(px, BottomAxis.Minimum, BottomAxis.Maximum, PlotArea(), BottomAxis.Log);
}
long double TChart::PixelToY(int py) const {
  return PlotYToValue(py, LeftAxis.Minimum, LeftAxis.Maximum, PlotArea(), LeftAxis.Log);
}

QRect TChart::RegionRect() const {
  const TPlotRect r = RegionPlotRect(srRegion, BottomAxis, LeftAxis, PlotArea());
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}

TChartSeries TChart::SeriesAt(const QPoint& pos, int* index) const {
  const TPlotArea area = PlotArea();
  auto at = [&](double x, double y) {
    return QPointF(ValueToPlotX(x, BottomAxis.Minimum, BottomAxis.Maximum, area, BottomAxis.Log),
                   ValueToPlotY(y, LeftAxis.Minimum, LeftAxis.Maximum, area, LeftAxis.Log));
  };
  const QPointF p(pos);
  if (AxisMarkersVisible)
    for (size_t i = 0; i < srAxis.size(); ++i)
      if (QLineF(p, at(srAxis[i].X, srAxis[i].Y)).length() <= kMarkerRadius + 1) {
        if (index) *index = static_cast<int>(i);
        return TChartSeries::Axis;
      }
  if (srData.Active) {
    for (size_t i = 0; i < srData.Count(); ++i) {
      const QPointF a = at(srData[i].X, srData[i].Y);
      const bool onMarker = srData.PointsVisible && QLineF(p, a).length() <= kMarkerRadius + 1;
      const bool onLine =
          i + 1 < srData.Count() &&
          DistanceToSegment(p, a, at(srData[i + 1].X, srData[i + 1].Y)) <= kHitDistance;
      if (onMarker || onLine) {
        if (index) *index = static_cast<int>(i);
        return TChartSeries::Data;
      }
    }
  }
  if (RegionActive) {
    const QRect r = RegionRect();
    const bool inside =
        r.adjusted(-kHitDistance, -kHitDistance, kHitDistance, kHitDistance).contains(pos);
    const bool inner =
        r.adjusted(kHitDistance, kHitDistance, -kHitDistance, -kHitDistance).contains(pos);
    if (inside && (!inner || RegionHatched)) {
      if (index) *index = -1;
      return TChartSeries::Region;
    }
  }
  return TChartSeries::None;
}

void TChart::Render(QPainter& painter) const {
  const Layout layout = ComputeLayout();
  const TPlotArea& a = layout.area;
  const QRect area(a.L, a.T, a.PW, a.PH);
  painter.fillRect(rect(), Qt::white);

  if (!BackImage.isNull() && a.PW > 0 && a.PH > 0) {
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (StretchBackImage)
      painter.drawImage(area, BackImage);
    else
      painter.drawImage(QPoint(a.L, a.T), BackImage);
    painter.restore();
  }

  const QFontMetrics metrics = fontMetrics();
  // Grid lines and ticks.
  auto xPixel = [&](double v) {
    return ValueToPlotX(v, BottomAxis.Minimum, BottomAxis.Maximum, a, BottomAxis.Log);
  };
  auto yPixel = [&](double v) {
    return ValueToPlotY(v, LeftAxis.Minimum, LeftAxis.Maximum, a, LeftAxis.Log);
  };
  painter.setPen(QPen(ToQColor(BottomAxis.GridColor), 1, Qt::DotLine));
  for (double v : layout.xTicks) painter.drawLine(xPixel(v), a.T, xPixel(v), a.T + a.PH);
  painter.setPen(QPen(ToQColor(LeftAxis.GridColor), 1, Qt::DotLine));
  for (double v : layout.yTicks) painter.drawLine(a.L, yPixel(v), a.L + a.PW, yPixel(v));
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  auto minorTicks = [&](const std::vector<double>& ticks, bool x) {
    const TChartAxis& scale = x ? BottomAxis : LeftAxis;
    if (scale.Log) {
      for (double v : x ? layout.xMinor : layout.yMinor) {
        if (x)
          painter.drawLine(xPixel(v), a.T + a.PH, xPixel(v), a.T + a.PH + kTickLength / 2);
        else
          painter.drawLine(a.L - kTickLength / 2, yPixel(v), a.L, yPixel(v));
      }
      return;
    }
    if (ticks.size() < 2) return;
    const double step = ticks[1] - ticks[0];
    const TChartAxis& axis = x ? BottomAxis : LeftAxis;
    // Counted from the ticks, never summed: a step too small for the values' size would not
    // move a sum.
    for (size_t k = 0; k <= ticks.size(); ++k) {
      const double major = k == 0 ? ticks.front() - step : ticks[k - 1];
      for (int m = 1; m <= kMinorTicks; ++m) {
        const double v = major + step * m / (kMinorTicks + 1);
        if (v < axis.Minimum || v > axis.Maximum) continue;
        if (x)
          painter.drawLine(xPixel(v), a.T + a.PH, xPixel(v), a.T + a.PH + kTickLength / 2);
        else
          painter.drawLine(a.L - kTickLength / 2, yPixel(v), a.L, yPixel(v));
      }
    }
  };
  minorTicks(layout.xTicks, true);
  minorTicks(layout.yTicks, false);
  for (double v : layout.xTicks) {
    const int x = xPixel(v);
    painter.drawLine(x, a.T + a.PH, x, a.T + a.PH + kTickLength);
    const QString text = AxisLabel(true, v);
    const int w = metrics.horizontalAdvance(text);
    painter.drawText(x - w / 2, a.T + a.PH + kTickLength + metrics.ascent() + 1, text);
  }
  for (double v : layout.yTicks) {
    const int y = yPixel(v);
    painter.drawLine(a.L - kTickLength, y, a.L, y);
    const QString text = AxisLabel(false, v);
    painter.drawText(a.L - kTickLength - 2 - metrics.horizontalAdvance(text),
                     y + metrics.ascent() / 2 - 1, text);
  }
  painter.drawText(QRect(0, height() / 100, width(), metrics.height() + 2), Qt::AlignHCenter,
                   FTitle);

  painter.save();
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (srData.Active && srData.Visible && !srData.IsEmpty()) {
    QPolygon line;
    for (const auto& p : srData.Points()) line << QPoint(xPixel(p.X), yPixel(p.Y));
    if (srData.LineWidth > 0) {
      painter.setPen(QPen(ToQColor(srData.SeriesColor), srData.LineWidth));
      DrawSeriesLine(painter, line);
    }
    for (size_t i = 0; i < srData.Count(); ++i) {
      // Points filled in across a gap are hollow, and shown in every method: the user sees
      // where the trace found nothing.
      if (srData[i].Filled) {
        painter.setPen(
            QPen(ToQColor(srData.PointsVisible ? srData[i].Color : srData.SeriesColor), 1));
        painter.setBrush(Qt::NoBrush);
      } else if (srData.PointsVisible) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(ToQColor(srData[i].Color));
      } else {
        continue;
      }
      painter.drawEllipse(line[static_cast<int>(i)], kMarkerRadius, kMarkerRadius);
    }
  }
  if (AxisMarkersVisible) {
    for (const TAxisMarker& m : srAxis) {
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(ToQColor(m.Color));
      painter.drawEllipse(QPoint(xPixel(m.X), yPixel(m.Y)), kMarkerRadius, kMarkerRadius);
    }
  }
  if (RegionActive) {
    // Inverting the pixels under the outline (and the hatch lines) keeps them visible on any
    // picture. The hatch is drawn as lines: a pattern brush in this mode would invert the whole
    // rectangle.
    const QRect r = RegionRect();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setBrush(Qt::NoBrush);
    if (RegionHatched) {
      painter.save();
      painter.setClipRect(r.adjusted(1, 1, -1, -1), Qt::IntersectClip);
      painter.setPen(QPen(Qt::white, 1));
      constexpr int kHatchSpacing = 8;
      // Lines rising from lower left to upper right.
      for (int offset = -r.height(); offset < r.width(); offset += kHatchSpacing)
        painter.drawLine(r.left() + offset, r.bottom(), r.left() + offset + r.height(), r.top());
      painter.restore();
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(r);
  }
  painter.restore();
  if (!RubberBand.isNull()) {
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(RubberBand);
    painter.restore();
  }
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Render(painter);
}

void TChart::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
  int index = -1;
  const TChartSeries hit = SeriesAt(pos, &index);
  if (hit != TChartSeries::None) {
    if (OnClickSeries)
      OnClickSeries(hit, index, event->button(), event->modifiers(), pos.x(), pos.y());
  } else if (OnClickBackground) {
    OnClickBackground(event->button(), event->modifiers(), pos.x(), pos.y());
  }
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TChart::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click arrives only as this event: it is a press like any
  // other (a quick second point, a quick second delete), then the double click.
  mousePressEvent(event);
  if (OnDblClick) OnDblClick();
}

void TChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}
