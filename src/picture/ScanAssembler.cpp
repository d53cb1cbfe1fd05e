/*
 * Turns a scanner's frames into one QImage as bytes arrive: BeginFrame checks each frame's
 * announced format and sizes and allocates the picture on the first, Feed cuts the byte stream
 * into lines that ConvertLine writes into the picture, and EndFrame checks the line count and
 * decides completeness. Calls go BeginFrame, Feed any number of times, EndFrame, once per frame
 * (three times for three-pass colour), then TakePicture. The first frame fixes the width and, once
 * it ends, the line count later frames must match.
 */
#include "picture/ScanAssembler.h"

#include <algorithm>
#include <cstring>

#include "base/AppError.h"
#include "picture/FastDIB.h"

namespace {

// Line padding a scanner may add past its samples; more than this is not a real device.
constexpr int64_t kMaxLinePadding = 4096;
// First allocation of a hand-scanner picture, in lines; it doubles as data arrives.
constexpr int kFirstHandLines = 256;

int Channel(TScanFrameFormat format) {
  switch (format) {
    case TScanFrameFormat::Red:
      return 0;
    case TScanFrameFormat::Green:
      return 1;
    case TScanFrameFormat::Blue:
      return 2;
    default:
      return -1;
  }
}

bool IsChannelFrame(TScanFrameFormat format) {
  return Channel(format) >= 0;
}

// Bytes the samples of one line need, padding excluded.
int64_t SampleBytes(const TScanFrame& f) {
  const int64_t ppl = f.PixelsPerLine;
  // For 10 pixels: RGB at depth 1 needs 3 × 2 = 6 bytes, at depth 16 3 × 10 × 2 = 60; gray at
  // depth 1 needs (10 + 7) / 8 = 2.
  if (f.Format == TScanFrameFormat::RGB)
    return f.Depth == 1 ? 3 * ((ppl + 7) / 8) : 3 * ppl * f.Depth / 8;
  return (ppl * f.Depth + 7) / 8;
}

// Takes the most significant byte of a 16-bit sample in host byte order, whichever order that is.
uint8_t HighByte(const uint8_t* sample) {
  uint16_t v;
  std::memcpy(&v, sample, 2);
  return static_cast<uint8_t>(v >> 8);
}

uint8_t Bit(const uint8_t* bytes, int x) {
  return (bytes[x / 8] >> (7 - x % 8)) & 1;
}

QImage::Format PictureFormat(const TScanFrame& f) {
  if (f.Format == TScanFrameFormat::Gray)
    return f.Depth == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8;
  return QImage::Format_RGB888;
}

QImage NewPicture(int width, int lines, QImage::Format format) {
  QImage picture(width, lines, format);
  if (picture.isNull())
    throw EOutOfResources(
        QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(lines));
  return picture;
}

}  // namespace

int64_t TScanAssembler::MaxLines() const {
  return std::min<int64_t>(kMaxPictureSide, kMaxPicturePixels / FFrame.PixelsPerLine);
}

int64_t TScanAssembler::ExpectedFrameBytes() const {
  // A hand-scanner frame after the first takes its line count from the first frame: for 100 lines
  // of 300 bytes, 30000.
  const int lines = FFrame.Lines > 0 ? FFrame.Lines : FPictureLines;
  return lines > 0 ? int64_t{lines} * FFrame.BytesPerLine : -1;
}

void TScanAssembler::BeginFrame(const TScanFrame& f) {
  if (FInFrame || FComplete)
    throw EInvalidGraphic(QStringLiteral("Scanner sent a frame out of order"));
  if (f.Depth != 1 && f.Depth != 8 && f.Depth != 16)
    throw EInvalidGraphic(
        QStringLiteral("Scanner sent samples of %1 bits; 1, 8 or 16 are supported").arg(f.Depth));
  if (f.Lines < 1 && f.Lines != -1)
    throw EInvalidGraphic(QStringLiteral("Scanner announced %1 lines").arg(f.Lines));
  // A hand-scanner frame is checked as one line tall here; its growth is checked as lines arrive,
  // in GrowPicture.
  CheckPictureSize(f.PixelsPerLine, f.Lines == -1 ? 1 : f.Lines);
  const int64_t needed = SampleBytes(f);
  if (f.BytesPerLine < needed || f.BytesPerLine > needed + kMaxLinePadding)
    throw EInvalidGraphic(
        QStringLiteral("Scanner announced %1 bytes for a line of %2 pixels at %3 bits")
            .arg(f.BytesPerLine)
            .arg(f.PixelsPerLine)
            .arg(f.Depth));

  if (FFrameIndex < 0) {
    // The first frame decides the kind: a red, green or blue frame starts a three-pass picture,
    // any other a single-frame one.
    FThreePass = IsChannelFrame(f.Format);
    const int64_t handLines = std::min<int64_t>(
        kFirstHandLines, std::min<int64_t>(kMaxPictureSide, kMaxPicturePixels / f.PixelsPerLine));
    const int lines = f.Lines > 0 ? f.Lines : static_cast<int>(handLines);
    FPicture = NewPicture(f.PixelsPerLine, lines, PictureFormat(f));
    if (FPicture.format() == QImage::Format_Mono)
      FPicture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Zeroed so that channels not yet received read as 0.
    if (FThreePass) FPicture.fill(0);
  } else {
    const unsigned bit = IsChannelFrame(f.Format) ? 1u << Channel(f.Format) : 0;
    // A later frame must be a channel frame of a three-pass picture, a channel not seen before, of
    // the same width and, unless it is a hand-scanner frame, of the same line count.
    if (!FThreePass || bit == 0 || (FChannelsSeen & bit) != 0 ||
        f.PixelsPerLine != FPicture.width() || (f.Lines != -1 && f.Lines != FPictureLines))
      throw EInvalidGraphic(QStringLiteral("Scanner sent colour frames that do not match"));
  }
  ++FFrameIndex;
  FFrame = f;
  FInFrame = true;
  FLine = 0;
  FFrameBytes = 0;
  FPending.assign(static_cast<size_t>(f.BytesPerLine), 0);
  FPendingFill = 0;
}

