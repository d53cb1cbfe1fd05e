/*
 * Keeps a raster in the device-independent bitmap layout in memory the object owns: AllocateMasked
 * sets the header, the channel masks, shifts and losses, then allocates zeroed, aligned rows and a
 * table of row pointers. AllocateLike, CloneFrom and the capture methods all funnel into it before
 * they copy pixels. The drawing side reads only FDrawingColors, which only PushPalette refreshes,
 * so a palette change shows only after that call. The conversions to QImage turn the bottom-up
 * rows into top-first lines, and Swap exchanges two buffers whole, then points Palette and Rows
 * back into each object's own members.
 */
#include "picture/FastDIB.h"

#include <sys/mman.h>
#include <QPainter>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/AppError.h"

namespace {

// kHugePage is 2 MiB, the alignment used for pictures of at least kHugePageMinimum, 8 MiB.
constexpr size_t kPixelAlignment = 64;  // a cache line, and wide enough for any vector unit
constexpr size_t kHugePage = size_t{2} << 20;
constexpr int64_t kHugePageMinimum = int64_t{8} << 20;
// Spare bytes past the last row: vector code reads a whole 32-bit word at any pixel.
constexpr size_t kSpareBytes = 4;

// A shift by 32 is undefined for a 32-bit value, hence the guard; bits 5 gives 0x1F and bits 0
// gives 0.
uint32_t LowBitsMask(int bits) {
  return bits >= 32 ? 0xFFFFFFFFu : ((uint32_t{1} << bits) - 1);
}

// Span of a mask's bits: highest set bit - lowest set bit + 1.
int MaskSpan(uint32_t mask) {
  // Example: 0x7E0 has 21 leading and 5 trailing zeros, so 32 - 21 - 5 = 6; clear bits between the
  // highest and lowest set bits are counted too.
  if (mask == 0) return 0;
  return 32 - std::countl_zero(mask) - std::countr_zero(mask);
}

// The colour table sits in a packed struct, so the word is copied out by bytes at offset index * 4
// rather than read through a cast pointer.
uint32_t ReadColorWord(const TBitmapInfo& info, int index) {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(info.Colors) + index * 4, 4);
  return word;
}

void WriteColorWord(TBitmapInfo& info, int index, uint32_t word) {
  std::memcpy(reinterpret_cast<uint8_t*>(info.Colors) + index * 4, &word, 4);
}

}  // namespace

// The product is taken in 64 bits, so it cannot overflow for 32-bit sides; 32767 x 32767 passes
// the side test but exceeds the 128 Mi pixel budget.
void CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw EInvalidGraphic(QStringLiteral("Picture has no pixels (%1 x %2)").arg(width).arg(height));
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
    throw EInvalidGraphic(QStringLiteral("Picture is too large (%1 x %2 pixels; at most %3 a side "
                                         "and %4 megapixels are supported)")
                              .arg(width)
                              .arg(height)
                              .arg(kMaxPictureSide)
                              .arg(kMaxPicturePixels / (1024 * 1024)));
}

void TFastDIB::AlignedFree::operator()(uint8_t* p) const {
  std::free(p);
}

// Palette points into this object's own Header, so any move of Header must re-point it, as Swap
// does.
TFastDIB::TFastDIB() {
  Header.Header.Size = 40;
  Header.Header.Planes = 1;
  Palette = Header.Colors;
}

TFastDIB::~TFastDIB() {
  ReleaseResources();
}

uint32_t TFastDIB::RedMask() const {
  return ReadColorWord(Header, 0);
}
uint32_t TFastDIB::GreenMask() const {
  return ReadColorWord(Header, 1);
}
uint32_t TFastDIB::BlueMask() const {
  return ReadColorWord(Header, 2);
}

void TFastDIB::Allocate(int32_t width, int32_t height, int bitsPerPixel) {
  AllocateMasked(width, height, bitsPerPixel, 0, 0, 0);
}

