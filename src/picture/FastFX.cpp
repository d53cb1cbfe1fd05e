#include "picture/FastFX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "picture/FastFXKernels.h"

using fxkernels::TKernels;
using fxkernels::TSaturation;

namespace {

TEffectsPath gPath = TEffectsPath::Auto;

bool Avx512Available() {
  static const bool available = fxkernels::Avx512Kernels() != nullptr && fxkernels::CpuHasAvx512();
  return available;
}

const TKernels& Kernels() {
  return EffectsPath() == TEffectsPath::Avx512 ? *fxkernels::Avx512Kernels()
                                               : fxkernels::PortableKernels();
}

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

// Bytes per pixel for the byte-addressed depths (8, 16, 24, 32), 0 for 1 and 4 bits.
int PixelBytes(const TFastDIB& picture) {
  const int depth = picture.BitsPerPixel();
  return depth >= 8 ? depth / 8 : 0;
}

// One channel of a 16-bit word.
struct TChannel {
  uint32_t Mask;
  int Shift, Bits, Loss;
  uint8_t Read(uint32_t word) const {
    return TFastDIB::ExpandChannel((word & Mask) >> Shift, Bits);
  }
  // The mask keeps a channel without bits from spilling into its neighbour.
  uint32_t Pack(int value) const {
    return ((static_cast<uint32_t>(value) >> Loss) << Shift) & Mask;
  }
};

struct TWordChannels {
  TChannel Blue, Green, Red;
  explicit TWordChannels(const TFastDIB& p)
      : Blue{p.BlueMask(), 0, p.BlueBits, p.BlueLoss},
        Green{p.GreenMask(), p.GreenShift, p.GreenBits, p.GreenLoss},
        Red{p.RedMask(), p.RedShift, p.RedBits, p.RedLoss} {}
};

// A 16-bit picture through a 65536-word table whose entries map (blue, green, red), each
// widened to 8 bits, to new 8-bit values.
template <typename Map>
void ApplyWordMap(TFastDIB& picture, Map map) {
  const TWordChannels ch(picture);
  std::vector<uint16_t> table(65536);
  for (uint32_t w = 0; w < 65536; ++w) {
    int b = ch.Blue.Read(w), g = ch.Green.Read(w), r = ch.Red.Read(w);
    map(b, g, r);
    table[w] = static_cast<uint16_t>(ch.Blue.Pack(b) | ch.Green.Pack(g) | ch.Red.Pack(r));
  }
  for (int32_t y = 0; y < picture.RowCount; ++y) {
    uint8_t* row = picture.Rows[y];
    for (int32_t x = 0; x < picture.Width(); ++x) {
      uint16_t w;
      std::memcpy(&w, row + x * 2, 2);
      w = table[w];
      std::memcpy(row + x * 2, &w, 2);
    }
  }
}

template <typename Map>
void ApplyPaletteMap(TFastDIB& picture, Map map) {
  const int count = 1 << picture.BitsPerPixel();
  for (int i = 0; i < count; ++i) {
    TRGBQuad& c = picture.Palette[i];
    int b = c.Blue, g = c.Green, r = c.Red;
    map(b, g, r);
    c.Blue = static_cast<uint8_t>(b);
    c.Green = static_cast<uint8_t>(g);
    c.Red = static_cast<uint8_t>(r);
  }
  picture.PushPalette();
}

// Calls row(pixels, count) over the pixel runs of a 24- or 32-bit picture: the whole memory
// at once when rows have no padding, else row by row.
template <typename Row>
void ForPixelRuns(TFastDIB& picture, Row row) {
  if (picture.RowGap == 0) {
    row(picture.Pixels, size_t{static_cast<uint32_t>(picture.Width())} * picture.RowCount);
    return;
  }
  for (int32_t y = 0; y < picture.RowCount; ++y)
    row(picture.Rows[y], static_cast<size_t>(picture.Width()));
}

void SaturateWith(TFastDIB& picture, const TSaturation& sat) {
  const auto saturate = [&](int& b, int& g, int& r) {
    const int base = sat.T2[b + g + r];
    b = sat.Cut[std::clamp(base + sat.T1[b], 0, 255)];
    g = sat.Cut[std::clamp(base + sat.T1[g], 0, 255)];
    r = sat.Cut[std::clamp(base + sat.T1[r], 0, 255)];
  };
  switch (picture.BitsPerPixel()) {
    case 16:
      ApplyWordMap(picture, saturate);
      break;
    case 24:
    case 32: {
      const int bpp = PixelBytes(picture);
      const TKernels& k = Kernels();
      ForPixelRuns(picture, [&](uint8_t* p, size_t n) { k.SaturatePixels(p, n, bpp, sat); });
      break;
    }
    default:
      ApplyPaletteMap(picture, saturate);
      break;
  }
}

// Blurs row y in place reading the buffer as it is now, pixel by pixel: for the rows whose
// clamped sample rows include the row itself, where each pixel sees its left neighbours'
// new values.
void BlurRowInPlace(TFastDIB& picture, int32_t y, int r) {
  const int32_t w = picture.Width();
  const uint8_t* lo = picture.Rows[std::max(0, y - r)];
  const uint8_t* hi = picture.Rows[std::min(picture.RowCount - 1, y + r)];
  uint8_t* dst = picture.Rows[y];
  if (picture.BitsPerPixel() == 16) {
    const TWordChannels ch(picture);
    for (int32_t x = 0; x < w; ++x) {
      const int l = std::max(0, x - r) * 2, h = std::min(w - 1, x + r) * 2;
      uint16_t s[4];
      std::memcpy(&s[0], lo + l, 2);
      std::memcpy(&s[1], lo + h, 2);
      std::memcpy(&s[2], hi + l, 2);
      std::memcpy(&s[3], hi + h, 2);
      uint32_t out = 0;
      for (const TChannel* c : {&ch.Blue, &ch.Green, &ch.Red})
        out |= c->Pack((c->Read(s[0]) + c->Read(s[1]) + c->Read(s[2]) + c->Read(s[3])) >> 2);
      const auto word = static_cast<uint16_t>(out);
      std::memcpy(dst + x * 2, &word, 2);
    }
    return;
  }
  const int bpp = PixelBytes(picture);
  fxkernels::BlurColumns(dst, lo, hi, w, bpp, r, 0, w);
}

}  // namespace

