/*
 * Decodes a bitmap block (information header, optional masks, colour table, pixels) into a
 * TFastDIB, either from a whole bitmap file or from a block handed in by another container.
 * ReadHeader validates the header and folds the height sign, icon halving and mask position into a
 * Header. DecodeDibBlock then sizes the colour table, checks that the pixels fit in the block,
 * reports where they lie, and dispatches by depth to a row copy, a 2-bit widening, DecodeBitFields
 * or DecodeRunLength. Every refusal goes through Fail with the caller's error text as prefix;
 * DecodeBmp only checks the 14-byte file header and rebases its pixel offset onto the block.
 */
#include "picture/formats/Bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "base/AppError.h"
#include "picture/formats/ByteOrder.h"

namespace {

const char* const kBitmapError = "Bitmap image is not valid";

constexpr uint32_t kCompressionJpeg = 4;
constexpr uint32_t kCompressionPng = 5;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// Never returns; the message is the caller's text, a colon and the reason.
[[noreturn]] void Fail(const QString& errorText, const char* reason) {
  throw EInvalidGraphic(errorText + QStringLiteral(": ") + QLatin1String(reason));
}

// One colour channel of a bit-field pixel.
struct Channel {
  int Shift = 0;
  int Bits = 0;
};

// Header fields after validation: Rows is always positive, its sign moved into TopDown, and halved
// for icon entries.
struct Header {
  uint32_t Size = 0;
  int64_t Width = 0;
  int64_t Rows = 0;
  bool TopDown = false;
  int Depth = 0;
  uint32_t Compression = kCompressionRGB;
  uint32_t ColorsUsed = 0;
  bool Core = false;              // 12-byte header: 3-byte colour entries, 16-bit sizes
  uint32_t Masks[3] = {0, 0, 0};  // red, green, blue
  uint64_t End = 0;               // header plus masks stored after it
};

Header ReadHeader(std::span<const uint8_t> block, const TDibBlockOptions& options) {
  const QString& error = options.ErrorText;
  // Only the size field is read first, since it decides how much more must be present.
  if (block.size() < 4) Fail(error, "truncated header");
  Header h;
  h.Size = ReadLE32(block.data());
  // Core (12), short and long two-dimensional headers (16, 64), information (40) and its
  // extensions with masks (52, 56), colour spaces (108) and profiles (124).
  switch (h.Size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      Fail(error, "unsupported header size");
  }
  if (block.size() < h.Size) Fail(error, "truncated header");
  const uint8_t* p = block.data();
  int planes = 0;
  if (h.Size == 12) {
    h.Core = true;
    // The core header stores 16-bit unsigned sizes, so its width and height are never negative.
    h.Width = ReadLE16(p + 4);
    h.Rows = ReadLE16(p + 6);
    planes = ReadLE16(p + 8);
    h.Depth = ReadLE16(p + 10);
  } else {
    h.Width = ReadLE32Signed(p + 4);
    h.Rows = ReadLE32Signed(p + 8);
    planes = ReadLE16(p + 12);
    h.Depth = ReadLE16(p + 14);
    // A 16-byte header ends after the depth, so it keeps the defaults: uncompressed, no stated
    // colour count.
    if (h.Size >= 40) {
      h.Compression = ReadLE32(p + 16);
      h.ColorsUsed = ReadLE32(p + 32);
    }
  }
  h.End = h.Size;

  const bool twoDimensional = h.Size == 16 || h.Size == 64;
  // JPEG and PNG codes are refused either way; the two-dimensional headers only change the
  // message.
  if (h.Compression == kCompressionJpeg || h.Compression == kCompressionPng) {
    if (twoDimensional) Fail(error, "unsupported compression");
    Fail(error, "embedded JPEG and PNG pictures are not supported");
  }
  switch (h.Compression) {
    case kCompressionRGB:
      break;
    case kCompressionRLE8:
      if (h.Depth != 8) Fail(error, "run-length compression does not match the depth");
      break;
    case kCompressionRLE4:
      if (h.Depth != 4) Fail(error, "run-length compression does not match the depth");
      break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      // The two-dimensional header's compression 3 is a fax code, not masks.
      if (twoDimensional) Fail(error, "unsupported compression");
      if (h.Depth != 16 && h.Depth != 32) Fail(error, "bit-field masks need 16 or 32 bits");
      break;
    default:
      Fail(error, "unsupported compression");
  }
  switch (h.Depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail(error, "unsupported bit count");
  }
  if (planes != 1) Fail(error, "unsupported plane count");
  if (h.Width <= 0) Fail(error, "invalid width");
  if (h.Rows == 0) Fail(error, "invalid height");
  // A negative height marks rows stored top to bottom; -100 becomes 100 rows with TopDown set.
  if (h.Rows < 0) {
    h.TopDown = true;
    h.Rows = -h.Rows;
  }
  const bool compressed = h.Compression == kCompressionRLE8 || h.Compression == kCompressionRLE4;
  // Run-length data and icon entries are read bottom-up only, so a negative height there is
  // refused.
  if (h.TopDown && (compressed || options.IconEntry))
    Fail(error, "this bitmap cannot be stored top-down");
  if (options.IconEntry) {
    if (compressed) Fail(error, "compressed icon pictures are not supported");
    // The height counts the colour picture and the mask together: 64 becomes 32 picture rows, and
    // an odd value is refused.
    if (h.Rows % 2 != 0) Fail(error, "invalid icon height");
    h.Rows /= 2;
  }

  if (h.Compression == kCompressionBitFields || h.Compression == kCompressionAlphaBitFields) {
    // Masks live inside headers of 52 bytes and more, else right after the header.
    uint64_t at = 40;
    // After a 40-byte header the masks take 12 bytes, or 16 when an alpha mask follows; End moves
    // past them so the colour table starts there.
    if (h.Size == 40) h.End += h.Compression == kCompressionAlphaBitFields ? 16 : 12;
    if (block.size() < h.End) Fail(error, "truncated bit-field masks");
    for (int i = 0; i < 3; ++i, at += 4) h.Masks[i] = ReadLE32(p + at);
  }

  try {
    CheckPictureSize(h.Width, h.Rows);
  } catch (const EInvalidGraphic& tooLarge) {
    // The budget check's sentence becomes the reason under this decoder's error text.
    throw EInvalidGraphic(error + QStringLiteral(": ") + AsReason(tooLarge.Message()));
  }
  return h;
}

// A zero mask gives a channel of no bits. Example: 0x07E0 has shift 5 and bits 0x3F, six bits;
// 0x0F0F has shift 0 and fails the contiguity test.
Channel ReadChannel(uint32_t mask, const QString& error) {
  if (mask == 0) return {};
  const int shift = std::countr_zero(mask);
  const uint32_t bits = mask >> shift;
  // A run of ones plus one shares no bit with it, so any nonzero AND means a gap in the mask.
  if ((bits & (bits + 1)) != 0) Fail(error, "bit-field mask is not contiguous");
  return {shift, std::popcount(bits)};
}

// Wider channels keep their top eight bits, so 10 bits shift right by 2; narrower ones are
// expanded by TFastDIB.
uint8_t ToByte(uint32_t value, int bits) {
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  return TFastDIB::ExpandChannel(value, bits);
}

void CopyRows(const uint8_t* pixels, uint64_t stride, int64_t lineBytes, bool topDown,
              TFastDIB& dib) {
  // For bottom-up data buffer row n takes stored line n; top-down data is reversed, and only
  // lineBytes are copied, so stored padding is dropped.
  for (int32_t row = 0; row < dib.RowCount; ++row) {
    const int32_t line = topDown ? dib.RowCount - 1 - row : row;
    std::memcpy(dib.Rows[row], pixels + stride * static_cast<uint64_t>(line),
                static_cast<size_t>(lineBytes));
  }
}

// The first three bytes of each entry are copied as stored and the fourth is set to zero; core
// entries lie three bytes apart, others four.
void ReadPalette(const uint8_t* table, uint64_t count, bool core, TFastDIB& dib) {
  const uint64_t entry = core ? 3 : 4;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = table + i * entry;
    dib.Palette[i] = TRGBQuad{e[0], e[1], e[2], 0};
  }
}

