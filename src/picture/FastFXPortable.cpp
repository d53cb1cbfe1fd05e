// The plain C++ kernels: the path for processors without the vector units of the other
// paths, and the edge columns that the vector kernels leave to scalar code.

#include <algorithm>
#include <cstring>

#include "picture/FastFXKernels.h"

namespace fxkernels {

TSaturation::TSaturation(int s, int t) : S(s), T(t) {
  for (int x = 0; x < 256; ++x) T1[x] = static_cast<int16_t>(SaturationT1(s, x));
  for (int m = 0; m < 768; ++m) T2[m] = static_cast<int16_t>(SaturationT2(s, m));
  for (int v = 0; v < 256; ++v) Cut[v] = static_cast<uint8_t>(v <= t ? 0 : v);
}

namespace {

void MapPixels(const uint8_t* src, uint8_t* dst, size_t pixels, int bpp, const uint8_t* table,
               uint8_t extraXor) {
  if (bpp == 3) {
    const size_t n = pixels * 3;
    for (size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
    return;
  }
  for (size_t p = 0; p < pixels; ++p, src += 4, dst += 4) {
    const uint8_t b = table[src[0]], g = table[src[1]], r = table[src[2]];
    const uint8_t extra = static_cast<uint8_t>(src[3] ^ extraXor);
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    dst[3] = extra;
  }
}

template <int Bpp, bool Mapped>
void MapSaturatePixelsT(const uint8_t* src, uint8_t* dst, size_t count, const uint8_t* table,
                        uint8_t extraXor, const TSaturation& sat) {
  for (size_t p = 0; p < count; ++p, src += Bpp, dst += Bpp) {
    const int b = Mapped ? table[src[0]] : src[0];
    const int g = Mapped ? table[src[1]] : src[1];
    const int r = Mapped ? table[src[2]] : src[2];
    const int base = sat.T2[b + g + r];
    if constexpr (Bpp == 4) dst[3] = static_cast<uint8_t>(src[3] ^ extraXor);
    dst[0] = sat.Cut[std::clamp(base + sat.T1[b], 0, 255)];
    dst[1] = sat.Cut[std::clamp(base + sat.T1[g], 0, 255)];
    dst[2] = sat.Cut[std::clamp(base + sat.T1[r], 0, 255)];
  }
}

void SaturatePixels(uint8_t* pixels, size_t count, int bpp, const TSaturation& sat) {
  if (bpp == 3)
    MapSaturatePixelsT<3, false>(pixels, pixels, count, nullptr, 0, sat);
  else
    MapSaturatePixelsT<4, false>(pixels, pixels, count, nullptr, 0, sat);
}

void MapSaturatePixels(const uint8_t* src, uint8_t* dst, size_t count, int bpp,
                       const TChannelFormula* /*formula*/, const uint8_t* table, uint8_t extraXor,
                       const TSaturation& sat) {
  if (bpp == 3) {
    if (table != nullptr)
      MapSaturatePixelsT<3, true>(src, dst, count, table, extraXor, sat);
    else
      MapSaturatePixelsT<3, false>(src, dst, count, table, extraXor, sat);
  } else {
    if (table != nullptr)
      MapSaturatePixelsT<4, true>(src, dst, count, table, extraXor, sat);
    else
      MapSaturatePixelsT<4, false>(src, dst, count, table, extraXor, sat);
  }
}

inline uint8_t Mean4(int a, int b, int c, int d) {
  return static_cast<uint8_t>((a + b + c + d) >> 2);
}

}  // namespace

// Columns [from, to) of a blurred row with clamped sample columns; shared with the vector
// kernels for the edges.
void BlurColumns(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
                 int from, int to) {
  const int channels = bpp == 4 ? 3 : bpp;
  for (int x = from; x < to; ++x) {
    const int l = std::max(0, x - r) * bpp, h = std::min(width - 1, x + r) * bpp;
    for (int c = 0; c < channels; ++c)
      dst[x * bpp + c] = Mean4(lo[l + c], lo[h + c], hi[l + c], hi[h + c]);
  }
}

namespace {

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// floor((a + b) / 2) in each byte of a word, and the bits it drops: no byte carries into
// the next, because a & b plus half of a ^ b never exceeds 255.
uint64_t HalfSum(uint64_t a, uint64_t b, uint64_t& dropped) {
  dropped = a ^ b;
  return (a & b) + ((dropped >> 1) & 0x7F7F7F7F7F7F7F7FULL);
}

// floor((a + b + c + d) / 4) in each byte: halve twice, and add back the one unit that the
// three dropped halves make when all three are set.
uint64_t Mean4Bytes(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  uint64_t d1, d2, d3;
  const uint64_t x = HalfSum(a, b, d1), y = HalfSum(c, d, d2), z = HalfSum(x, y, d3);
  return z + (d1 & d2 & d3 & 0x0101010101010101ULL);
}

void BlurRow(uint8_t* dst, const uint8_t* lo, const uint8_t* hi, int width, int bpp, int r,
             int from, int to) {
  // Columns whose samples need no clamping: r .. width - r - 1.
  const int left = std::clamp(r, from, to), right = std::clamp(width - r, left, to);
  BlurColumns(dst, lo, hi, width, bpp, r, from, left);
  const int rb = r * bpp;
  // The fourth byte of a 4-byte pixel keeps its value.
  static const uint8_t kColourBytes[8] = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
  const uint64_t colour = bpp == 4 ? Load8(kColourBytes) : ~0ULL;
  int i = left * bpp;
  const int end = right * bpp;
  for (; i + 8 <= end; i += 8) {
    const uint64_t v =
        Mean4Bytes(Load8(lo + i - rb), Load8(lo + i + rb), Load8(hi + i - rb), Load8(hi + i + rb));
    const uint64_t out = (v & colour) | (Load8(dst + i) & ~colour);
    std::memcpy(dst + i, &out, 8);
  }
  BlurColumns(dst, lo, hi, width, bpp, r, i / bpp, to);
}

template <int Bpp, bool Checked>
void RotateRowT(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s, uint32_t nextX,
                uint32_t nextY) {
  uint32_t X = x0, Y = y0;
  for (int x = 0; x < count; ++x, X += c, Y += s, dst += Bpp) {
    // The next row reads nearly the same source lines one line further on: fetch them now,
    // about one request per cache line, so the scattered reads do not wait on memory.
    if ((x & 15) == 0) {
      const auto px = static_cast<int32_t>(nextX + static_cast<uint32_t>(x) * c);
      const auto py = static_cast<int32_t>(nextY + static_cast<uint32_t>(x) * s);
      if (px >= 0 && py >= 0 && (px >> 16) < width && (py >> 16) < height)
        __builtin_prefetch(base + int64_t{py >> 16} * rowBytes + (px >> 16) * Bpp);
    }
    const auto sx = static_cast<int32_t>(X), sy = static_cast<int32_t>(Y);
    if (Checked && (sx < 0 || sy < 0 || (sx >> 16) >= width || (sy >> 16) >= height)) continue;
    const uint8_t* p = base + int64_t{sy >> 16} * rowBytes + (sx >> 16) * Bpp;
    std::memcpy(dst, p, Bpp);
  }
}

template <int Bpp>
void RotateRowB(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
                int height, uint32_t x0, uint32_t y0, uint32_t c, uint32_t s, uint32_t nextX,
                uint32_t nextY, bool inside) {
  if (inside && RotationRunsAtLeast(c, s, 3))
    RotateRuns<Bpp>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY,
                    [](uint8_t* to, const uint8_t* from, size_t n) { std::memcpy(to, from, n); });
  else if (inside)
    RotateRowT<Bpp, false>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY);
  else
    RotateRowT<Bpp, true>(dst, base, rowBytes, count, width, height, x0, y0, c, s, nextX, nextY);
}

void RotateRow(uint8_t* dst, const uint8_t* base, int32_t rowBytes, int count, int width,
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

void InvertBytes(uint8_t* data, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    w = ~w;
    std::memcpy(data + i, &w, 8);
  }
  for (; i < n; ++i) data[i] ^= 0xFF;
}

void InvertCopy(const uint8_t* src, uint8_t* dst, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, src + i, 8);
    w = ~w;
    std::memcpy(dst + i, &w, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ 0xFF);
}

}  // namespace

const TKernels& PortableKernels() {
  static const TKernels kernels{MapPixels, nullptr,   SaturatePixels, MapSaturatePixels,
                                BlurRow,   RotateRow, InvertBytes,    InvertCopy};
  return kernels;
}

}  // namespace fxkernels
