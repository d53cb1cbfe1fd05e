// The AVX-512 kernels (F, BW, VL, VBMI and BMI2), compiled for that target function by
// function so the rest of the program runs on any x86-64 processor; FastFX.cpp calls them
// only after checking the processor.

#include "picture/FastFXKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// GCC 12's intrinsic headers start some results from a deliberately undefined vector.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>

#define FX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))

namespace fxkernels {
namespace {

// A mask of the first n (0 .. 64) bits.
FX_AVX512 inline __mmask64 FirstBits(size_t n) {
  return _bzhi_u64(~0ULL, static_cast<unsigned>(n));
}

// 256-entry byte lookup: two 128-entry permutes, chosen by the top bit of each index.
struct TByteTable {
  __m512i Q0, Q1, Q2, Q3;
};

FX_AVX512 inline TByteTable LoadTable(const uint8_t* table) {
  return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64),
          _mm512_loadu_si512(table + 128), _mm512_loadu_si512(table + 192)};
}

FX_AVX512 inline __m512i Lookup(const TByteTable& t, __m512i v) {
  const __m512i low = _mm512_permutex2var_epi8(t.Q0, v, t.Q1);
  const __m512i high = _mm512_permutex2var_epi8(t.Q2, v, t.Q3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

FX_AVX512 void MapPixels(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp,
                         const uint8_t* table, uint8_t extraXor) {
  const TByteTable t = LoadTable(table);
  const size_t n = pixels * static_cast<size_t>(bpp);
  // Bytes 0..2 of each 4-byte pixel go through the table; byte 3 is only xor-ed.
  const __mmask64 colour = bpp == 4 ? 0x7777777777777777ULL : ~0ULL;
  const __m512i x = _mm512_set1_epi8(static_cast<char>(extraXor));
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m512i a = _mm512_loadu_si512(src + i), b = _mm512_loadu_si512(src + i + 64);
    _mm512_storeu_si512(dst + i,
                        _mm512_mask_blend_epi8(colour, _mm512_xor_si512(a, x), Lookup(t, a)));
    _mm512_storeu_si512(dst + i + 64,
                        _mm512_mask_blend_epi8(colour, _mm512_xor_si512(b, x), Lookup(t, b)));
  }
  for (; i < n; i += 64) {
    const __mmask64 m = FirstBits(n - i);
    const __m512i a = _mm512_maskz_loadu_epi8(m, src + i);
    _mm512_mask_storeu_epi8(dst + i, m,
                            _mm512_mask_blend_epi8(colour, _mm512_xor_si512(a, x), Lookup(t, a)));
  }
}

// Byte indices that gather channel c of 32 pixels of bpp bytes from a 128-byte pair.
FX_AVX512 inline __m512i ChannelIndices(int bpp, int c0, int c1) {
  alignas(64) uint8_t idx[64];
  for (int i = 0; i < 32; ++i) {
    idx[i] = static_cast<uint8_t>((i * bpp + c0) & 127);
    idx[32 + i] = static_cast<uint8_t>((i * bpp + c1) & 127);
  }
  return _mm512_load_si512(idx);
}

// Byte indices that interleave planes (B G | R A, 32 bytes each) back into pixels of bpp bytes.
FX_AVX512 inline __m512i InterleaveIndices(int bpp, int first) {
  alignas(64) uint8_t idx[64];
  for (int j = 0; j < 64; ++j) {
    const int byte = first + j;
    idx[j] = static_cast<uint8_t>(((byte % bpp) * 32 + byte / bpp) & 127);
  }
  return _mm512_load_si512(idx);
}

// T1(x) = (s * (x + 1)) >> 8 for 16-bit lanes: (s << 7) * ((x + 1) << 1) >> 16 is exact.
FX_AVX512 inline __m512i T1(__m512i s7, __m512i x) {
  const __m512i one = _mm512_set1_epi16(1);
  return _mm512_mulhi_epu16(s7, _mm512_slli_epi16(_mm512_add_epi16(x, one), 1));
}

FX_AVX512 inline __m256i SaturateChannel(__m512i base, __m512i s7, __m512i c, __m512i t) {
  __m512i v = _mm512_add_epi16(base, T1(s7, c));
  v = _mm512_min_epi16(_mm512_max_epi16(v, _mm512_setzero_si512()), _mm512_set1_epi16(255));
  v = _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(v, t), v);
  return _mm512_cvtepi16_epi8(v);
}

