#pragma once

// Row kernels behind the effects, one set per vector path. Each kernel gives the same bytes
// on every path; FastFX.cpp validates arguments, walks the rows and picks the set.

#include <cstddef>
#include <cstdint>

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
  // Saturation of `count` pixels of bpp bytes (3 or 4) in place, then the cut-off (values up
  // to T become 0). The fourth byte is left alone.
  void (*SaturatePixels)(uint8_t* pixels, size_t count, int bpp, const TSaturation& sat);
  // One blurred row of width pixels of bpp bytes (1, 3 or 4) from the rows below (lo) and
  // above (hi), neither of which is dst: each byte is the mean of lo and hi at columns x - r
  // and x + r, clamped to 0 .. width - 1. The fourth byte of a 4-byte pixel is left alone.
  void (*BlurRow)(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r);
  // One destination row of a rotation: pixel x takes the source pixel at column X >> 16,
  // row Y >> 16, with X = x0 + x * c and Y = y0 + x * s in wrapping 32-bit arithmetic, when
  // that lies inside the width x height source; otherwise it keeps its value. The source
  // rows are rowBytes apart from base. (nextX, nextY) is the start of the row to be done
  // next, whose source lines the kernel may prefetch.
  void (*RotateRow)(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int width, int height,
                    int bpp, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s, uint32_t nextX,
                    uint32_t nextY);
  // data[i] ^= 255 for n bytes.
  void (*InvertBytes)(uint8_t* data, size_t n);
  // dst[i] = src[i] ^ 255 for n bytes.
  void (*InvertCopy)(const uint8_t* src, uint8_t* dst, size_t n);
};

// Columns [from, to) of a BlurRow with clamped sample columns; the vector kernels leave the
// edge columns to it.
void BlurColumns(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
                 int from, int to);

const TKernels& PortableKernels();
// nullptr when this build has no AVX-512 code (not x86-64, or a compiler without it).
const TKernels* Avx512Kernels();
bool CpuHasAvx512();

}  // namespace fxkernels
