// Speed of automatic tracing on a 6000 x 4000 24-bit picture, as ratios to memcpy of the same
// bytes: every iteration copies the picture's bytes between two other buffers and then traces,
// so both figures share the machine's state of the moment. Counters: x_memcpy = trace time /
// copy time; goal = the ratio the trace should stay within; identical = 1 when the points equal
// the plain column-by-column reference (checked once per case). The "events" cases pass a
// progress callback that processes the (empty) event queue; events_pct is the time spent in it
// as a share of the trace, events_ms the trace's work between two calls.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../tests/digitize/TraceReference.h"
#include "digitize/Tracer.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct TBenchPicture {
  TFastDIB Picture;
  std::vector<uint8_t> CopyFrom, CopyTo;
};

// A noisy dark background with a bright, slightly reddish curve: a realistic load for both
// methods, with columns that hit and columns that are gaps.
TBenchPicture& Picture() {
  static std::unique_ptr<TBenchPicture> p;
  if (!p) {
    p = std::make_unique<TBenchPicture>();
    p->Picture.Allocate(kWidth, kHeight, 24);
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (uint32_t i = 0; i < p->Picture.ImageSize(); ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      p->Picture.Pixels[i] = static_cast<uint8_t>((x >> 32) & 0x7F);
    }
    for (int c = 0; c < kWidth; ++c) {
      const int row = kHeight / 2 + static_cast<int>(1500 * std::sin(c / 700.0));
      for (int r = row; r < row + 3; ++r) {
        uint8_t* px = p->Picture.Rows[r] + 3 * c;
        px[0] = 200, px[1] = 220, px[2] = 250;
      }
    }
    p->CopyFrom.assign(p->Picture.Pixels, p->Picture.Pixels + p->Picture.ImageSize());
    p->CopyTo.assign(p->CopyFrom.size(), 0);
  }
  return *p;
}

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "vantrel_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

TTraceOptions Options(TTraceMethod method, int step) {
  TTraceOptions o;
  o.Method = method;
  o.LineColor = 0xC8DCFA;  // the curve's colour as an RGB value
  o.LineSensitivity = 50;
  o.ColorSensitivity = 50;
  o.Step = step;
  o.Extent = {0, 60, 0, 40};
  return o;
}

using TClock = std::chrono::steady_clock;

void Trace(benchmark::State& state, TTraceMethod method, int step, bool events) {
  TBenchPicture& p = Picture();
  const TScanRange range = FullScanRange(kWidth, kHeight);
  const TTraceOptions o = Options(method, step);
  TTraceProgress progress;
  double eventSeconds = 0;
  int64_t eventCalls = 0;
  if (events) {
    App();
    progress = [&] {
      const auto t = TClock::now();
      QCoreApplication::processEvents();
      eventSeconds += std::chrono::duration<double>(TClock::now() - t).count();
      ++eventCalls;
    };
  }
  const TTraceResult first = RunTrace(p.Picture, range, o, progress);
  const bool identical =
      first.Points == tracereference::Trace(p.Picture, range, o) && !first.Points.empty();
  double copySeconds = 0, traceSeconds = 0;
  eventSeconds = 0;
  eventCalls = 0;
  const size_t bytes = p.CopyFrom.size();
  for (auto _ : state) {
    const auto t0 = TClock::now();
    std::memcpy(p.CopyTo.data(), p.CopyFrom.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = TClock::now();
    TTraceResult r = RunTrace(p.Picture, range, o, progress);
    benchmark::DoNotOptimize(r);
    const auto t2 = TClock::now();
    copySeconds += std::chrono::duration<double>(t1 - t0).count();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    traceSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["x_memcpy"] = traceSeconds / copySeconds;
  state.counters["goal"] = step == 1 ? 3.0 : 0;
  state.counters["identical"] = identical ? 1 : 0;
  state.counters["memcpy_ms"] = copySeconds * 1e3 / static_cast<double>(state.iterations());
  if (events) {
    state.counters["events_pct"] = 100 * eventSeconds / traceSeconds;
    state.counters["events_ms"] =
        (traceSeconds - eventSeconds) * 1e3 / static_cast<double>(eventCalls);
  }
}

void TraceBrightness1(benchmark::State& s) {
  Trace(s, TTraceMethod::ByMaxBrightness, 1, false);
}
void TraceBrightness4(benchmark::State& s) {
  Trace(s, TTraceMethod::ByMaxBrightness, 4, false);
}
void TraceColor1(benchmark::State& s) {
  Trace(s, TTraceMethod::ByColor, 1, false);
}
void TraceColor4(benchmark::State& s) {
  Trace(s, TTraceMethod::ByColor, 4, false);
}
void TraceBrightness1Events(benchmark::State& s) {
  Trace(s, TTraceMethod::ByMaxBrightness, 1, true);
}
void TraceColor1Events(benchmark::State& s) {
  Trace(s, TTraceMethod::ByColor, 1, true);
}

}  // namespace

BENCHMARK(TraceBrightness1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TraceBrightness4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TraceColor1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TraceColor4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TraceBrightness1Events)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TraceColor1Events)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