void TFastDIB::AllocateMasked(int32_t width, int32_t height, int bitsPerPixel, int blueBits,
                              int greenBits, int redBits) {
  // Depth 0 is the display format; the 8-8-8 widths make the buffer count as masked, so it gets
  // bit-field compression.
  if (bitsPerPixel == 0) {
    bitsPerPixel = kDisplayBitsPerPixel;
    blueBits = greenBits = redBits = 8;
  }
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      throw EInvalidGraphic(
          QStringLiteral("Unsupported picture depth (%1 bits per pixel)").arg(bitsPerPixel));
  }
  // A negative height marks a top-down layout; storage uses its magnitude while the header keeps
  // the sign.
  const int64_t rowCount = height < 0 ? -int64_t{height} : int64_t{height};
  CheckPictureSize(width, rowCount);
  if (bitsPerPixel == 16 || bitsPerPixel == 32) {
    // Channels must fit the pixel, or the masks and shifts run past the word.
    if (blueBits < 0 || greenBits < 0 || redBits < 0 ||
        blueBits + greenBits + redBits > bitsPerPixel || blueBits + greenBits >= 32)
      throw EInvalidGraphic(QStringLiteral("Bit-field masks (%1-%2-%3 bits) do not fit a "
                                           "%4-bit pixel")
                                .arg(redBits)
                                .arg(greenBits)
                                .arg(blueBits)
                                .arg(bitsPerPixel));
  }

  TBitmapInfoHeader& h = Header.Header;
  // masked is decided before the defaults below are filled in, so an unmasked 16- or 32-bit buffer
  // is marked RGB even though its 5-5-5 or 8-8-8 masks are still written into the table.
  const bool masked = blueBits != 0 || greenBits != 0 || redBits != 0;
  if (!masked && bitsPerPixel == 16) blueBits = greenBits = redBits = 5;
  if (!masked && bitsPerPixel == 32) blueBits = greenBits = redBits = 8;
  if (bitsPerPixel != 16 && bitsPerPixel != 32) blueBits = greenBits = redBits = 0;
  h.Compression = masked && (bitsPerPixel == 16 || bitsPerPixel == 32) ? kCompressionBitFields
                                                                       : kCompressionRGB;
  if (bitsPerPixel == 16 || bitsPerPixel == 32) {
    // Masks stack from bit 0 upward; for 5-6-5 bits: blue 0x1F, green 0x7E0, red 0xF800.
    const uint32_t blue = LowBitsMask(blueBits);
    const uint32_t green = LowBitsMask(blueBits + greenBits) & ~blue;
    const uint32_t red = LowBitsMask(blueBits + greenBits + redBits) & ~(blue | green);
    // The three mask words take colour-table entries 0 to 2, which only the 16- and 32-bit depths,
    // having no palette, can spare.
    WriteColorWord(Header, 0, red);
    WriteColorWord(Header, 1, green);
    WriteColorWord(Header, 2, blue);
  }

  // Same size and format keeps the memory and its pixels as they are (not zeroed) and skips
  // PushPalette; the compression and mask words above are still rewritten.
  if (Pixels != nullptr && width == h.Width && height == h.Height &&
      bitsPerPixel == BitsPerPixel() && blueBits == BlueBits && greenBits == GreenBits &&
      redBits == RedBits)
    return;

  h.Size = 40;
  h.Planes = 1;
  h.Width = width;
  h.Height = height;
  h.BitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
  BlueBits = static_cast<uint8_t>(blueBits);
  GreenBits = static_cast<uint8_t>(greenBits);
  RedBits = static_cast<uint8_t>(redBits);
  GreenShift = BlueBits;
  RedShift = static_cast<uint8_t>(BlueBits + GreenBits);
  // Loss is the number of low bits an 8-bit value loses when packed into the channel: 5 bits lose
  // 3, while 8 or more bits and a channel without bits lose none.
  BlueLoss = static_cast<uint8_t>(BlueBits > 7 || BlueBits == 0 ? 0 : 8 - BlueBits);
  GreenLoss = static_cast<uint8_t>(GreenBits > 7 || GreenBits == 0 ? 0 : 8 - GreenBits);
  RedLoss = static_cast<uint8_t>(RedBits > 7 || RedBits == 0 ? 0 : 8 - RedBits);

  // Rows are rounded up to whole 32-bit words: 10 pixels at 24 bits is 240 bits, rounded to 256,
  // giving 32 bytes, 2 of them padding (RowGap).
  const int64_t rowBytes = ((int64_t{width} * bitsPerPixel + 31) / 32) * 4;
  const int64_t imageSize = rowBytes * rowCount;

  // The old pixels are released before the new block is requested, so on failure the object is
  // empty (Pixels null) and its width and height are zeroed.
  ReleaseResources();
  // Large pictures on whole huge pages where the system offers them: the effects and the
  // trace then walk them with a fraction of the address translations, and the rotation's
  // reads along a slanted line touch a few pages instead of hundreds.
  const bool huge = imageSize >= kHugePageMinimum;
  const size_t alignment = huge ? kHugePage : kPixelAlignment;
  // The size is rounded up to a multiple of the alignment, as aligned_alloc requires; 8 MiB of
  // pixels plus 4 spare bytes becomes 10 MiB with 2 MiB alignment.
  const size_t allocSize =
      static_cast<size_t>(imageSize + kSpareBytes + alignment - 1) / alignment * alignment;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(alignment, allocSize));
