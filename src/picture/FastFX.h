#pragma once

#include <array>
#include <cstdint>

#include "picture/FastDIB.h"

// Picture effects over TFastDIB, in place. Each works on every depth the buffer has unless
// stated: palette pictures through their colour table (then PushPalette), 16-bit pictures
// through a 65536-word table built once per call, 24- and 32-bit pictures byte by byte (the
// fourth byte of a 32-bit pixel and the row padding are left alone, except by InvertPicture).
// Empty pictures are left as they are. Arguments out of range raise std::invalid_argument.
// Large pictures are done in bands on the threads of the pool (base/ThreadPool.h); the bytes
// are the same for every thread count and every vector path.

// A channel table: an 8-bit channel value in, an 8-bit channel value out.
using TChannelTable = std::array<uint8_t, 256>;

// The vector units the effects may use. Every path gives the same bytes.
enum class TEffectsPath {
  Auto,      // the fastest path this processor supports
  Portable,  // plain C++
  Avx2,      // AVX2 (and BMI2)
  Avx512,    // AVX-512 F/BW/VL with VBMI byte permutes
};

// Forces a path (tests, benchmarks). A path the processor lacks raises std::invalid_argument.
void SetEffectsPath(TEffectsPath path);
// The path now in use (never Auto).
TEffectsPath EffectsPath();
bool EffectsPathSupported(TEffectsPath path);
const char* EffectsPathName(TEffectsPath path);

// A channel table given by the integer formulas it is made of, so that a vector path can
// compute its values lane by lane instead of looking them up: up to kMaxSteps steps applied
// in order to a value 0 .. 255. Table() gives exactly the table of the same effects.
class TChannelFormula {
 public:
  enum class TKind : uint8_t {
    Ramp,    // v > X2: Above; else v < X1: Below; else min(255, Y1 + i * StepHigh +
             // (i * StepLow) >> 16) with i = v - X1, in wrapping 16-bit arithmetic
    CutOff,  // v <= X1: 0
    Invert,  // 255 - v
  };
  struct TStep {
    TKind Kind = TKind::Invert;
    int16_t X1 = 0, X2 = 255, Y1 = 0, StepHigh = 0;
    uint16_t StepLow = 0;
    int16_t Below = 0, Above = 255;
    // A ramp whose SaturatingRamp equals it for every input (set by the factories).
    bool Saturating = false;
  };
  static constexpr int kMaxSteps = 4;

  // The formulas of MakeContrastTable, MakeBrightnessTable, MakeCutOffTable and the negative.
  static TChannelFormula Contrast(int k);
  static TChannelFormula Brightness(int b);
  static TChannelFormula CutOff(int t);
  static TChannelFormula Negative();

  // This formula, then next; more than kMaxSteps steps raise std::invalid_argument.
  TChannelFormula Then(const TChannelFormula& next) const;
  bool IsIdentity() const { return Count == 0; }
  int Apply(int v) const;
  TChannelTable Table() const;
  // A ramp in the form vector units compute with unsigned saturation, without the ends:
  // min(255, Y1 + (i * StepLow >> 16) + (i * StepHigh mod 65536)), i = max(0, v - X1), each
  // sum held at 65535. The usual ramps equal it for every input.
  static int SaturatingRamp(const TStep& step, int v);

  TStep Steps[kMaxSteps];
  int Count = 0;
};

// T[x1 + i] = min(255, (y1 * 65536 + i * step) >> 16) for i = 0 .. x2 - x1, with
// step = ((y2 - y1 + 1) * 65536) div (x2 - x1). Nothing is written when x2 <= x1.
// Positions and levels must lie in 0 .. 255.
void FillRamp(TChannelTable& table, int x1, int y1, int x2, int y2);

// Contrast k in -255 .. 255: squeezes towards the middle (k < 0) or stretches to a threshold.
TChannelTable MakeContrastTable(int k);
// Brightness b in -255 .. 255: a darkening (b < 0) or brightening ramp.
TChannelTable MakeBrightnessTable(int b);
// Cut-off t in 0 .. 255: values up to t become 0, the others stay.
TChannelTable MakeCutOffTable(int t);

void ApplyChannelTable(TFastDIB& picture, const TChannelTable& table);
// ApplyChannelTable(formula.Table()), computed where that is faster than a lookup.
void ApplyChannelFormula(TFastDIB& picture, const TChannelFormula& formula);
// Saturation s in 0 .. 510 (255 keeps colours, 0 turns them grey).
void SaturatePicture(TFastDIB& picture, int s);
// Every byte of pixel memory inverted (row padding and the fourth byte of 32-bit pixels
// too). Palette pictures get the colours of their palette inverted, their indices stay.
void InvertPicture(TFastDIB& picture);
void CutOffPicture(TFastDIB& picture, int t);
// One blur pass of radius r >= 1, in place, rows bottom-up, pixels left to right: each
// channel becomes the mean of the four samples at (x +- r, y +- r), clamped to the picture.
// A palette picture is first widened to 24 bits (WidenToColour): the mean of two colours is
// rarely in its palette, and the mean of two indices is no colour of the picture at all.
void BlurPicture(TFastDIB& picture, int r);
// Nearest-pixel rotation of source into destination (same format, another buffer) by
// degrees counter-clockwise as shown; destination pixels whose source position falls outside
// the picture keep their value. Palette pictures keep their indices; 1- and 4-bit pictures
// are turned through an 8-bit copy of their indices.
void RotatePicture(const TFastDIB& source, TFastDIB& destination, long double degrees);
// Replaces a 1-, 4- or 8-bit picture by a 24-bit one of the same colours; other depths are
// left as they are.
void WidenToColour(TFastDIB& picture);

// Fused passes for the adjustment pipeline: the same bytes as the single effects in order,
// with one walk over the pixel memory.

// destination = source (pixels and palette), then InvertPicture when invert, then
// ApplyChannelTable(*table) unless table is null. The destination must already have the
// source's format.
void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelTable* table);
// The same with ApplyChannelFormula(formula) as the last step.
void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelFormula& formula);
// SaturatePicture(s), then CutOffPicture(t).
void SaturateAndCutOff(TFastDIB& picture, int s, int t);
// The steps of the pipeline for 24- and 32-bit pictures, each row taken through every step
// while it is in the cache: destination = source; RotatePicture(source, destination, degrees)
// unless degrees is 0; InvertPicture when invert; ApplyChannelFormula(formula);
// SaturatePicture(s) unless s is 255; CutOffPicture(t) unless t is 0; BlurPicture(blurRadius)
// unless blurRadius is 0. The destination must already have the source's format.
void AdjustColourPixels(const TFastDIB& source, TFastDIB& destination, long double degrees,
                        bool invert, const TChannelFormula& formula, int s, int t,
                        int blurRadius = 0);
