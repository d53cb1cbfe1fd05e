// Batch tracing: pictures per second against the number of threads. Twelve 2000 x 1500 PNG
// charts (decode, adjustments with a negative, trace, data file) are traced per iteration.
// Counters: pictures_per_s; speedup = this rate / the one-thread rate of the same run;
// efficiency = speedup / threads (the goal: close to 1, at least 0.7 while threads <= cores);
// cores = the machine's hardware threads, beyond which no speed-up can be had.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "batch/BatchTrace.h"

namespace {
constexpr int kPictures = 12;

struct TBatchSet {
  QTemporaryDir Dir;
  TBatchRequest Request;
  TCalibration Calibration;
};

QCoreApplication& BatchApp() {
  static int argc = 1;
  static char name[] = "vantrel_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

TBatchSet& Set() {
  static std::unique_ptr<TBatchSet> set;
  if (!set) {
    BatchApp();
    set = std::make_unique<TBatchSet>();
    for (int i = 0; i < kPictures; ++i) {
      QImage image(2000, 1500, QImage::Format_RGB888);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(QColor(30, 30, 90), 2.5));
      QPointF last;
      for (int c = 0; c < 2000; ++c) {
        const QPointF p(c, 750 - 500 * std::sin(c / (150.0 + 10 * i)) * std::exp(-c / 1500.0));
        if (c > 0) painter.drawLine(last, p);
        last = p;
      }
      painter.end();
      const QString path = set->Dir.path() + QStringLiteral("/chart%1.png").arg(i);
      image.save(path);
      set->Request.Pictures << path;
    }
    set->Request.OutputFolder = set->Dir.path() + QStringLiteral("/out");
    QDir().mkpath(set->Request.OutputFolder);
    set->Request.Adjustments.Invert = true;
    set->Calibration.Extent = TExtent{0, 20, -1, 1};
  }
  return *set;
}

void BM_BatchTrace(benchmark::State& state) {
  TBatchSet& set = Set();
  const int threads = static_cast<int>(state.range(0));
  size_t failures = 0;
  for (auto _ : state)
    failures +=
        RunBatch(set.Request, set.Calibration, TTracePreferences{}, threads, nullptr).size();
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(kPictures) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  state.counters["threads"] = threads;
}

// Speed-up and efficiency: the one-thread rate and this count's rate measured back to back, so
// that both see the machine in the same state.
void BM_BatchSpeedUp(benchmark::State& state) {
  TBatchSet& set = Set();
  const int threads = static_cast<int>(state.range(0));
  const auto rate = [&set](int n) {
    const auto start = std::chrono::steady_clock::now();
    RunBatch(set.Request, set.Calibration, TTracePreferences{}, n, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return kPictures / took.count();
  };
  double one = 0, many = 0;
  for (auto _ : state) {
    one = rate(1);
    many = rate(threads);
  }
  state.counters["speedup"] = many / one;
  state.counters["efficiency"] = many / one / threads;
  state.counters["threads"] = threads;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
}  // namespace

BENCHMARK(BM_BatchTrace)
    ->DenseRange(1, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BatchSpeedUp)
    ->DenseRange(2, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
