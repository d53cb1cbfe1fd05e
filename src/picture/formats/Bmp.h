#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "picture/FastDIB.h"

// Decodes a Windows bitmap file (bmp, dib, rle) into a finished buffer, or raises
// EInvalidGraphic "Bitmap image is not valid" with a short reason. Palette depths 1, 4 and 8,
// 16, 24 and 32 bits keep their depth; 2-bit pictures widen to 4 bits; bit-field masks the
// buffer cannot hold as they stand (another order, a gap, a channel wider than 8 bits) are
// converted, to 16 bits when the channels fit, else to 32 bits 8-8-8.
std::unique_ptr<TFastDIB> DecodeBmp(const QByteArray& fileBytes);

// How a bitmap block is read. Bitmap files and icon entries share the block layout
// (information header, masks, colour table, pixels) and differ only in these points.
struct TDibBlockOptions {
  // Offset of the pixels from the block start, when the container says where they are; the
  // colour table is then limited to the room before them. Without it the pixels follow the
  // colour table.
  std::optional<uint64_t> PixelOffset;
  // Icon entries: the header's height covers the colour picture and the transparency mask,
  // rows run bottom-up and only plain or bit-field pixels are allowed.
  bool IconEntry = false;
  // The message every refusal starts with.
  QString ErrorText;
};

// Where the block's pixels lay: icons find their transparency mask right after them.
struct TDibBlockLayout {
  uint64_t PixelStart = 0;
  uint64_t PixelEnd = 0;  // end of the stored rows, padding included (uncompressed only)
};

std::unique_ptr<TFastDIB> DecodeDibBlock(std::span<const uint8_t> block,
                                         const TDibBlockOptions& options,
                                         TDibBlockLayout* layout = nullptr);
