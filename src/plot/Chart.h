#pragma once

#include <QWidget>

#include "output/PointList.h"
#include "plot/ChartAxis.h"

// The plot: two linear axes with grid lines, a title line, the picture behind the plot area
// and the series drawn over it.
class TChart : public QWidget {
  Q_OBJECT
 public:
  explicit TChart(QWidget* parent = nullptr);

  TChartAxis BottomAxis;
  TChartAxis LeftAxis{-3, 3};
  TPointSeries srData;

  QString Title() const { return FTitle; }
  void SetTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString FTitle;
};
