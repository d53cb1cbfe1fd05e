#include "picture/Adjustments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/NumberText.h"
#include "picture/FastFX.h"

namespace {

constexpr long double kMaxBlurPasses = 100;

void Validate(const TAdjustments& s) {
  const auto slider = [](int v, int top) { return v >= 0 && v <= top; };
  if (!slider(s.Lightness, 510) || !slider(s.Contrast, 510) || !slider(s.Saturation, 510) ||
      !slider(s.CuttingOff, 255))
    throw std::invalid_argument("Adjustment slider out of its range");
  if (s.Blur > kMaxBlurPasses + 0.5L) throw std::invalid_argument("Blur above 100 passes");
  if (!std::isfinite(s.Rotate)) throw std::invalid_argument("Rotation is not a finite number");
}

// Blur passes: the value rounded half to even; below 1 (or not a number) none.
int BlurPasses(long double value) {
  if (std::isnan(value) || value < 0.5L) return 0;
  return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

void ApplyAdjustments(const TFastDIB& source, TFastDIB& work, const TAdjustments& settings) {
  if (&source == &work)
    throw std::invalid_argument("The working picture must be another buffer than the source");
  Validate(settings);
  if (source.IsEmpty()) {
    work.ReleaseResources();
    return;
  }
  // Keeps the memory (and skips the allocation) when the format is already the source's.
  work.AllocateLike(source.Header);

  const int contrast = settings.Contrast - 255, brightness = settings.Lightness - 255;
  const int saturation = settings.Saturation, cutOff = settings.CuttingOff;
  const bool rotate = settings.Rotate != 0;
  const int depth = source.BitsPerPixel();
  int passes = BlurPasses(settings.Blur);

  // The channel tables of 24- and 32-bit pictures act on whole bytes, so consecutive tables
  // compose exactly, and every step up to the blur is done row by row in one walk (on 16-bit
  // words the table of each effect loses the bits below each channel's precision, so there
  // they run one by one).
  const bool byteChannels = depth == 24 || depth == 32;
  if (byteChannels) {
    TChannelFormula formula;
    if (contrast != 0) formula = formula.Then(TChannelFormula::Contrast(contrast));
    if (brightness != 0) formula = formula.Then(TChannelFormula::Brightness(brightness));
    // The first blur pass joins the walk; the others follow.
    AdjustColourPixels(source, work, rotate ? settings.Rotate : 0, settings.Invert, formula,
                       saturation, cutOff, passes);
    passes = std::max(0, passes - 1);
  } else {
    // Palette pictures change only their colour table here, so the working picture keeps the
    // source's indices (turned, with a rotation) until a blur pass widens it to 24 bits.
    MapPictureFrom(source, work, false, nullptr);
    if (rotate) RotatePicture(source, work, settings.Rotate);
    if (settings.Invert) InvertPicture(work);
    if (contrast != 0) ApplyChannelTable(work, MakeContrastTable(contrast));
    if (brightness != 0) ApplyChannelTable(work, MakeBrightnessTable(brightness));
    if (saturation != 255) SaturatePicture(work, saturation);
    if (cutOff != 0) CutOffPicture(work, cutOff);
  }

  for (int r = passes; r >= 1; --r) BlurPicture(work, r);
}
