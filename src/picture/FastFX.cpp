#include "picture/FastFX.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "base/ThreadPool.h"
#include "picture/FastFXKernels.h"

using fxkernels::TKernels;
using fxkernels::TSaturation;

namespace {

std::atomic<TEffectsPath> gPath{TEffectsPath::Auto};

bool Avx2Available() {
  static const bool available = fxkernels::Avx2Kernels() != nullptr && fxkernels::CpuHasAvx2();
  return available;
}

bool Avx512Available() {
  static const bool available = fxkernels::Avx512Kernels() != nullptr && fxkernels::CpuHasAvx512();
  return available;
}

const TKernels& Kernels() {
  switch (EffectsPath()) {
    case TEffectsPath::Avx512:
      return *fxkernels::Avx512Kernels();
    case TEffectsPath::Avx2:
      return *fxkernels::Avx2Kernels();
    default:
      return fxkernels::PortableKernels();
  }
}

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

// Bytes per pixel for the byte-addressed depths (8, 16, 24, 32), 0 for 1 and 4 bits.
int PixelBytes(const TFastDIB& picture) {
  const int depth = picture.BitsPerPixel();
  return depth >= 8 ? depth / 8 : 0;
}

// Work below this many bytes is not worth handing to another thread.
constexpr int64_t kMinBandBytes = int64_t{1} << 18;

// Bands per thread: a few, so that a thread slowed by the rest of the machine does not hold
// up the others for long, while each band still streams a long run of memory.
int BandCount() {
  return ThreadCount() == 1 ? 1 : 4 * ThreadCount();
}

// rows(first, last) over bands of the picture's rows [0, RowCount).
template <typename Rows>
void ForRowBands(const TFastDIB& picture, Rows rows) {
  const int64_t minRows = std::max<int64_t>(1, kMinBandBytes / std::max(1, picture.RowBytes));
  ParallelBands(picture.RowCount, BandCount(), minRows, [&](int64_t first, int64_t last) {
    rows(static_cast<int32_t>(first), static_cast<int32_t>(last));
  });
}

// bytes(offset, count) over bands of n bytes.
template <typename Bytes>
void ForByteBands(size_t n, Bytes bytes) {
  ParallelBands(static_cast<int64_t>(n), BandCount(), kMinBandBytes,
                [&](int64_t first, int64_t last) {
                  bytes(static_cast<size_t>(first), static_cast<size_t>(last - first));
                });
}

void CopyBytes(const uint8_t* src, uint8_t* dst, size_t n) {
  ForByteBands(n, [&](size_t at, size_t count) { std::memcpy(dst + at, src + at, count); });
}

// Calls run(offsetBytes, pixels) over the pixel runs of a 24- or 32-bit picture, in bands: the
// whole memory as one run when rows have no padding, else row by row.
template <typename Run>
void ForPixelRuns(const TFastDIB& picture, Run run) {
  const int bpp = PixelBytes(picture);
  if (picture.RowGap == 0) {
    const int64_t pixels = int64_t{picture.Width()} * picture.RowCount;
    ParallelBands(pixels, BandCount(), kMinBandBytes / bpp, [&](int64_t first, int64_t last) {
      run(static_cast<size_t>(first) * bpp, static_cast<size_t>(last - first));
    });
    return;
  }
  ForRowBands(picture, [&](int32_t first, int32_t last) {
    for (int32_t y = first; y < last; ++y)
      run(static_cast<size_t>(y) * picture.RowBytes, static_cast<size_t>(picture.Width()));
  });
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
  ForRowBands(picture, [&](int32_t first, int32_t last) {
    for (int32_t y = first; y < last; ++y) {
      uint8_t* row = picture.Rows[y];
      for (int32_t x = 0; x < picture.Width(); ++x) {
        uint16_t w;
        std::memcpy(&w, row + x * 2, 2);
        w = table[w];
        std::memcpy(row + x * 2, &w, 2);
      }
    }
  });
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

void InvertPalette(TFastDIB& picture) {
  ApplyPaletteMap(picture, [](int& b, int& g, int& r) {
    b ^= 0xFF;
    g ^= 0xFF;
    r ^= 0xFF;
  });
}

// Colour bytes of 24- or 32-bit pixels through a table, or through the formula it came from
// where the path computes that faster: a single step, as a chain costs more arithmetic than a
// lookup.
struct TByteMap {
  TChannelTable Table;
  const TChannelFormula* Formula = nullptr;
  TByteMap() = default;
  explicit TByteMap(const TChannelTable& table) : Table(table) {}
  explicit TByteMap(const TChannelFormula& formula)
      : Table(formula.Table()), Formula(formula.Count == 1 ? &formula : nullptr) {}
  void Run(const TKernels& k, const uint8_t* src, uint8_t* dst, size_t pixels, int bpp,
           uint8_t extraXor) const {
    if (Formula != nullptr && k.MapPixelsByFormula != nullptr)
      k.MapPixelsByFormula(src, dst, pixels, bpp, *Formula, Table.data(), extraXor);
    else
      k.MapPixels(src, dst, pixels, bpp, Table.data(), extraXor);
  }
};

void MapPixelsInPlace(TFastDIB& picture, const TByteMap& map) {
  const int bpp = PixelBytes(picture);
  const TKernels& k = Kernels();
  ForPixelRuns(picture, [&](size_t at, size_t n) {
    map.Run(k, picture.Pixels + at, picture.Pixels + at, n, bpp, 0);
  });
}

void ApplyByteMap(TFastDIB& picture, const TByteMap& map) {
  if (picture.IsEmpty()) return;
  const auto lookup = [&](int& b, int& g, int& r) {
    b = map.Table[b];
    g = map.Table[g];
    r = map.Table[r];
  };
  switch (picture.BitsPerPixel()) {
    case 16:
      ApplyWordMap(picture, lookup);
      break;
    case 24:
    case 32:
      MapPixelsInPlace(picture, map);
      break;
    default:
      ApplyPaletteMap(picture, lookup);
      break;
  }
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
      ForPixelRuns(picture, [&](size_t at, size_t n) {
        k.SaturatePixels(picture.Pixels + at, n, bpp, sat);
      });
      break;
    }
    default:
      ApplyPaletteMap(picture, saturate);
      break;
  }
}

