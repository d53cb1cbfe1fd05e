/*
 * Decodes a PNG file held in memory into a TFastDIB through libpng, reading from the byte array
 * via ReadBytes. Library errors land in OnError, which records the message and jumps back to the
 * setjmp in DecodeInto; DecodeInto then returns false, and DecodePng turns that into
 * EInvalidGraphic carrying the message. Palette images and grey images of up to 8 bits stay
 * indexed, with transparency folded into the palette over white. The library converts every other
 * image to 8-bit grey or 24-bit blue-first colour composed over white. Rows are handed to the
 * library bottom-up, so the file's top line lands in the DIB's last row.
 */
#include "picture/formats/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/AppError.h"

namespace {

// Deflate expands at most 1032:1, so the filtered rows of a real file never exceed this
// multiple of its length.
constexpr int64_t kDeflateExpansion = 1032;

const QString kPngError =
    QStringLiteral("Cannot load image. Invalid or unexpected PNG image format.");

// The read cursor over the file: Offset counts the bytes already given to the library.
struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Offset = 0;
};

// Registered as libpng's error pointer. Reason keeps the library's message, cut to 127 characters.
struct TPngFailure {
  std::jmp_buf Escape;
  char Reason[128] = {};
};

// Must not return to libpng: it jumps back to the setjmp in DecodeInto.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->Reason, sizeof failure->Reason, "%s", message);
  std::longjmp(failure->Escape, 1);
}

// Warnings are dropped so that only errors stop a decode.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  // Offset never passes Size, so the subtraction cannot wrap; a request beyond the end becomes a
  // library error.
  if (count > source->Size - source->Offset) png_error(png, "file is truncated");
  std::memcpy(out, source->Data + source->Offset, count);
  source->Offset += count;
}

uint8_t OverWhite(unsigned value, unsigned alpha) {
  // Blends value over white with rounding; for example, black at alpha 128 gives (255 * 127 + 127)
  // / 255 = 127.
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Needs at least 2 levels; for example, 4 levels give 0, 85, 170 and 255.
void SetGrayPalette(TFastDIB& picture, int levels) {
  for (int i = 0; i < levels; ++i) {
    const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
    picture.Palette[i] = {v, v, v, 0};
  }
}

struct TReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // Runs on every exit from DecodePng, including the throws, and releases what was created.
  ~TReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

// Everything between setjmp and a longjmp from the library is plain data or owned by the
// caller, so the jump skips no destructors. Returns false when the library failed.
bool DecodeInto(TReader& reader, TPngFailure& failure, TPngSource& source, TFastDIB& picture,
                std::vector<uint8_t*>& rows) {
  // Zero on the first pass; nonzero when OnError jumps back here.
  if (setjmp(failure.Escape) != 0) return false;
  png_structp png = reader.Png;
  png_infop info = reader.Info;
  png_set_read_fn(png, &source, ReadBytes);
  // Makes libpng refuse a side over kMaxPictureSide while it reads the header.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  CheckPictureSize(width, height);
  const int64_t channels = png_get_channels(png, info);
  const int64_t packedRow = (int64_t{width} * channels * bitDepth + 7) / 8;
  // Each row is its packed bytes plus one filter byte. For example, 100 x 100 RGB at 8 bits needs
  // 30100 bytes, so a file of 29 bytes (29928 at most) is refused and one of 30 bytes passes.
  if ((packedRow + 1) * height > kDeflateExpansion * static_cast<int64_t>(source.Size))
    png_error(png, "image data shorter than its size");

  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  const bool hasKey = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;

  int depth = 24;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // The DIB has 1, 4 and 8-bit rows, so 2-bit indices are unpacked to one byte each.
    depth = bitDepth == 2 ? 8 : bitDepth;
    if (bitDepth == 2) png_set_packing(png);
    png_colorp colors = nullptr;
    int colorCount = 0;
    if (png_get_PLTE(png, info, &colors, &colorCount) == 0) png_error(png, "no palette");
    picture.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), depth);
    for (int i = 0; i < std::min(colorCount, 256); ++i) {
      // The tRNS alphas cover only its first alphaCount entries; the rest are opaque.
      const unsigned alpha = hasKey && i < alphaCount ? alphas[i] : 255;
      picture.Palette[i] = {OverWhite(colors[i].blue, alpha), OverWhite(colors[i].green, alpha),
                            OverWhite(colors[i].red, alpha), 0};
    }
  } else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8) {
    depth = bitDepth == 2 ? 8 : bitDepth;
    if (bitDepth == 2) png_set_packing(png);
    picture.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), depth);
    const int levels = 1 << bitDepth;
    SetGrayPalette(picture, levels);
    // A grey transparency key turns that one grey level white.
    if (hasKey && key->gray < levels) picture.Palette[key->gray] = {255, 255, 255, 0};
  } else {
    // Gray with alpha or 16 bits stays gray (8 bits); colour becomes 24 bits. Transparency
    // keys and alpha are composed over white by the library.
    const bool gray = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    depth = gray ? 8 : 24;
    // 16-bit samples are cut to 8 bits, and colour pixels come out blue first to match the DIB.
    png_set_scale_16(png);
    if (!gray) png_set_bgr(png);
    if (hasKey || (colorType & PNG_COLOR_MASK_ALPHA) != 0) {
      png_color_16 white{};
      white.red = white.green = white.blue = white.gray = 255;
      png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    picture.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), depth);
    if (gray) SetGrayPalette(picture, 256);
  }
  picture.PushPalette();

  // Lets png_read_image deliver full rows for interlaced files too.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int64_t rowBytes = static_cast<int64_t>(png_get_rowbytes(png, info));
  // The library's row must fit within the DIB's row.
  if (rowBytes > picture.RowBytes) png_error(png, "unexpected row layout");

  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.Rows[picture.RowCount - 1 - y];
  png_read_image(png, rows.data());
  // Reads the remaining chunks, so damage after the pixel data also fails the decode.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::unique_ptr<TFastDIB> DecodePng(const QByteArray& fileBytes) {
  TPngSource source{reinterpret_cast<const uint8_t*>(fileBytes.constData()),
                    static_cast<size_t>(fileBytes.size())};
  // Refuses anything without the 8-byte signature before libpng is set up.
  if (source.Size < 8 || png_sig_cmp(source.Data, 0, 8) != 0) throw EInvalidGraphic(kPngError);

  TPngFailure failure;
  TReader reader;
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
  if (reader.Png != nullptr) reader.Info = png_create_info_struct(reader.Png);
  // Info is also null when the read struct could not be made.
  if (reader.Info == nullptr) throw EOutOfResources(kPngError);

  auto picture = std::make_unique<TFastDIB>();
  std::vector<uint8_t*> rows;
  if (!DecodeInto(reader, failure, source, *picture, rows))
    throw EInvalidGraphic(kPngError +
                          QStringLiteral(" (%1)").arg(QString::fromUtf8(failure.Reason)));
  return picture;
}