// Masks in the buffer's own layout (blue lowest, then green, then red, none wider than 8
// bits) are kept; others are repacked to 16 bits with the same counts when they fit, else
// widened to 32 bits 8-8-8.
void DecodeBitFields(const Header& h, const uint8_t* pixels, uint64_t stride, const QString& error,
                     TFastDIB& dib) {
  const Channel red = ReadChannel(h.Masks[0], error);
  const Channel green = ReadChannel(h.Masks[1], error);
  const Channel blue = ReadChannel(h.Masks[2], error);
  if (red.Bits + green.Bits + blue.Bits == 0) Fail(error, "bit-field masks are empty");
  // Channels of up to 8 bits fit the buffer's masked layouts; any wider channel forces the 32-bit
  // conversion.
  const bool narrow = red.Bits <= 8 && green.Bits <= 8 && blue.Bits <= 8;
  const int32_t width = static_cast<int32_t>(h.Width);
  const int32_t rows = static_cast<int32_t>(h.Rows);
  const int64_t lineBytes = h.Width * h.Depth / 8;
  auto lineOf = [&](int32_t row) {
    const int32_t line = h.TopDown ? rows - 1 - row : row;
    return pixels + stride * static_cast<uint64_t>(line);
  };
  // Channels already packed from bit 0 in blue, green, red order need no conversion: 5-6-5 masks
  // 0x1F, 0x7E0, 0xF800 are copied row by row.
  if (narrow && blue.Shift == 0 && (green.Bits == 0 || green.Shift == blue.Bits) &&
      (red.Bits == 0 || red.Shift == blue.Bits + green.Bits)) {
    dib.AllocateMasked(width, rows, h.Depth, blue.Bits, green.Bits, red.Bits);
    CopyRows(pixels, stride, lineBytes, h.TopDown, dib);
    return;
  }
  auto channelValue = [](uint32_t word, const Channel& c) {
    // A 64-bit one keeps the shift defined when a 32-bit word holds a channel of all 32 bits.
    return static_cast<uint32_t>((word >> c.Shift) & ((uint64_t{1} << c.Bits) - 1));
  };
  // A table over every 16-bit word repacks each pixel with one lookup, e.g. a red channel in the
  // low bits and blue in the high bits swapped into the buffer's order.
  if (h.Depth == 16 && narrow && red.Bits + green.Bits + blue.Bits <= 16) {
    dib.AllocateMasked(width, rows, 16, blue.Bits, green.Bits, red.Bits);
    std::vector<uint16_t> table(65536);
    for (uint32_t w = 0; w < 65536; ++w)
      table[w] =
          static_cast<uint16_t>(channelValue(w, blue) | channelValue(w, green) << dib.GreenShift |
                                channelValue(w, red) << dib.RedShift);
    for (int32_t row = 0; row < rows; ++row) {
      const uint8_t* src = lineOf(row);
      uint8_t* dst = dib.Rows[row];
      for (int32_t x = 0; x < width; ++x) {
        const uint16_t v = table[ReadLE16(src + 2 * x)];
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
    return;
  }
  dib.Allocate(width, rows, 32);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* src = lineOf(row);
    uint8_t* dst = dib.Rows[row];
    for (int32_t x = 0; x < width; ++x) {
      // Depth is 16 or 32 here, the only depths ReadHeader allows with masks.
      const uint32_t w = h.Depth == 16 ? ReadLE16(src + 2 * x) : ReadLE32(src + 4 * x);
      dst[4 * x] = ToByte(channelValue(w, blue), blue.Bits);
      dst[4 * x + 1] = ToByte(channelValue(w, green), green.Bits);
      dst[4 * x + 2] = ToByte(channelValue(w, red), red.Bits);
    }
  }
}

// Run-length pixels start at the bottom line. Runs past the line end and moves past the
// picture write nothing; the data must end in an end-of-bitmap mark unless every line was
// reached.
void DecodeRunLength(std::span<const uint8_t> data, bool fourBits, const QString& error,
                     TFastDIB& dib) {
  const int64_t width = dib.Width();
  const int64_t rows = dib.RowCount;
  // In 4-bit mode the even pixel takes the high nibble of its byte and the odd pixel the low one,
  // leaving the other nibble as it was.
  auto put = [&](uint8_t* line, int64_t x, uint8_t index) {
    if (!fourBits) {
      line[x] = index;
    } else if (x & 1) {
      line[x >> 1] = static_cast<uint8_t>((line[x >> 1] & 0xF0) | index);
    } else {
      line[x >> 1] = static_cast<uint8_t>((line[x >> 1] & 0x0F) | index << 4);
    }
  };
  int64_t x = 0, y = 0;
  size_t i = 0;
  while (y < rows) {
    // Every command is two bytes; running out before the last line is reached is an error.
    if (data.size() - i < 2) Fail(error, "truncated run-length data");
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // A run is clipped at the line end, but x still advances by the full count, so later pixels
      // on that line fall outside and are dropped.
      const int64_t end = std::min<int64_t>(x + count, width);
      for (int64_t k = 0; x + k < end; ++k) {
        // In 4-bit mode the two nibbles of value alternate, high first: count 5 with value 0x12
        // writes 1, 2, 1, 2, 1.
        const uint8_t index = fourBits ? ((k & 1) ? value & 0x0F : value >> 4) : value;
        put(dib.Rows[y], x + k, index);
      }
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (data.size() - i < 2) Fail(error, "truncated run-length data");
        // Moves forward by the first byte in pixels and the second in lines; a move past the last
        // line ends the loop.
        x += data[i];
        y += data[i + 1];
        i += 2;
        break;
      default: {  // absolute run, padded to a 16-bit boundary
        // Value counts pixels, two per byte in 4-bit mode: 5 pixels take 3 bytes plus one pad
        // byte.
        const size_t bytes = fourBits ? (value + 1u) / 2 : value;
        if (data.size() - i < bytes) Fail(error, "truncated run-length data");
        const int64_t end = std::min<int64_t>(x + value, width);
        for (int64_t k = 0; x + k < end; ++k) {
          const uint8_t b = data[i + (fourBits ? k / 2 : k)];
          const uint8_t index = fourBits ? ((k & 1) ? b & 0x0F : b >> 4) : b;
          put(dib.Rows[y], x + k, index);
        }
        x += value;
        // Skips the data and its pad to an even length, clamped to the end so the next size check
        // cannot wrap below zero.
        i = std::min(data.size(), i + bytes + (bytes & 1));
        break;
      }
    }
  }
}

}  // namespace

