// The window's latency: drives the real main window on the offscreen platform and reports, for
// each action, the longest stretch without processing events (a 1 ms timer measures the gaps
// between its ticks) and the action's time, each against the work alone measured in the same
// run. Usage: vantrel_latency [folder for the generated picture]. Start-up is timed for this
// program showing the main window against it showing a bare Qt window, each a process of its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "app/MainForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "picture/Adjustments.h"
#include "picture/PictureFormats.h"
#include "plot/Chart.h"

namespace {

class TProbePlatform : public TPlatform {
 public:
  explicit TProbePlatform(QString root) : FRoot(std::move(root)) {}
  QString ConfigFolder() const override { return FRoot + "/config"; }
  QString ExecutablePath() const override { return FRoot + "/bin/vantrel"; }

 private:
  QString FRoot;
};

// Answers every prompt without a dialog: the picture to open, nothing else.
class TProbePrompts : public TPrompts {
 public:
  QString Picture;
  void ShowException(QWidget*, const QString& m) override {
    std::printf("error: %s\n", qPrintable(m));
  }
  void ShowError(QWidget*, const QString& m) override { std::printf("error: %s\n", qPrintable(m)); }
  void ShowInfo(QWidget*, const QString&) override {}
  void ShowWarning(QWidget*, const QString&, const QString&) override {}
  bool Confirm(QWidget*, const QString&) override { return false; }
  void ExecDialog(QDialog&) override {}
  std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, bool) override {
    return Picture;
  }
  std::optional<QString> SaveFile(QWidget*, const QString&, const QString&, const QString&,
                                  const QString&, QString&) override {
    return std::nullopt;
  }
};

double Ms(const QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The longest gap between ticks of a 1 ms timer while an action runs, and the action's time.
struct TMeasure {
  double LongestGapMs = 0;
  double TotalMs = 0;
};

TMeasure Measure(const std::function<void()>& action, const std::function<bool()>& done) {
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QElapsedTimer clock;
  double last = 0, longest = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double now = Ms(clock);
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  ticker.start();
  QApplication::processEvents();
  last = Ms(clock);
  const double begin = last;
  action();
  while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();
  const double end = Ms(clock);
  longest = std::max(longest, end - last);
  return {longest, end - begin};
}

// A chart-like picture: white, a grid, a few thick curves.
QImage ChartPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(QColor(200, 200, 200), 3));
  for (int x = 0; x < width; x += 300) painter.drawLine(x, 0, x, height);
  for (int y = 0; y < height; y += 300) painter.drawLine(0, y, width, y);
  std::mt19937 random(1);
  for (int curve = 0; curve < 3; ++curve) {
    painter.setPen(QPen(QColor::fromHsv(curve * 120, 255, 200), 8));
    QPolygon line;
    for (int x = 0; x < width; x += 8)
      line << QPoint(x, height / 2 + static_cast<int>((height / 3) * std::sin(x * 0.002 + curve)) +
                            static_cast<int>(random() % 5));
    painter.drawPolyline(line);
  }
  return image;
}

