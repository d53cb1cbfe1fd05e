/*
 * Decodes an icon or cursor file. It checks the 6-byte directory header, scans the 16-byte entries
 * for the best bitmap image, and passes that image's block to DecodeDibBlock with IconEntry set.
 * DecodeDibBlock returns the colour pixels and a layout whose PixelEnd marks where the AND mask
 * begins. Each pixel is then composed over white into a new 32-bit buffer, using either the alpha
 * byte or that mask.
 */
#include "picture/formats/Icon.h"

#include <algorithm>
#include <span>

#include "base/AppError.h"
#include "picture/formats/Bmp.h"
#include "picture/formats/ByteOrder.h"

namespace {

const char* const kIconError = "Icon image is not valid";

[[noreturn]] void Fail(const char* reason) {
  throw EInvalidGraphic(QLatin1String(kIconError) + QStringLiteral(": ") + QLatin1String(reason));
}

struct Entry {
  uint64_t Offset = 0;
  uint64_t Bytes = 0;
  int64_t Area = 0;
  int BitCount = 0;
  bool InFile = false;
};

bool IsPng(std::span<const uint8_t> image) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return image.size() >= 8 && std::equal(signature, signature + 8, image.begin());
}

uint8_t OverWhite(uint8_t colour, uint8_t alpha) {
  // Blends the colour over white with rounding to nearest, e.g. colour 0 at alpha 128 gives (0 +
  // 32385 + 127) / 255 = 127.
  return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

std::unique_ptr<TFastDIB> DecodeIcon(const QByteArray& fileBytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(fileBytes.constData());
  const auto size = static_cast<uint64_t>(fileBytes.size());
  if (size < 6) Fail("truncated directory");
  const uint16_t type = ReadLE16(data + 2);
  if (ReadLE16(data) != 0 || (type != 1 && type != 2)) Fail("not an icon file");
  const uint16_t count = ReadLE16(data + 4);
  if (count == 0) Fail("the directory is empty");
  // Each directory entry is 16 bytes, so 3 entries need 54 bytes in all.
  if (6 + uint64_t{count} * 16 > size) Fail("truncated directory");

  // The largest image wins, by the directory's sizes; the image's own header then describes
  // it. A damaged file is refused rather than shown through a smaller image.
  Entry best;
  bool found = false;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * uint64_t{i};
    Entry entry;
    entry.Bytes = ReadLE32(e + 8);
    entry.Offset = ReadLE32(e + 12);
    // Written as a subtraction after Offset <= size, so the end is never computed past the file
    // size. An entry outside the file still takes part in the choice below.
    entry.InFile = entry.Offset <= size && entry.Bytes <= size - entry.Offset;
    // PNG is tested only for blocks inside the file, so the span never reaches past the data.
    if (entry.InFile && IsPng({data + entry.Offset, entry.Bytes})) continue;
    // A directory size byte of 0 stands for 256.
    const int width = e[0] == 0 ? 256 : e[0];
    const int height = e[1] == 0 ? 256 : e[1];
    entry.Area = int64_t{width} * height;
    entry.BitCount = ReadLE16(e + 6);
    // When area and bit count both tie, the earlier entry is kept.
    if (!found || entry.Area > best.Area ||
        (entry.Area == best.Area && entry.BitCount > best.BitCount)) {
      best = entry;
      found = true;
    }
  }
  if (!found) Fail("PNG-compressed icon images are not supported");  // every entry is PNG
  if (!best.InFile) Fail("truncated image data");

  const std::span<const uint8_t> block(data + best.Offset, best.Bytes);
  TDibBlockOptions options;
  options.IconEntry = true;
  options.ErrorText = QString::fromLatin1(kIconError);
  TDibBlockLayout layout;
  const std::unique_ptr<TFastDIB> colours = DecodeDibBlock(block, options, &layout);
  const int32_t width = colours->Width();
  const int32_t rows = colours->RowCount;

  // A plain 32-bit image carries alpha in its fourth byte; one that leaves it all zero
  // relies on the mask like the older depths.
  bool alpha = false;
  if (colours->BitsPerPixel() == 32 && colours->Compression() == kCompressionRGB) {
    for (int32_t row = 0; row < rows && !alpha; ++row)
      for (int32_t x = 0; x < width && !alpha; ++x) alpha = colours->Rows[row][4 * x + 3] != 0;
  }
  // Mask rows are padded to 4-byte boundaries: width 20 gives (20 + 31) / 32 * 4 = 4 bytes.
  const uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint8_t* mask = nullptr;
  if (!alpha) {
    // Only the last row needs just its used bytes: 3 rows of width 20 need 4 * 2 + 3 = 11 bytes.
    const uint64_t need =
        maskStride * static_cast<uint64_t>(rows - 1) + (static_cast<uint64_t>(width) + 7) / 8;
    // PixelEnd is compared first so that the subtraction cannot wrap.
    if (layout.PixelEnd > block.size() || need > block.size() - layout.PixelEnd)
      Fail("truncated transparency mask");
    mask = block.data() + layout.PixelEnd;
  }

  auto result = std::make_unique<TFastDIB>();
  result->Allocate(width, rows, 32);
  for (int32_t row = 0; row < rows; ++row) {
    uint8_t* dst = result->Rows[row];
    const uint8_t* maskLine =
        mask != nullptr ? mask + maskStride * static_cast<uint64_t>(row) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      // The mask test below reads one bit per pixel, most significant first: x = 10 reads byte 1,
      // bit 5.
      const TPixelBGR p = colours->PixelAt(row, x);
      if (alpha) {
        const uint8_t a = colours->Rows[row][4 * x + 3];
        dst[4 * x] = OverWhite(p.Blue, a);
        dst[4 * x + 1] = OverWhite(p.Green, a);
        dst[4 * x + 2] = OverWhite(p.Red, a);
      } else if ((maskLine[x >> 3] >> (7 - (x & 7))) & 1) {
        // Screen AND mask, then XOR colour: on white the colour shows inverted.
        dst[4 * x] = static_cast<uint8_t>(255 - p.Blue);
        dst[4 * x + 1] = static_cast<uint8_t>(255 - p.Green);
        dst[4 * x + 2] = static_cast<uint8_t>(255 - p.Red);
      } else {
        dst[4 * x] = p.Blue;
        dst[4 * x + 1] = p.Green;
        dst[4 * x + 2] = p.Red;
      }
    }
  }
  return result;
}
