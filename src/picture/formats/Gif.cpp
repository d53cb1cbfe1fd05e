/*
 * Decodes the first image of a GIF held in memory into a palette TFastDIB, feeding giflib through
 * a read callback over the byte array. ReadFrameHeader walks records up to the first image
 * descriptor, picking up the transparent index from a graphic control extension. DecodeGif then
 * checks the colour map and frame bounds, sizes the screen, fills the area the frame leaves
 * uncovered, and writes decoded lines in interlace order into the buffer's rows. Any library error
 * or bad value ends in the same EInvalidGraphic message.
 */
#include "picture/formats/Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/AppError.h"

namespace {

const QString kGifError =
    QStringLiteral("Cannot load image. Invalid or unexpected GIF image format.");

[[noreturn]] void Fail() {
  throw EInvalidGraphic(kGifError);
}

// An LZW code of at least 3 bits yields at most 4096 pixels, so no real file packs more than
// this many pixels into one byte.
constexpr int64_t kLzwPixelsPerByte = 4096 * 8 / 3 + 1;

struct TMemorySource {
  const uint8_t* Data;
  size_t Size;
  size_t Offset = 0;
};

// Copies at most what is left, so a read near the end returns fewer bytes than asked and never
// passes the array.
int ReadProc(GifFileType* gif, GifByteType* buffer, int count) {
  auto* source = static_cast<TMemorySource*>(gif->UserData);
  if (count <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(count), source->Size - source->Offset);
  std::memcpy(buffer, source->Data + source->Offset, n);
  source->Offset += n;
  return static_cast<int>(n);
}

// Closes the file on every exit, including the throws from Fail.
struct TGifHandle {
  GifFileType* Gif = nullptr;
  ~TGifHandle() {
    int error = 0;
    if (Gif != nullptr) DGifCloseFile(Gif, &error);
  }
};

struct TFrame {
  GifImageDesc Desc{};
  int Transparent = NO_TRANSPARENT_COLOR;
};

// Skips to the first image, noting the transparent index of its graphic control block.
TFrame ReadFrameHeader(GifFileType* gif) {
  TFrame frame;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail();
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) Fail();
      frame.Desc = gif->Image;
      return frame;
    }
    if (record != EXTENSION_RECORD_TYPE) Fail();  // terminator before any image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail();
    // Only a graphic control block of at least four data bytes is decoded; a later one before the
    // image overrides an earlier one.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        frame.Transparent = control.TransparentColor;
    }
    // The remaining sub-blocks are consumed so the next record can be read.
    while (block != nullptr)
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail();
  }
}

// Interlaced frames store rows in four passes: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
std::vector<int> FrameRowOrder(int height, bool interlaced) {
  // Example: height 10 interlaced gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  std::vector<int> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
  return order;
}

void PutIndex(uint8_t* line, int depth, int x, unsigned value) {
  switch (depth) {
    case 1: {
      // Pixels are packed high bit first; pixel x sets or clears bit 7 - x mod 8.
      const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
      line[x >> 3] =
          static_cast<uint8_t>((value & 1) ? (line[x >> 3] | bit) : (line[x >> 3] & ~bit));
      break;
    }
    case 4:
      line[x >> 1] = static_cast<uint8_t>((x & 1) ? ((line[x >> 1] & 0xF0u) | (value & 0x0Fu))
                                                  : ((line[x >> 1] & 0x0Fu) | (value << 4)));
      break;
    default:
      line[x] = static_cast<uint8_t>(value);
  }
}

}  // namespace

std::unique_ptr<TFastDIB> DecodeGif(const QByteArray& fileBytes) {
  TMemorySource source{reinterpret_cast<const uint8_t*>(fileBytes.constData()),
                       static_cast<size_t>(fileBytes.size())};
  int error = 0;
  TGifHandle handle;
  handle.Gif = DGifOpen(&source, ReadProc, &error);
  if (handle.Gif == nullptr) Fail();
  GifFileType* gif = handle.Gif;

  const TFrame frame = ReadFrameHeader(gif);
  const GifImageDesc& desc = frame.Desc;
  const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  // The frame's local map takes precedence over the global one; more than 256 colours cannot be
  // held.
  if (colors == nullptr || colors->ColorCount <= 0 || colors->ColorCount > 256) Fail();
  if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) Fail();

  // The screen grows to hold a frame that reaches past it, as viewers do.
  const int64_t screenW = std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width);
  const int64_t screenH = std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height);
  CheckPictureSize(screenW, screenH);
  // Example: a 1,000-byte file allows at most 10,923,000 pixels for the frame and for the screen;
  // larger claims are refused before allocating.
  const int64_t limit = kLzwPixelsPerByte * static_cast<int64_t>(source.Size);
  if (int64_t{desc.Width} * desc.Height > limit || screenW * screenH > limit) Fail();

  const int count = colors->ColorCount;
  // Smallest buffer depth that holds the map: 2 colours give 1 bit, 3 to 16 give 4, more give 8.
  const int depth = count <= 2 ? 1 : count <= 16 ? 4 : 8;
  const bool transparent = frame.Transparent >= 0 && frame.Transparent < count;

  auto picture = std::make_unique<TFastDIB>();
  picture->Allocate(static_cast<int32_t>(screenW), static_cast<int32_t>(screenH), depth);
  for (int i = 0; i < count; ++i)
    picture->Palette[i] = {colors->Colors[i].Blue, colors->Colors[i].Green, colors->Colors[i].Red,
                           0};
  // The transparent entry is shown as white.
  if (transparent) picture->Palette[frame.Transparent] = {255, 255, 255, 0};
  picture->PushPalette();

  // Screen area the frame leaves uncovered: the transparent colour if there is one, else the
  // background colour.
  const int background = transparent                     ? frame.Transparent
                         : gif->SBackGroundColor < count ? gif->SBackGroundColor
                                                         : 0;
  // When the frame fills the screen every pixel is written below, so no fill is needed.
  const bool covered =
      desc.Left == 0 && desc.Top == 0 && desc.Width == screenW && desc.Height == screenH;
  if (!covered && background != 0) {
    // Repeats the index across the byte for the depth: index 3 at 4 bits fills 0x33, and at 1 bit
    // any odd index fills 0xFF.
    const auto fill = static_cast<uint8_t>(depth == 8   ? background
                                           : depth == 4 ? (background << 4 | background)
                                                        : (background & 1) * 0xFF);
    std::memset(picture->Pixels, fill, picture->ImageSize());
  }

  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  // Keeps only the low depth bits of each index, so at 1 bit an index of 2 becomes 0.
  const int mask = (1 << depth) - 1;
  for (const int y : FrameRowOrder(desc.Height, desc.Interlace)) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) Fail();
    // Line y of the frame goes to buffer row RowCount-1-(Top+y), so the top of the screen is the
    // buffer's last row.
    uint8_t* target = picture->Rows[picture->RowCount - 1 - (desc.Top + y)];
    if (depth == 8) {
      std::memcpy(target + desc.Left, line.data(), line.size());
      continue;
    }
    for (int x = 0; x < desc.Width; ++x) PutIndex(target, depth, desc.Left + x, line[x] & mask);
  }
  return picture;
}
