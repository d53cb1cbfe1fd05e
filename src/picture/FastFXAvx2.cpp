// The AVX2 kernels (AVX2 and BMI2), compiled for that target function by function so the rest
// of the program runs on any x86-64 processor; FastFX.cpp calls them only after checking the
// processor. Every kernel writes only the bytes of its own pixels, so rows and bands may be
// done on several threads at once.

#include "picture/FastFXKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define FX_AVX2 __attribute__((target("avx2,bmi2")))
// Helpers of the hot loops: inlined whole, so their vectors stay in registers.
#define FX_AVX2_INLINE __attribute__((target("avx2,bmi2"), always_inline)) inline

namespace fxkernels {
namespace {

FX_AVX2 inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FX_AVX2 inline void Store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
FX_AVX2 inline __m256i Bytes16(const uint8_t (&b)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}

// ---------------------------------------------------------------------------------------------
// 256-entry byte lookup: sixteen in-lane shuffles of the table's 16-entry rows by the low
// nibble, then a tree of blends chosen by bits 4, 5, 6 and 7 of the index.

struct TByteTable {
  __m256i Row[16];
};

FX_AVX2 inline void LoadTable(TByteTable& t, const uint8_t* table) {
  for (int i = 0; i < 16; ++i)
    t.Row[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * i)));
}

FX_AVX2_INLINE __m256i Lookup(const TByteTable& t, __m256i v) {
  const __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
  // Bit k of each byte moved to bit 7, where the blend looks (16-bit shifts: the bits that
  // cross into the next byte land below bit 7 and are ignored).
  const __m256i b4 = _mm256_slli_epi16(v, 3), b5 = _mm256_slli_epi16(v, 2),
                b6 = _mm256_slli_epi16(v, 1);
  __m256i l1[8];
  for (int i = 0; i < 8; ++i)
    l1[i] = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.Row[2 * i], low),
                               _mm256_shuffle_epi8(t.Row[2 * i + 1], low), b4);
  __m256i l2[4];
  for (int i = 0; i < 4; ++i) l2[i] = _mm256_blendv_epi8(l1[2 * i], l1[2 * i + 1], b5);
  const __m256i l3a = _mm256_blendv_epi8(l2[0], l2[1], b6);
  const __m256i l3b = _mm256_blendv_epi8(l2[2], l2[3], b6);
  return _mm256_blendv_epi8(l3a, l3b, v);
}

// Bytes [from, n) of a map through the table: whole pixels of 4 bytes (blocks are 32 bytes),
// or single bytes of 3-byte pixels, where a block may have ended inside a pixel.
void MapTail(const uint8_t* src, uint8_t* dst, size_t from, size_t n, int bpp, const uint8_t* table,
             uint8_t extraXor) {
  if (bpp == 4) {
    PortableKernels().MapPixels(src + from, dst + from, (n - from) / 4, 4, table, extraXor);
    return;
  }
  for (size_t i = from; i < n; ++i) dst[i] = table[src[i]];
}

FX_AVX2 void MapPixels(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp,
                       const uint8_t* table, uint8_t extraXor) {
  TByteTable t;
  LoadTable(t, table);
  const size_t n = pixels * static_cast<size_t>(bpp);
  // Byte 3 of a 4-byte pixel is only xor-ed.
  const __m256i extra =
      bpp == 4 ? _mm256_set1_epi32(static_cast<int>(0xFF000000u)) : _mm256_setzero_si256();
  const __m256i x = _mm256_set1_epi8(static_cast<char>(extraXor));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = Load(src + i);
    Store(dst + i, _mm256_blendv_epi8(Lookup(t, a), _mm256_xor_si256(a, x), extra));
  }
  MapTail(src, dst, i, n, bpp, table, extraXor);
}

// ---------------------------------------------------------------------------------------------
// A channel formula of one step, lane for lane the arithmetic of TChannelFormula::Apply: the
// cut-off and the negative on bytes, a ramp in 16-bit lanes (the final limit to 255 left to
// the saturating pack, as the ramp never falls below 0).

struct TRampVectors {
  __m256i X1, X2, Y1, StepHigh, StepLow, Below, Above;
};

template <bool Clamped>
FX_AVX2_INLINE __m256i Ramp(const TRampVectors& f, __m256i v) {
  const __m256i i = Clamped ? _mm256_sub_epi16(v, f.X1) : v;
  const __m256i r = _mm256_add_epi16(
      f.Y1, _mm256_add_epi16(_mm256_mullo_epi16(i, f.StepHigh), _mm256_mulhi_epu16(i, f.StepLow)));
  if constexpr (!Clamped) return r;
  // Past 255 only within the ramp: the limit before the ends are put in.
  const __m256i limited = _mm256_min_epi16(r, _mm256_set1_epi16(255));
  const __m256i below = _mm256_blendv_epi8(limited, f.Below, _mm256_cmpgt_epi16(f.X1, v));
  return _mm256_blendv_epi8(below, f.Above, _mm256_cmpgt_epi16(v, f.X2));
}

