// The series' line: drawn in runs whose cost grows with the points, looking as one line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <random>

#include "plot/Chart.h"

namespace {

// A paint device that records the longest polyline handed to its engine, and draws nothing.
class TPolylineRecorder : public QPaintDevice {
 public:
  int Longest = 0;
  int Lines = 0;
  QPaintEngine* paintEngine() const override { return &FEngine; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return 900;
      case PdmHeight:
        return 700;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TPolylineRecorder& owner) : FOwner(owner) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
      if (mode != PolylineMode) return;
      FOwner.Longest = std::max(FOwner.Longest, count);
      ++FOwner.Lines;
      (void)points;
    }
    void drawPolygon(const QPointF*, int count, PolygonDrawMode mode) override {
      if (mode != PolylineMode) return;
      FOwner.Longest = std::max(FOwner.Longest, count);
      ++FOwner.Lines;
    }
    Type type() const override { return User; }

   private:
    TPolylineRecorder& FOwner;
  };
  mutable Engine FEngine{*this};
};

QPolygon Zigzag(int count, int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  QPolygon line;
  for (int i = 0; i < count; ++i)
    line << QPoint(10 + i * 880 / count, (i & 1) ? 20 + static_cast<int>(random() % 40)
                                                 : 540 + static_cast<int>(random() % 40));
  return line;
}

QImage Drawn(const std::function<void(QPainter&)>& draw, int penWidth) {
  QImage image(900, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::red, penWidth));
  draw(painter);
  painter.end();
  return image;
}

}  // namespace

TEST(SeriesLine, LongLineIsDrawnInShortRuns) {
  // One polyline of thousands of crossing points costs seconds to fill; the runs stay short
  // whatever the length, so the cost grows linearly.
  for (const int count : {2, 17, 6000}) {
    TPolylineRecorder device;
    QPainter painter(&device);
    painter.setPen(QPen(Qt::red, 2));
    DrawSeriesLine(painter, Zigzag(count, count));
    painter.end();
    EXPECT_LE(device.Longest, kSeriesRunPoints) << count << " points";
    EXPECT_GE(device.Lines * (kSeriesRunPoints - 1), count - 1) << count << " points: all drawn";
  }
}

TEST(SeriesLine, ChartDrawsALongSeriesInShortRuns) {
  TChart chart;
  chart.resize(900, 700);
  chart.BottomAxis.SetMinMax(0, 6000);
  chart.LeftAxis.SetMinMax(0, 1);
  chart.srData.LineWidth = 2;
  for (int i = 0; i < 6000; ++i) chart.srData.Add(i, i & 1, QString(), clRed);
  TPolylineRecorder device;
  QPainter painter(&device);
  chart.Render(painter);
  painter.end();
  EXPECT_GT(device.Lines, 0);
  EXPECT_LE(device.Longest, kSeriesRunPoints);
}

TEST(SeriesLine, ShortSeriesLooksAsOneLine) {
  struct Case {
    const char* name;
    QPolygon line;
    int penWidth;
  };
  const Case cases[] = {
      {"zigzag, width 2", Zigzag(kSeriesRunPoints, 1), 2},
      {"zigzag, width 1", Zigzag(9, 2), 1},
      {"zigzag, width 3", Zigzag(5, 3), 3},
      {"one point", QPolygon({QPoint(40, 40)}), 2},
      {"two points", QPolygon({QPoint(40, 40), QPoint(300, 200)}), 2},
  };
  for (const Case& c : cases) {
    const QImage whole = Drawn([&](QPainter& p) { p.drawPolyline(c.line); }, c.penWidth);
    const QImage runs = Drawn([&](QPainter& p) { DrawSeriesLine(p, c.line); }, c.penWidth);
    EXPECT_TRUE(whole == runs) << c.name;
  }
}

TEST(SeriesLine, LongSeriesCoversWhatOneLineCovers) {
  // Runs meet at shared points, so the line has no gaps: every pixel one line colours is
  // coloured by the runs too (the runs' ends add a few pixels of cap at the shared points).
  const QPolygon line = Zigzag(120, 7);
  const QImage whole = Drawn([&](QPainter& p) { p.drawPolyline(line); }, 2);
  const QImage runs = Drawn([&](QPainter& p) { DrawSeriesLine(p, line); }, 2);
  int missing = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x)
      if (whole.pixel(x, y) != qRgb(255, 255, 255) && runs.pixel(x, y) == qRgb(255, 255, 255))
        ++missing;
  EXPECT_EQ(missing, 0);
}