#ifdef MADV_HUGEPAGE
  if (memory != nullptr && huge) madvise(memory, allocSize, MADV_HUGEPAGE);
#endif
  if (memory == nullptr) {
    h.Width = h.Height = 0;
    h.ImageSize = 0;
    throw EOutOfResources(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                              .arg(width)
                              .arg(rowCount));
  }
  // The whole block is cleared, padding and spare bytes included, so a fresh picture is all zero
  // bytes.
  std::memset(memory, 0, allocSize);
  FMemory.reset(memory);
  Pixels = memory;
  RowBytes = static_cast<int32_t>(rowBytes);
  RowCount = static_cast<int32_t>(rowCount);
  RowGap = static_cast<int32_t>(rowBytes - (int64_t{width} * bitsPerPixel + 7) / 8);
  h.ImageSize = static_cast<uint32_t>(imageSize);

  FRowTable.resize(static_cast<size_t>(RowCount));
  // The offset is formed in 64 bits, because i * RowBytes can pass the int32 range for large
  // pictures.
  for (int32_t i = 0; i < RowCount; ++i) FRowTable[i] = Pixels + int64_t{i} * RowBytes;
  Rows = FRowTable.data();
  // Refreshes the drawing colours from whatever Header.Colors now holds, or clears them for depths
  // above 8 bits.
  PushPalette();
}

// RLE compressions become plain RGB, because the buffer holds unpacked rows; bit-field masks are
// turned back into channel widths by their spans.
void TFastDIB::AllocateLike(const TBitmapInfo& block) {
  TBitmapInfo copy = block;
  if (copy.Header.Compression == kCompressionRLE8 || copy.Header.Compression == kCompressionRLE4)
    copy.Header.Compression = kCompressionRGB;
  const int depth = copy.Header.BitsPerPixel;
  int blue = 0, green = 0, red = 0;
  if ((depth == 16 || depth == 32) && copy.Header.Compression == kCompressionBitFields) {
    red = MaskSpan(ReadColorWord(copy, 0));
    green = MaskSpan(ReadColorWord(copy, 1));
    blue = MaskSpan(ReadColorWord(copy, 2));
  }
  // The palette is copied before allocation, so the PushPalette inside AllocateMasked already sees
  // it.
  if (depth <= 8) std::memcpy(Header.Colors, copy.Colors, sizeof(copy.Colors));
  AllocateMasked(copy.Header.Width, copy.Header.Height, depth, blue, green, red);
  // Needed again because AllocateMasked returns early, without PushPalette, when it can reuse the
  // memory.
  if (depth <= 8) PushPalette();
}

