/*
 * Decodes the first page of a TIFF held in memory into a TFastDIB, with libtiff reading the bytes
 * through callbacks over a TMemoryFile. ReadLayout sorts the page into a kind (gray, palette,
 * 8/16-bit RGB or generic) and a per-row conversion, and the stored strip sizes are checked before
 * the buffer is allocated. Direct kinds go through TRowReader and ConvertRow, with a shortcut for
 * uncompressed RGB strips; every other kind goes through libtiff's RGBA path. Rows are written in
 * stored order and Orient applies the orientation tag last. Library warnings and errors raised
 * while pixels are decoded set a shared TDiagnostics flag that fails the whole decode.
 */
#include "picture/formats/Tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "base/AppError.h"

namespace {

// Every failure in this file throws with this one message, except a failed options allocation,
// which throws EOutOfResources.
const QString kTiffError =
    QStringLiteral("Cannot load image. Invalid or unexpected TIFF image format.");

[[noreturn]] void Fail() {
  throw EInvalidGraphic(kTiffError);
}

// Largest single allocation the library may make for one strip, tile or table.
constexpr tmsize_t kLibraryAllocationLimit = tmsize_t{256} * 1024 * 1024;
// Rows converted per call of the library's general colour path.
constexpr uint32_t kGenericBandRows = 64;
// More strips or tiles than a picture within the size budget can have.
constexpr uint32_t kMaxStriles = uint32_t{1} << 24;

// Borrows the QByteArray's bytes, which must outlive the TIFF handle; Offset may pass Size after a
// seek, and reads there return nothing.
struct TMemoryFile {
  const uint8_t* Data;
  toff_t Size;
  toff_t Offset = 0;
};

// Copies at most the bytes left after Offset, so a read that runs past the end returns a short
// count, and a read at or beyond the end returns 0.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<TMemoryFile*>(handle);
  if (count <= 0 || file->Offset >= file->Size) return 0;
  const auto n = static_cast<tmsize_t>(
      std::min<toff_t>(static_cast<toff_t>(count), file->Size - file->Offset));
  std::memcpy(buffer, file->Data + file->Offset, static_cast<size_t>(n));
  file->Offset += static_cast<toff_t>(n);
  return n;
}

// The handle is opened read-only; any write is refused with -1.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
  return -1;
}

// SEEK_SET keeps base 0; a sum that would wrap past 64 bits returns -1 and leaves Offset
// unchanged.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<TMemoryFile*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR)
    base = file->Offset;
  else if (whence == SEEK_END)
    base = file->Size;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file->Offset = base + offset;
  return file->Offset;
}

int CloseProc(thandle_t) {
  return 0;
}
toff_t SizeProc(thandle_t handle) {
  return static_cast<TMemoryFile*>(handle)->Size;
}

// Hands libtiff the bytes themselves, so it can read strips straight from memory; nothing is
// mapped, so UnmapProc has nothing to undo.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<TMemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->Data);
  *size = file->Size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// The library reports through these instead of stderr. While pixels are decoded, a warning
// means damaged data (a fax line cut short, a truncated JPEG strip): the picture would be
// partial, so it fails the decode like an error.
struct TDiagnostics {
  bool Decoding = false;
  bool Failed = false;
};

// Any error, whatever the phase, marks the decode as failed; DecodeTiff clears the flag just
// before pixels are read, so earlier errors count only through the return values of the calls that
// raised them.
int OnError(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TDiagnostics*>(user)->Failed = true;
  return 1;
}

int OnWarning(TIFF*, void* user, const char*, const char*, va_list) {
  auto* diagnostics = static_cast<TDiagnostics*>(user);
  if (diagnostics->Decoding) diagnostics->Failed = true;
  return 1;
}