// Colour bytes through op (32 bytes in, 32 out); the fourth byte of 4-byte pixels xor-ed.
template <int Bpp, typename Op>
FX_AVX2_INLINE size_t MapBlocks(const uint8_t* src, uint8_t* dst, size_t n, uint8_t extraXor,
                                const Op& op) {
  const __m256i extra = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i x = _mm256_set1_epi8(static_cast<char>(extraXor));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = Load(src + i);
    if constexpr (Bpp == 4)
      Store(dst + i, _mm256_blendv_epi8(op(a), _mm256_xor_si256(a, x), extra));
    else
      Store(dst + i, op(a));
  }
  return i;
}

// The single steps as operations on 32 bytes (functors: a lambda would not inherit the
// target of the function it is written in).
struct TZeroOp {
  FX_AVX2 __m256i operator()(__m256i) const { return _mm256_setzero_si256(); }
};
struct TCutOffOp {
  __m256i T;
  FX_AVX2 __m256i operator()(__m256i v) const {
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, T), v), v);
  }
};
struct TInvertOp {
  FX_AVX2 __m256i operator()(__m256i v) const { return _mm256_xor_si256(v, _mm256_set1_epi8(-1)); }
};
template <bool Clamped>
struct TRampOp {
  TRampVectors F;
  FX_AVX2 __m256i operator()(__m256i v) const {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(Ramp<Clamped>(F, _mm256_unpacklo_epi8(v, zero)),
                               Ramp<Clamped>(F, _mm256_unpackhi_epi8(v, zero)));
  }
};

template <int Bpp>
FX_AVX2 size_t MapByStep(const uint8_t* src, uint8_t* dst, size_t n,
                         const TChannelFormula::TStep& s, uint8_t extraXor) {
  using TKind = TChannelFormula::TKind;
  switch (s.Kind) {
    case TKind::CutOff:
      if (s.X1 >= 255) return MapBlocks<Bpp>(src, dst, n, extraXor, TZeroOp{});
      return MapBlocks<Bpp>(src, dst, n, extraXor,
                            TCutOffOp{_mm256_set1_epi8(static_cast<char>(s.X1))});
    case TKind::Invert:
      return MapBlocks<Bpp>(src, dst, n, extraXor, TInvertOp{});
    default:
      break;
  }
  const TRampVectors f{_mm256_set1_epi16(s.X1),
                       _mm256_set1_epi16(s.X2),
                       _mm256_set1_epi16(s.Y1),
                       _mm256_set1_epi16(s.StepHigh),
                       _mm256_set1_epi16(static_cast<short>(s.StepLow)),
                       _mm256_set1_epi16(s.Below),
                       _mm256_set1_epi16(s.Above)};
  if (s.X1 <= 0 && s.X2 >= 255) return MapBlocks<Bpp>(src, dst, n, extraXor, TRampOp<false>{f});
  return MapBlocks<Bpp>(src, dst, n, extraXor, TRampOp<true>{f});
}

// A chain of steps costs more arithmetic than a lookup: only single steps come here, and
// anything else goes through the table.
FX_AVX2 void MapPixelsByFormula(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp,
                                const TChannelFormula& formula, const uint8_t* table,
                                uint8_t extraXor) {
  if (formula.Count != 1) {
    MapPixels(src, dst, pixels, bpp, table, extraXor);
    return;
  }
  const size_t n = pixels * static_cast<size_t>(bpp);
  const size_t done = bpp == 4 ? MapByStep<4>(src, dst, n, formula.Steps[0], extraXor)
                               : MapByStep<3>(src, dst, n, formula.Steps[0], extraXor);
  MapTail(src, dst, done, n, bpp, table, extraXor);
}

// ---------------------------------------------------------------------------------------------
// Saturation: pixels split into planes of blue, green and red bytes (in a lane order of their
// own, undone on the way back), the arithmetic in 16-bit lanes.

struct TSaturationVectors {
  __m256i Scale, Third, One, Cut;
  bool HasCut;
};

// T1 of a channel value held as u = value + 1: (s u) >> 8. For s <= 255 that is the high half
// of (s << 8) u; above, of (s << 7) (u << 1). Both products are exact in 16-bit lanes.
template <bool Small>
FX_AVX2_INLINE __m256i T1OfNext(const TSaturationVectors& k, __m256i u) {
  return _mm256_mulhi_epu16(k.Scale, Small ? u : _mm256_slli_epi16(u, 1));
}

