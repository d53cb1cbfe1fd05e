#pragma once

#include "picture/FastDIB.h"

// The values of the seven controls of the "Picture" tab, as the window reads them.
struct TAdjustments {
  int Lightness = 255;     // 0 .. 510; brightness = value - 255
  int Contrast = 255;      // 0 .. 510; contrast = value - 255
  int Saturation = 255;    // 0 .. 510
  int CuttingOff = 0;      // 0 .. 255
  long double Blur = 0;    // passes, rounded half to even; below 1 none (at most 100)
  long double Rotate = 0;  // degrees, counter-clockwise as shown
  bool Invert = false;
  friend bool operator==(const TAdjustments&, const TAdjustments&) = default;
};

// Rebuilds the working picture from the source with the settings: copy, rotation, negative,
// contrast, brightness, saturation, cut-off, blur passes. The working picture keeps its
// memory when it already has the source's format, and is formatted like the source
// otherwise. Defaults give a byte-identical copy. A palette picture (1, 4 or 8 bits) stays
// one, its colour table adjusted, unless it is blurred: blurring mixes colours, so the
// working picture is then 24 bits with the same size. Settings out of their ranges raise
// std::invalid_argument before anything is touched.
void ApplyAdjustments(const TFastDIB& source, TFastDIB& work, const TAdjustments& settings);