// Columns [from, to) of a 16-bit row y blurred from the rows lo and hi.
void BlurWordColumns(TFastDIB& picture, const uint8_t* lo, const uint8_t* hi, uint8_t* dst, int r,
                     int from, int to) {
  const int32_t w = picture.Width();
  const TWordChannels ch(picture);
  for (int32_t x = from; x < to; ++x) {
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
}

// Columns [from, to) of row y blurred from rows y - r and y + r (clamped), read as the
// buffer is now. Where those include row y itself (the bottom and top rows), pixel by pixel,
// each pixel seeing its left neighbours' new values.
void BlurSpan(TFastDIB& picture, const TKernels& k, int32_t y, int r, int from, int to) {
  const int32_t w = picture.Width();
  const int32_t loRow = std::max(0, y - r), hiRow = std::min(picture.RowCount - 1, y + r);
  const uint8_t* lo = picture.Rows[loRow];
  const uint8_t* hi = picture.Rows[hiRow];
  uint8_t* dst = picture.Rows[y];
  const int bpp = PixelBytes(picture);
  if (bpp == 2)
    BlurWordColumns(picture, lo, hi, dst, r, from, to);
  else if (loRow == y || hiRow == y)
    fxkernels::BlurColumns(dst, lo, hi, w, bpp, r, from, to);
  else
    k.BlurRow(dst, lo, hi, w, bpp, r, from, to);
}

// Makes row y's columns [from, to) of the picture to be blurred (a step before the blur done
// row by row just ahead of it, while the rows are in the cache); null when the picture is
// ready as it is.
using TRowStage = std::function<void(int32_t y, int from, int to)>;

// Columns of a wavefront band, and how far it has got: rows 1 .. Done are blurred, rows
// 0 .. Staged are ready to be.
struct TBlurBand {
  int From = 0, To = 0;
  std::atomic<int> Done{0}, Staged{0};
  std::atomic<bool> Busy{false};
};

// Rows staged ahead of the next row to blur beyond the r it reads: slack for the neighbours.
constexpr int kStageAhead = 2;

// The rows between the bottom and the top row in column bands, on several threads. Row y
// reads rows y - r (already blurred) and y + r (not yet) at columns up to r beyond its own,
// so a band is at least r columns wide and does row y only once its neighbours have done row
// y - r: then they have read its row y - r + r = y, as old, and they cannot overwrite row
// y + r before it has done row y. With a stage, a band stages its rows up to y + r first and
// waits for its neighbours to have staged theirs. Any thread may advance any band that is free
// and ready, so the pass completes with however many threads turn up, one included; the
// least advanced band is always ready.
void BlurInteriorWavefront(TFastDIB& picture, const TKernels& k, int r, int bandCount,
                           const TRowStage& stage, int32_t staged) {
  const int32_t w = picture.Width(), h = picture.RowCount, last = h - 2;
  std::vector<TBlurBand> bands(static_cast<size_t>(bandCount));
  for (int j = 0; j < bandCount; ++j) {
    bands[j].From = static_cast<int>(int64_t{w} * j / bandCount);
    bands[j].To = static_cast<int>(int64_t{w} * (j + 1) / bandCount);
    bands[j].Staged.store(stage ? staged : h - 1, std::memory_order_relaxed);
  }
  const auto neighboursAt = [&](int j, int done, int staged) {
    for (const int n : {j - 1, j + 1}) {
      if (n < 0 || n >= bandCount) continue;
      if (bands[n].Done.load(std::memory_order_acquire) < done ||
          bands[n].Staged.load(std::memory_order_acquire) < staged)
        return false;
    }
    return true;
  };
  // Stages the band's rows up to `upTo`; the band is held by the caller.
  const auto stageUpTo = [&](TBlurBand& band, int32_t upTo) {
    int32_t z = band.Staged.load(std::memory_order_relaxed);
    upTo = std::min(upTo, h - 1);
    if (z >= upTo) return;
    while (z < upTo) stage(++z, band.From, band.To);
    band.Staged.store(z, std::memory_order_release);
  };
  ParallelFor(bandCount, [&](int start) {
    for (int idle = 0;;) {
      bool finished = true, progressed = false;
      for (int n = 0; n < bandCount; ++n) {
        const int j = (start + n) % bandCount;
        TBlurBand& band = bands[j];
        if (band.Done.load(std::memory_order_acquire) >= last) continue;
        finished = false;
        if (band.Busy.exchange(true, std::memory_order_acquire)) continue;
        for (int y = band.Done.load(std::memory_order_relaxed) + 1; y <= last; ++y) {
          if (stage) stageUpTo(band, y + r + kStageAhead);
          if (!neighboursAt(j, y - r, std::min(h - 1, y + r))) break;
          BlurSpan(picture, k, y, r, band.From, band.To);
          band.Done.store(y, std::memory_order_release);
          progressed = true;
        }
        if (stage) stageUpTo(band, band.Done.load(std::memory_order_relaxed) + 1 + r + kStageAhead);
        band.Busy.store(false, std::memory_order_release);
      }
      if (finished) return;
      if (progressed) {
        idle = 0;
      } else if (++idle > 64) {
        // The neighbours are behind (or their threads not running): give way to them.
        std::this_thread::yield();
      }
    }
  });
}

// Column bands for a blur pass of radius r on the pool's threads: at least r columns wide
// (each reads only its neighbours) and worth a thread; 1 for a picture too small to split.
int BlurBandCount(const TFastDIB& picture, int r) {
  const int32_t w = picture.Width(), h = picture.RowCount;
  const int64_t rowBytes = int64_t{w} * std::max(1, PixelBytes(picture));
  if (h <= 2 || rowBytes * h < 4 * kMinBandBytes) return 1;
  const int64_t minWidth = std::max<int64_t>({r, 64, kMinBandBytes / std::max<int64_t>(1, h)});
  return static_cast<int>(
      std::clamp<int64_t>(std::min<int64_t>(ThreadCount(), w / minWidth), 1, 256));
}

// One blur pass of radius r; with a stage, every row is staged just before the blur needs it.
void BlurPass(TFastDIB& picture, int r, const TRowStage& stage = {}) {
  const int32_t w = picture.Width(), h = picture.RowCount;
  const TKernels& k = Kernels();
  // The bottom row reads itself and row r: those rows staged first, all columns.
  const int32_t first = std::min(h - 1, r);
  if (stage)
    ParallelBands(first + 1, BandCount(), 1, [&](int64_t from, int64_t to) {
      for (int64_t y = from; y < to; ++y) stage(static_cast<int32_t>(y), 0, w);
    });
  BlurSpan(picture, k, 0, r, 0, w);
  if (h == 1) return;
  const int bandCount = BlurBandCount(picture, r);
  if (h > 2 && (bandCount > 1 || stage)) {
    BlurInteriorWavefront(picture, k, r, bandCount, stage, first);
  } else {
    for (int32_t y = 1; y < h - 1; ++y) BlurSpan(picture, k, y, r, 0, w);
  }
  BlurSpan(picture, k, h - 1, r, 0, w);
}

// The indices of a 1- or 4-bit row as one byte each.
void UnpackIndices(const uint8_t* row, int depth, int width, uint8_t* out) {
  if (depth == 4) {
    for (int x = 0; x < width; ++x)
      out[x] = static_cast<uint8_t>((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
  } else {
    for (int x = 0; x < width; ++x)
      out[x] = static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
  }
}

// The inverse of UnpackIndices; the bits past the last pixel keep their value.
void PackIndices(const uint8_t* in, int depth, int width, uint8_t* row) {
  if (depth == 4) {
    for (int x = 0; x + 1 < width; x += 2)
      row[x >> 1] = static_cast<uint8_t>(in[x] << 4 | in[x + 1]);
    if (width & 1)
      row[width >> 1] = static_cast<uint8_t>((in[width - 1] << 4) | (row[width >> 1] & 0x0F));
    return;
  }
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned b = 0;
    for (int i = 0; i < 8; ++i) b = b << 1 | in[x + i];
    row[x >> 3] = static_cast<uint8_t>(b);
  }
  if (x < width) {
    unsigned b = row[x >> 3];
    for (int i = 0; x + i < width; ++i) {
      const unsigned bit = 0x80u >> i;
      b = in[x + i] ? (b | bit) : (b & ~bit);
    }
    row[x >> 3] = static_cast<uint8_t>(b);
  }
}

}  // namespace

bool EffectsPathSupported(TEffectsPath path) {
  switch (path) {
    case TEffectsPath::Avx512:
      return Avx512Available();
    case TEffectsPath::Avx2:
      return Avx2Available();
    default:
      return true;
  }
}

void SetEffectsPath(TEffectsPath path) {
  Require(EffectsPathSupported(path), "This processor lacks the vector units of that path");
  gPath.store(path, std::memory_order_relaxed);
}

TEffectsPath EffectsPath() {
  const TEffectsPath path = gPath.load(std::memory_order_relaxed);
  if (path != TEffectsPath::Auto) return path;
  if (Avx512Available()) return TEffectsPath::Avx512;
  return Avx2Available() ? TEffectsPath::Avx2 : TEffectsPath::Portable;
}

const char* EffectsPathName(TEffectsPath path) {
  switch (path) {
    case TEffectsPath::Auto:
      return "auto";
    case TEffectsPath::Portable:
      return "portable";
    case TEffectsPath::Avx2:
      return "avx2";
    case TEffectsPath::Avx512:
      return "avx512";
  }
  return "?";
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

namespace {

// The ramp of FillRamp(x1, y1, x2, y2) over [x1, x2]: the step split into its high and low
// 16 bits, so that (y1 * 65536 + i * step) >> 16 = y1 + i * high + ((i * low) >> 16).
TChannelFormula::TStep RampStep(int x1, int y1, int x2, int y2) {
  TChannelFormula::TStep s;
  s.Kind = TChannelFormula::TKind::Ramp;
  const int32_t step = x2 > x1 ? ((y2 - y1 + 1) * 65536) / (x2 - x1) : 0;
  s.X1 = static_cast<int16_t>(x1);
  s.X2 = 255;
  s.Y1 = static_cast<int16_t>(y1);
  s.StepHigh = static_cast<int16_t>(step >> 16);
  s.StepLow = static_cast<uint16_t>(step & 0xFFFF);
  return s;
}

TChannelFormula OneStep(TChannelFormula::TStep step) {
  TChannelFormula f;
  f.Steps[0] = step;
  f.Count = 1;
  if (step.Kind == TChannelFormula::TKind::Ramp && step.X1 >= 0 && step.Y1 >= 0) {
    bool same = true;
    for (int v = 0; v < 256 && same; ++v)
      same = TChannelFormula::SaturatingRamp(step, v) == f.Apply(v);
    f.Steps[0].Saturating = same;
  }
  return f;
}

}  // namespace

TChannelFormula TChannelFormula::Contrast(int k) {
  Require(k >= -255 && k <= 255, "Contrast out of -255..255");
  if (k < 0) return OneStep(RampStep(0, -k, 255, 255 + k));
  // Below k: 0; from 256 - k: 255 (those win, as they are written last); the ramp between.
  TStep s = RampStep(k, 0, 255 - k, 255);
  s.Below = 0;
  s.X2 = static_cast<int16_t>(255 - k);
  s.Above = 255;
  return OneStep(s);
}

TChannelFormula TChannelFormula::Brightness(int b) {
  Require(b >= -255 && b <= 255, "Brightness out of -255..255");
  return OneStep(b < 0 ? RampStep(0, 0, 255, 255 + b) : RampStep(0, b, 255, 255));
}

TChannelFormula TChannelFormula::CutOff(int t) {
  Require(t >= 0 && t <= 255, "Cut-off out of 0..255");
  TStep s;
  s.Kind = TKind::CutOff;
  s.X1 = static_cast<int16_t>(t);
  return OneStep(s);
}

TChannelFormula TChannelFormula::Negative() {
  TStep s;
  s.Kind = TKind::Invert;
  return OneStep(s);
}

TChannelFormula TChannelFormula::Then(const TChannelFormula& next) const {
  Require(Count + next.Count <= kMaxSteps, "Too many steps for one channel formula");
  TChannelFormula f = *this;
  for (int i = 0; i < next.Count; ++i) f.Steps[f.Count++] = next.Steps[i];
  return f;
}

int TChannelFormula::SaturatingRamp(const TStep& s, int v) {
  const int i = std::max(0, v - s.X1);
  int r = std::min(65535, s.Y1 + ((i * s.StepLow) >> 16));
  r = std::min(65535, r + ((i * s.StepHigh) & 0xFFFF));
  return std::min(r, 255);
}

int TChannelFormula::Apply(int v) const {
  for (int k = 0; k < Count; ++k) {
    const TStep& s = Steps[k];
    switch (s.Kind) {
      case TKind::Ramp: {
        // Lane arithmetic of the vector kernels: 16 bits, wrapping, the minimum signed.
        const auto i = static_cast<uint16_t>(v - s.X1);
        const auto sum =
            static_cast<uint16_t>(s.Y1 + static_cast<uint16_t>(i * s.StepHigh) +
                                  static_cast<uint16_t>((uint32_t{i} * s.StepLow) >> 16));
        int r = std::min<int>(static_cast<int16_t>(sum), 255);
        if (s.X1 > v) r = s.Below;
        if (v > s.X2) r = s.Above;
        v = r;
        break;
      }
      case TKind::CutOff:
        if (v <= s.X1) v = 0;
        break;
      case TKind::Invert:
        v ^= 0xFF;
        break;
    }
  }
  return v;
}

TChannelTable TChannelFormula::Table() const {
  TChannelTable t;
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(Apply(v));
  return t;
}

void ApplyChannelTable(TFastDIB& picture, const TChannelTable& table) {
  ApplyByteMap(picture, TByteMap(table));
}

void ApplyChannelFormula(TFastDIB& picture, const TChannelFormula& formula) {
  ApplyByteMap(picture, TByteMap(formula));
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
  if (picture.BitsPerPixel() <= 8) {
    InvertPalette(picture);
    return;
  }
  const TKernels& k = Kernels();
  ForByteBands(picture.ImageSize(),
               [&](size_t at, size_t n) { k.InvertBytes(picture.Pixels + at, n); });
}

void CutOffPicture(TFastDIB& picture, int t) {
  ApplyChannelFormula(picture, TChannelFormula::CutOff(t));
}

void WidenToColour(TFastDIB& picture) {
  const int depth = picture.BitsPerPixel();
  if (picture.IsEmpty() || depth > 8) return;
  TFastDIB wide;
  wide.Allocate(picture.Width(), picture.RowCount, 24);
  const int32_t w = picture.Width();
  ForRowBands(wide, [&](int32_t first, int32_t last) {
    std::vector<uint8_t> indices(static_cast<size_t>(w));
    for (int32_t y = first; y < last; ++y) {
      const uint8_t* in = picture.Rows[y];
      if (depth == 8)
        std::memcpy(indices.data(), in, indices.size());
      else
        UnpackIndices(in, depth, w, indices.data());
      uint8_t* out = wide.Rows[y];
      for (int32_t x = 0; x < w; ++x, out += 3) {
        const TRGBQuad& c = picture.Palette[indices[x]];
        out[0] = c.Blue;
        out[1] = c.Green;
        out[2] = c.Red;
      }
    }
  });
  picture.Swap(wide);
}

void BlurPicture(TFastDIB& picture, int r) {
  Require(r >= 1, "Blur radius below 1");
  if (picture.IsEmpty()) return;
  WidenToColour(picture);
  // Past the picture's larger side every sample clamps to the same edge, so the result is
  // the same and the column arithmetic cannot overflow.
  r = std::min(r, std::max(picture.Width(), picture.RowCount));
  BlurPass(picture, r);
}

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
  return -FloorDiv(-a, b);
}

// The fixed-point walk of a rotation: destination row y, column x reads the source at
// (X >> 16, Y >> 16) with X = RowX(y) + x C and Y = RowY(y) + x S, in wrapping 32-bit
// arithmetic as the accumulation runs.
struct TRotation {
  uint32_t C = 0, S = 0, X0 = 0, Y0 = 0;
  int32_t Width = 0, Height = 0;

  TRotation(int32_t width, int32_t height, long double degrees) : Width(width), Height(height) {
    constexpr long double kPi = 3.1415926535897932385L;
    const long double theta = -degrees * kPi / 180;
    C = static_cast<uint32_t>(static_cast<int32_t>(RoundHalfEven(std::cos(theta) * 65536)));
    S = static_cast<uint32_t>(static_cast<int32_t>(RoundHalfEven(std::sin(theta) * 65536)));
    const int32_t cx = width / 2, cy = height / 2;
    // With sides below 32768 a wrapped coordinate is negative and so, like the exact one,
    // outside the picture.
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    X0 = 65536u * u(cx) + C * u(-cx) + S * u(cy);
    Y0 = 65536u * u(cy) + S * u(-cx) + C * u(-cy);
  }
  uint32_t RowX(int32_t y) const { return X0 - static_cast<uint32_t>(y) * S; }
  uint32_t RowY(int32_t y) const { return Y0 + static_cast<uint32_t>(y) * C; }

  // The columns [first, last) of row y whose source lies inside the picture, found by
  // division, when the row's coordinates never wrap; none when they might (the caller then
  // tests pixel by pixel).
  std::optional<std::pair<int32_t, int32_t>> InsideColumns(int32_t y) const {
    int64_t lo = 0, hi = int64_t{Width} - 1;
    const auto limit = [&](uint32_t start, uint32_t step, int32_t side) {
      const int64_t a = static_cast<int32_t>(start), b = static_cast<int32_t>(step);
      const int64_t end = a + b * (Width - 1);
      if (end < INT32_MIN || end > INT32_MAX) return false;
      // 0 <= a + x b <= m: inside the side's 16.16 range.
      const int64_t m = int64_t{side} * 65536 - 1;
      if (b == 0) {
        if (a < 0 || a > m) hi = lo - 1;
      } else if (b > 0) {
        lo = std::max(lo, CeilDiv(-a, b));
        hi = std::min(hi, FloorDiv(m - a, b));
      } else {
        lo = std::max(lo, CeilDiv(m - a, b));
        hi = std::min(hi, FloorDiv(-a, b));
      }
      return true;
    };
    if (!limit(RowX(y), C, Width) || !limit(RowY(y), S, Height)) return std::nullopt;
    if (hi < lo) return std::pair<int32_t, int32_t>{0, 0};
    return std::pair<int32_t, int32_t>{static_cast<int32_t>(lo), static_cast<int32_t>(hi + 1)};
  }

  // Columns [from, to) of row y of a rotation into dstRow (bpp bytes a pixel) from the source
  // rows at base.
  void Row(const TKernels& k, uint8_t* dstRow, const uint8_t* base, int32_t rowBytes, int bpp,
           int32_t y, int32_t from, int32_t to) const {
    const uint32_t x0 = RowX(y), y0 = RowY(y), nextX = RowX(y + 2), nextY = RowY(y + 2);
    const auto inside = InsideColumns(y);
    const int32_t first = inside ? std::max(from, inside->first) : from;
    const int32_t last = inside ? std::min(to, inside->second) : to;
    if (first >= last) return;
    const uint32_t f = static_cast<uint32_t>(first);
    k.RotateRow(dstRow + int64_t{first} * bpp, base, rowBytes, last - first, Width, Height, bpp,
                x0 + f * C, y0 + f * S, C, S, nextX + f * C, nextY + f * S, inside.has_value());
  }
};

}  // namespace