void TFastDIB::CloneFrom(const TFastDIB& source, bool copyPixels) {
  // Cloning into itself would reallocate from its own header, so it is a no-op.
  if (&source == this) return;
  AllocateLike(source.Header);
  if (copyPixels && source.Pixels != nullptr) std::memcpy(Pixels, source.Pixels, ImageSize());
}

void TFastDIB::CaptureBitmap(const TFastDIB& section) {
  if (&section == this) {
    // Reallocating would free the rows being captured: turn a top-down buffer over in place.
    if (Height() < 0 && Pixels != nullptr) {
      std::vector<uint8_t> line(static_cast<size_t>(RowBytes));
      for (int32_t i = 0, j = RowCount - 1; i < j; ++i, --j) {
        std::memcpy(line.data(), Rows[i], line.size());
        std::memcpy(Rows[i], Rows[j], line.size());
        std::memcpy(Rows[j], line.data(), line.size());
      }
      Header.Header.Height = RowCount;
    }
    return;
  }
  TBitmapInfo block = section.Header;
  const bool topDown = block.Header.Height < 0;
  // The copy's height is made positive, so the new buffer is bottom-up and the source rows are
  // copied in reverse order.
  if (topDown) block.Header.Height = -block.Header.Height;
  AllocateLike(block);
  if (section.Pixels == nullptr) return;
  if (!topDown) {
    std::memcpy(Pixels, section.Pixels, ImageSize());
  } else {
    for (int32_t i = 0; i < RowCount; ++i)
      std::memcpy(Rows[i], section.Rows[RowCount - 1 - i], static_cast<size_t>(RowBytes));
  }
  if (BitsPerPixel() <= 8) {
    std::memcpy(Header.Colors, section.Header.Colors, sizeof(Header.Colors));
    PushPalette();
  }
}

