/*
 * Decodes a PCX file held in memory into a TFastDIB. DecodePcx checks the 128-byte header and
 * refuses, before allocating, any data too short for the declared size. It then sets the palette:
 * white for index 1 when 1 bit, the header table or the default colours for up to 4 bits, and the
 * trailing 256-colour table or a grey ramp for 8 bits. It decompresses one scan line per row
 * through TRunReader, whose run state carries over between lines, and writes the rows bottom-up
 * into the DIB. Every refusal goes through Fail, which prefixes kPcxError.
 */
#include "picture/formats/Pcx.h"

#include <algorithm>
#include <vector>

#include "base/AppError.h"
#include "picture/formats/ByteOrder.h"

namespace {

// Fail appends the short parenthesised reason after this text and a space.
const char* const kPcxError = "Cannot load image. Invalid or unexpected PCX image format.";

[[noreturn]] void Fail(const QString& reason) {
  throw EInvalidGraphic(QLatin1String(kPcxError) + QLatin1Char(' ') + reason);
}

[[noreturn]] void Fail(const char* reason) {
  Fail(QLatin1String(reason));
}

constexpr size_t kHeaderBytes = 128;
constexpr size_t kVgaPaletteBytes = 769;  // a 12 mark and 256 RGB triples
constexpr uint8_t kVgaPaletteMark = 12;

// The colours of the 16-colour display adapter, for files that carry no table of their own.
constexpr uint8_t kDefaultColors[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

// The run-length stream, read as one sequence of bytes: some encoders let a run cross the
// end of a line.
class TRunReader {
 public:
  // When encoded is false every byte is copied as it stands, so the reader also serves
  // uncompressed files.
  TRunReader(const uint8_t* data, size_t size, bool encoded)
      : FData(data), FSize(size), FEncoded(encoded) {}

  size_t Position() const { return FPos; }

  // Produces exactly count bytes. FRepeat and FValue survive between calls, so a run left over at
  // the end of one line fills the start of the next. For example, the bytes C3 7F give three 0x7F
  // bytes. A C0 marker gives a run of zero and consumes two bytes without output.
  void Fill(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
      if (FRepeat > 0) {
        const size_t n = std::min(FRepeat, count - done);
        std::fill(out + done, out + done + n, FValue);
        FRepeat -= n;
        done += n;
        continue;
      }
      // Running out of input before count bytes are produced is a refusal, never a short line.
      if (FPos >= FSize) Fail("(truncated pixel data)");
      const uint8_t b = FData[FPos++];
      if (FEncoded && b >= 0xC0) {
        if (FPos >= FSize) Fail("(truncated pixel data)");
        FValue = FData[FPos++];
        FRepeat = b & 0x3F;
      } else {
        out[done++] = b;
      }
    }
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  bool FEncoded;
  size_t FPos = 0;
  size_t FRepeat = 0;
  uint8_t FValue = 0;
};

}  // namespace

std::unique_ptr<TFastDIB> DecodePcx(const QByteArray& fileBytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(fileBytes.constData());
  const auto size = static_cast<size_t>(fileBytes.size());
  if (size < kHeaderBytes) Fail("(truncated header)");
  if (data[0] != 0x0A) Fail("(not a PCX file)");
  const uint8_t version = data[1];
  const uint8_t encoding = data[2];
  const int bits = data[3];
  if (encoding > 1) Fail("(unsupported encoding)");
  // Computed in 64 bits from the Xmin and Xmax fields, so that, for example, 0 and 639 give 640,
  // and Xmax below Xmin gives a non-positive width that is refused below.
  const int64_t width = int64_t{ReadLE16(data + 8)} - ReadLE16(data + 4) + 1;
  const int64_t height = int64_t{ReadLE16(data + 10)} - ReadLE16(data + 6) + 1;
  const int planes = data[65];
  const int64_t lineBytes = ReadLE16(data + 66);
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) Fail("(unsupported bit count)");
  if (planes < 1 || planes > 4) Fail("(unsupported plane count)");
  const int indexBits = bits * planes;
  // Three planes of 8 bits are red, green and blue; with four planes the fourth is read into the
  // scan buffer but never used.
  const bool trueColor = bits == 8 && planes >= 3;
  // For example, 4 bits in 4 planes (16) or 8 bits in 2 planes is refused.
  if (!trueColor && indexBits > 8) Fail("(unsupported plane layout)");
  if (width <= 0 || height <= 0) Fail("(invalid picture size)");
  try {
    CheckPictureSize(width, height);
  } catch (const EInvalidGraphic& tooLarge) {
    // Re-raises the budget error with the PCX prefix, its message as the reason.
    Fail(QLatin1Char('(') + AsReason(tooLarge.Message()) + QLatin1Char(')'));
  }
  // Each plane line must hold width times bits bits; for example, width 641 at 1 bit needs 81
  // bytes, so 80 is refused.
  if (lineBytes * 8 < width * bits) Fail("(lines shorter than the picture width)");

