// Speed of the picture effects and the adjustment pipeline on 24-bit pictures, as ratios to
// memcpy of the same bytes: every iteration copies the picture's bytes between two other
// buffers and then runs the effect, so both figures share the machine's state of the moment.
// Counter x_memcpy = effect time / copy time; goal = the ratio the effect should stay within.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "picture/Adjustments.h"
#include "picture/FastDIB.h"
#include "picture/FastFX.h"

namespace {

struct TBenchPictures {
  TFastDIB Source, Work;
  std::vector<uint8_t> CopyFrom, CopyTo;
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
    slot->CopyFrom.assign(slot->Source.Pixels, slot->Source.Pixels + slot->Source.ImageSize());
    slot->CopyTo.assign(slot->CopyFrom.size(), 0);
  }
  return *slot;
}

using TClock = std::chrono::steady_clock;

template <typename Effect>
void RunAgainstMemcpy(benchmark::State& state, TBenchPictures& p, double goal, Effect effect) {
  double copySeconds = 0, effectSeconds = 0;
  const size_t bytes = p.CopyFrom.size();
  for (auto _ : state) {
    const auto t0 = TClock::now();
    std::memcpy(p.CopyTo.data(), p.CopyFrom.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = TClock::now();
    effect();
    benchmark::ClobberMemory();
    const auto t2 = TClock::now();
    copySeconds += std::chrono::duration<double>(t1 - t0).count();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    effectSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["x_memcpy"] = effectSeconds / copySeconds;
  state.counters["goal"] = goal;
  state.counters["memcpy_ms"] = copySeconds * 1e3 / static_cast<double>(state.iterations());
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

const TEffectCase kCases[] = {
    {"CopySourceToWork", 1.1, [](TBenchPictures& p) { ApplyAdjustments(p.Source, p.Work, {}); }},
    {"Negative", 1.5, [](TBenchPictures& p) { InvertPicture(p.Work); }},
    {"Contrast", 1.5, [](TBenchPictures& p) { ApplyChannelTable(p.Work, MakeContrastTable(60)); }},
    {"Brightness", 1.5,
     [](TBenchPictures& p) { ApplyChannelTable(p.Work, MakeBrightnessTable(-40)); }},
    {"CutOff", 1.5, [](TBenchPictures& p) { CutOffPicture(p.Work, 50); }},
    {"Saturation", 3.0, [](TBenchPictures& p) { SaturatePicture(p.Work, 400); }},
    {"BlurPassRadius1", 1.5, [](TBenchPictures& p) { BlurPicture(p.Work, 1); }},
    {"BlurPassRadius5", 1.5, [](TBenchPictures& p) { BlurPicture(p.Work, 5); }},
    {"Rotate2Degrees", 5.0, [](TBenchPictures& p) { RotatePicture(p.Source, p.Work, 2); }},
    {"Rotate10Degrees", 5.0, [](TBenchPictures& p) { RotatePicture(p.Source, p.Work, 10); }},
    {"PipelineAllButBlurAndRotation", 6.0,
     [](TBenchPictures& p) {
       ApplyAdjustments(p.Source, p.Work, EveryEffectButBlurAndRotation());
     }},
};

const char* PathName(TEffectsPath path) {
  return path == TEffectsPath::Avx512 ? "avx512" : "portable";
}

const bool kRegistered = [] {
  std::vector<TEffectsPath> paths{TEffectsPath::Portable};
  if (EffectsPathSupported(TEffectsPath::Avx512)) paths.push_back(TEffectsPath::Avx512);
  for (const auto& size : {std::pair{6000, 4000}, std::pair{2000, 1500}})
    for (const TEffectsPath path : paths)
      for (const TEffectCase& c : kCases) {
        const std::string name = std::string(c.Name) + "/" + std::to_string(size.first) + "x" +
                                 std::to_string(size.second) + "/" + PathName(path);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [c, size, path](benchmark::State& state) {
                                       SetEffectsPath(path);
                                       TBenchPictures& p = Pictures(size.first, size.second);
                                       RunAgainstMemcpy(state, p, c.Goal, [&] { c.Run(p); });
                                       SetEffectsPath(TEffectsPath::Auto);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace
