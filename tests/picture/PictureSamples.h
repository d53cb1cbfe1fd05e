#pragma once

// Small pictures for the picture tests: every buffer format, random content, byte views.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ThreadPool.h"
#include "picture/FastDIB.h"
#include "picture/FastFX.h"

namespace samples {

struct TFormat {
  const char* Name;
  int Depth, Blue, Green, Red;  // bit counts 0 = the depth's plain layout
};

// Every layout the buffer holds, with the odd 16-bit ones (an unused top bit, a channel
// without bits) that the word tables must not spill into.
inline const std::vector<TFormat>& Formats() {
  static const std::vector<TFormat> formats = {
      {"1-bit", 1, 0, 0, 0},         {"4-bit", 4, 0, 0, 0},
      {"8-bit", 8, 0, 0, 0},         {"16-bit 5-5-5", 16, 0, 0, 0},
      {"16-bit 5-6-5", 16, 5, 6, 5}, {"16-bit 3-7-0", 16, 3, 7, 0},
      {"24-bit", 24, 0, 0, 0},       {"32-bit plain", 32, 0, 0, 0},
      {"32-bit 8-8-8", 32, 8, 8, 8}, {"32-bit 10-10-10", 32, 10, 10, 10}};
  return formats;
}

struct TSize {
  int Width, Height;
};

// Odd widths so rows end in padding and vector loops end in partial blocks (24-bit rows of 75
// and 43 pixels end a 32-byte block inside a pixel); width 64 gives 24-bit rows without
// padding.
inline const std::vector<TSize>& Sizes() {
  static const std::vector<TSize> sizes = {{1, 1},   {3, 2},  {64, 3}, {67, 9},
                                           {131, 5}, {75, 4}, {43, 3}};
  return sizes;
}

inline std::unique_ptr<TFastDIB> RandomPicture(const TFormat& f, int width, int height,
                                               unsigned seed) {
  auto p = std::make_unique<TFastDIB>();
  p->AllocateMasked(width, height, f.Depth, f.Blue, f.Green, f.Red);
  std::mt19937 rng(seed);
  for (uint32_t i = 0; i < p->ImageSize(); ++i) p->Pixels[i] = static_cast<uint8_t>(rng());
  if (f.Depth <= 8) {
    for (int i = 0; i < 256; ++i)
      p->Palette[i] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                       static_cast<uint8_t>(rng()), 0};
    p->PushPalette();
  }
  return p;
}

inline std::unique_ptr<TFastDIB> Copy(const TFastDIB& source) {
  auto p = std::make_unique<TFastDIB>();
  p->CloneFrom(source, true);
  return p;
}

// Pixel memory with padding, then the colour table: everything an effect may change.
inline std::vector<uint8_t> Bytes(const TFastDIB& p) {
  std::vector<uint8_t> bytes(p.Pixels, p.Pixels + p.ImageSize());
  const auto* palette = reinterpret_cast<const uint8_t*>(p.Palette);
  bytes.insert(bytes.end(), palette, palette + 1024);
  return bytes;
}

// Equal pixel memory and colour table, or the first byte that differs.
inline ::testing::AssertionResult SameBytes(const TFastDIB& got, const TFastDIB& want) {
  const auto a = Bytes(got), b = Bytes(want);
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
  if (diff.first == a.end()) return ::testing::AssertionSuccess();
  const auto at = diff.first - a.begin();
  return ::testing::AssertionFailure()
         << "byte " << at << (at >= static_cast<long>(got.ImageSize()) ? " (palette)" : "")
         << ": got " << int{*diff.first} << ", want " << int{*diff.second};
}

inline std::string Describe(const TFormat& f, const TSize& s, const char* what) {
  return std::string(what) + ", " + f.Name + ", " + std::to_string(s.Width) + "x" +
         std::to_string(s.Height);
}

// The effect paths this processor runs.
inline std::vector<TEffectsPath> Paths() {
  std::vector<TEffectsPath> paths;
  for (const TEffectsPath p : {TEffectsPath::Portable, TEffectsPath::Avx2, TEffectsPath::Avx512})
    if (EffectsPathSupported(p)) paths.push_back(p);
  return paths;
}

inline const char* PathName(TEffectsPath p) {
  return EffectsPathName(p);
}

// Restores automatic path choice when a test ends.
struct TPathGuard {
  ~TPathGuard() { SetEffectsPath(TEffectsPath::Auto); }
};

// Restores the default thread count when a test ends.
struct TThreadGuard {
  ~TThreadGuard() { SetThreadCount(0); }
};

// The thread counts results must not depend on: one, and counts that split work unevenly.
inline const std::vector<int>& ThreadCounts() {
  static const std::vector<int> counts = {1, 2, 3, 7};
  return counts;
}

}  // namespace samples
