#pragma once

#include <QImage>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

// The device-independent bitmap layout: a 40-byte information header followed by a
// 256-entry colour table. Kept byte for byte, because effects, tracing and the decoders all
// address pixels through it.
#pragma pack(push, 1)
struct TBitmapInfoHeader {
  uint32_t Size;
  int32_t Width;
  int32_t Height;
  uint16_t Planes;
  uint16_t BitsPerPixel;
  uint32_t Compression;
  uint32_t ImageSize;
  int32_t XPelsPerMeter;
  int32_t YPelsPerMeter;
  uint32_t ClrUsed;
  uint32_t ClrImportant;
};

struct TRGBQuad {
  uint8_t Blue;
  uint8_t Green;
  uint8_t Red;
  uint8_t Reserved;
};

struct TBitmapInfo {
  TBitmapInfoHeader Header;
  TRGBQuad Colors[256];
};
#pragma pack(pop)

static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(sizeof(TBitmapInfo) == 1064);

struct TPixelBGR {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  friend bool operator==(const TPixelBGR&, const TPixelBGR&) = default;
};

constexpr uint32_t kCompressionRGB = 0;
constexpr uint32_t kCompressionRLE8 = 1;
constexpr uint32_t kCompressionRLE4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

// Depth of device-dependent pictures (pasted, scanned, rasterized metafiles): the common
// display format, 32 bits split 8-8-8 by masks.
constexpr int kDisplayBitsPerPixel = 32;

// Largest picture the program accepts. Tracing holds bounds in 16 bits, hence the side
// limit; the pixel budget keeps one buffer (two are held) within 512 MiB at 32 bits.
constexpr int64_t kMaxPictureSide = 32767;
constexpr int64_t kMaxPicturePixels = int64_t{128} * 1024 * 1024;

// Refuses a declared picture size before anything is allocated for it: non-positive sides,
// a side past kMaxPictureSide or an area past kMaxPicturePixels raise EInvalidGraphic.
void CheckPictureSize(int64_t width, int64_t height);

// A raster picture in the device-independent layout over the program's own memory: rows
// padded to 4 bytes, stored bottom-up, blue-green-red. Drawing copies rows into a QImage.
class TFastDIB {
 public:
  TFastDIB();
  ~TFastDIB();
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;

  int32_t RowBytes = 0;
  int32_t RowCount = 0;
  int32_t RowGap = 0;
  uint8_t* Pixels = nullptr;
  TRGBQuad* Palette = nullptr;  // the colour table inside Header
  TBitmapInfo Header{};
  uint8_t BlueBits = 0, GreenBits = 0, RedBits = 0;
  uint8_t BlueLoss = 0, GreenLoss = 0, RedLoss = 0;
  uint8_t GreenShift = 0, RedShift = 0;
  uint8_t** Rows = nullptr;  // Rows[i] = Pixels + i * RowBytes; row 0 is the bottom line

  int32_t Width() const { return Header.Header.Width; }
  int32_t Height() const { return Header.Header.Height; }
  int BitsPerPixel() const { return Header.Header.BitsPerPixel; }
  uint32_t Compression() const { return Header.Header.Compression; }
  uint32_t ImageSize() const { return Header.Header.ImageSize; }
  bool IsEmpty() const { return Pixels == nullptr; }

  // Masks of a 16- or 32-bit buffer, as stored in the first three colour-table words.
  uint32_t RedMask() const;
  uint32_t GreenMask() const;
  uint32_t BlueMask() const;

  void Allocate(int32_t width, int32_t height, int bitsPerPixel);
  void AllocateMasked(int32_t width, int32_t height, int bitsPerPixel, int blueBits, int greenBits,
                      int redBits);
  void AllocateLike(const TBitmapInfo& block);
  void CloneFrom(const TFastDIB& source, bool copyPixels);

  // Capture of a device-independent raster: same depth, palette and masks; a top-down
  // source (negative height) is stored bottom-up.
  void CaptureBitmap(const TFastDIB& section);
  // Capture of a device-dependent raster (clipboard, scanner, rasterized metafile): the buffer
  // takes the display depth, 32 bits with 8-8-8 masks.
  void CaptureImage(const QImage& image);

  // Hands the palette to the drawing side; until then drawing uses the previous colours.
  void PushPalette();

  TPixelBGR PixelAt(int32_t row, int32_t column) const;
  static uint8_t ExpandChannel(uint32_t value, int bits);

  // The picture top line first, in a QImage format matching the depth.
  QImage ToImage() const;
  QImage ToImage(int srcX, int srcY, int w, int h) const;  // srcY counted from the top line
  // The whole picture stretched to width x height by nearest pixel, as a painter stretches
  // an image without smoothing, in 32-bit RGB: the plot's back image, built without a full
  // copy of the picture.
  QImage ToStretchedImage(int width, int height) const;
  void BlitTo(QPainter& surface, int x, int y) const;
  void BlitRectTo(QPainter& surface, int x, int y, int w, int h, int srcX, int srcY) const;

  void ReleaseResources();

  // Exchanges everything with other: format, pixels, palette and drawing colours. Row and
  // palette addresses taken before the exchange then belong to the other buffer.
  void Swap(TFastDIB& other) noexcept;

  // Colours the drawing side uses for depths up to 8 bits (set by allocation and PushPalette).
  const QVector<QRgb>& DrawingColors() const { return FDrawingColors; }

 private:
  struct AlignedFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, AlignedFree> FMemory;
  std::vector<uint8_t*> FRowTable;
  QVector<QRgb> FDrawingColors;
};