void RotatePicture(const TFastDIB& source, TFastDIB& destination, long double degrees) {
  Require(&source != &destination, "Rotation needs a destination other than its source");
  Require(std::isfinite(degrees), "Rotation angle is not a finite number");
  if (source.IsEmpty() && destination.IsEmpty()) return;
  Require(source.Width() == destination.Width() && source.RowCount == destination.RowCount &&
              source.BitsPerPixel() == destination.BitsPerPixel() && !source.IsEmpty() &&
              !destination.IsEmpty(),
          "Rotation needs two pictures of the same size and depth");
  const int32_t w = source.Width(), h = source.RowCount;
  const TRotation rotation(w, h, degrees);
  const TKernels& k = Kernels();

  const int bpp = PixelBytes(source);
  if (bpp != 0) {
    ForRowBands(destination, [&](int32_t first, int32_t last) {
      for (int32_t y = first; y < last; ++y)
        rotation.Row(k, destination.Rows[y], source.Pixels, source.RowBytes, bpp, y, 0, w);
    });
    return;
  }

  // 1 and 4 bits: the source's indices one byte each (with spare bytes for whole-word reads),
  // each destination row unpacked, turned like an 8-bit row, and packed back.
  const int depth = source.BitsPerPixel();
  std::vector<uint8_t> indices(static_cast<size_t>(w) * h + 4);
  ForRowBands(source, [&](int32_t first, int32_t last) {
    for (int32_t y = first; y < last; ++y)
      UnpackIndices(source.Rows[y], depth, w, indices.data() + static_cast<size_t>(y) * w);
  });
  ForRowBands(destination, [&](int32_t first, int32_t last) {
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t y = first; y < last; ++y) {
      UnpackIndices(destination.Rows[y], depth, w, row.data());
      rotation.Row(k, row.data(), indices.data(), w, 1, y, 0, w);
      PackIndices(row.data(), depth, w, destination.Rows[y]);
    }
  });
}