// A chain of channel steps on 16-bit lanes of values 0 .. 255, lane for lane the results of
// TChannelFormula::Apply. A ramp takes the saturating form (TChannelFormula::SaturatingRamp)
// where that gives the step's value for every input, which the usual ramps do, in its
// shortest version: from 0 with a step below one it is Y1 + the high product alone (and needs
// no limit when that stays within 255), and after a negative the two fold into
// max(0, 255 - X1 - v). Other ramps take the wrapping form with both ends put in.
enum class TStepCode : uint8_t {
  Invert,
  CutOff,
  Saturating,          // the whole saturating form
  NegativeSaturating,  // a negative, then the saturating form (X1 holds 255 - X1)
  Scaled,              // Y1 + (v StepLow) >> 16, at most 255
  ScaledWithin,        // the same, known to stay within 255
  Wrapping,
};

struct TChainVectors {
  int Count = 0;
  TStepCode Code[TChannelFormula::kMaxSteps];
  TRampVectors Step[TChannelFormula::kMaxSteps];
};

TStepCode RampCode(const TChannelFormula::TStep& s) {
  if (!s.Saturating) return TStepCode::Wrapping;
  if (s.X1 != 0 || s.StepHigh != 0) return TStepCode::Saturating;
  // The form rises with v: its largest value is at 255.
  return s.Y1 + ((255 * s.StepLow) >> 16) <= 255 ? TStepCode::ScaledWithin : TStepCode::Scaled;
}

FX_AVX2 inline TChainVectors LoadChain(const TChannelFormula* formula) {
  TChainVectors f;
  if (formula == nullptr) return f;
  for (int k = 0; k < formula->Count; ++k) {
    const TChannelFormula::TStep& s = formula->Steps[k];
    TStepCode code;
    int x1 = s.X1;
    switch (s.Kind) {
      case TChannelFormula::TKind::Invert:
        code = TStepCode::Invert;
        if (k + 1 < formula->Count && formula->Steps[k + 1].Kind == TChannelFormula::TKind::Ramp &&
            formula->Steps[k + 1].Saturating) {
          // i = max(0, (255 - v) - X1) = max(0, (255 - X1) - v).
          const TChannelFormula::TStep& ramp = formula->Steps[++k];
          code = TStepCode::NegativeSaturating;
          f.Step[f.Count] = {_mm256_set1_epi16(static_cast<short>(255 - ramp.X1)),
                             _mm256_set1_epi16(ramp.X2),
                             _mm256_set1_epi16(ramp.Y1),
                             _mm256_set1_epi16(ramp.StepHigh),
                             _mm256_set1_epi16(static_cast<short>(ramp.StepLow)),
                             _mm256_set1_epi16(ramp.Below),
                             _mm256_set1_epi16(ramp.Above)};
          f.Code[f.Count++] = code;
          continue;
        }
        break;
      case TChannelFormula::TKind::CutOff:
        code = TStepCode::CutOff;
        x1 = s.X1 + 1;  // compared with X1 + 1
        break;
      default:
        code = RampCode(s);
        break;
    }
    f.Step[f.Count] = {_mm256_set1_epi16(static_cast<short>(x1)),
                       _mm256_set1_epi16(s.X2),
                       _mm256_set1_epi16(s.Y1),
                       _mm256_set1_epi16(s.StepHigh),
                       _mm256_set1_epi16(static_cast<short>(s.StepLow)),
                       _mm256_set1_epi16(s.Below),
                       _mm256_set1_epi16(s.Above)};
    f.Code[f.Count++] = code;
  }
  return f;
}

// The saturating form from i.
FX_AVX2_INLINE __m256i SaturatingFrom(const TRampVectors& s, __m256i i) {
  const __m256i r = _mm256_adds_epu16(_mm256_adds_epu16(s.Y1, _mm256_mulhi_epu16(i, s.StepLow)),
                                      _mm256_mullo_epi16(i, s.StepHigh));
  return _mm256_min_epu16(r, _mm256_set1_epi16(255));
}

// The chain on n vectors, a step at a time over all of them.
template <int N>
FX_AVX2_INLINE void ApplyChain(const TChainVectors& f, __m256i (&v)[N]) {
  const __m256i top = _mm256_set1_epi16(255);
  for (int k = 0; k < f.Count; ++k) {
    const TRampVectors& s = f.Step[k];
    switch (f.Code[k]) {
      case TStepCode::Invert:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) v[j] = _mm256_xor_si256(v[j], top);
        break;
      case TStepCode::CutOff:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
          v[j] = _mm256_andnot_si256(_mm256_cmpgt_epi16(s.X1, v[j]), v[j]);
        break;
      case TStepCode::Saturating:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) v[j] = SaturatingFrom(s, _mm256_subs_epu16(v[j], s.X1));
        break;
      case TStepCode::NegativeSaturating:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) v[j] = SaturatingFrom(s, _mm256_subs_epu16(s.X1, v[j]));
        break;
      case TStepCode::Scaled:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
          v[j] = _mm256_min_epu16(_mm256_add_epi16(s.Y1, _mm256_mulhi_epu16(v[j], s.StepLow)), top);
        break;
      case TStepCode::ScaledWithin:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
          v[j] = _mm256_add_epi16(s.Y1, _mm256_mulhi_epu16(v[j], s.StepLow));
        break;
      default:
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) v[j] = Ramp<true>(s, v[j]);
        break;
    }
  }
}

