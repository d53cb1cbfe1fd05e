#pragma once

#include <array>
#include <cstdint>

#include "picture/FastDIB.h"

// Picture effects over TFastDIB, in place. Each works on every depth the buffer has unless
// stated: palette pictures through their colour table (then PushPalette), 16-bit pictures
// through a 65536-word table built once per call, 24- and 32-bit pictures byte by byte (the
// fourth byte of a 32-bit pixel and the row padding are left alone, except by InvertPicture).
// Empty pictures are left as they are. Arguments out of range raise std::invalid_argument.

// A channel table: an 8-bit channel value in, an 8-bit channel value out.
using TChannelTable = std::array<uint8_t, 256>;

// The vector units the effects may use. Every path gives the same bytes.
enum class TEffectsPath {
  Auto,      // the fastest path this processor supports
  Portable,  // plain C++
  Avx512,    // AVX-512 F/BW/VL with VBMI byte permutes
};

// Forces a path (tests, benchmarks). A path the processor lacks raises std::invalid_argument.
void SetEffectsPath(TEffectsPath path);
// The path now in use (never Auto).
TEffectsPath EffectsPath();
bool EffectsPathSupported(TEffectsPath path);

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
// Saturation s in 0 .. 510 (255 keeps colours, 0 turns them grey).
void SaturatePicture(TFastDIB& picture, int s);
// Every byte of pixel memory inverted; palette pictures get their indices inverted.
void InvertPicture(TFastDIB& picture);
void CutOffPicture(TFastDIB& picture, int t);
// One blur pass of radius r >= 1, in place, rows bottom-up, pixels left to right: each
// channel becomes the mean of the four samples at (x +- r, y +- r), clamped to the picture.
// 1- and 4-bit pictures are left as they are.
void BlurPicture(TFastDIB& picture, int r);
// Nearest-pixel rotation of source into destination (same format, another buffer) by
// degrees counter-clockwise as shown; destination pixels whose source position falls outside
// the picture keep their value. 1- and 4-bit pictures are left as they are.
void RotatePicture(const TFastDIB& source, TFastDIB& destination, long double degrees);

// Fused passes for the adjustment pipeline: the same bytes as the single effects in order,
// with one walk over the pixel memory.

// destination = source (pixels and palette), then InvertPicture when invert, then
// ApplyChannelTable(*table) unless table is null. The destination must already have the
// source's format.
void MapPictureFrom(const TFastDIB& source, TFastDIB& destination, bool invert,
                    const TChannelTable* table);
// SaturatePicture(s), then CutOffPicture(t).
void SaturateAndCutOff(TFastDIB& picture, int s, int t);