void TFastDIB::CaptureImage(const QImage& image) {
  // Depth 0 gives 32 bits with 8-8-8 masks; 32-bit rows need no padding, so each row is exactly
  // Width() * 4 bytes.
  Allocate(image.width(), image.height(), 0);
  const size_t lineBytes = static_cast<size_t>(Width()) * 4;
  if (image.hasAlphaChannel()) {
    // Transparent parts are composed over white, as the picture decoders do: dropping the
    // alpha would show whatever colour the transparent pixels happen to hold (mostly black).
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Blends a channel over white with rounding: value 0 at alpha 128 gives (32385 + 127) / 255 =
    // 127.
    const auto over = [](unsigned value, unsigned alpha) {
      return (value * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    for (int32_t line = 0; line < RowCount; ++line) {
      const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(line));
      auto* out = reinterpret_cast<uint32_t*>(Rows[RowCount - 1 - line]);
      for (int32_t x = 0; x < Width(); ++x) {
        const unsigned a = static_cast<unsigned>(qAlpha(in[x]));
        // The word 0xFFRRGGBB is written as one value, so its byte order in memory follows the
        // machine's word order.
        out[x] = 0xFF000000u | over(static_cast<unsigned>(qRed(in[x])), a) << 16 |
                 over(static_cast<unsigned>(qGreen(in[x])), a) << 8 |
                 over(static_cast<unsigned>(qBlue(in[x])), a);
      }
    }
    return;
  }
  // Each line is copied straight as words, relying on the same word layout as the blended path
  // above.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int32_t line = 0; line < RowCount; ++line)
    std::memcpy(Rows[RowCount - 1 - line], rgb.constScanLine(line), lineBytes);
}

void TFastDIB::PushPalette() {
  const int depth = BitsPerPixel();
  if (depth > 8 || depth == 0) {
    FDrawingColors.clear();
    return;
  }
  // All 256 drawing colours are filled; entries past 1 << depth repeat entry 0, so a 1-bit picture
  // has entries 2 to 255 equal to entry 0.
  const int count = 1 << depth;
  FDrawingColors.resize(256);
  for (int i = 0; i < 256; ++i) {
    const TRGBQuad& c = Palette[i < count ? i : 0];
    FDrawingColors[i] = qRgb(c.Red, c.Green, c.Blue);
  }
}

// The channel's high bits are repeated into the low ones, so a channel's maximum maps to 255:
// 5-bit 31 gives 248 | 7 = 255, and 3-bit 7 gives 224 | 28 | 3 = 255.
uint8_t TFastDIB::ExpandChannel(uint32_t v, int bits) {
  switch (bits) {
    case 1:
      return v != 0 ? 255 : 0;
    case 2:
      return static_cast<uint8_t>(v | v << 2 | v << 4 | v << 6);
    case 3:
      return static_cast<uint8_t>(v << 5 | v << 2 | v >> 1);
    case 4:
      return static_cast<uint8_t>(v | v << 4);
    case 5:
      return static_cast<uint8_t>(v << 3 | v >> 2);
    case 6:
      return static_cast<uint8_t>(v << 2 | v >> 4);
    case 7:
      return static_cast<uint8_t>(v << 1 | v >> 6);
    default:
      return static_cast<uint8_t>(v);
  }
}

// row is a buffer row, 0 at the bottom; 16-bit pixels and bit-field 32-bit pixels go through the
// masks, while plain 32-bit pixels are read as blue, green, red bytes.
TPixelBGR TFastDIB::PixelAt(int32_t row, int32_t column) const {
  TPixelBGR result;
  const uint8_t* line = Rows[row];
  auto fromPalette = [&](unsigned index) {
    result.Blue = Palette[index].Blue;
    result.Green = Palette[index].Green;
    result.Red = Palette[index].Red;
  };
  auto fromWord = [&](uint32_t w) {
    result.Blue = ExpandChannel(w & BlueMask(), BlueBits);
    result.Green = ExpandChannel((w & GreenMask()) >> GreenShift, GreenBits);
    result.Red = ExpandChannel((w & RedMask()) >> RedShift, RedBits);
  };
  switch (BitsPerPixel()) {
    case 1:
      // Packed depths keep the leftmost pixel in the high bits: bit 7 first for 1 bit, the high
      // nibble first for 4 bits.
      fromPalette((line[column >> 3] >> (7 - (column & 7))) & 1u);
      break;
    case 4: {
      const uint8_t b = line[column >> 1];
      fromPalette((column & 1) ? (b & 0x0Fu) : (b >> 4));
      break;
    }
    case 8:
      fromPalette(line[column]);
      break;
    case 16: {
      uint16_t w;
      std::memcpy(&w, line + column * 2, 2);
      fromWord(w);
      break;
    }
    case 24:
      result.Blue = line[column * 3];
      result.Green = line[column * 3 + 1];
      result.Red = line[column * 3 + 2];
      break;
    case 32:
      if (Compression() == kCompressionBitFields) {
        uint32_t w;
        std::memcpy(&w, line + column * 4, 4);
        fromWord(w);
      } else {
        result.Blue = line[column * 4];
        result.Green = line[column * 4 + 1];
        result.Red = line[column * 4 + 2];
      }
      break;
    default:
      break;
  }
  return result;
}

QImage TFastDIB::ToImage() const {
  return ToImage(0, 0, Width(), RowCount);
}

QImage TFastDIB::ToImage(int srcX, int srcY, int w, int h) const {
  if (Pixels == nullptr) return {};
  // Clip the rectangle to the picture.
  if (srcX < 0) {
    w += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    h += srcY;
    srcY = 0;
  }
  w = std::min(w, Width() - srcX);
  h = std::min(h, RowCount - srcY);
  if (w <= 0 || h <= 0) return {};

  const int depth = BitsPerPixel();
  const bool whole = srcX == 0 && w == Width();
  // Maps a top-based output line to its bottom-up buffer row.
  auto sourceLine = [&](int line) { return Rows[RowCount - 1 - (srcY + line)]; };

  // Format_Mono uses the same most-significant-bit-first order, so whole rows are copied a byte at
  // a time; a partial row would need bit shifts, so it takes the indexed path.
  if (whole && depth == 1) {
    QImage image(w, h, QImage::Format_Mono);
    image.setColorTable(FDrawingColors.mid(0, 2));
    for (int line = 0; line < h; ++line)
      std::memcpy(image.scanLine(line), sourceLine(line), static_cast<size_t>((w + 7) / 8));
    return image;
  }
  // Other palette cases become one byte per pixel, drawn with all 256 drawing colours.
  if (depth <= 8) {
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable(FDrawingColors);
    for (int line = 0; line < h; ++line) {
      const uint8_t* src = sourceLine(line);
      uint8_t* dst = image.scanLine(line);
      for (int x = 0; x < w; ++x) {
        const int c = srcX + x;
        if (depth == 8)
          dst[x] = src[c];
        else if (depth == 4)
          dst[x] = (c & 1) ? (src[c >> 1] & 0x0F) : (src[c >> 1] >> 4);
        else
          dst[x] = (src[c >> 3] >> (7 - (c & 7))) & 1;
      }
    }
    return image;
  }
  if (depth == 24) {
    // Format_BGR888 keeps the buffer's blue, green, red byte order, so rows copy unchanged.
    QImage image(w, h, QImage::Format_BGR888);
    for (int line = 0; line < h; ++line)
      std::memcpy(image.scanLine(line), sourceLine(line) + srcX * 3, static_cast<size_t>(w) * 3);
    return image;
  }
  // Only 32-bit 8-8-8 pixels are read directly; 16-bit pixels and other masks are decoded through
  // PixelAt.
  const bool plain888 = BlueBits == 8 && GreenBits == 8 && RedBits == 8;
  QImage image(w, h, QImage::Format_RGB32);
  for (int line = 0; line < h; ++line) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(line));
    if (depth == 32 && plain888) {
      const uint8_t* src = sourceLine(line) + srcX * 4;
      for (int x = 0; x < w; ++x) dst[x] = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
    } else {
      const int32_t row = RowCount - 1 - (srcY + line);
      for (int x = 0; x < w; ++x) {
        const TPixelBGR p = PixelAt(row, srcX + x);
        dst[x] = qRgb(p.Red, p.Green, p.Blue);
      }
    }
  }
  return image;
}