// Saturation of 16 pixels whose channels are in 16-bit lanes: the new values, not yet limited.
// With u = c + 1 and U = the sum of the three: grey + 1 = m div 3 + 1 = U div 3 (for U <= 768
// that is U * 43691 >> 17), T2 = (grey + 1) - T1(grey), and each channel T2 + T1(c).
template <bool Small>
FX_AVX2_INLINE void SaturateLanes(const TSaturationVectors& k, __m256i& b, __m256i& g, __m256i& r) {
  const __m256i ub = _mm256_add_epi16(b, k.One), ug = _mm256_add_epi16(g, k.One),
                ur = _mm256_add_epi16(r, k.One);
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(ub, ug), ur);
  const __m256i greyNext = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, k.Third), 1);
  const __m256i base = _mm256_sub_epi16(greyNext, T1OfNext<Small>(k, greyNext));
  b = _mm256_add_epi16(base, T1OfNext<Small>(k, ub));
  g = _mm256_add_epi16(base, T1OfNext<Small>(k, ug));
  r = _mm256_add_epi16(base, T1OfNext<Small>(k, ur));
}

// The pack limits to 0 .. 255 as the scalar clamp does; then the cut-off.
FX_AVX2_INLINE __m256i PackPlane(const TSaturationVectors& k, __m256i lo, __m256i hi) {
  const __m256i v = _mm256_packus_epi16(lo, hi);
  if (!k.HasCut) return v;
  return _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, k.Cut), v), v);
}

// Saturation (after the chain, when there is one) of three planes of 32 channel bytes.
template <bool Chain, bool Small>
FX_AVX2_INLINE void SaturatePlanes(const TSaturationVectors& k, const TChainVectors& chain,
                                   __m256i& b, __m256i& g, __m256i& r) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i bLo = _mm256_unpacklo_epi8(b, zero), gLo = _mm256_unpacklo_epi8(g, zero),
          rLo = _mm256_unpacklo_epi8(r, zero);
  __m256i bHi = _mm256_unpackhi_epi8(b, zero), gHi = _mm256_unpackhi_epi8(g, zero),
          rHi = _mm256_unpackhi_epi8(r, zero);
  if constexpr (Chain) {
    __m256i lanes[6] = {bLo, gLo, rLo, bHi, gHi, rHi};
    ApplyChain(chain, lanes);
    bLo = lanes[0], gLo = lanes[1], rLo = lanes[2], bHi = lanes[3], gHi = lanes[4], rHi = lanes[5];
  }
  SaturateLanes<Small>(k, bLo, gLo, rLo);
  SaturateLanes<Small>(k, bHi, gHi, rHi);
  b = PackPlane(k, bLo, bHi);
  g = PackPlane(k, gLo, gHi);
  r = PackPlane(k, rLo, rHi);
}

// Shuffle masks for 16 pixels of 3 bytes held as three 16-byte pieces: Split[c][k] gathers
// channel c from piece k, Join[k][c] puts channel c back into piece k.
struct TSplit3 {
  __m256i Split[3][3], Join[3][3];
};

FX_AVX2 inline TSplit3 MakeSplit3() {
  TSplit3 s;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      uint8_t split[16], join[16];
      for (int j = 0; j < 16; ++j) {
        const int from = 3 * j + c - 16 * k;
        split[j] = static_cast<uint8_t>(from >= 0 && from < 16 ? from : 0x80);
        const int p = 16 * k + j;
        join[j] = static_cast<uint8_t>(p % 3 == c ? p / 3 : 0x80);
      }
      s.Split[c][k] = Bytes16(split);
      s.Join[k][c] = Bytes16(join);
    }
  return s;
}

