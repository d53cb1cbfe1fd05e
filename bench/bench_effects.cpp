// Speed of the picture effects and the adjustment pipeline on 24-bit pictures, as ratios to
// memcpy of the same bytes: every iteration copies the picture's bytes between two other
// buffers and then runs the effect, so both figures share the machine's state of the moment.
// Every case runs on each vector path the processor has (forced), on one thread and on more.
// Counters:
//   x_memcpy      effect time / copy time, both wall-clock (the copy always on one thread)
//   x_memcpy_cpu  total effect / copy from the thread's processor time (one thread only)
//   goal          the ratio the effect should stay within on one thread (0: none)
//   speedup       fastest wall time on one thread / fastest on this many (same case and path)
//   speedup_goal  0.7 x threads

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ThreadPool.h"
#include "picture/Adjustments.h"
#include "picture/FastDIB.h"
#include "picture/FastFX.h"

namespace {

// The copy's buffers are pictures too, so that the floor and the effects use the same kind
// of memory (large pictures sit on huge pages where the system offers them).
struct TBenchPictures {
  TFastDIB Source, Work, CopyFrom, CopyTo;
};

TBenchPictures& Pictures(int width, int height) {
  static std::map<std::pair<int, int>, std::unique_ptr<TBenchPictures>> cache;
  auto& slot = cache[{width, height}];
  if (!slot) {
    slot = std::make_unique<TBenchPictures>();
    slot->Source.Allocate(width, height, 24);
    uint64_t x = 0x9E3779B97F4A7C15ULL;  // xorshift: random bytes, quickly
    for (uint32_t i = 0; i < slot->Source.ImageSize(); ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      slot->Source.Pixels[i] = static_cast<uint8_t>(x >> 32);
    }
    slot->Work.CloneFrom(slot->Source, true);
    slot->CopyFrom.CloneFrom(slot->Source, true);
    slot->CopyTo.CloneFrom(slot->Source, false);
  }
  return *slot;
}

using TClock = std::chrono::steady_clock;

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Mean wall time of the one-thread run of each case, for the speed-up of the others.
std::map<std::string, double>& OneThreadSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

template <typename Effect>
void RunAgainstMemcpy(benchmark::State& state, TBenchPictures& p, double goal, int threads,
                      const std::string& key, Effect effect) {
  double copySeconds = 0, effectSeconds = 0, copyCpu = 0, effectCpu = 0;
  double effectMin = 1e9;
  const size_t bytes = p.CopyFrom.ImageSize();
  effect();  // pages touched and the pool started before timing
  for (auto _ : state) {
    const double c0 = ThreadSeconds();
    const auto t0 = TClock::now();
    std::memcpy(p.CopyTo.Pixels, p.CopyFrom.Pixels, bytes);
    benchmark::ClobberMemory();
    const auto t1 = TClock::now();
    const double c1 = ThreadSeconds();
    effect();
    benchmark::ClobberMemory();
    const auto t2 = TClock::now();
    const double c2 = ThreadSeconds();
    const double copy = std::chrono::duration<double>(t1 - t0).count();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    copySeconds += copy;
    effectSeconds += seconds;
    effectMin = std::min(effectMin, seconds);
    copyCpu += c1 - c0;
    effectCpu += c2 - c1;
    state.SetIterationTime(seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_memcpy"] = effectSeconds / copySeconds;
  state.counters["memcpy_ms"] = copySeconds * 1e3 / n;
  if (threads == 1) {
    state.counters["x_memcpy_cpu"] = effectCpu / copyCpu;
    state.counters["goal"] = goal;
    OneThreadSeconds()[key] = effectMin;
  } else if (const auto it = OneThreadSeconds().find(key); it != OneThreadSeconds().end()) {
    state.counters["speedup"] = it->second / effectMin;
    state.counters["speedup_goal"] = 0.7 * threads;
  }
}

struct TEffectCase {
  const char* Name;
  double Goal;
  void (*Run)(TBenchPictures&);
};

TAdjustments EveryEffectButBlurAndRotation() {
  TAdjustments s;
  s.Lightness = 300;
  s.Contrast = 320;
  s.Saturation = 400;
  s.CuttingOff = 30;
  s.Invert = true;
  return s;
}

TAdjustments EveryEffect() {
  TAdjustments s = EveryEffectButBlurAndRotation();
  s.Blur = 1;
  s.Rotate = 2;
  return s;
}

// Table effects twice: through their 256-entry tables (a lookup), and through the formulas
// the tables come from (computed where the path is faster at that, else the same lookup).
const TEffectCase kCases[] = {
    {"PipelineDefaults", 1.1, [](TBenchPictures& p) { ApplyAdjustments(p.Source, p.Work, {}); }},
    {"Negative", 1.5, [](TBenchPictures& p) { InvertPicture(p.Work); }},
    {"ContrastTable", 1.5,
     [](TBenchPictures& p) { ApplyChannelTable(p.Work, MakeContrastTable(60)); }},
    {"ContrastFormula", 1.5,
     [](TBenchPictures& p) { ApplyChannelFormula(p.Work, TChannelFormula::Contrast(60)); }},
    {"BrightnessTable", 1.5,
     [](TBenchPictures& p) { ApplyChannelTable(p.Work, MakeBrightnessTable(-40)); }},
    {"BrightnessFormula", 1.5,
     [](TBenchPictures& p) { ApplyChannelFormula(p.Work, TChannelFormula::Brightness(-40)); }},
    {"CutOffTable", 1.5, [](TBenchPictures& p) { ApplyChannelTable(p.Work, MakeCutOffTable(50)); }},
    {"CutOffFormula", 1.5, [](TBenchPictures& p) { CutOffPicture(p.Work, 50); }},
    {"Saturation", 2.5, [](TBenchPictures& p) { SaturatePicture(p.Work, 400); }},
    {"BlurPassRadius1", 1.5, [](TBenchPictures& p) { BlurPicture(p.Work, 1); }},
    {"BlurPassRadius5", 1.5, [](TBenchPictures& p) { BlurPicture(p.Work, 5); }},
    {"Rotate2Degrees", 3.0, [](TBenchPictures& p) { RotatePicture(p.Source, p.Work, 2); }},
    {"Rotate10Degrees", 3.0, [](TBenchPictures& p) { RotatePicture(p.Source, p.Work, 10); }},
    {"PipelineAllButBlurAndRotation", 6.0,
     [](TBenchPictures& p) {
       ApplyAdjustments(p.Source, p.Work, EveryEffectButBlurAndRotation());
     }},
    {"PipelineWithBlurAndRotation", 6.0,
     [](TBenchPictures& p) { ApplyAdjustments(p.Source, p.Work, EveryEffect()); }},
};

// One thread, and every count up to the processors in doublings with the processors' own.
std::vector<int> ThreadCounts() {
  std::vector<int> counts{1};
  for (int n = 2; n < ProcessorCount(); n *= 2) counts.push_back(n);
  if (ProcessorCount() > 1) counts.push_back(ProcessorCount());
  return counts;
}

const bool kRegistered = [] {
  std::vector<TEffectsPath> paths;
  for (const TEffectsPath p : {TEffectsPath::Portable, TEffectsPath::Avx2, TEffectsPath::Avx512})
    if (EffectsPathSupported(p)) paths.push_back(p);
  for (const auto& size : {std::pair{6000, 4000}, std::pair{2000, 1500}})
    for (const TEffectsPath path : paths)
      for (const TEffectCase& c : kCases)
        for (const int threads : ThreadCounts()) {
          // The smaller picture only on one thread: its figures show the caches' share.
          if (size.first != 6000 && threads != 1) continue;
          const std::string key = std::string(c.Name) + "/" + std::to_string(size.first) + "x" +
                                  std::to_string(size.second) + "/" + EffectsPathName(path);
          const std::string name = key + "/threads:" + std::to_string(threads);
          benchmark::RegisterBenchmark(name.c_str(),
                                       [c, size, path, threads, key](benchmark::State& state) {
                                         SetEffectsPath(path);
                                         SetThreadCount(threads);
                                         TBenchPictures& p = Pictures(size.first, size.second);
                                         RunAgainstMemcpy(state, p, c.Goal, threads, key,
                                                          [&] { c.Run(p); });
                                         SetThreadCount(0);
                                         SetEffectsPath(TEffectsPath::Auto);
                                       })
              ->UseManualTime()
              ->Unit(benchmark::kMillisecond);
        }
  return true;
}();

}  // namespace