void TScanAssembler::GrowPicture() {
  const int64_t maxLines = MaxLines();
  // Past the budget the size check is asked about one more line than allowed; the doubling below
  // never goes past maxLines.
  if (FLine >= maxLines) CheckPictureSize(FFrame.PixelsPerLine, int64_t{FLine} + 1);
  const int lines = static_cast<int>(std::min<int64_t>(int64_t{FPicture.height()} * 2, maxLines));
  QImage bigger = NewPicture(FPicture.width(), lines, FPicture.format());
  bigger.setColorTable(FPicture.colorTable());
  const size_t stride = static_cast<size_t>(FPicture.bytesPerLine());
  for (int y = 0; y < FLine; ++y)
    std::memcpy(bigger.scanLine(y), FPicture.constScanLine(y), stride);
  FPicture = std::move(bigger);
}

void TScanAssembler::ConvertLine(const uint8_t* in) {
  if (FLine == FPicture.height()) GrowPicture();
  uint8_t* out = FPicture.scanLine(FLine);
  const int width = FFrame.PixelsPerLine;
  const int depth = FFrame.Depth;
  switch (FFrame.Format) {
    case TScanFrameFormat::Gray:
      if (depth == 16) {
        for (int x = 0; x < width; ++x) out[x] = HighByte(in + 2 * x);
      } else {
        std::memcpy(out, in, static_cast<size_t>(SampleBytes(FFrame)));
      }
      break;
    case TScanFrameFormat::RGB:
      if (depth == 1) {
        for (int x = 0; x < width; ++x) {
          const uint8_t* group = in + 3 * (x / 8);
          const int shift = 7 - x % 8;
          for (int c = 0; c < 3; ++c) out[3 * x + c] = ((group[c] >> shift) & 1) != 0 ? 255 : 0;
        }
      } else if (depth == 16) {
        for (int i = 0; i < 3 * width; ++i) out[i] = HighByte(in + 2 * i);
      } else {
        std::memcpy(out, in, static_cast<size_t>(3) * width);
      }
      break;
    default: {
      // A channel frame writes every third byte from its channel's offset, leaving the other two
      // channels of each pixel as they were.
      uint8_t* target = out + Channel(FFrame.Format);
      if (depth == 1) {
        for (int x = 0; x < width; ++x) target[3 * x] = Bit(in, x) != 0 ? 255 : 0;
      } else if (depth == 16) {
        for (int x = 0; x < width; ++x) target[3 * x] = HighByte(in + 2 * x);
      } else {
        for (int x = 0; x < width; ++x) target[3 * x] = in[x];
      }
    }
  }
  ++FLine;
}

void TScanAssembler::Feed(const uint8_t* data, size_t length) {
  if (!FInFrame) throw EInvalidGraphic(QStringLiteral("Scanner sent data outside a frame"));
  // Counted before the loop, so bytes ignored past the last line are counted too.
  FFrameBytes += static_cast<int64_t>(length);
  const int limit = FPictureLines >= 0 ? FPictureLines : FFrame.Lines;  // -1: up to the budget
  const size_t lineBytes = FPending.size();
  while (length > 0 && (limit < 0 || FLine < limit)) {
    // A whole line available with nothing pending is converted straight from the caller's buffer,
    // without copying into FPending.
    if (FPendingFill == 0 && length >= lineBytes) {
      ConvertLine(data);
      data += lineBytes;
      length -= lineBytes;
      continue;
    }
    const size_t take = std::min(length, lineBytes - FPendingFill);
    std::memcpy(FPending.data() + FPendingFill, data, take);
    FPendingFill += take;
    data += take;
    length -= take;
    if (FPendingFill == lineBytes) {
      ConvertLine(FPending.data());
      FPendingFill = 0;
    }
  }
}

void TScanAssembler::EndFrame() {
  if (!FInFrame) throw EInvalidGraphic(QStringLiteral("Scanner ended a frame it did not begin"));
  FInFrame = false;
  const int wanted = FPictureLines >= 0 ? FPictureLines : FFrame.Lines;
  // FLine == 0 refuses a hand-scanner frame with no lines, whose wanted count is -1.
  if (FLine == 0 || FLine < wanted)
    throw EInvalidGraphic(QStringLiteral("Scanned picture is incomplete (%1 of %2 lines)")
                              .arg(FLine)
                              .arg(wanted > 0 ? wanted : 1));
  if (FPictureLines < 0) FPictureLines = FLine;
  if (FThreePass) {
    FChannelsSeen |= 1u << Channel(FFrame.Format);
    // Bits 0, 1 and 2 stand for red, green and blue, so 7 means all three arrived.
    FComplete = FChannelsSeen == 7;
    if (!FComplete && FFrame.LastFrame)
      throw EInvalidGraphic(QStringLiteral("Scanned colour picture lacks a channel"));
  } else {
    FComplete = true;
  }
}

QImage TScanAssembler::TakePicture() {
  if (!FComplete) throw EInvalidGraphic(QStringLiteral("Scanned picture is incomplete"));
  // A hand-scanner picture may be taller than its lines after doubling, so only the top lines are
  // copied out.
  if (FPictureLines < FPicture.height())
    return FPicture.copy(0, 0, FPicture.width(), FPictureLines);
  return std::move(FPicture);
}