// Pixels of 3 bytes: 32 at a time as three 16-byte pieces a lane. The map before the
// saturation is a chain computed in 16-bit lanes, a table looked up on the bytes, or none.
template <bool Chain, bool Small>
FX_AVX2 size_t SaturatePixels3(const uint8_t* src, uint8_t* dst, size_t count,
                               const TSaturationVectors& k, const TChainVectors& chain,
                               const TByteTable* table) {
  const TSplit3 s = MakeSplit3();
  size_t p = 0;
  for (; p + 32 <= count; p += 32) {
    const uint8_t* from = src + p * 3;
    uint8_t* q = dst + p * 3;
    __m256i a = Load(from), b = Load(from + 32), c = Load(from + 64);
    if (table != nullptr) {
      a = Lookup(*table, a);
      b = Lookup(*table, b);
      c = Lookup(*table, c);
    }
    // Lane 0 holds pixels 0 .. 15, lane 1 pixels 16 .. 31, each as three 16-byte pieces.
    const __m256i v[3] = {_mm256_blend_epi32(a, b, 0xF0), _mm256_permute2x128_si256(a, c, 0x21),
                          _mm256_blend_epi32(b, c, 0xF0)};
    __m256i plane[3];
    for (int ch = 0; ch < 3; ++ch)
      plane[ch] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v[0], s.Split[ch][0]),
                                                  _mm256_shuffle_epi8(v[1], s.Split[ch][1])),
                                  _mm256_shuffle_epi8(v[2], s.Split[ch][2]));
    SaturatePlanes<Chain, Small>(k, chain, plane[0], plane[1], plane[2]);
    __m256i o[3];
    for (int piece = 0; piece < 3; ++piece)
      o[piece] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(plane[0], s.Join[piece][0]),
                                                 _mm256_shuffle_epi8(plane[1], s.Join[piece][1])),
                                 _mm256_shuffle_epi8(plane[2], s.Join[piece][2]));
    Store(q, _mm256_permute2x128_si256(o[0], o[1], 0x20));
    Store(q + 32, _mm256_blend_epi32(o[2], o[0], 0xF0));
    Store(q + 64, _mm256_permute2x128_si256(o[1], o[2], 0x31));
  }
  return p;
}

// Pixels of 4 bytes: 32 at a time, regrouped into planes by a shuffle and a transpose; the
// fourth byte is xor-ed with extraXor.
template <bool Chain, bool Small>
FX_AVX2 size_t SaturatePixels4(const uint8_t* src, uint8_t* dst, size_t count,
                               const TSaturationVectors& k, const TChainVectors& chain,
                               const TByteTable* table, uint8_t extraXor) {
  // Within each lane, four pixels regrouped as 4 blue, 4 green, 4 red, 4 fourth bytes.
  static const uint8_t kGroup[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  const __m256i group = Bytes16(kGroup);
  const __m256i extra = _mm256_set1_epi8(static_cast<char>(extraXor));
  size_t p = 0;
  for (; p + 32 <= count; p += 32) {
    const uint8_t* from = src + p * 4;
    uint8_t* q = dst + p * 4;
    const __m256i a = _mm256_shuffle_epi8(Load(from), group);
    const __m256i b = _mm256_shuffle_epi8(Load(from + 32), group);
    const __m256i c = _mm256_shuffle_epi8(Load(from + 64), group);
    const __m256i d = _mm256_shuffle_epi8(Load(from + 96), group);
    // A 4 x 4 transpose of dwords in each lane: the planes of 16 pixels per lane.
    const __m256i ab0 = _mm256_unpacklo_epi32(a, b), ab1 = _mm256_unpackhi_epi32(a, b);
    const __m256i cd0 = _mm256_unpacklo_epi32(c, d), cd1 = _mm256_unpackhi_epi32(c, d);
    __m256i blue = _mm256_unpacklo_epi64(ab0, cd0), green = _mm256_unpackhi_epi64(ab0, cd0);
    __m256i red = _mm256_unpacklo_epi64(ab1, cd1);
    const __m256i fourth = _mm256_xor_si256(_mm256_unpackhi_epi64(ab1, cd1), extra);
    if (table != nullptr) {
      blue = Lookup(*table, blue);
      green = Lookup(*table, green);
      red = Lookup(*table, red);
    }
    SaturatePlanes<Chain, Small>(k, chain, blue, green, red);
    // The same transpose undoes itself; the shuffle back is the inverse of kGroup, itself.
    const __m256i bg0 = _mm256_unpacklo_epi32(blue, green);
    const __m256i bg1 = _mm256_unpackhi_epi32(blue, green);
    const __m256i ra0 = _mm256_unpacklo_epi32(red, fourth);
    const __m256i ra1 = _mm256_unpackhi_epi32(red, fourth);
    Store(q, _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bg0, ra0), group));
    Store(q + 32, _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bg0, ra0), group));
    Store(q + 64, _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bg1, ra1), group));
    Store(q + 96, _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bg1, ra1), group));
  }
  return p;
}

FX_AVX2 inline TSaturationVectors SaturationVectors(const TSaturation& sat) {
  const int scale = sat.S <= 255 ? sat.S << 8 : sat.S << 7;
  return {_mm256_set1_epi16(static_cast<short>(scale)),
          _mm256_set1_epi16(static_cast<short>(43691)), _mm256_set1_epi16(1),
          _mm256_set1_epi8(static_cast<char>(sat.T)), sat.T != 0};
}

// The 32-pixel blocks of a saturation from src into dst, with the chain (Chain) or a lookup
// (table not null) before it; returns the pixels done.
template <bool Chain, bool Small>
FX_AVX2 size_t SaturateBlocks(const uint8_t* src, uint8_t* dst, size_t count, int bpp,
                              const TSaturationVectors& k, const TChainVectors& chain,
                              const TByteTable* table, uint8_t extraXor) {
  return bpp == 3 ? SaturatePixels3<Chain, Small>(src, dst, count, k, chain, table)
                  : SaturatePixels4<Chain, Small>(src, dst, count, k, chain, table, extraXor);
}