namespace {

// The per-pixel steps of the pipeline on 24- and 32-bit pictures, a piece of a row at a time.
class TColourSteps {
 public:
  TColourSteps(const TFastDIB& source, TFastDIB& destination, long double degrees, bool invert,
               const TChannelFormula& formula, int s, int t)
      : FSource(source),
        FDestination(destination),
        FRotate(degrees != 0),
        FRotation(source.Width(), source.RowCount, degrees),
        FSteps(invert ? TChannelFormula::Negative().Then(formula) : formula),
        FSaturate(s != 255),
        FSat(s, t),
        FExtra(invert ? 0xFF : 0),
        FBpp(PixelBytes(source)),
        FKernels(Kernels()) {
    if (!FSaturate && t != 0) FSteps = FSteps.Then(TChannelFormula::CutOff(t));
    FMap = TByteMap(FSteps);
  }
  TColourSteps(const TColourSteps&) = delete;
  TColourSteps& operator=(const TColourSteps&) = delete;

  // Columns [from, to) of row y, and the row's padding with its last column.
  void Span(int32_t y, int32_t from, int32_t to) const {
    const int32_t w = FSource.Width();
    const uint8_t* srcRow = FSource.Rows[y];
    uint8_t* dstRow = FDestination.Rows[y];
    const uint8_t* src = srcRow + int64_t{from} * FBpp;
    uint8_t* dst = dstRow + int64_t{from} * FBpp;
    const size_t n = static_cast<size_t>(to - from);
    if (FRotate) {
      if (y + 1 < FDestination.RowCount) {
        // The turn writes the next row's memory piece by piece: ask for it now.
        const uint8_t* next = FDestination.Rows[y + 1] + int64_t{from} * FBpp;
        for (size_t i = 0; i < n * FBpp; i += 64) __builtin_prefetch(next + i, 1, 3);
      }
      // The corners the turned picture leaves show the source.
      const auto inside = FRotation.InsideColumns(y);
      const int32_t first = inside ? std::clamp(inside->first, from, to) : from;
      const int32_t last = inside ? std::clamp(inside->second, first, to) : from;
      if (!inside) {
        std::memcpy(dst, src, n * FBpp);
      } else {
        std::memcpy(dst, src, static_cast<size_t>(first - from) * FBpp);
        std::memcpy(dstRow + int64_t{last} * FBpp, srcRow + int64_t{last} * FBpp,
                    static_cast<size_t>(to - last) * FBpp);
      }
      FRotation.Row(FKernels, dstRow, FSource.Pixels, FSource.RowBytes, FBpp, y, from, to);
      Colours(dst, dst, n);
    } else {
      Colours(src, dst, n);
    }
    if (to == w) {
      const size_t end = static_cast<size_t>(w) * FBpp;
      for (int32_t i = 0; i < FSource.RowGap; ++i)
        dstRow[end + i] = static_cast<uint8_t>(srcRow[end + i] ^ FExtra);
    }
  }