std::unique_ptr<TFastDIB> DecodeDibBlock(std::span<const uint8_t> block,
                                         const TDibBlockOptions& options, TDibBlockLayout* layout) {
  const QString& error = options.ErrorText;
  const Header h = ReadHeader(block, options);

  // Colour table: the declared count, limited to the room before the pixels when their
  // offset is known (short tables); only the first 256 entries can be used.
  const uint64_t entryBytes = h.Core ? 3 : 4;
  uint64_t tableCount = h.ColorsUsed;
  // Palette depths with no stated count get the full 2^depth table, 256 entries for 8 bits; core
  // headers never state a count.
  if (h.Depth <= 8 && (tableCount == 0 || h.Core)) tableCount = uint64_t{1} << h.Depth;
  uint64_t pixelStart = h.End + tableCount * entryBytes;
  if (options.PixelOffset && *options.PixelOffset >= h.End) {
    // Example: End 40, offset 104 and 4-byte entries leave room for 16 entries even if 256 were
    // declared.
    tableCount = std::min(tableCount, (*options.PixelOffset - h.End) / entryBytes);
    pixelStart = *options.PixelOffset;
  }
  // More than 256 entries may be declared but only 256 are read; depths above 8 read none.
  const uint64_t usedColors = h.Depth <= 8 ? std::min<uint64_t>(tableCount, 256) : 0;
  if (h.End + usedColors * entryBytes > block.size()) Fail(error, "truncated colour table");
  if (pixelStart > block.size()) Fail(error, "truncated pixel data");

  const int64_t lineBits = h.Width * h.Depth;
  // Rows are padded to 4 bytes: width 10 at 24 bits is 240 bits, giving a stride of 32 bytes.
  const uint64_t stride = static_cast<uint64_t>((lineBits + 31) / 32 * 4);
  const bool compressed = h.Compression == kCompressionRLE8 || h.Compression == kCompressionRLE4;
  if (!compressed) {
    // The last line may lack its padding.
    const uint64_t need =
        stride * static_cast<uint64_t>(h.Rows - 1) + static_cast<uint64_t>((lineBits + 7) / 8);
    // Example: 3 rows of stride 32 with 30 used bytes need 94 bytes, not 96.
    if (need > block.size() - pixelStart) Fail(error, "truncated pixel data");
  }
  if (layout != nullptr) {
    layout->PixelStart = pixelStart;
    // Compressed data has no fixed length, so PixelEnd equals PixelStart there.
    layout->PixelEnd =
        compressed ? pixelStart : pixelStart + stride * static_cast<uint64_t>(h.Rows);
  }

  auto dib = std::make_unique<TFastDIB>();
  const uint8_t* pixels = block.data() + pixelStart;
  const int32_t width = static_cast<int32_t>(h.Width);
  const int32_t rows = static_cast<int32_t>(h.Rows);
  switch (h.Depth) {
    case 1:
    case 4:
    case 8:
      dib->Allocate(width, rows, h.Depth);
      ReadPalette(block.data() + h.End, usedColors, h.Core, *dib);
      dib->PushPalette();
      if (compressed)
        DecodeRunLength(block.subspan(pixelStart), h.Depth == 4, error, *dib);
      else
        CopyRows(pixels, stride, (lineBits + 7) / 8, h.TopDown, *dib);
      break;
    case 2: {
      // The buffer has no 2-bit layout: each pixel becomes a nibble.
      dib->Allocate(width, rows, 4);
      ReadPalette(block.data() + h.End, usedColors, h.Core, *dib);
      dib->PushPalette();
      for (int32_t row = 0; row < rows; ++row) {
        const int32_t line = h.TopDown ? rows - 1 - row : row;
        const uint8_t* src = pixels + stride * static_cast<uint64_t>(line);
        uint8_t* dst = dib->Rows[row];
        for (int32_t x = 0; x < width; ++x) {
          // Four 2-bit pixels per byte, first in the top bits: x=5 reads bits 5 and 4 of byte 1
          // and lands in the low nibble of buffer byte 2.
          const uint8_t index = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
          dst[x >> 1] |= static_cast<uint8_t>((x & 1) ? index : index << 4);
        }
      }
      break;
    }
    case 24:
      dib->Allocate(width, rows, 24);
      CopyRows(pixels, stride, h.Width * 3, h.TopDown, *dib);
      break;
    default:  // 16 and 32
      // Plain 16- and 32-bit pixels are copied as stored into a buffer of the same depth.
      if (h.Compression == kCompressionRGB) {
        dib->Allocate(width, rows, h.Depth);
        CopyRows(pixels, stride, lineBits / 8, h.TopDown, *dib);
      } else {
        DecodeBitFields(h, pixels, stride, error, *dib);
      }
      break;
  }
  return dib;
}

std::unique_ptr<TFastDIB> DecodeBmp(const QByteArray& fileBytes) {
  const QString error = QString::fromLatin1(kBitmapError);
  const auto* data = reinterpret_cast<const uint8_t*>(fileBytes.constData());
  const auto size = static_cast<size_t>(fileBytes.size());
  // Smaller files cannot hold the 14-byte file header and the header size field.
  if (size < 14 + 4) Fail(error, "truncated file header");
  if (data[0] != 'B' || data[1] != 'M') Fail(error, "not a bitmap file");
  TDibBlockOptions options;
  options.ErrorText = error;
  const uint32_t offBits = ReadLE32(data + 10);
  // The file's offset counts from the file start and the block starts after 14 bytes; an offset
  // below 14 is ignored and the pixels follow the colour table.
  if (offBits >= 14) options.PixelOffset = offBits - 14;
  return DecodeDibBlock(std::span<const uint8_t>(data + 14, size - 14), options);
}