FX_AVX2 void SaturatePixels(uint8_t* pixels, size_t count, int bpp, const TSaturation& sat) {
  const TSaturationVectors k = SaturationVectors(sat);
  const TChainVectors none{};
  const size_t done =
      sat.S <= 255 ? SaturateBlocks<false, true>(pixels, pixels, count, bpp, k, none, nullptr, 0)
                   : SaturateBlocks<false, false>(pixels, pixels, count, bpp, k, none, nullptr, 0);
  PortableKernels().SaturatePixels(pixels + done * bpp, count - done, bpp, sat);
}

// A formula is computed in the saturation's 16-bit lanes (cheaper than a lookup on the bytes
// for the pipeline's ramps); a bare table is looked up.
FX_AVX2 void MapSaturatePixels(const uint8_t* src, uint8_t* dst, size_t count, int bpp,
                               const TChannelFormula* formula, const uint8_t* table,
                               uint8_t extraXor, const TSaturation& sat) {
  const TSaturationVectors k = SaturationVectors(sat);
  const bool chain = formula != nullptr;
  const TChainVectors steps = LoadChain(chain ? formula : nullptr);
  TByteTable lookup;
  const TByteTable* looked = nullptr;
  if (!chain && table != nullptr) {
    LoadTable(lookup, table);
    looked = &lookup;
  }
  const bool small = sat.S <= 255;
  size_t done;
  if (chain)
    done = small ? SaturateBlocks<true, true>(src, dst, count, bpp, k, steps, nullptr, extraXor)
                 : SaturateBlocks<true, false>(src, dst, count, bpp, k, steps, nullptr, extraXor);
  else
    done = small ? SaturateBlocks<false, true>(src, dst, count, bpp, k, steps, looked, extraXor)
                 : SaturateBlocks<false, false>(src, dst, count, bpp, k, steps, looked, extraXor);
  PortableKernels().MapSaturatePixels(src + done * bpp, dst + done * bpp, count - done, bpp,
                                      formula, table, extraXor, sat);
}

// ---------------------------------------------------------------------------------------------
// Blur: floor((a + b + c + d) / 4) per byte without widening, through the rounding-up byte
// average: floor((a + b) / 2) = avg(a, b) - ((a ^ b) & 1), and the pair of pair means gets
// back the one unit the two dropped halves make together.

FX_AVX2_INLINE __m256i Mean4(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i d1 = _mm256_and_si256(_mm256_xor_si256(a, b), one);
  const __m256i d2 = _mm256_and_si256(_mm256_xor_si256(c, d), one);
  const __m256i x = _mm256_sub_epi8(_mm256_avg_epu8(a, b), d1);
  const __m256i y = _mm256_sub_epi8(_mm256_avg_epu8(c, d), d2);
  // floor((x + y + (d1 & d2)) / 2): the rounding-up average, less one unit where x + y is odd
  // and no carry from the halves arrives.
  const __m256i odd = _mm256_andnot_si256(_mm256_and_si256(d1, d2), one);
  return _mm256_sub_epi8(_mm256_avg_epu8(x, y), _mm256_and_si256(_mm256_xor_si256(x, y), odd));
}

FX_AVX2 void BlurRow(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
                     int from, int to) {
  // Columns whose samples need no clamping: r .. width - r - 1.
  const int left = std::clamp(r, from, to), right = std::clamp(width - r, left, to);
  BlurColumns(dst, lo, hi, width, bpp, r, from, left);
  const ptrdiff_t rb = static_cast<ptrdiff_t>(r) * bpp;
  size_t i = static_cast<size_t>(left) * bpp;
  const size_t end = static_cast<size_t>(right) * bpp;
  if (bpp == 4) {
    // The fourth byte of a 4-byte pixel keeps its value.
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 32 <= end; i += 32) {
      const __m256i v =
          Mean4(Load(lo + i - rb), Load(lo + i + rb), Load(hi + i - rb), Load(hi + i + rb));
      Store(dst + i, _mm256_blendv_epi8(v, Load(dst + i), keep));
    }
  } else {
    for (; i + 64 <= end; i += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(hi + i + rb + 1024), _MM_HINT_T0);
      const __m256i a =
          Mean4(Load(lo + i - rb), Load(lo + i + rb), Load(hi + i - rb), Load(hi + i + rb));
      const __m256i b = Mean4(Load(lo + i + 32 - rb), Load(lo + i + 32 + rb),
                              Load(hi + i + 32 - rb), Load(hi + i + 32 + rb));
      Store(dst + i, a);
      Store(dst + i + 32, b);
    }
    for (; i + 32 <= end; i += 32)
      Store(dst + i,
            Mean4(Load(lo + i - rb), Load(lo + i + rb), Load(hi + i - rb), Load(hi + i + rb)));
  }
  BlurColumns(dst, lo, hi, width, bpp, r, static_cast<int>(i / bpp), to);
}