 private:
  // The colour steps of n pixels from `from` into `to` (which may be the same).
  void Colours(const uint8_t* from, uint8_t* to, size_t n) const {
    const bool mapping = !FSteps.IsIdentity();
    if (FSaturate && FKernels.MapSaturatePixels != nullptr) {
      FKernels.MapSaturatePixels(from, to, n, FBpp, mapping ? &FSteps : nullptr,
                                 mapping ? FMap.Table.data() : nullptr, FExtra, FSat);
      return;
    }
    if (mapping)
      FMap.Run(FKernels, from, to, n, FBpp, FExtra);
    else if (from != to)
      std::memcpy(to, from, n * FBpp);
    if (FSaturate) FKernels.SaturatePixels(to, n, FBpp, FSat);
  }

  const TFastDIB& FSource;
  TFastDIB& FDestination;
  bool FRotate;
  TRotation FRotation;
  TChannelFormula FSteps;
  TByteMap FMap;
  bool FSaturate;
  TSaturation FSat;
  uint8_t FExtra;
  int FBpp;
  const TKernels& FKernels;
};

}  // namespace

void AdjustColourPixels(const TFastDIB& source, TFastDIB& destination, long double degrees,
                        bool invert, const TChannelFormula& formula, int s, int t, int blurRadius) {
  Require(&source != &destination, "Adjusting needs a destination other than its source");
  Require(std::isfinite(degrees), "Rotation angle is not a finite number");
  Require(s >= 0 && s <= 510, "Saturation out of 0..510");
  Require(t >= 0 && t <= 255, "Cut-off out of 0..255");
  Require(blurRadius >= 0, "Blur radius below 0");
  Require(source.Width() == destination.Width() && source.Height() == destination.Height() &&
              source.BitsPerPixel() == destination.BitsPerPixel() &&
              source.IsEmpty() == destination.IsEmpty(),
          "Adjusting needs two pictures of the same format");
  if (source.IsEmpty()) return;
  Require(source.BitsPerPixel() == 24 || source.BitsPerPixel() == 32,
          "Adjusting in one walk needs a 24- or 32-bit picture");
  const TColourSteps steps(source, destination, degrees, invert, formula, s, t);
  const int32_t w = source.Width();
  if (blurRadius == 0) {
    // Row by row, every step on the row while it is in the cache.
    ForRowBands(destination, [&](int32_t first, int32_t last) {
      for (int32_t y = first; y < last; ++y) steps.Span(y, 0, w);
    });
    return;
  }
  // The blur pass takes each row as soon as the steps have made the rows it reads.
  const int r = std::min(blurRadius, std::max(w, source.RowCount));
  BlurPass(destination, r, [&](int32_t y, int from, int to) { steps.Span(y, from, to); });
}