  // The trailing table counts only for 8-bit indices in a file long enough to hold it whose byte
  // 769 from the end is the mark. Otherwise those bytes stay part of the pixel data.
  const bool vgaPalette = indexBits == 8 && size >= kHeaderBytes + kVgaPaletteBytes &&
                          data[size - kVgaPaletteBytes] == kVgaPaletteMark;
  const size_t dataSize = size - kHeaderBytes - (vgaPalette ? kVgaPaletteBytes : 0);
  // A two-byte run yields at most 63 bytes: a declared size the data cannot fill is refused
  // before anything is allocated for it.
  const int64_t scanBytes = lineBytes * planes;
  // For example, 1000 encoded data bytes may declare at most 32000 output bytes; unencoded data
  // must match byte for byte.
  const int64_t maxOutput =
      encoding == 1 ? static_cast<int64_t>(dataSize) * 32 : static_cast<int64_t>(dataSize);
  if (scanBytes * height > maxOutput) Fail("(truncated pixel data)");

  auto dib = std::make_unique<TFastDIB>();
  const int32_t w = static_cast<int32_t>(width);
  const int32_t rows = static_cast<int32_t>(height);
  // Index widths 2 to 4 widen to a 4-bit DIB and 5 to 8 to an 8-bit one, so 2 bits in 3 planes (6)
  // becomes 8 bits.
  const int depth = trueColor ? 24 : indexBits == 1 ? 1 : indexBits <= 4 ? 4 : 8;
  dib->Allocate(w, rows, depth);
  if (indexBits == 1) {
    dib->Palette[1] = TRGBQuad{255, 255, 255, 0};
  } else if (!trueColor && indexBits <= 4) {
    // The 48 header bytes at offset 16 are 16 RGB triples, reversed into the blue-first quad.
    // Version 3 files and an all-zero table use the default colours.
    const uint8_t* table = data + 16;
    const bool blank = std::all_of(table, table + 48, [](uint8_t b) { return b == 0; });
    for (int i = 0; i < 16; ++i) {
      const uint8_t* c = blank || version == 3 ? kDefaultColors[i] : table + 3 * i;
      dib->Palette[i] = TRGBQuad{c[2], c[1], c[0], 0};
    }
  } else if (!trueColor) {
    // Read only when vgaPalette holds. Otherwise indices get an even grey ramp, for example 64
    // levels give i * 255 / 63.
    const uint8_t* table = data + size - kVgaPaletteBytes + 1;
    const int levels = 1 << indexBits;
    for (int i = 0; i < levels; ++i) {
      if (vgaPalette) {
        dib->Palette[i] = TRGBQuad{table[3 * i + 2], table[3 * i + 1], table[3 * i], 0};
      } else {
        const auto grey = static_cast<uint8_t>(i * 255 / (levels - 1));
        dib->Palette[i] = TRGBQuad{grey, grey, grey, 0};
      }
    }
  }
  dib->PushPalette();

  TRunReader reader(data + kHeaderBytes, dataSize, encoding == 1);
  // One scan line of every plane, stored plane after plane, each lineBytes long.
  std::vector<uint8_t> scan(static_cast<size_t>(scanBytes));
  // For example, 2 bits give mask 3.
  const uint32_t valueMask = (1u << bits) - 1;
  for (int32_t line = 0; line < rows; ++line) {
    reader.Fill(scan.data(), scan.size());
    uint8_t* dst = dib->Rows[rows - 1 - line];  // the file stores the top line first
    if (trueColor) {
      const uint8_t* red = scan.data();
      const uint8_t* green = red + lineBytes;
      const uint8_t* blue = green + lineBytes;
      for (int32_t x = 0; x < w; ++x) {
        dst[3 * x] = blue[x];
        dst[3 * x + 1] = green[x];
        dst[3 * x + 2] = red[x];
      }
    } else if (planes == 1 && bits == depth) {
      std::copy_n(scan.data(), (w * bits + 7) / 8, dst);
    } else {
      // Plane p holds bits p * bits ... of each index.
      for (int32_t x = 0; x < w; ++x) {
        uint32_t index = 0;
        const int64_t bit = int64_t{x} * bits;
        for (int p = 0; p < planes; ++p) {
          // For example, bits 2 and x 5 give bit 10: byte 1, shifted right by 8 - 2 - 2 = 4,
          // masked to 2 bits, then placed at bits p * 2 of the index.
          const uint8_t b = scan[static_cast<size_t>(p * lineBytes + bit / 8)];
          index |= ((b >> (8 - bits - bit % 8)) & valueMask) << (p * bits);
        }
        if (depth == 8)
          dst[x] = static_cast<uint8_t>(index);
        else
          dst[x >> 1] |= static_cast<uint8_t>((x & 1) ? index : index << 4);
      }
    }
  }
  // A table mark right after the pixels whose table does not reach the end: the file was cut.
  const size_t streamEnd = kHeaderBytes + reader.Position();
  if (indexBits == 8 && !vgaPalette && streamEnd < size && data[streamEnd] == kVgaPaletteMark)
    Fail("(truncated colour table)");
  return dib;
}
