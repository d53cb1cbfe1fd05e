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
// 65536 / (65536 - c)): worth copying as runs when they are at least `shortest` pixels long
// (each run waits for the one before it, which a gather of independent pixels does not).
inline bool RotationRunsAtLeast(uint32_t c, uint32_t s, int shortest) {
  const auto cs = static_cast<int32_t>(c), ss = static_cast<int32_t>(s);
  const int32_t most = 65536 / shortest;
  return cs > 65536 - most && cs <= 65536 && ss > -most && ss < most;
}

// floor(n / d) for n < 2^32 and 0 < d < 2^16 by a multiplication: with M = ceil(2^57 / d),
// n M / 2^57 exceeds n / d by less than 2^-25, and n / d falls short of the next integer by
// at least 1 / d > 2^-16, so the floor is the same.
__extension__ typedef unsigned __int128 TUint128;

struct TDivisor {
  uint64_t Magic = 0;
  explicit TDivisor(uint32_t d) : Magic(d == 0 ? 0 : ((uint64_t{1} << 57) + d - 1) / d) {}
  uint32_t Divide(uint64_t n) const {
    return static_cast<uint32_t>((static_cast<TUint128>(n) * Magic) >> 57);
  }
};

// Where a run of RotateRuns must end: the columns x > 0 at which the source line (step s) or
// the source column's offset from x (step c - 65536) changes, in increasing order, from
// their exact formulas; each is found without the one before, so the runs' copies never
// wait on a chain of divisions.
class TRunBreaks {
 public:
  // The breaks of X = start + x step (16 fractional bits) with step in (-65536, 65536): for
  // a rising value where it crosses the next multiple of 65536, for a falling one where it
  // drops below the last.
  TRunBreaks(uint32_t start, int32_t step)
      : FFraction(start & 0xFFFFu),
        FRising(step > 0),
        FStep(static_cast<uint32_t>(step < 0 ? -step : step)),
        FDivisor(FStep) {}
  // The k-th break (k >= 1); past every column when the value never changes.
  uint32_t At(uint32_t k) const {
    if (FStep == 0) return UINT32_MAX;
    // Rising: ceil((65536 k - f) / |step|); falling: floor((f + 65536 (k - 1)) / |step|) + 1.
    return FRising ? FDivisor.Divide((uint64_t{k} << 16) - FFraction + FStep - 1)
                   : FDivisor.Divide(FFraction + (uint64_t{k - 1} << 16)) + 1;
  }

 private:
  uint32_t FFraction;
  bool FRising;
  uint32_t FStep;
  TDivisor FDivisor;
};

// The pixels of RotateRow with every source position inside, as runs: copy(to, from, bytes)
// copies each run. Between two breaks pixel x reads source column (X0 >> 16) + offset + x
// on one source line.
template <int Bpp, typename Copy>
inline void RotateRuns(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                       int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s, uint32_t nextX,
                       uint32_t nextY, const Copy& copy) {
  // The column offset from x falls by one at each break of the slip c - 65536 (<= 0).
  const TRunBreaks lines(y0, static_cast<int32_t>(s));
  const TRunBreaks slips(x0, static_cast<int32_t>(c) - 65536);
  uint32_t lineBreak = lines.At(1), slipBreak = slips.At(1);
  uint32_t k = 1, j = 1;
  const auto end = static_cast<uint32_t>(count);
  int prefetched = -64;
  for (uint32_t x = 0; x < end;) {
    const uint32_t stop = std::min({end, lineBreak, slipBreak});
    if (static_cast<int>(x) - prefetched >= 16) {
      // The next row reads the same stretch of the line above or below: fetch its lines now.
      const auto px = static_cast<int32_t>(nextX + x * c);
      const auto py = static_cast<int32_t>(nextY + x * s);
      if (px >= 0 && py >= 0 && (px >> 16) < width && (py >> 16) < height) {
        const uint8_t* line = base + int64_t{py >> 16} * rowBytes + int64_t{px >> 16} * Bpp;
        __builtin_prefetch(line);
        __builtin_prefetch(line + 64);
      }
      prefetched = static_cast<int>(x);
    }
    const auto sx = static_cast<int32_t>(x0 + x * c) >> 16;
    const auto sy = static_cast<int32_t>(y0 + x * s) >> 16;
    copy(dst + int64_t{x} * Bpp, base + int64_t{sy} * rowBytes + int64_t{sx} * Bpp,
         static_cast<size_t>(stop - x) * Bpp);
    x = stop;
    if (x == lineBreak) lineBreak = lines.At(++k);
    if (x == slipBreak) slipBreak = slips.At(++j);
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