namespace {

void CopyPalette(const TFastDIB& source, TFastDIB& destination) {
  std::memcpy(destination.Palette, source.Palette, sizeof(TRGBQuad) * 256);
  destination.PushPalette();
}

// destination = source with the colour bytes through map (and inverted first when invert),
// the fourth byte of 32-bit pixels and the row padding only inverted.
void MapColourPixelsFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                         const TByteMap& map) {
  const int bpp = PixelBytes(source);
  const uint8_t extra = invert ? 0xFF : 0;
  const TKernels& k = Kernels();
  if (source.RowGap == 0) {
    ForPixelRuns(source, [&](size_t at, size_t n) {
      map.Run(k, source.Pixels + at, destination.Pixels + at, n, bpp, extra);
    });
    return;
  }
  const size_t rowPixels = static_cast<size_t>(source.Width());
  const size_t pixelBytes = rowPixels * bpp;
  ForRowBands(source, [&](int32_t first, int32_t last) {
    for (int32_t y = first; y < last; ++y) {
      map.Run(k, source.Rows[y], destination.Rows[y], rowPixels, bpp, extra);
      for (int32_t i = 0; i < source.RowGap; ++i)
        destination.Rows[y][pixelBytes + i] =
            static_cast<uint8_t>(source.Rows[y][pixelBytes + i] ^ extra);
    }
  });
}