bool EffectsPathSupported(TEffectsPath path) {
  return path != TEffectsPath::Avx512 || Avx512Available();
}

void SetEffectsPath(TEffectsPath path) {
  Require(EffectsPathSupported(path), "This processor lacks the vector units of that path");
  gPath = path;
}

TEffectsPath EffectsPath() {
  if (gPath != TEffectsPath::Auto) return gPath;
  return Avx512Available() ? TEffectsPath::Avx512 : TEffectsPath::Portable;
}

void FillRamp(TChannelTable& table, int x1, int y1, int x2, int y2) {
  Require(x1 >= 0 && x1 <= 255 && x2 >= 0 && x2 <= 255, "FillRamp: position out of 0..255");
  Require(y1 >= 0 && y1 <= 255 && y2 >= 0 && y2 <= 255, "FillRamp: level out of 0..255");
  if (x2 <= x1) return;
  const int32_t step = ((y2 - y1 + 1) * 65536) / (x2 - x1);
  for (int i = 0; i <= x2 - x1; ++i)
    table[x1 + i] = static_cast<uint8_t>(std::min(255, (y1 * 65536 + i * step) >> 16));
}

TChannelTable MakeContrastTable(int k) {
  Require(k >= -255 && k <= 255, "Contrast out of -255..255");
  TChannelTable t{};
  if (k < 0) {
    FillRamp(t, 0, -k, 255, 255 + k);
  } else {
    std::fill(t.begin(), t.begin() + k, uint8_t{0});
    FillRamp(t, k, 0, 255 - k, 255);
    std::fill(t.begin() + (256 - k), t.end(), uint8_t{255});
  }
  return t;
}

TChannelTable MakeBrightnessTable(int b) {
  Require(b >= -255 && b <= 255, "Brightness out of -255..255");
  TChannelTable t{};
  if (b < 0)
    FillRamp(t, 0, 0, 255, 255 + b);
  else
    FillRamp(t, 0, b, 255, 255);
  return t;
}

TChannelTable MakeCutOffTable(int t) {
  Require(t >= 0 && t <= 255, "Cut-off out of 0..255");
  TChannelTable table{};
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v <= t ? 0 : v);
  return table;
}

void ApplyChannelTable(TFastDIB& picture, const TChannelTable& table) {
  if (picture.IsEmpty()) return;
  const auto map = [&](int& b, int& g, int& r) {
    b = table[b];
    g = table[g];
    r = table[r];
  };
  switch (picture.BitsPerPixel()) {
    case 16:
      ApplyWordMap(picture, map);
      break;
    case 24:
    case 32: {
      const int bpp = PixelBytes(picture);
      const TKernels& k = Kernels();
      ForPixelRuns(picture,
                   [&](uint8_t* p, size_t n) { k.MapPixels(p, p, n, bpp, table.data(), 0); });
      break;
    }
    default:
      ApplyPaletteMap(picture, map);
      break;
  }
}

void SaturatePicture(TFastDIB& picture, int s) {
  SaturateAndCutOff(picture, s, 0);
}

void SaturateAndCutOff(TFastDIB& picture, int s, int t) {
  Require(s >= 0 && s <= 510, "Saturation out of 0..510");
  Require(t >= 0 && t <= 255, "Cut-off out of 0..255");
  if (picture.IsEmpty()) return;
  if (picture.BitsPerPixel() == 16) {
    // Each 16-bit pass drops the bits below the channel precision, which the cut-off sees.
    SaturateWith(picture, TSaturation(s, 0));
    if (t != 0) CutOffPicture(picture, t);
    return;
  }
  SaturateWith(picture, TSaturation(s, t));
}