// ---------------------------------------------------------------------------------------------
// Rotation: eight destination pixels at a time, their source pixels gathered as dwords (the
// buffer keeps spare bytes past its last row), packed to the pixel size and blended into the
// destination where the source position lies inside the picture.

template <int Bpp, bool Checked>
FX_AVX2 void RotateRowT(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                        int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s,
                        uint32_t nextX, uint32_t nextY) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i X = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x0)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(c))));
  __m256i Y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y0)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(s))));
  const __m256i stepX = _mm256_set1_epi32(static_cast<int>(c * 8u));
  const __m256i stepY = _mm256_set1_epi32(static_cast<int>(s * 8u));
  const __m256i w = _mm256_set1_epi32(width), h = _mm256_set1_epi32(height);
  const __m256i rowStride = _mm256_set1_epi32(rowBytes);
  const __m256i zero = _mm256_setzero_si256();
  // The low Bpp bytes of each dword packed to the front of each lane, then the two lanes
  // joined: 8 pixels in the first 8 Bpp bytes.
  uint8_t packBytes[16];
  for (int j = 0; j < 16; ++j)
    packBytes[j] = static_cast<uint8_t>(j < 4 * Bpp ? (j / Bpp) * 4 + j % Bpp : 0x80);
  const __m256i pack = Bytes16(packBytes);
  // Dwords 0 .. Bpp - 1 of each lane hold its four pixels.
  alignas(32) int joinDwords[8];
  for (int j = 0, k = 0; j < 8; ++j)
    if (j % 4 < Bpp) joinDwords[k++] = j;
  for (int j = 0, k = 2 * Bpp; j < 8; ++j)
    if (j % 4 >= Bpp) joinDwords[k++] = j;
  const __m256i join = _mm256_load_si256(reinterpret_cast<const __m256i*>(joinDwords));
  // Eight neighbours of one source line need a turn below 8 degrees.
  const auto ss = static_cast<int32_t>(s);
  const bool tryStraight = ss > -65536 / 7 && ss < 65536 / 7;
  int x = 0;
  for (; x + 8 <= count; x += 8, dst += 8 * Bpp) {
    if ((x & 15) == 0) {
      // The next row reads nearly the same source lines one line further on: fetch them now,
      // about a request per line, so the scattered reads do not wait on memory.
      const auto px = static_cast<int32_t>(nextX + static_cast<uint32_t>(x) * c);
      const auto py = static_cast<int32_t>(nextY + static_cast<uint32_t>(x) * s);
      if (px >= 0 && py >= 0 && (px >> 16) < width && (py >> 16) < height)
        _mm_prefetch(
            reinterpret_cast<const char*>(base + int64_t{py >> 16} * rowBytes + (px >> 16) * Bpp),
            _MM_HINT_T0);
    }
    if (!Checked && tryStraight) {
      // A small turn reads long runs of one source line: where the block's eight pixels are
      // eight neighbours there, they are two plain loads, not a gather.
      const uint32_t bx = x0 + static_cast<uint32_t>(x) * c, by = y0 + static_cast<uint32_t>(x) * s;
      const int32_t sxFirst = static_cast<int32_t>(bx) >> 16;
      const int32_t syFirst = static_cast<int32_t>(by) >> 16;
      if ((static_cast<int32_t>(by + 7 * s) >> 16) == syFirst &&
          (static_cast<int32_t>(bx + 7 * c) >> 16) == sxFirst + 7) {
        X = _mm256_add_epi32(X, stepX);
        Y = _mm256_add_epi32(Y, stepY);
        const uint8_t* p = base + int64_t{syFirst} * rowBytes + int64_t{sxFirst} * Bpp;
        if constexpr (Bpp == 4) {
          Store(dst, Load(p));
        } else if constexpr (Bpp == 3) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16)));
        } else if constexpr (Bpp == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        } else {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        }
        continue;
      }
    }
    const __m256i sx = _mm256_srai_epi32(X, 16), sy = _mm256_srai_epi32(Y, 16);
    X = _mm256_add_epi32(X, stepX);
    Y = _mm256_add_epi32(Y, stepY);
    __m256i offset = _mm256_mullo_epi32(sy, rowStride);
    if constexpr (Bpp == 4)
      offset = _mm256_add_epi32(offset, _mm256_slli_epi32(sx, 2));
    else if constexpr (Bpp == 2)
      offset = _mm256_add_epi32(offset, _mm256_slli_epi32(sx, 1));
    else if constexpr (Bpp == 3)
      offset = _mm256_add_epi32(offset, _mm256_add_epi32(sx, _mm256_slli_epi32(sx, 1)));
    else
      offset = _mm256_add_epi32(offset, sx);
    if constexpr (!Checked) {
      // Every source position inside: plain gathers and stores. A 3-byte block may store 8
      // bytes past its pixels while the next block overwrites them.
      const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offset, 1);
      if constexpr (Bpp == 4) {
        Store(dst, g);
      } else {
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(g, pack), join);
        if constexpr (Bpp == 3) {
          if (x + 11 <= count) {
            Store(dst, bytes);
          } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                             _mm256_extracti128_si256(bytes, 1));
          }
        } else if constexpr (Bpp == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
        } else {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
        }
      }
      continue;
    }
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(zero, sx), _mm256_cmpgt_epi32(zero, sy));
    const __m256i valid = _mm256_andnot_si256(
        outside, _mm256_and_si256(_mm256_cmpgt_epi32(w, sx), _mm256_cmpgt_epi32(h, sy)));
    if (_mm256_testz_si256(valid, valid)) continue;
    const __m256i g =
        _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(base), offset, valid, 1);
    if constexpr (Bpp == 4) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), valid, g);
    } else {
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(g, pack), join);
      const __m256i mask = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(valid, pack), join);
      if constexpr (Bpp == 3) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst),
            _mm_blendv_epi8(old, _mm256_castsi256_si128(bytes), _mm256_castsi256_si128(mask)));
        const __m128i oldHi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + 16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                         _mm_blendv_epi8(oldHi, _mm256_extracti128_si256(bytes, 1),
                                         _mm256_extracti128_si256(mask, 1)));
      } else if constexpr (Bpp == 2) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst),
            _mm_blendv_epi8(old, _mm256_castsi256_si128(bytes), _mm256_castsi256_si128(mask)));
      } else {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(dst),
            _mm_blendv_epi8(old, _mm256_castsi256_si128(bytes), _mm256_castsi256_si128(mask)));
      }
    }
  }
  if (x < count) {
    // The last pixels of the row one by one, from where the vector left off.
    const uint32_t done = static_cast<uint32_t>(x);
    PortableKernels().RotateRow(dst, base, rowBytes, count - x, width, height, Bpp, x0 + done * c,
                                y0 + done * s, c, s, nextX + done * c, nextY + done * s, !Checked);
  }
}