// destination = source, inverted when invert (palette pictures: their colours), for the
// depths that take no byte map in the same pass.
void CopyOrInvertFrom(const TFastDIB& source, TFastDIB& destination, bool invert) {
  const int depth = source.BitsPerPixel();
  const size_t n = source.ImageSize();
  if (invert && depth > 8) {
    const TKernels& k = Kernels();
    ForByteBands(n, [&](size_t at, size_t count) {
      k.InvertCopy(source.Pixels + at, destination.Pixels + at, count);
    });
  } else {
    CopyBytes(source.Pixels, destination.Pixels, n);
  }
  if (depth <= 8) {
    CopyPalette(source, destination);
    if (invert) InvertPalette(destination);
  }
}

void RequireSameFormat(const TFastDIB& source, const TFastDIB& destination) {
  Require(source.Width() == destination.Width() && source.Height() == destination.Height() &&
              source.BitsPerPixel() == destination.BitsPerPixel() &&
              source.IsEmpty() == destination.IsEmpty(),
          "Mapping needs two pictures of the same format");
}

}  // namespace

void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelTable* table) {
  RequireSameFormat(source, destination);
  if (source.IsEmpty()) return;
  const int depth = source.BitsPerPixel();
  // Palette and word pictures, and plain copies, need no per-byte composition.
  if ((depth != 24 && depth != 32) || table == nullptr) {
    CopyOrInvertFrom(source, destination, invert);
    if (table != nullptr) ApplyChannelTable(destination, *table);
    return;
  }
  TChannelTable composed;
  for (int v = 0; v < 256; ++v) composed[v] = (*table)[invert ? v ^ 0xFF : v];
  MapColourPixelsFrom(source, destination, invert, TByteMap(composed));
}

void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelFormula& formula) {
  RequireSameFormat(source, destination);
  if (source.IsEmpty()) return;
  const int depth = source.BitsPerPixel();
  if ((depth != 24 && depth != 32) || formula.IsIdentity()) {
    CopyOrInvertFrom(source, destination, invert);
    if (!formula.IsIdentity()) ApplyChannelFormula(destination, formula);
    return;
  }
  const TChannelFormula composed = invert ? TChannelFormula::Negative().Then(formula) : formula;
  MapColourPixelsFrom(source, destination, invert, TByteMap(composed));
}