void Row(const char* action, const TMeasure& m, const char* workName, double workMs,
         double goalGapMs) {
  std::printf("| %-26s | %8.1f | %8.1f | %-22s | %8.1f | %6.2f | %6.2f | %s |\n", action,
              m.LongestGapMs, m.TotalMs, workName, workMs, m.LongestGapMs / workMs,
              m.TotalMs / workMs, m.LongestGapMs <= goalGapMs ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir root;
  QDir().mkpath(root.path() + "/bin");
  QDir().mkpath(root.path() + "/config");
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("--show-bare")) {
    QMainWindow bare;
    bare.resize(900, 700);
    bare.show();
    QApplication::processEvents();
    return 0;
  }
  if (mode == QLatin1String("--show-window")) {
    SetPlatform(std::make_unique<TProbePlatform>(root.path()));
    SetPrompts(std::make_unique<TProbePrompts>());
    TMainForm form;
    form.CreateDialogs();
    form.resize(900, 700);
    form.show();
    QApplication::processEvents();
    return 0;
  }
  const QString folder = mode.isEmpty() ? root.path() : mode;
  const QString picturePath = folder + "/latency-6000x4000.png";
  if (!QFileInfo::exists(picturePath)) {
    std::printf("writing %s\n", qPrintable(picturePath));
    ChartPicture(6000, 4000).save(picturePath, "PNG");
  }
  SetPlatform(std::make_unique<TProbePlatform>(root.path()));
  auto promptsOwned = std::make_unique<TProbePrompts>();
  TProbePrompts& prompts = *promptsOwned;
  SetPrompts(std::move(promptsOwned));
  prompts.Picture = picturePath;

  // Start-up against a bare window: each in a process of its own (this program, asked to show
  // one window and end), from the start of the process to the window shown; the quicker of 3.
  auto startUp = [&](const char* which) {
    double best = 1e300;
    for (int pass = 0; pass < 3; ++pass) {
      QProcess process;
      QElapsedTimer started;
      started.start();
      process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(which)});
      process.waitForFinished(60000);
      best = std::min(best, Ms(started));
    }
    return best;
  };
  const double bareMs = startUp("--show-bare");
  const double startMs = startUp("--show-window");
  QElapsedTimer clock;
  clock.start();
  auto form = std::make_unique<TMainForm>();
  form->CreateDialogs();
  form->resize(900, 700);
  form->show();
  QApplication::processEvents();

  // The work alone: decoding the file (the quicker of two, after one to warm up), one
  // adjustment.
  (void)LoadPictureFile(picturePath, 96);
  double decodeMs = 1e300;
  for (int pass = 0; pass < 2; ++pass) {
    clock.restart();
    (void)LoadPictureFile(picturePath, 96);
    decodeMs = std::min(decodeMs, Ms(clock));
  }

  auto idle = [&] { return form->FAdjuster == nullptr || !form->FAdjuster->Busy(); };
  TMeasure open;
  for (int pass = 0; pass < 2; ++pass) {  // the quicker of two, as for the decode
    const TMeasure m = Measure([&] { form->miOpenFileClick(); }, idle);
    if (pass == 0 || m.TotalMs < open.TotalMs) open = m;
  }

  TAdjustments step = form->ReadAdjustments();
  step.Contrast = 300;
  TFastDIB adjusted;
  clock.restart();
  ApplyAdjustments(*form->FSourceDIB, adjusted, step);
  const double adjustMs = Ms(clock);
  adjusted.ReleaseResources();
  const TMeasure slider = Measure([&] { form->slContrast->setValue(300); }, idle);

  const TMeasure trace = Measure([&] { form->btnDigitalClick(); }, idle);
  // F9 at once after a slider step: the trace waits for the adjusted picture.
  const TMeasure stepTrace = Measure(
      [&] {
        form->slContrast->setValue(350);
        form->btnDigitalClick();
      },
      idle);

  // A zigzag of 6,000 points across the whole plot, drawn 2 pixels wide.
  TPointSeries& series = form->Chart->srData;
  series.Clear();
  series.LineWidth = 2;
  std::mt19937 random(2);
  const long double x0 = form->FPicXMin, x1 = form->FPicXMax;
  const long double y0 = form->FPicYMin, y1 = form->FPicYMax;
  for (int i = 0; i < 6000; ++i) {
    const double noise = static_cast<double>(random() % 100) / 1000;
    series.Add(static_cast<double>(x0 + (x1 - x0) * i / 6000),
               static_cast<double>((i & 1) ? y1 - (y1 - y0) * noise : y0 + (y1 - y0) * noise),
               QString(), clRed);
  }
  QImage canvas(form->Chart->size(), QImage::Format_RGB32);
  clock.restart();
  {
    QPainter painter(&canvas);
    form->Chart->Render(painter);
  }
  const double renderMs = Ms(clock);
  const TMeasure repaint = Measure([&] { form->Chart->repaint(); }, [] { return true; });

  std::printf(
      "\n| action | longest gap ms | action ms | work alone | work ms | gap/work | "
      "action/work | gap <= 50 ms |\n|---|---|---|---|---|---|---|---|\n");
  Row("open 6000x4000 PNG", open, "decode", decodeMs, 50);
  Row("slider step (contrast)", slider, "ApplyAdjustments", adjustMs, 50);
  Row("F9 (trace)", trace, "trace (action itself)", trace.TotalMs, 50);
  Row("slider step, then F9 at once", stepTrace, "step + trace", adjustMs + trace.TotalMs, 50);
  Row("repaint, 6000 zigzag pts", repaint, "Render to an image", renderMs, 50);
  std::printf(
      "\nstart-up %.1f ms, bare Qt window %.1f ms (process start to window shown): "
      "%.2fx (goal <= 2x)\n",
      startMs, bareMs, startMs / bareMs);
  std::printf("open %.1f ms, decode %.1f ms: %.2fx (goal <= 1.1x)\n", open.TotalMs, decodeMs,
              open.TotalMs / decodeMs);
  std::printf("repaint with 6000 zigzag points %.1f ms (goal <= 50 ms)\n", repaint.TotalMs);
  form.reset();
  return 0;
}