// Messages raised without a handle go to the process-wide handlers; keep them off stderr.
void SilenceGlobalHandlers() {
  // call_once makes the first caller install the null handlers exactly once, even when several
  // threads decode at the same time.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// Closes the handle on every exit, including the throws of Fail.
struct TTiffHandle {
  TIFF* Tiff = nullptr;
  ~TTiffHandle() {
    if (Tiff != nullptr) TIFFClose(Tiff);
  }
};

// Allocation can give nullptr, which DecodeTiff checks before using the options.
struct TOpenOptions {
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  ~TOpenOptions() { TIFFOpenOptionsFree(Options); }
};

// Gray, Palette and Rgb are decoded row by row from the stored samples; Generic goes through the
// library's RGBA conversion.
enum class TKind { Gray, Palette, Rgb, Generic };

// How the stored samples of one row become the buffer's row.
enum class TConversion { Same, Unpack2, Reduce16, SwapRgb, ReduceSwapRgb, Generic };

// Defaults match the TIFF defaults for absent tags; Depth is the buffer's bits per pixel (1, 4, 8
// or 24).
struct TLayout {
  uint32_t Width = 0, Height = 0;
  uint16_t Bits = 1, Samples = 1, Photometric = 0, Planar = PLANARCONFIG_CONTIG;
  uint16_t Orientation = ORIENTATION_TOPLEFT, Format = SAMPLEFORMAT_UINT, Compression = 0;
  bool Tiled = false;
  TKind Kind = TKind::Generic;
  TConversion Conversion = TConversion::Generic;
  int Depth = 24;
};

// The library default fills value when the tag is absent; fallback stays only when the library has
// no default for the tag.
uint16_t Field16(TIFF* tiff, ttag_t tag, uint16_t fallback) {
  uint16_t value = fallback;
  TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

TLayout ReadLayout(TIFF* tiff) {
  TLayout layout;
  // Width, height and photometric have no usable defaults, so a page lacking any of them is
  // refused.
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.Width) == 0 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.Height) == 0 ||
      TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.Photometric) == 0)
    Fail();
  layout.Bits = Field16(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  layout.Samples = Field16(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  layout.Planar = Field16(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  layout.Orientation = Field16(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  layout.Format = Field16(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  layout.Compression = Field16(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  layout.Tiled = TIFFIsTiled(tiff) != 0;
  // Values outside the eight defined orientations are treated as top-left, so Orient only ever
  // sees valid cases.
  if (layout.Orientation < ORIENTATION_TOPLEFT || layout.Orientation > ORIENTATION_LEFTBOT)
    layout.Orientation = ORIENTATION_TOPLEFT;

  // JPEG strips stored as YCbCr come out of the codec as RGB once asked to.
  if (layout.Compression == COMPRESSION_JPEG && layout.Photometric == PHOTOMETRIC_YCBCR) {
    // Once the codec is asked for RGB, an 8-bit three-sample contiguous JPEG page qualifies as Rgb
    // below instead of Generic.
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    layout.Photometric = PHOTOMETRIC_RGB;
  }

  const bool unsignedSamples = layout.Format == SAMPLEFORMAT_UINT;
  const bool oneSample = layout.Samples == 1;
  const uint16_t bits = layout.Bits;
  if (unsignedSamples && oneSample &&
      (layout.Photometric == PHOTOMETRIC_MINISBLACK ||
       layout.Photometric == PHOTOMETRIC_MINISWHITE) &&
      (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) {
    layout.Kind = TKind::Gray;
  } else if (unsignedSamples && oneSample && layout.Photometric == PHOTOMETRIC_PALETTE &&
             (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
    layout.Kind = TKind::Palette;
  } else if (unsignedSamples && layout.Samples == 3 && layout.Planar == PLANARCONFIG_CONTIG &&
             layout.Photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16)) {
    layout.Kind = TKind::Rgb;
  }

  // Depth: 1 and 4 bits keep packed indices; 2, 8 and 16 bits all get 8-bit indices, 2-bit by
  // unpacking and 16-bit by scaling. Palette never reaches Reduce16, since 16-bit palettes fall to
  // Generic.
  switch (layout.Kind) {
    case TKind::Gray:
    case TKind::Palette:
      layout.Depth = bits == 1 ? 1 : bits == 4 ? 4 : 8;
      layout.Conversion = bits == 2    ? TConversion::Unpack2
                          : bits == 16 ? TConversion::Reduce16
                                       : TConversion::Same;
      break;
    case TKind::Rgb:
      layout.Depth = 24;
      layout.Conversion = bits == 8 ? TConversion::SwapRgb : TConversion::ReduceSwapRgb;
      break;
    case TKind::Generic:
      layout.Depth = 24;
      layout.Conversion = TConversion::Generic;
      break;
  }
  return layout;
}

// Output bytes one stored byte can produce at most, per compression; 0 when unbounded in
// practice (fax codes one blank line in a single bit).
int64_t MaxExpansion(uint16_t compression) {
  // Returning 1 for uncompressed data means stored bytes must cover the pixels one for one.
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return 1032;
    case COMPRESSION_LZW:
      return 4096;
    default:
      return 0;
  }
}

// Refuses a file whose strips or tiles cannot hold the pixels it declares.
void CheckStoredSize(TIFF* tiff, const TLayout& layout, toff_t fileSize) {
  const int64_t expansion = MaxExpansion(layout.Compression);
  // Compressions without a bound (fax, JPEG and the rest) are not checked here.
  if (expansion == 0) return;
  const uint32_t count = TIFFNumberOfStrips(tiff);  // tiles too
  // Bounds the loop below before it walks every strip or tile.
  if (count > kMaxStriles) Fail();
  uint64_t stored = 0;
  // Each declared byte count is clamped to the file size, so one huge count cannot make the total
  // look large enough.
  for (uint32_t i = 0; i < count; ++i)
    stored += std::min<uint64_t>(TIFFGetStrileByteCount(tiff, i), fileSize);
  const int64_t planes = layout.Planar == PLANARCONFIG_SEPARATE ? layout.Samples : 1;
  const int64_t needed = static_cast<int64_t>(TIFFScanlineSize64(tiff)) * layout.Height * planes;
  // Example: an uncompressed 100x100 8-bit gray page needs 10000 bytes; strips totalling 5000
  // bytes allow 5000 + 4096 = 9096, so the file is refused.
  if (static_cast<uint64_t>(needed) > stored * static_cast<uint64_t>(expansion) + 4096) Fail();
}

void SetGrayPalette(TFastDIB& picture, int levels, bool minIsWhite) {
  for (int i = 0; i < levels; ++i) {
    // Spreads the levels evenly over 0..255; levels is at least 2, since gray pages have at least
    // 1 bit. Example: 4 levels give 0, 85, 170, 255, reversed to 255, 170, 85, 0 for min-is-white.
    auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
    if (minIsWhite) v = static_cast<uint8_t>(255 - v);
    picture.Palette[i] = {v, v, v, 0};
  }
}

void SetColorMap(TIFF* tiff, TFastDIB& picture, int bits) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) Fail();
  // bits is at most 8 here, so count never exceeds 256 entries; 2-bit maps fill just the first 4,
  // matching the indices Unpack2 produces.
  const int count = 1 << bits;
  // Some writers store 8-bit values in the 16-bit entries.
  bool eightBit = true;
  for (int i = 0; i < count; ++i)
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
  // Example: an entry of 0xFF00 exceeds 255, so every entry is shifted by 8 and it becomes 0xFF;
  // if all entries are at most 255 they are used as they are.
  const int shift = eightBit ? 0 : 8;
  for (int i = 0; i < count; ++i)
    picture.Palette[i] = {static_cast<uint8_t>(blue[i] >> shift),
                          static_cast<uint8_t>(green[i] >> shift),
                          static_cast<uint8_t>(red[i] >> shift), 0};
}

// Red-green-blue to blue-green-red, in place or not. The vector path turns four pixels per
// 16-byte load and stores exactly their 12 bytes: a wider store would overlap the next load
// and stall it when working in place.
void SwapRgbPortable(const uint8_t* in, uint8_t* out, uint32_t width, uint32_t from) {
  // Reads all three bytes of a pixel before writing any, so in and out may be the same row.
  for (uint32_t x = from; x < width; ++x) {
    const uint8_t red = in[3 * x], green = in[3 * x + 1], blue = in[3 * x + 2];
    out[3 * x] = blue;
    out[3 * x + 1] = green;
    out[3 * x + 2] = red;
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void SwapRgbSsse3(const uint8_t* in, uint8_t* out,
                                                   uint32_t width) {
  // Reverses the three bytes of each of four pixels; the last four bytes keep their place and are
  // never stored.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  uint32_t x = 0;
  // Example: width 6 runs once at x = 0, reading bytes 0..15 of an 18-byte row; x = 4 fails the
  // test and the portable loop swaps pixels 4 and 5.
  for (; x + 6 <= width; x += 4) {  // 16 bytes read and written stay within the row
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
    const __m128i swapped = _mm_shuffle_epi8(v, order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x), swapped);
    // The 8-byte store plus these 4 bytes write exactly 12 bytes, leaving the next pixel's bytes
    // untouched before they are loaded.
    const int tail = _mm_cvtsi128_si32(_mm_srli_si128(swapped, 8));
    std::memcpy(out + 3 * x + 8, &tail, 4);
  }
  SwapRgbPortable(in, out, width, x);
}
#endif

void SwapRgb(const uint8_t* in, uint8_t* out, uint32_t width) {
#if defined(__x86_64__) || defined(__i386__)
  // The CPU check runs once and is cached for every later row.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    SwapRgbSsse3(in, out, width);
    return;
  }
#endif
  SwapRgbPortable(in, out, width, 0);
}

inline uint8_t Scale16(uint16_t v) {
  // Rounds to nearest: 65535 gives 255, 32768 gives 128, 128 gives 0.
  return static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
}

void ConvertRow(TConversion conversion, const uint8_t* in, uint8_t* out, uint32_t width) {
  switch (conversion) {
    // Same reaches here only when the reader wrote straight into the line, so nothing is left to
    // do.
    case TConversion::Same:
    case TConversion::Generic:
      break;
    case TConversion::Unpack2:
      for (uint32_t x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>((in[x >> 2] >> (6 - 2 * (x & 3))) & 3);
      break;
    case TConversion::Reduce16: {
      for (uint32_t x = 0; x < width; ++x) {
        uint16_t v;
        // memcpy avoids a misaligned 16-bit read from the byte buffer.
        std::memcpy(&v, in + 2 * x, 2);
        out[x] = Scale16(v);
      }
      break;
    }
    case TConversion::SwapRgb:
      SwapRgb(in, out, width);
      break;
    case TConversion::ReduceSwapRgb:
      for (uint32_t x = 0; x < width; ++x) {
        uint16_t rgb[3];
        std::memcpy(rgb, in + 6 * x, 6);
        out[3 * x] = Scale16(rgb[2]);
        out[3 * x + 1] = Scale16(rgb[1]);
        out[3 * x + 2] = Scale16(rgb[0]);
      }
      break;
  }
}

// Stored rows, top first, from strips (scanline by scanline) or tiles (a band of tiles at a
// time, cut into rows).
class TRowReader {
 public:
  // Strips need no buffers of their own; tiles need one tile buffer and one band of full rows, as
  // tall as a tile or the picture, whichever is less.
  TRowReader(TIFF* tiff, const TLayout& layout) : FTiff(tiff), FLayout(layout) {
    FScanlineBytes = TIFFScanlineSize(tiff);
    if (FScanlineBytes <= 0) Fail();
    if (layout.Tiled) {
      // The tile width must fill whole bytes, so every tile column starts on a byte boundary in
      // the band rows.
      if (TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &FTileWidth) == 0 ||
          TIFFGetField(tiff, TIFFTAG_TILELENGTH, &FTileHeight) == 0 || FTileWidth == 0 ||
          FTileHeight == 0 || (int64_t{FTileWidth} * layout.Samples * layout.Bits) % 8 != 0)
        Fail();
      FTileBytes = TIFFTileSize(tiff);
      FTileRowBytes = TIFFTileRowSize(tiff);
      if (FTileBytes <= 0 || FTileRowBytes <= 0) Fail();
      FTile.resize(static_cast<size_t>(FTileBytes));
      FBand.resize(static_cast<size_t>(FScanlineBytes) * std::min(FTileHeight, layout.Height));
    }
  }

  tmsize_t ScanlineBytes() const { return FScanlineBytes; }

  // Decodes stored row y (rows are asked for in order) into target, which holds at least
  // ScanlineBytes() bytes.
  void Read(uint32_t y, uint8_t* target) {
    if (!FLayout.Tiled) {
      if (TIFFReadScanline(FTiff, target, y, 0) < 0) Fail();
      return;
    }
    // Example: tile height 16 and y = 37 give band top 32; rows 32..47 are served from one band.
    const uint32_t bandTop = y / FTileHeight * FTileHeight;
    if (bandTop != FBandTop) LoadBand(bandTop);
    std::memcpy(target, FBand.data() + static_cast<size_t>(y - bandTop) * FScanlineBytes,
                static_cast<size_t>(FScanlineBytes));
  }

 private:
  void LoadBand(uint32_t bandTop) {
    // The last band can be shorter: height 40 with band top 32 gives 8 rows.
    const uint32_t rows = std::min(FTileHeight, FLayout.Height - bandTop);
    const int64_t pixelBits = int64_t{FLayout.Samples} * FLayout.Bits;
    for (uint32_t left = 0; left < FLayout.Width; left += FTileWidth) {
      const uint32_t tile = TIFFComputeTile(FTiff, left, bandTop, 0, 0);
      if (TIFFReadEncodedTile(FTiff, tile, FTile.data(), FTileBytes) < 0) Fail();
      const int64_t columns = std::min<int64_t>(FTileWidth, FLayout.Width - left);
      // Example: 1-bit samples with tile width 16 put the tile at left 16 two bytes into the row;
      // a final tile with 8 of its 16 columns inside the picture copies 1 byte per row.
      const size_t offset = static_cast<size_t>(left * pixelBits / 8);
      const size_t bytes = static_cast<size_t>((columns * pixelBits + 7) / 8);
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(FBand.data() + static_cast<size_t>(r) * FScanlineBytes + offset,
                    FTile.data() + static_cast<size_t>(r) * FTileRowBytes, bytes);
    }
    FBandTop = bandTop;
  }

  TIFF* FTiff;
  const TLayout& FLayout;
  tmsize_t FScanlineBytes = 0;
  uint32_t FTileWidth = 0, FTileHeight = 0;
  tmsize_t FTileBytes = 0, FTileRowBytes = 0;
  // No row has this band top, so the first Read always loads a band.
  uint32_t FBandTop = UINT32_MAX;
  std::vector<uint8_t> FTile, FBand;
};

// Uncompressed colour strips straight from the file bytes: the channel swap is the copy.
// Returns false (nothing written) when the strips do not have the expected shape.
bool CopyPlainRgbStrips(TIFF* tiff, const TLayout& layout, const TMemoryFile& file,
                        TFastDIB& picture) {
  uint32_t rowsPerStrip = 0;
  // The defaulted value can be very large when the strip holds the whole page; it is clamped to
  // the height below.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const uint64_t rowBytes = uint64_t{layout.Width} * 3;
  // A scanline of exactly width * 3 bytes means 8-bit samples with no padding, which the copy
  // below relies on.
  if (rowsPerStrip == 0 || static_cast<uint64_t>(TIFFScanlineSize64(tiff)) != rowBytes)
    return false;
  rowsPerStrip = std::min(rowsPerStrip, layout.Height);
  const uint32_t strips = TIFFNumberOfStrips(tiff);
  // Example: 8 rows per strip and height 20 need 3 strips; fewer than that cannot hold every row.
  if (uint64_t{strips} * rowsPerStrip < layout.Height) return false;
  for (uint32_t strip = 0; strip < strips; ++strip) {
    const uint32_t top = strip * rowsPerStrip;
    if (top >= layout.Height) break;
    const uint32_t rows = std::min(rowsPerStrip, layout.Height - top);
    const uint64_t offset = TIFFGetStrileOffset(tiff, strip);
    // The count is capped at what the rows need, so the test below passes only if the strip holds
    // every one of its rows and all of them lie inside the file.
    const uint64_t bytes = std::min<uint64_t>(TIFFGetStrileByteCount(tiff, strip), rowBytes * rows);
    if (bytes < rowBytes * rows || offset > file.Size || file.Size - offset < bytes) return false;
  }
  // Reached only after every strip passed the check, so a false return above never leaves a partly
  // written picture.
  for (uint32_t y = 0; y < layout.Height; ++y) {
    const uint8_t* stored =
        file.Data + TIFFGetStrileOffset(tiff, y / rowsPerStrip) + (y % rowsPerStrip) * rowBytes;
    // Rows counts from the bottom, so stored row y, counted from the top, goes to RowCount - 1 -
    // y.
    SwapRgb(stored, picture.Rows[picture.RowCount - 1 - static_cast<int32_t>(y)], layout.Width);
  }
  return true;
}

// Stored row y lands in the buffer's line y counted from the top; orientation comes after.
void DecodeDirect(TIFF* tiff, const TLayout& layout, const TMemoryFile& file, TFastDIB& picture) {
  // Only uncompressed 8-bit RGB strips try the direct copy; when it declines, the row reader below
  // decodes the same page.
  if (layout.Compression == COMPRESSION_NONE && !layout.Tiled &&
      layout.Conversion == TConversion::SwapRgb && CopyPlainRgbStrips(tiff, layout, file, picture))
    return;
  TRowReader reader(tiff, layout);
  // Decoding straight into the line works when the stored row needs no conversion or only the byte
  // swap, which works in place, and fits the row; unpacking and scaling change sizes and need the
  // staging row.
  const bool inPlace =
      (layout.Conversion == TConversion::Same || layout.Conversion == TConversion::SwapRgb) &&
      reader.ScanlineBytes() <= picture.RowBytes;
  std::vector<uint8_t> staging(inPlace ? 0 : static_cast<size_t>(reader.ScanlineBytes()));
  for (uint32_t y = 0; y < layout.Height; ++y) {
    uint8_t* line = picture.Rows[picture.RowCount - 1 - static_cast<int32_t>(y)];
    uint8_t* stored = inPlace ? line : staging.data();
    reader.Read(y, stored);
    // Copies the row bytes without the row gap, the part of the line that holds pixels.
    if (layout.Conversion == TConversion::Same && !inPlace)
      std::memcpy(line, stored, static_cast<size_t>(picture.RowBytes - picture.RowGap));
    else
      ConvertRow(layout.Conversion, stored, line, layout.Width);
  }
}

struct TRgbaImage {
  TIFFRGBAImage Image{};
  bool Started = false;
  // End is called only when Begin succeeded.
  ~TRgbaImage() {
    if (Started) TIFFRGBAImageEnd(&Image);
  }
};

// Everything else (YCbCr, CMYK, Lab, separate planes, alpha, odd depths) through the
// library's RGBA conversion, a band at a time. Alpha arrives premultiplied, so composing
// over white adds the missing coverage.
void DecodeGeneric(TIFF* tiff, const TLayout& layout, TFastDIB& picture) {
  char message[1024] = {};
  // Refuses pages the RGBA conversion cannot handle before any pixels are read; the final argument
  // asks Begin to stop on errors.
  if (TIFFRGBAImageOK(tiff, message) == 0) Fail();
  TRgbaImage rgba;
  if (TIFFRGBAImageBegin(&rgba.Image, tiff, 1, message) == 0) Fail();
  rgba.Started = true;
  // Asking for the stored orientation makes the library deliver rows in file order, which Orient
  // then turns.
  rgba.Image.req_orientation = layout.Orientation;  // stored order; orientation comes after
  const uint32_t width = layout.Width;
  std::vector<uint32_t> band(static_cast<size_t>(width) * kGenericBandRows);
  for (uint32_t top = 0; top < layout.Height; top += kGenericBandRows) {
    const uint32_t rows = std::min(kGenericBandRows, layout.Height - top);
    // Each band starts at its own row; bands are 64 rows, the last one shorter.
    rgba.Image.row_offset = static_cast<int>(top);
    rgba.Image.col_offset = 0;
    if (TIFFRGBAImageGet(&rgba.Image, band.data(), width, rows) == 0) Fail();
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* line = picture.Rows[picture.RowCount - 1 - static_cast<int32_t>(top + r)];
      const uint32_t* in = band.data() + static_cast<size_t>(r) * width;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        // With premultiplied colour, adding the missing coverage composes over white: fully
        // transparent becomes 255, and alpha 128 with red 64 gives 64 + 127 = 191; min keeps sums
        // within a byte.
        const unsigned cover = 255 - TIFFGetA(p);
        line[3 * x] = static_cast<uint8_t>(std::min(255u, TIFFGetB(p) + cover));
        line[3 * x + 1] = static_cast<uint8_t>(std::min(255u, TIFFGetG(p) + cover));
        line[3 * x + 2] = static_cast<uint8_t>(std::min(255u, TIFFGetR(p) + cover));
      }
    }
  }
}

// Indices are packed high bits first; example: depth 1, x = 10 reads bit 5 of byte 1; depth 4, an
// even x reads the high nibble.
uint32_t IndexAt(const uint8_t* line, int depth, int64_t x) {
  switch (depth) {
    case 1:
      return (line[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (x & 1) ? (line[x >> 1] & 0x0Fu) : (line[x >> 1] >> 4);
    default:
      return line[x];
  }
}

// Only the addressed bits change, so whatever a fresh buffer held in the rest of the byte does not
// matter.
void SetIndex(uint8_t* line, int depth, int64_t x, uint32_t value) {
  switch (depth) {
    case 1: {
      const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
      line[x >> 3] = static_cast<uint8_t>(value ? (line[x >> 3] | bit) : (line[x >> 3] & ~bit));
      break;
    }
    case 4:
      line[x >> 1] = static_cast<uint8_t>((x & 1) ? ((line[x >> 1] & 0xF0u) | value)
                                                  : ((line[x >> 1] & 0x0Fu) | (value << 4)));
      break;
    default:
      line[x] = static_cast<uint8_t>(value);
  }
}

// The picture as the orientation tag says it is seen; the stored picture holds the rows in
// file order, first row on top.
std::unique_ptr<TFastDIB> Orient(std::unique_ptr<TFastDIB> stored, uint16_t orientation) {
  if (orientation == ORIENTATION_TOPLEFT) return stored;
  const int64_t w = stored->Width(), h = stored->RowCount;
  // Orientations 5..8 swap rows and columns, so the output is h wide and w tall.
  const bool transposed = orientation >= ORIENTATION_LEFTTOP;
  const int64_t outW = transposed ? h : w, outH = transposed ? w : h;
  auto result = std::make_unique<TFastDIB>();
  result->Allocate(static_cast<int32_t>(outW), static_cast<int32_t>(outH), stored->BitsPerPixel());
  // The whole 256-entry palette is copied, whatever the depth, so indexed pictures keep their
  // colours.
  std::memcpy(result->Palette, stored->Palette, sizeof(TRGBQuad) * 256);
  result->PushPalette();
  const int depth = stored->BitsPerPixel();
  for (int64_t y = 0; y < outH; ++y) {
    uint8_t* out = result->Rows[outH - 1 - y];
    for (int64_t x = 0; x < outW; ++x) {
      // Each output pixel is fetched from its stored source; example: right-top takes output (0,0)
      // from the stored bottom-left pixel.
      int64_t sx = x, sy = y;
      switch (orientation) {
        case ORIENTATION_TOPRIGHT:
          sx = w - 1 - x;
          break;
        case ORIENTATION_BOTRIGHT:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case ORIENTATION_BOTLEFT:
          sy = h - 1 - y;
          break;
        case ORIENTATION_LEFTTOP:
          sx = y;
          sy = x;
          break;
        case ORIENTATION_RIGHTTOP:
          sx = y;
          sy = h - 1 - x;
          break;
        case ORIENTATION_RIGHTBOT:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case ORIENTATION_LEFTBOT:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      // Rows are indexed from the bottom, so stored row sy, counted from the top, is Rows[h - 1 -
      // sy].
      const uint8_t* in = stored->Rows[h - 1 - sy];
      if (depth == 24)
        std::memcpy(out + 3 * x, in + 3 * sx, 3);
      else
        SetIndex(out, depth, x, IndexAt(in, depth, sx));
    }
  }
  return result;
}

}  // namespace

// Order matters: handlers and the allocation limit are set before opening, sizes are checked
// before allocating, the diagnostics switch to decoding just before pixels are read, and the
// orientation is applied only after a decode without warnings.
std::unique_ptr<TFastDIB> DecodeTiff(const QByteArray& fileBytes) {
  SilenceGlobalHandlers();
  TMemoryFile file{reinterpret_cast<const uint8_t*>(fileBytes.constData()),
                   static_cast<toff_t>(fileBytes.size())};
  TDiagnostics diagnostics;
  TOpenOptions options;
  if (options.Options == nullptr) throw EOutOfResources(kTiffError);
  // Caps each single allocation the library makes for a strip, tile or table.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.Options, kLibraryAllocationLimit);
  TIFFOpenOptionsSetErrorHandlerExtR(options.Options, OnError, &diagnostics);
  TIFFOpenOptionsSetWarningHandlerExtR(options.Options, OnWarning, &diagnostics);

  TTiffHandle handle;
  // Every read goes through the callbacks over file, which lives on this stack frame as long as
  // the handle does.
  handle.Tiff = TIFFClientOpenExt("memory", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options.Options);
  if (handle.Tiff == nullptr) Fail();
  TIFF* tiff = handle.Tiff;

  const TLayout layout = ReadLayout(tiff);
  CheckPictureSize(layout.Width, layout.Height);
  // Both checks run before Allocate, so an oversized or truncated page is refused before its
  // buffer exists.
  CheckStoredSize(tiff, layout, file.Size);

  auto picture = std::make_unique<TFastDIB>();
  picture->Allocate(static_cast<int32_t>(layout.Width), static_cast<int32_t>(layout.Height),
                    layout.Depth);
  // 16-bit gray is scaled to 8 bits, so it gets 256 levels; other gray depths get 1 << bits.
  if (layout.Kind == TKind::Gray)
    SetGrayPalette(*picture, layout.Bits == 16 ? 256 : 1 << layout.Bits,
                   layout.Photometric == PHOTOMETRIC_MINISWHITE);
  else if (layout.Kind == TKind::Palette)
    SetColorMap(tiff, *picture, layout.Bits);
  picture->PushPalette();

  diagnostics.Decoding = true;
  // Clears anything reported while opening and reading tags, so from here on a warning means
  // damaged pixel data.
  diagnostics.Failed = false;
  if (layout.Kind == TKind::Generic)
    DecodeGeneric(tiff, layout, *picture);
  else
    DecodeDirect(tiff, layout, file, *picture);
  // Failed may have been set by a warning or error that did not make a read return failure; the
  // partial picture is discarded.
  if (diagnostics.Failed) Fail();
  return Orient(std::move(picture), layout.Orientation);
}
