#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "calibration/Region.h"
#include "output/PointList.h"
#include "plot/ChartAxis.h"
#include "plot/PlotGeometry.h"

class QPainter;
class QPolygon;

// Points per run of a series' line (see DrawSeriesLine).
constexpr int kSeriesRunPoints = 16;

// Draws a series' line with the painter's pen, in runs of kSeriesRunPoints points that share
// their end points: the cost grows linearly with the points however the line crosses itself.
void DrawSeriesLine(QPainter& painter, const QPolygon& line);

enum class TChartSeries { None, Data, Axis, Region };

// An affixment marker of srAxis, in data values.
struct TAxisMarker {
  double X = 0;
  double Y = 0;
  QString Label;
  TColor Color = clGreen;
};

// The plot: a plot area inside 1 % margins with a title line above it, two linear axes with
// grid lines, labels and 4 minor ticks, the picture behind the plot area (stretched by nearest
// pixel or unscaled from the area's top-left corner), and three series over it: the digitized
// points, the affixment markers and the region rectangle (outlined by inverting the pixels).
class TChart : public QWidget {
  Q_OBJECT
 public:
  explicit TChart(QWidget* parent = nullptr);

  TChartAxis BottomAxis;
  TChartAxis LeftAxis{-3, 3};
  TPointSeries srData;
  std::vector<TAxisMarker> srAxis;
  bool AxisMarkersVisible = false;
  TRegionShape srRegion;       // the digitization region, in data values
  bool RegionActive = false;   // shown (the region is on)
  bool RegionHatched = false;  // the "Region" style hatches it; "Contour" only outlines

  // The rubber band of a region drag, in plot pixels; drawn while not empty.
  QRect RubberBand;

  // The picture behind the axes and how it is drawn.
  QImage BackImage;
  bool StretchBackImage = true;

  QString Title() const { return FTitle; }
  void SetTitle(const QString& title);

  // The plot area as laid out for the current size, fonts and labels.
  TPlotArea PlotArea() const;

  // Axis mappings of the current view.
  int XToPixel(long double x) const;
  int YToPixel(long double y) const;
  long double PixelToX(int px) const;
  long double PixelToY(int py) const;

  // The series drawn under a plot pixel, and the value index hit (-1 for the region shape).
  TChartSeries SeriesAt(const QPoint& pos, int* index) const;

  // The tick values of an axis for the current layout (a fixed increment, or spacing chosen
  // to keep labels apart when the increment is 0).
  std::vector<double> MajorTicks(bool xAxis) const;
  QString AxisLabel(bool xAxis, double value) const;

  // Events, in plot pixels. A press that hits a series runs OnClickSeries, else
  // OnClickBackground, after OnMouseDown.
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnClickBackground;
  std::function<void(TChartSeries, int, Qt::MouseButton, Qt::KeyboardModifiers, int, int)>
      OnClickSeries;
  std::function<void()> OnDblClick;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
  std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> OnMouseMove;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseUp;
  std::function<void()> OnResize;

  // Draws the whole plot; the widget paints through it.
  void Render(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layout {
    TPlotArea area;
    std::vector<double> xTicks, yTicks;
    std::vector<double> xMinor, yMinor;  // a logarithmic axis's unlabelled ticks
  };
  Layout ComputeLayout() const;
  std::vector<double> Ticks(const TChartAxis& axis, int length, int labelSpan) const;
  QRect RegionRect() const;

  QString FTitle;
};