namespace {
// The source pixel a painter's unsmoothed stretch takes for each target pixel: the target
// pixel's centre mapped back in 16.16 fixed point, as the raster engine steps through it.
std::vector<int> NearestSourcePixels(int sourceLength, int targetLength) {
  // Example: source 10, target 4 gives step 163840 and first 81919, picking source pixels 1, 3, 6
  // and 8.
  const double scale = static_cast<double>(sourceLength) / targetLength;
  const auto step = static_cast<int64_t>(65536 * scale);
  const auto first = static_cast<int64_t>(std::ceil(0.5 * scale * 65536)) - 1;
  std::vector<int> source(static_cast<size_t>(targetLength));
  for (int k = 0; k < targetLength; ++k)
    source[static_cast<size_t>(k)] = static_cast<int>((first + k * step) >> 16);
  return source;
}
}  // namespace

QImage TFastDIB::ToStretchedImage(int width, int height) const {
  if (Pixels == nullptr || width <= 0 || height <= 0) return {};
  QImage image(width, height, QImage::Format_RGB32);
  // Target pixels whose mapped source falls outside the picture are skipped below and so stay
  // white.
  image.fill(Qt::white);
  const std::vector<int> columns = NearestSourcePixels(Width(), width);
  const std::vector<int> lines = NearestSourcePixels(RowCount, height);
  const int depth = BitsPerPixel();
  const bool plain888 = BlueBits == 8 && GreenBits == 8 && RedBits == 8;
  const auto colors = static_cast<int>(FDrawingColors.size());
  // An index past the drawing colours' count draws black.
  auto indexed = [&](int index) {
    return index < colors ? (FDrawingColors[index] | 0xff000000u) : qRgb(0, 0, 0);
  };
  for (int y = 0; y < height; ++y) {
    const int line = lines[static_cast<size_t>(y)];
    if (line < 0 || line >= RowCount) continue;
    const int32_t row = RowCount - 1 - line;
    const uint8_t* src = Rows[row];
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int c = columns[static_cast<size_t>(x)];
      if (c < 0 || c >= Width()) continue;
      if (depth == 32 && plain888) {
        dst[x] = qRgb(src[c * 4 + 2], src[c * 4 + 1], src[c * 4]);
      } else if (depth == 24) {
        dst[x] = qRgb(src[c * 3 + 2], src[c * 3 + 1], src[c * 3]);
      } else if (depth == 8) {
        dst[x] = indexed(src[c]);
      } else if (depth == 4) {
        dst[x] = indexed((c & 1) ? (src[c >> 1] & 0x0F) : (src[c >> 1] >> 4));
      } else if (depth == 1) {
        dst[x] = indexed((src[c >> 3] >> (7 - (c & 7))) & 1);
      } else {
        const TPixelBGR p = PixelAt(row, c);
        dst[x] = qRgb(p.Red, p.Green, p.Blue);
      }
    }
  }
  return image;
}

