#include "picture/Adjustments.h"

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

TChannelTable Compose(const TChannelTable& first, const TChannelTable& then) {
  TChannelTable t;
  for (int v = 0; v < 256; ++v) t[v] = then[first[v]];
  return t;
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

  // The channel tables of 24- and 32-bit pictures act on whole bytes, so consecutive tables
  // compose exactly into one pass (on 16-bit words and the table of each effect loses the
  // bits below each channel's precision, so there they run one by one). Without a
  // saturation step between them the cut-off joins the composition.
  const bool byteChannels = depth == 24 || depth == 32;
  if (byteChannels) {
    bool any = false;
    TChannelTable table;
    const auto add = [&](const TChannelTable& t) {
      table = any ? Compose(table, t) : t;
      any = true;
    };
    if (contrast != 0) add(MakeContrastTable(contrast));
    if (brightness != 0) add(MakeBrightnessTable(brightness));
    if (saturation == 255 && cutOff != 0) add(MakeCutOffTable(cutOff));
    if (!rotate) {
      MapPictureFrom(source, work, settings.Invert, any ? &table : nullptr);
    } else {
      MapPictureFrom(source, work, false, nullptr);
      RotatePicture(source, work, settings.Rotate);
      if (settings.Invert) InvertPicture(work);
      if (any) ApplyChannelTable(work, table);
    }
    if (saturation != 255) SaturateAndCutOff(work, saturation, cutOff);
  } else {
    MapPictureFrom(source, work, false, nullptr);
    if (rotate) RotatePicture(source, work, settings.Rotate);
    if (settings.Invert) InvertPicture(work);
    if (contrast != 0) ApplyChannelTable(work, MakeContrastTable(contrast));
    if (brightness != 0) ApplyChannelTable(work, MakeBrightnessTable(brightness));
    if (saturation != 255) SaturatePicture(work, saturation);
    if (cutOff != 0) CutOffPicture(work, cutOff);
  }

  for (int r = BlurPasses(settings.Blur); r >= 1; --r) BlurPicture(work, r);
}