// n bytes, with whole vectors overlapping at the end rather than a byte loop; the bytes
// written are those of the run only.
struct TRunCopy {
  FX_AVX2 void operator()(uint8_t* to, const uint8_t* from, size_t n) const {
    if (n >= 32) {
      size_t i = 0;
      for (; i + 32 <= n; i += 32) Store(to + i, Load(from + i));
      if (i < n) Store(to + n - 32, Load(from + n - 32));
    } else if (n >= 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), b);
    } else if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }
};

template <int Bpp>
FX_AVX2 void RotateRowB(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                        int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s,
                        uint32_t nextX, uint32_t nextY, bool inside) {
  if (inside && RotationRunsAtLeast(c, s, 12))
    RotateRuns<Bpp>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY,
                    TRunCopy{});
  else if (inside)
    RotateRowT<Bpp, false>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY);
  else
    RotateRowT<Bpp, true>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY);
}

FX_AVX2 void RotateRow(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                       int height, int bpp, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s,
                       uint32_t nextX, uint32_t nextY, bool inside) {
  switch (bpp) {
    case 1:
      RotateRowB<1>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY, inside);
      break;
    case 2:
      RotateRowB<2>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY, inside);
      break;
    case 3:
      RotateRowB<3>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY, inside);
      break;
    default:
      RotateRowB<4>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY, inside);
      break;
  }
}

FX_AVX2 void InvertCopy(const uint8_t* src, uint8_t* dst, size_t n) {
  const __m256i ones = _mm256_set1_epi8(-1);
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m256i a = Load(src + i), b = Load(src + i + 32), c = Load(src + i + 64),
                  d = Load(src + i + 96);
    Store(dst + i, _mm256_xor_si256(a, ones));
    Store(dst + i + 32, _mm256_xor_si256(b, ones));
    Store(dst + i + 64, _mm256_xor_si256(c, ones));
    Store(dst + i + 96, _mm256_xor_si256(d, ones));
  }
  for (; i + 32 <= n; i += 32) Store(dst + i, _mm256_xor_si256(Load(src + i), ones));
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ 0xFF);
}

FX_AVX2 void InvertBytes(uint8_t* data, size_t n) {
  InvertCopy(data, data, n);
}

}  // namespace

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

const TKernels* Avx2Kernels() {
  static const TKernels kernels{MapPixels, MapPixelsByFormula, SaturatePixels, MapSaturatePixels,
                                BlurRow,   RotateRow,          InvertBytes,    InvertCopy};
  return &kernels;
}

}  // namespace fxkernels

#else

namespace fxkernels {
bool CpuHasAvx2() {
  return false;
}
const TKernels* Avx2Kernels() {
  return nullptr;
}
}  // namespace fxkernels

#endif