void TFastDIB::BlitTo(QPainter& surface, int x, int y) const {
  if (Pixels == nullptr) return;
  surface.drawImage(x, y, ToImage());
}

void TFastDIB::BlitRectTo(QPainter& surface, int x, int y, int w, int h, int srcX, int srcY) const {
  if (Pixels == nullptr) return;
  // Parts of the rectangle outside the picture are left as they are on the surface.
  const int clipX = std::max(0, -srcX), clipY = std::max(0, -srcY);
  const QImage part = ToImage(srcX, srcY, w, h);
  if (!part.isNull()) surface.drawImage(x + clipX, y + clipY, part);
}

// The header is left as it is, so Width() and the other header values persist while IsEmpty() is
// true.
void TFastDIB::ReleaseResources() {
  FMemory.reset();
  Pixels = nullptr;
  FRowTable.clear();
  Rows = nullptr;
}

void TFastDIB::Swap(TFastDIB& other) noexcept {
  if (&other == this) return;
  std::swap(RowBytes, other.RowBytes);
  std::swap(RowCount, other.RowCount);
  std::swap(RowGap, other.RowGap);
  std::swap(Pixels, other.Pixels);
  std::swap(Header, other.Header);
  std::swap(BlueBits, other.BlueBits);
  std::swap(GreenBits, other.GreenBits);
  std::swap(RedBits, other.RedBits);
  std::swap(BlueLoss, other.BlueLoss);
  std::swap(GreenLoss, other.GreenLoss);
  std::swap(RedLoss, other.RedLoss);
  std::swap(GreenShift, other.GreenShift);
  std::swap(RedShift, other.RedShift);
  std::swap(FMemory, other.FMemory);
  std::swap(FRowTable, other.FRowTable);
  std::swap(FDrawingColors, other.FDrawingColors);
  // Palette points into Header and Rows into FRowTable's data; Header is exchanged by value, so
  // both pointers are re-derived for each object rather than swapped.
  for (TFastDIB* p : {this, &other}) {
    p->Palette = p->Header.Colors;
    p->Rows = p->FRowTable.empty() ? nullptr : p->FRowTable.data();
  }
}
