// Draws the sample charts: each picture has axes, ticks and labels around one curve of a known
// function. Next to each picture go its true curve (<name>.curve.csv, x,y) and a calibration
// file (<name>.cal) holding the data values at the picture's edges.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {
// Every chart is 640x480 with its plot area over pixels 70..610 and lines 30..430, as the
// damped-sine sample; the data range of the area is the chart's own.
constexpr int kWidth = 640, kHeight = 480;
constexpr double kLeft = 70, kRight = 610, kTop = 30, kBottom = 430;

struct TChartSpec {
  const char* Name;
  double X0, X1, Y0, Y1;  // data values at the plot area's sides
  double XTick, YTick;    // label spacing
  std::function<double(double)> Curve;
  QColor Background, Frame, Trace;
  double TiltDegrees;  // the whole sheet turned about its centre, as a crooked scan
};

double PixelX(const TChartSpec& c, double x) {
  return kLeft + (x - c.X0) / (c.X1 - c.X0) * (kRight - kLeft);
}
double PixelY(const TChartSpec& c, double y) {
  return kBottom - (y - c.Y0) / (c.Y1 - c.Y0) * (kBottom - kTop);
}

// The calibration file's number: sign or blank, d.dddddddddddddd, "E", signed 4-digit exponent.
std::string CalNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(v));
  std::string s(buf);
  const size_t e = s.find('E');
  const int exponent = std::stoi(s.substr(e + 1));
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return (v < 0 ? "-" : " ") + s.substr(0, e) + tail;
}

void WriteText(const QString& path, const std::string& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

QString Label(double v) {
  return QString::number(std::fabs(v) < 1e-9 ? 0.0 : v, 'g', 6);
}

bool Draw(const TChartSpec& c, const QString& folder) {
  QImage sheet(kWidth, kHeight, QImage::Format_RGB32);
  sheet.fill(c.Background);
  {
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    if (c.TiltDegrees != 0) {
      p.translate(kWidth / 2.0, kHeight / 2.0);
      p.rotate(c.TiltDegrees);
      p.translate(-kWidth / 2.0, -kHeight / 2.0);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QPen(c.Frame, 1));
    p.drawRect(QRectF(kLeft, kTop, kRight - kLeft, kBottom - kTop));
    for (double x = c.X0; x <= c.X1 + 1e-9; x += c.XTick) {
      const double px = PixelX(c, x);
      p.drawLine(QPointF(px, kBottom), QPointF(px, kBottom + 6));
      p.drawText(QRectF(px - 30, kBottom + 8, 60, 16), Qt::AlignHCenter | Qt::AlignTop, Label(x));
    }
    for (double y = c.Y0; y <= c.Y1 + 1e-9; y += c.YTick) {
      const double py = PixelY(c, y);
      p.drawLine(QPointF(kLeft - 6, py), QPointF(kLeft, py));
      p.drawText(QRectF(0, py - 8, kLeft - 9, 16), Qt::AlignRight | Qt::AlignVCenter, Label(y));
    }
    QPainterPath path;
    std::string csv = "x,y\n";
    constexpr int kSamples = 2000;
    for (int i = 0; i <= kSamples; ++i) {
      const double x = c.X0 + (c.X1 - c.X0) * i / kSamples;
      const double y = c.Curve(x);
      const QPointF at(PixelX(c, x), PixelY(c, y));
      if (i == 0)
        path.moveTo(at);
      else
        path.lineTo(at);
      char line[80];
      std::snprintf(line, sizeof line, "%.9g,%.9g\n", x, y);
      csv += line;
    }
    p.setPen(QPen(c.Trace, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    WriteText(folder + "/" + c.Name + ".curve.csv", csv);
  }
  if (!sheet.save(folder + "/" + c.Name + ".png", "PNG")) return false;

  // The values at the picture's edges; the increments are the chart's label spacing. For the
  // tilted sheet they hold once the picture is turned back by the tilt.
  const double xPerPixel = (c.X1 - c.X0) / (kRight - kLeft);
  const double yPerPixel = (c.Y1 - c.Y0) / (kBottom - kTop);
  const double xmin = c.X0 - kLeft * xPerPixel, xmax = c.X1 + (kWidth - kRight) * xPerPixel;
  const double ymin = c.Y0 - (kHeight - kBottom) * yPerPixel, ymax = c.Y1 + kTop * yPerPixel;
  std::string cal = "Digitizer v0.4\r\n";
  cal += "Xmin=" + CalNumber(xmin) + "\r\n";
  cal += "Xmax=" + CalNumber(xmax) + "\r\n";
  cal += "Xincr=" + CalNumber(c.XTick) + "\r\n";
  cal += "Ymin=" + CalNumber(ymin) + "\r\n";
  cal += "Ymax=" + CalNumber(ymax) + "\r\n";
  cal += "Yincr=" + CalNumber(c.YTick) + "\r\n";
  WriteText(folder + "/" + c.Name + ".cal", cal);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-samples <samples folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  // Frames and labels are kept well below the trace in brightness (after the negative for the
  // ink chart), so tracing by brightness follows the curve.
  const TChartSpec charts[] = {
      {"glow-on-dark", 0, 50, 0, 40, 10, 10,
       [](double x) { return 8 + 0.3 * x + 18 * std::exp(-std::pow((x - 20) / 7, 2)); },
       QColor(16, 20, 28), QColor(90, 96, 110), QColor(255, 250, 200), 0},
      {"ink-on-white", 0, 100, 0, 60, 20, 10,
       [](double x) { return 55 * (1 - std::exp(-x / 25)) + 3 * std::sin(x / 6); },
       QColor(255, 255, 255), QColor(165, 165, 165), QColor(0, 0, 0), 0},
      {"tilted-scan", 0, 6.28318530718, -1.5, 1.5, 1, 0.5,
       [](double x) { return std::cos(x) + 0.3 * std::sin(3 * x); }, QColor(250, 248, 240),
       QColor(120, 120, 120), QColor(20, 20, 120), 1.5},
  };
  for (const TChartSpec& c : charts)
    if (!Draw(c, folder)) {
      std::fprintf(stderr, "cannot write %s\n", c.Name);
      return 1;
    }
  return 0;
}
