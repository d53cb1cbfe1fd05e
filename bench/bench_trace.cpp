// Speed of automatic tracing on a 6000 x 4000 24-bit picture, as ratios to memcpy of the same
// bytes: every iteration copies the picture's bytes between two other buffers and then traces,
// so both figures share the machine's state of the moment. Each case runs on every vector path
// the processor has (forced) and on one thread and more. Counters: x_memcpy = trace time / copy
// time (wall-clock); x_memcpy_cpu = the same from the thread's processor time (one thread);
// goal = the ratio the trace should stay within; identical = 1 when the points equal the plain
// column-by-column reference (checked once per case); speedup = fastest time on one thread /
// fastest on this many, speedup_goal = 0.7 x threads. The "events" cases pass a progress
// callback that processes the (empty) event queue; events_pct is the time spent in it as a
// share of the trace, events_ms the trace's work between two calls.

#include <benchmark/benchmark.h>

#include <time.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/digitize/TraceReference.h"
#include "base/ThreadPool.h"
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

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Fastest wall time of the one-thread run of each case, for the speed-up of the others.
std::map<std::string, double>& OneThreadSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Trace(benchmark::State& state, TTraceMethod method, int step, bool events, int threads,
           const std::string& key) {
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
  double copySeconds = 0, traceSeconds = 0, copyCpu = 0, traceCpu = 0, traceMin = 1e9;
  eventSeconds = 0;
  eventCalls = 0;
  const size_t bytes = p.CopyFrom.size();
  for (auto _ : state) {
    const double c0 = ThreadSeconds();
    const auto t0 = TClock::now();
    std::memcpy(p.CopyTo.data(), p.CopyFrom.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = TClock::now();
    const double c1 = ThreadSeconds();
    TTraceResult r = RunTrace(p.Picture, range, o, progress);
    benchmark::DoNotOptimize(r);
    const auto t2 = TClock::now();
    const double c2 = ThreadSeconds();
    copySeconds += std::chrono::duration<double>(t1 - t0).count();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    traceSeconds += seconds;
    traceMin = std::min(traceMin, seconds);
    copyCpu += c1 - c0;
    traceCpu += c2 - c1;
    state.SetIterationTime(seconds);
  }
  state.counters["x_memcpy"] = traceSeconds / copySeconds;
  state.counters["identical"] = identical ? 1 : 0;
  state.counters["memcpy_ms"] = copySeconds * 1e3 / static_cast<double>(state.iterations());
  if (threads == 1) {
    state.counters["goal"] = step == 1 ? 3.0 : 0;
    state.counters["x_memcpy_cpu"] = traceCpu / copyCpu;
    if (!events) OneThreadSeconds()[key] = traceMin;
  } else if (const auto it = OneThreadSeconds().find(key); it != OneThreadSeconds().end()) {
    state.counters["speedup"] = it->second / traceMin;
    state.counters["speedup_goal"] = 0.7 * threads;
  }
  if (events) {
    state.counters["events_pct"] = 100 * eventSeconds / traceSeconds;
    state.counters["events_ms"] =
        (traceSeconds - eventSeconds) * 1e3 / static_cast<double>(eventCalls);
  }
}

struct TTraceCase {
  const char* Name;
  TTraceMethod Method;
  int Step;
};

const TTraceCase kCases[] = {
    {"TraceBrightness1", TTraceMethod::ByMaxBrightness, 1},
    {"TraceBrightness4", TTraceMethod::ByMaxBrightness, 4},
    {"TraceColor1", TTraceMethod::ByColor, 1},
    {"TraceColor4", TTraceMethod::ByColor, 4},
};

// One thread, and every count up to the processors in doublings with the processors' own.
std::vector<int> ThreadCounts() {
  std::vector<int> counts{1};
  for (int n = 2; n < ProcessorCount(); n *= 2) counts.push_back(n);
  if (ProcessorCount() > 1) counts.push_back(ProcessorCount());
  return counts;
}

const bool kRegistered = [] {
  std::vector<TTracePath> paths;
  for (const TTracePath p : {TTracePath::Portable, TTracePath::Avx2, TTracePath::Avx512})
    if (TracePathSupported(p)) paths.push_back(p);
  for (const TTracePath path : paths)
    for (const TTraceCase& c : kCases)
      for (const int threads : ThreadCounts()) {
        const std::string key = std::string(c.Name) + "/" + TracePathName(path);
        const std::string name = key + "/threads:" + std::to_string(threads);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [c, path, threads, key](benchmark::State& state) {
                                       SetTracePath(path);
                                       SetThreadCount(threads);
                                       Trace(state, c.Method, c.Step, false, threads, key);
                                       SetThreadCount(0);
                                       SetTracePath(TTracePath::Auto);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
      }
  // With the window's progress calls, on the automatic path and all threads.
  for (const TTraceCase& c : {kCases[0], kCases[2]}) {
    const std::string name =
        std::string(c.Name) + "Events/auto/threads:" + std::to_string(ThreadCount());
    benchmark::RegisterBenchmark(
        name.c_str(),
        [c](benchmark::State& state) { Trace(state, c.Method, c.Step, true, ThreadCount(), ""); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  return true;
}();

}  // namespace