struct TSaturationVectors {
  __m512i IdxBG, IdxRA, OutLo, OutHi, S7, T, One, Third;
};

// 32 pixels of Bpp bytes held as two vectors: the first 64 bytes, and the 32 or 64 after.
template <int Bpp>
FX_AVX512 inline void Saturate32(const TSaturationVectors& v, __m512i a, __m512i b, __m512i& outA,
                                 __m512i& outB) {
  const __m512i bg = _mm512_permutex2var_epi8(a, v.IdxBG, b);
  const __m512i ra = _mm512_permutex2var_epi8(a, v.IdxRA, b);
  const __m512i B = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bg));
  const __m512i G = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bg, 1));
  const __m512i R = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(ra));
  const __m512i m = _mm512_add_epi16(_mm512_add_epi16(B, G), R);
  // m div 3 for m <= 765: m * 43691 >> 17.
  const __m512i grey = _mm512_srli_epi16(_mm512_mulhi_epu16(m, v.Third), 1);
  const __m512i base = _mm512_sub_epi16(_mm512_add_epi16(grey, v.One), T1(v.S7, grey));
  const __m256i b8 = SaturateChannel(base, v.S7, B, v.T), g8 = SaturateChannel(base, v.S7, G, v.T);
  const __m256i r8 = SaturateChannel(base, v.S7, R, v.T);
  const __m512i newBG = _mm512_inserti64x4(_mm512_castsi256_si512(b8), g8, 1);
  const __m512i newRA =
      _mm512_inserti64x4(_mm512_castsi256_si512(r8), _mm512_extracti64x4_epi64(ra, 1), 1);
  outA = _mm512_permutex2var_epi8(newBG, v.OutLo, newRA);
  outB = _mm512_permutex2var_epi8(newBG, v.OutHi, newRA);
}

template <int Bpp>
FX_AVX512 void SaturatePixelsT(uint8_t* pixels, size_t count, const TSaturation& sat) {
  const TSaturationVectors v{ChannelIndices(Bpp, 0, 1),
                             ChannelIndices(Bpp, 2, 3),
                             InterleaveIndices(Bpp, 0),
                             InterleaveIndices(Bpp, 64),
                             _mm512_set1_epi16(static_cast<short>(sat.S << 7)),
                             _mm512_set1_epi16(static_cast<short>(sat.T)),
                             _mm512_set1_epi16(1),
                             _mm512_set1_epi16(static_cast<short>(43691))};
  size_t p = 0;
  __m512i outA, outB;
  // Whole blocks with plain loads and stores: a masked store whose footprint overlaps the
  // next block's load would stall that load until the store retires.
  for (; p + 32 <= count; p += 32) {
    uint8_t* q = pixels + p * Bpp;
    const __m512i a = _mm512_loadu_si512(q);
    if constexpr (Bpp == 3) {
      Saturate32<Bpp>(
          v, a,
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 64))),
          outA, outB);
      _mm512_storeu_si512(q, outA);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 64), _mm512_castsi512_si256(outB));
    } else {
      Saturate32<Bpp>(v, a, _mm512_loadu_si512(q + 64), outA, outB);
      _mm512_storeu_si512(q, outA);
      _mm512_storeu_si512(q + 64, outB);
    }
  }
  if (p == count) return;
  uint8_t* q = pixels + p * Bpp;
  const size_t bytes = (count - p) * Bpp;
  const __mmask64 mLo = FirstBits(std::min<size_t>(bytes, 64));
  const __mmask64 mHi = bytes > 64 ? FirstBits(bytes - 64) : 0;
  Saturate32<Bpp>(v, _mm512_maskz_loadu_epi8(mLo, q), _mm512_maskz_loadu_epi8(mHi, q + 64), outA,
                  outB);
  _mm512_mask_storeu_epi8(q, mLo, outA);
  if (mHi) _mm512_mask_storeu_epi8(q + 64, mHi, outB);
}