void InvertPicture(TFastDIB& picture) {
  if (picture.IsEmpty()) return;
  Kernels().InvertBytes(picture.Pixels, picture.ImageSize());
}

void CutOffPicture(TFastDIB& picture, int t) {
  ApplyChannelTable(picture, MakeCutOffTable(t));
}

void BlurPicture(TFastDIB& picture, int r) {
  Require(r >= 1, "Blur radius below 1");
  const int bpp = PixelBytes(picture);
  if (picture.IsEmpty() || bpp == 0) return;
  const int32_t w = picture.Width(), h = picture.RowCount;
  // Past the picture's larger side every sample clamps to the same edge, so the result is
  // the same and the column arithmetic cannot overflow.
  r = std::min(r, std::max(w, h));
  const TKernels& k = Kernels();
  for (int32_t y = 0; y < h; ++y) {
    const int32_t lo = std::max(0, y - r), hi = std::min(h - 1, y + r);
    if (lo == y || hi == y || bpp == 2)
      BlurRowInPlace(picture, y, r);
    else
      k.BlurRow(picture.Rows[y], picture.Rows[lo], picture.Rows[hi], w, bpp, r);
  }
}

void RotatePicture(const TFastDIB& source, TFastDIB& destination, long double degrees) {
  Require(&source != &destination, "Rotation needs a destination other than its source");
  Require(std::isfinite(degrees), "Rotation angle is not a finite number");
  if (source.IsEmpty() && destination.IsEmpty()) return;
  Require(source.Width() == destination.Width() && source.RowCount == destination.RowCount &&
              source.BitsPerPixel() == destination.BitsPerPixel() && !source.IsEmpty() &&
              !destination.IsEmpty(),
          "Rotation needs two pictures of the same size and depth");
  const int bpp = PixelBytes(source);
  if (bpp == 0) return;

  constexpr long double kPi = 3.1415926535897932385L;
  const long double theta = -degrees * kPi / 180;
  const auto c =
      static_cast<uint32_t>(static_cast<int32_t>(RoundHalfEven(std::cos(theta) * 65536)));
  const auto s =
      static_cast<uint32_t>(static_cast<int32_t>(RoundHalfEven(std::sin(theta) * 65536)));
  const int32_t w = source.Width(), h = source.RowCount;
  const int32_t cx = w / 2, cy = h / 2;
  // Wrapping 32-bit arithmetic, as the accumulation runs: with sides below 32768 a wrapped
  // coordinate is negative and so, like the exact one, outside the picture.
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  uint32_t x0 = 65536u * u(cx) + c * u(-cx) + s * u(cy);
  uint32_t y0 = 65536u * u(cy) + s * u(-cx) + c * u(-cy);
  const TKernels& k = Kernels();
  for (int32_t y = 0; y < h; ++y, x0 -= s, y0 += c)
    k.RotateRow(destination.Rows[y], source.Pixels, source.RowBytes, w, h, bpp, x0, y0, c, s,
                x0 - s, y0 + c);
}

void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelTable* table) {
  Require(source.Width() == destination.Width() && source.Height() == destination.Height() &&
              source.BitsPerPixel() == destination.BitsPerPixel() &&
              source.IsEmpty() == destination.IsEmpty(),
          "Mapping needs two pictures of the same format");
  if (source.IsEmpty()) return;
  const int depth = source.BitsPerPixel();
  const TKernels& k = Kernels();
  // Palette and word pictures, and plain copies, need no per-byte composition.
  if ((depth != 24 && depth != 32) || table == nullptr) {
    if (invert)
      k.InvertCopy(source.Pixels, destination.Pixels, source.ImageSize());
    else
      std::memcpy(destination.Pixels, source.Pixels, source.ImageSize());
    if (depth <= 8) {
      std::memcpy(destination.Palette, source.Palette, sizeof(TRGBQuad) * 256);
      destination.PushPalette();
    }
    if (table != nullptr) ApplyChannelTable(destination, *table);
    return;
  }
  TChannelTable composed;
  for (int v = 0; v < 256; ++v) composed[v] = (*table)[invert ? v ^ 0xFF : v];
  const int bpp = depth / 8;
  const uint8_t extra = invert ? 0xFF : 0;
  if (source.RowGap == 0) {
    k.MapPixels(source.Pixels, destination.Pixels,
                size_t{static_cast<uint32_t>(source.Width())} * source.RowCount, bpp,
                composed.data(), extra);
    return;
  }
  const size_t rowPixels = static_cast<size_t>(source.Width());
  const size_t pixelBytes = rowPixels * bpp;
  for (int32_t y = 0; y < source.RowCount; ++y) {
    k.MapPixels(source.Rows[y], destination.Rows[y], rowPixels, bpp, composed.data(), extra);
    for (int32_t i = 0; i < source.RowGap; ++i)
      destination.Rows[y][pixelBytes + i] =
          static_cast<uint8_t>(source.Rows[y][pixelBytes + i] ^ extra);
  }
}
