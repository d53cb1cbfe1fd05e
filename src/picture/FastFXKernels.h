#pragma once

// Row kernels behind the effects, one set per vector path. Each kernel gives the same bytes
// on every path; FastFX.cpp validates arguments, splits the work into bands for the threads
// and picks the set. A kernel writes only the bytes of the pixels it is given.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "picture/FastFX.h"

namespace fxkernels {

// T1[x] = (s * (x + 1)) >> 8; the sum table is T2[m] = (m div 3 + 1) - T1[m div 3].
inline int SaturationT1(int s, int x) {
  return (s * (x + 1)) >> 8;
}
inline int SaturationT2(int s, int m) {
  return m / 3 + 1 - SaturationT1(s, m / 3);
}

// Saturation s and cut-off t with their tables, built once per effect call.
struct TSaturation {
  int S = 255;
  int T = 0;
  int16_t T1[256];
  int16_t T2[768];
  uint8_t Cut[256];
  TSaturation(int s, int t);
};

struct TKernels {
  // Colour bytes of `pixels` pixels of bpp bytes (3 or 4): dst = table[src]. The fourth byte
  // of a 4-byte pixel becomes src ^ extraXor. src may equal dst.
  void (*MapPixels)(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp, const uint8_t* table,
                    uint8_t extraXor);
  // The same with the table's values computed from its formula where the path does that
  // faster (the table is formula.Table()). Null where the path always looks them up.
  void (*MapPixelsByFormula)(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp,
                             const TChannelFormula& formula, const uint8_t* table,
                             uint8_t extraXor);
  // Saturation of `count` pixels of bpp bytes (3 or 4) in place, then the cut-off (values up
  // to T become 0). The fourth byte is left alone.
  void (*SaturatePixels)(uint8_t* pixels, size_t count, int bpp, const TSaturation& sat);
  // dst = the saturation (and cut-off) of src mapped through the table, for `count` pixels of
  // bpp bytes (3 or 4); the fourth byte becomes src ^ extraXor. table null: no map; formula,
  // when not null, is the table's formula, which the path may compute instead. src may equal
  // dst. Null where the path does the map and the saturation one after the other.
  void (*MapSaturatePixels)(const uint8_t* src, uint8_t* dst, size_t count, int bpp,
                            const TChannelFormula* formula, const uint8_t* table, uint8_t extraXor,
                            const TSaturation& sat);
  // Columns [from, to) of one blurred row of width pixels of bpp bytes (1, 3 or 4) from the
  // rows below (lo) and above (hi), neither of which is dst: each byte is the mean of lo and
  // hi at columns x - r and x + r, clamped to 0 .. width - 1. The fourth byte of a 4-byte
  // pixel is left alone.
  void (*BlurRow)(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
                  int from, int to);
  // `count` destination pixels of a rotation: pixel x takes the source pixel at column
  // X >> 16, row Y >> 16, with X = x0 + x * c and Y = y0 + x * s in wrapping 32-bit
  // arithmetic, when that lies inside the width x height source; otherwise it keeps its
  // value. The source rows are rowBytes apart from base. (nextX, nextY) is the start of the
  // row to be done next, whose source lines the kernel may prefetch. With inside set the
  // caller has made sure every pixel's source lies inside, and the kernel may skip the test.
  void (*RotateRow)(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                    int height, int bpp, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s,
                    uint32_t nextX, uint32_t nextY, bool inside);
  // data[i] ^= 255 for n bytes.
  void (*InvertBytes)(uint8_t* data, size_t n);
  // dst[i] = src[i] ^ 255 for n bytes.
  void (*InvertCopy)(const uint8_t* src, uint8_t* dst, size_t n);
};

// A small turn reads runs of neighbouring pixels along one source line, broken where the
// source line changes (every 65536 / |s| pixels) or a source column repeats (every
// 65536 / (65536 - c)): worth copying as runs when they are long.
inline bool LongRotationRuns(uint32_t c, uint32_t s) {
  const auto cs = static_cast<int32_t>(c), ss = static_cast<int32_t>(s);
  constexpr int32_t kShortest = 65536 / 12;
  return cs > 65536 - kShortest && cs <= 65536 && ss > -kShortest && ss < kShortest;
}

// The pixels of RotateRow with every source position inside, as runs: copy(to, from, bytes)
// copies each run. Pixel k of a run from (X, Y) reads column (X >> 16) + k and line Y >> 16
// while the fractions fx - k (65536 - c) and fy + k s stay in 0 .. 65535.
template <int Bpp, typename Copy>
inline void RotateRuns(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                       int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s, uint32_t nextX,
                       uint32_t nextY, const Copy& copy) {
  const uint32_t slip = 65536u - c;
  const auto ss = static_cast<int32_t>(s);
  uint32_t X = x0, Y = y0;
  for (int x = 0; x < count;) {
    const uint32_t fx = X & 0xFFFFu, fy = Y & 0xFFFFu;
    uint32_t len = static_cast<uint32_t>(count - x);
    if (slip != 0) len = std::min(len, fx / slip + 1);
    if (ss > 0) len = std::min(len, (65536u - fy + s - 1) / s);
    if (ss < 0) len = std::min(len, fy / static_cast<uint32_t>(-ss) + 1);
    // The next row reads the same stretch of the line above or below: fetch its lines now.
    const auto px = static_cast<int32_t>(nextX + static_cast<uint32_t>(x) * c);
    const auto py = static_cast<int32_t>(nextY + static_cast<uint32_t>(x) * s);
    if (px >= 0 && py >= 0 && (px >> 16) < width && (py >> 16) < height) {
      const uint8_t* line = base + int64_t{py >> 16} * rowBytes + int64_t{px >> 16} * Bpp;
      __builtin_prefetch(line);
      __builtin_prefetch(line + 64);
    }
    copy(dst + int64_t{x} * Bpp,
         base + int64_t{static_cast<int32_t>(Y) >> 16} * rowBytes +
             int64_t{static_cast<int32_t>(X) >> 16} * Bpp,
         static_cast<size_t>(len) * Bpp);
    X += len * c;
    Y += len * s;
    x += static_cast<int>(len);
  }
}

// Columns [from, to) of a BlurRow with clamped sample columns; the vector kernels leave the
// edge columns to it.
void BlurColumns(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
                 int from, int to);

const TKernels& PortableKernels();
// nullptr when this build has no code for that path (not x86-64, or a compiler without it).
const TKernels* Avx2Kernels();
const TKernels* Avx512Kernels();
bool CpuHasAvx2();
bool CpuHasAvx512();

}  // namespace fxkernels