FX_AVX512 void SaturatePixels(uint8_t* pixels, size_t count, int bpp, const TSaturation& sat) {
  if (bpp == 3)
    SaturatePixelsT<3>(pixels, count, sat);
  else
    SaturatePixelsT<4>(pixels, count, sat);
}

// floor((a + b) / 2) per byte, and the bit it drops.
FX_AVX512 inline __m512i HalfSum(__m512i a, __m512i b, __m512i& dropped) {
  dropped = _mm512_xor_si512(a, b);
  const __m512i half = _mm512_and_si512(_mm512_srli_epi16(dropped, 1), _mm512_set1_epi8(0x7F));
  return _mm512_add_epi8(_mm512_and_si512(a, b), half);
}

// floor((a + b + c + d) / 4) per byte without widening: halve twice, and add back the one
// case where the three dropped halves make a whole unit.
FX_AVX512 inline __m512i Mean4(__m512i a, __m512i b, __m512i c, __m512i d) {
  __m512i d1, d2, d3;
  const __m512i x = HalfSum(a, b, d1), y = HalfSum(c, d, d2), z = HalfSum(x, y, d3);
  // 0x80: d1 & d2 & d3.
  const __m512i carry =
      _mm512_and_si512(_mm512_ternarylogic_epi64(d1, d2, d3, 0x80), _mm512_set1_epi8(1));
  return _mm512_add_epi8(z, carry);
}

FX_AVX512 void BlurRow(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp,
                       int r, int from, int to) {
  // Columns whose samples need no clamping: r .. width - r - 1.
  const int left = std::clamp(r, from, to), right = std::clamp(width - r, left, to);
  BlurColumns(dst, lo, hi, width, bpp, r, from, left);
  const ptrdiff_t rb = static_cast<ptrdiff_t>(r) * bpp;
  // The fourth byte of a 4-byte pixel keeps its value.
  const __mmask64 colour = bpp == 4 ? 0x7777777777777777ULL : ~0ULL;
  const size_t end = static_cast<size_t>(right) * bpp;
  size_t i = static_cast<size_t>(left) * bpp;
  for (; i + 64 <= end; i += 64) {
    const __m512i v = Mean4(_mm512_loadu_si512(lo + i - rb), _mm512_loadu_si512(lo + i + rb),
                            _mm512_loadu_si512(hi + i - rb), _mm512_loadu_si512(hi + i + rb));
    if (bpp == 4)
      _mm512_mask_storeu_epi8(dst + i, colour, v);
    else
      _mm512_storeu_si512(dst + i, v);
  }
  if (i < end) {
    const __mmask64 m = FirstBits(end - i);
    const __m512i v =
        Mean4(_mm512_maskz_loadu_epi8(m, lo + i - rb), _mm512_maskz_loadu_epi8(m, lo + i + rb),
              _mm512_maskz_loadu_epi8(m, hi + i - rb), _mm512_maskz_loadu_epi8(m, hi + i + rb));
    _mm512_mask_storeu_epi8(dst + i, m & colour, v);
  }
  BlurColumns(dst, lo, hi, width, bpp, r, right, to);
}

// The bounds test costs little next to the gather here, so it is made whether or not the
// caller knows every source position to lie inside.
FX_AVX512 void RotateRow(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                         int height, int bpp, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s,
                         uint32_t nextX, uint32_t nextY, bool /*inside*/) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i X = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(x0)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(c))));
  __m512i Y = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(y0)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(s))));
  const __m512i stepX = _mm512_set1_epi32(static_cast<int>(c * 16u));
  const __m512i stepY = _mm512_set1_epi32(static_cast<int>(s * 16u));
  const __m512i w = _mm512_set1_epi32(width), h = _mm512_set1_epi32(height);
  const __m512i rowStride = _mm512_set1_epi32(rowBytes), pixelBytes = _mm512_set1_epi32(bpp);
  const __m512i zero = _mm512_setzero_si512();
  // Pixel bytes of 16 dwords packed together, for 3-byte pixels.
  const __m512i pack3 = _mm512_setr_epi32(
      0x04020100, 0x09080605, 0x0E0D0C0A, 0x14121110, 0x19181615, 0x1E1D1C1A, 0x24222120,
      0x29282625, 0x2E2D2C2A, 0x34323130, 0x39383635, 0x3E3D3C3A, 0, 0, 0, 0);
  for (int x = 0; x < count; x += 16, dst += 16 * bpp) {
    // The next row reads nearly the same source lines one line further on: fetch them now,
    // about one request per cache line, so the scattered reads do not wait on memory.
    const auto px = static_cast<int32_t>(nextX + static_cast<uint32_t>(x) * c);
    const auto py = static_cast<int32_t>(nextY + static_cast<uint32_t>(x) * s);
    if (px >= 0 && py >= 0 && (px >> 16) < width && (py >> 16) < height)
      _mm_prefetch(
          reinterpret_cast<const char*>(base + int64_t{py >> 16} * rowBytes + (px >> 16) * bpp),
          _MM_HINT_T0);
    const __m512i sx = _mm512_srai_epi32(X, 16), sy = _mm512_srai_epi32(Y, 16);
    __mmask16 valid = static_cast<__mmask16>(count - x >= 16 ? 0xFFFF : (1u << (count - x)) - 1);
    valid &= _mm512_cmpge_epi32_mask(X, zero) & _mm512_cmpge_epi32_mask(Y, zero) &
             _mm512_cmplt_epi32_mask(sx, w) & _mm512_cmplt_epi32_mask(sy, h);
    X = _mm512_add_epi32(X, stepX);
    Y = _mm512_add_epi32(Y, stepY);
    if (valid == 0) continue;
    const __m512i offset =
        _mm512_add_epi32(_mm512_mullo_epi32(sy, rowStride), _mm512_mullo_epi32(sx, pixelBytes));
    // Whole dwords are read at each pixel; the buffer keeps spare bytes past its last row.
    const __m512i g = _mm512_mask_i32gather_epi32(zero, valid, offset, base, 1);
    switch (bpp) {
      case 1:
        _mm512_mask_cvtepi32_storeu_epi8(dst, valid, g);
        break;
      case 2:
        _mm512_mask_cvtepi32_storeu_epi16(dst, valid, g);
        break;
      case 3:
        _mm512_mask_storeu_epi8(dst, _pdep_u64(valid, 0x249249249249ULL) * 7,
                                _mm512_permutexvar_epi8(pack3, g));
        break;
      default:
        _mm512_mask_storeu_epi32(dst, valid, g);
        break;
    }
  }
}

FX_AVX512 void InvertCopy(const uint8_t* src, uint8_t* dst, size_t n) {
  const __m512i ones = _mm512_set1_epi8(-1);
  size_t i = 0;
  for (; i + 64 <= n; i += 64)
    _mm512_storeu_si512(dst + i, _mm512_xor_si512(_mm512_loadu_si512(src + i), ones));
  if (i < n) {
    const __mmask64 m = FirstBits(n - i);
    _mm512_mask_storeu_epi8(dst + i, m,
                            _mm512_xor_si512(_mm512_maskz_loadu_epi8(m, src + i), ones));
  }
}

FX_AVX512 void InvertBytes(uint8_t* data, size_t n) {
  InvertCopy(data, data, n);
}

}  // namespace

bool CpuHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("bmi2");
}

const TKernels* Avx512Kernels() {
  static const TKernels kernels{MapPixels, nullptr,   SaturatePixels, nullptr,
                                BlurRow,   RotateRow, InvertBytes,    InvertCopy};
  return &kernels;
}

}  // namespace fxkernels

#else

namespace fxkernels {
bool CpuHasAvx512() {
  return false;
}
const TKernels* Avx512Kernels() {
  return nullptr;
}
}  // namespace fxkernels

#endif
