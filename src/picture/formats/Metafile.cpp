#include "picture/formats/Metafile.h"

#include <emf2svg.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSvgRenderer>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <queue>
#include <vector>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "picture/FastDIB.h"

namespace {

[[noreturn]] void ThrowInvalid() {
  throw EInvalidGraphic(QStringLiteral("Metafile is not valid"));
}

uint16_t U16(const uchar* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t S16(const uchar* p) {
  return static_cast<int16_t>(U16(p));
}
uint32_t U32(const uchar* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
int32_t S32(const uchar* p) {
  return static_cast<int32_t>(U32(p));
}
const uchar* BytesOf(const QByteArray& bytes) {
  return reinterpret_cast<const uchar*>(bytes.constData());
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableHeaderBytes = 22;
constexpr qsizetype kWmfHeaderBytes = 18;
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr qsizetype kEmfHeaderMinBytes = 88;

struct PlaceableHeader {
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t UnitsPerInch = 0;
  uint16_t ObjectCount = 0;
  qsizetype RecordsOffset = 0;
};

struct EnhancedHeader {
  MetafileRect Bounds, Frame;
  MetafileSize DevicePixels, DeviceMillimetres;
};

enum class MetafileKind { Placeable, Enhanced };

MetafileKind DetectKind(const QByteArray& bytes) {
  const uchar* p = BytesOf(bytes);
  if (bytes.size() >= 4 && U32(p) == kPlaceableKey) return MetafileKind::Placeable;
  if (bytes.size() >= kEmfHeaderMinBytes && U32(p) == kEmrHeader && U32(p + 40) == kEmfSignature)
    return MetafileKind::Enhanced;
  ThrowInvalid();
}

PlaceableHeader ReadPlaceableHeader(const QByteArray& bytes) {
  if (bytes.size() < kPlaceableHeaderBytes + kWmfHeaderBytes) ThrowInvalid();
  const uchar* p = BytesOf(bytes);
  uint16_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= U16(p + 2 * i);
  if (checksum != U16(p + 20)) ThrowInvalid();
  const uchar* m = p + kPlaceableHeaderBytes;
  const uint16_t type = U16(m), headerWords = U16(m + 2), version = U16(m + 4);
  if ((type != 1 && type != 2) || headerWords != kWmfHeaderBytes / 2 ||
      (version != 0x0100 && version != 0x0300))
    ThrowInvalid();
  PlaceableHeader h;
  h.Left = S16(p + 6);
  h.Top = S16(p + 8);
  h.Right = S16(p + 10);
  h.Bottom = S16(p + 12);
  h.UnitsPerInch = U16(p + 14);
  h.ObjectCount = U16(m + 10);
  h.RecordsOffset = kPlaceableHeaderBytes + kWmfHeaderBytes;
  return h;
}

MetafileRect RectAt(const uchar* p) {
  return {S32(p), S32(p + 4), S32(p + 8), S32(p + 12)};
}

EnhancedHeader ReadEnhancedHeader(const QByteArray& bytes) {
  const uchar* p = BytesOf(bytes);
  const uint32_t headerBytes = U32(p + 4);
  if (headerBytes < kEmfHeaderMinBytes || headerBytes > static_cast<uint64_t>(bytes.size()) ||
      headerBytes % 4 != 0)
    ThrowInvalid();
  EnhancedHeader h;
  h.Bounds = RectAt(p + 8);
  h.Frame = RectAt(p + 24);
  h.DevicePixels = {S32(p + 72), S32(p + 76)};
  h.DeviceMillimetres = {S32(p + 80), S32(p + 84)};
  if (h.DevicePixels.Width <= 0 || h.DevicePixels.Height <= 0 || h.DeviceMillimetres.Width <= 0 ||
      h.DeviceMillimetres.Height <= 0)
    ThrowInvalid();
  return h;
}

// Work budget in records, checked before anything is drawn: a floor for small pictures plus one
// record per 64 pixels of the raster. Playing a record costs time (some 5 microseconds to
// convert an enhanced one) and, through the converter, memory whatever it draws; a hostile file
// of millions of tiny records would otherwise take minutes and gigabytes. Real drawings, a
// dense plot of a hundred thousand points among them, stay below it.
constexpr int64_t kRecordsFloor = int64_t{1} << 18;
constexpr int64_t kPixelsPerRecord = 64;

int64_t RecordBudget(const MetafileSize& size) {
  return kRecordsFloor + size.Width * size.Height / kPixelsPerRecord;
}

[[noreturn]] void ThrowTooManyRecords(int64_t records, int64_t budget, const MetafileSize& size) {
  throw EInvalidGraphic(
      QStringLiteral(
          "Metafile is too complex to draw (%1 records; at most %2 for a %3 x %4 picture)")
          .arg(records)
          .arg(budget)
          .arg(size.Width)
          .arg(size.Height));
}

// What a walk over the records found before playing them.
struct RecordCensus {
  int64_t Records = 0;  // the end record not counted
  bool Draws = false;   // some record can put pixels on the raster
};

// Checks the census against the budget; a metafile without a record that draws is not a
// picture at all.
void CheckCensus(const RecordCensus& census, const MetafileSize& size) {
  if (!census.Draws) ThrowInvalid();
  const int64_t budget = RecordBudget(size);
  if (census.Records > budget) ThrowTooManyRecords(census.Records, budget, size);
}

// Whether an enhanced metafile record draws on the raster (lines, shapes, paths, regions,
// text, bitmaps), whether or not the converter supports it; a comment carrying EMF+ records
// may draw too. The other records set up state.
bool EnhancedRecordDraws(uint32_t type, const uchar* record, uint32_t size) {
  constexpr uint32_t kEmrComment = 70;
  constexpr uint32_t kEmfPlusIdentifier = 0x2B464D45;  // "EMF+"
  if (type == kEmrComment) return size >= 16 && U32(record + 12) == kEmfPlusIdentifier;
  switch (type) {
    case 2:    // PolyBezier
    case 3:    // Polygon
    case 4:    // Polyline
    case 5:    // PolyBezierTo
    case 6:    // PolylineTo
    case 7:    // PolyPolyline
    case 8:    // PolyPolygon
    case 15:   // SetPixelV
    case 41:   // AngleArc
    case 42:   // Ellipse
    case 43:   // Rectangle
    case 44:   // RoundRect
    case 45:   // Arc
    case 46:   // Chord
    case 47:   // Pie
    case 53:   // ExtFloodFill
    case 54:   // LineTo
    case 55:   // ArcTo
    case 56:   // PolyDraw
    case 62:   // FillPath
    case 63:   // StrokeAndFillPath
    case 64:   // StrokePath
    case 71:   // FillRgn
    case 72:   // FrameRgn
    case 73:   // InvertRgn
    case 74:   // PaintRgn
    case 76:   // BitBlt
    case 77:   // StretchBlt
    case 78:   // MaskBlt
    case 79:   // PlgBlt
    case 80:   // SetDIBitsToDevice
    case 81:   // StretchDIBits
    case 83:   // ExtTextOutA
    case 84:   // ExtTextOutW
    case 85:   // PolyBezier16
    case 86:   // Polygon16
    case 87:   // Polyline16
    case 88:   // PolyBezierTo16
    case 89:   // PolylineTo16
    case 90:   // PolyPolyline16
    case 91:   // PolyPolygon16
    case 92:   // PolyDraw16
    case 96:   // PolyTextOutA
    case 97:   // PolyTextOutW
    case 108:  // SmallTextOut
    case 114:  // AlphaBlend
    case 116:  // TransparentBlt
    case 118:  // GradientFill
      return true;
    default:
      return false;
  }
}

// The record stream up to and including the end record: its length and census. Every record
// must lie inside the file: the converter trusts record sizes.
struct EnhancedRecords {
  qsizetype Length = 0;
  RecordCensus Census;  // the header and end records not counted
};

EnhancedRecords WalkEnhancedRecords(const QByteArray& bytes) {
  const uchar* p = BytesOf(bytes);
  const qsizetype n = bytes.size();
  EnhancedRecords walk;
  qsizetype offset = 0;
  while (n - offset >= 8) {
    const uint32_t type = U32(p + offset), size = U32(p + offset + 4);
    if (size < 8 || size % 4 != 0 || size > static_cast<uint64_t>(n - offset)) ThrowInvalid();
    if ((offset == 0) != (type == kEmrHeader)) ThrowInvalid();
    if (offset != 0 && type != kEmrEof) {
      ++walk.Census.Records;
      walk.Census.Draws = walk.Census.Draws || EnhancedRecordDraws(type, p + offset, size);
    }
    offset += size;
    if (type == kEmrEof) {
      walk.Length = offset;
      return walk;
    }
  }
  ThrowInvalid();
}

QImage WhiteRaster(const MetafileSize& size) {
  CheckPictureSize(size.Width, size.Height);
  QImage image(static_cast<int>(size.Width), static_cast<int>(size.Height), QImage::Format_RGB32);
  if (image.isNull())
    throw EOutOfResources(
        QStringLiteral("Not enough memory for a %1 x %2 picture").arg(size.Width).arg(size.Height));
  image.fill(Qt::white);
  return image;
}

// ---------------------------------------------------------------------------------------------
// Packed device-independent bitmaps inside Windows metafile records.

struct ChannelMask {
  uint32_t Mask = 0;
  int Shift = 0;
  uint64_t Max = 0;  // the channel's largest value after the shift

  explicit ChannelMask(uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    while (((mask >> Shift) & 1u) == 0) ++Shift;
    Max = mask >> Shift;
  }
  int Expand(uint32_t pixel) const {
    if (Max == 0) return 0;
    return static_cast<int>(((pixel & Mask) >> Shift) * 255 / Max);
  }
};

// A packed bitmap (information header, colour table, pixels) as an opaque image; a null image
// for what this player does not draw: compressed or core-header bitmaps, palette-index colour
// tables, sizes past the picture budget or pixels past the record.
QImage DecodeDib(const uchar* p, qsizetype n, bool paletteIndices) {
  if (n < 40) return {};
  const uint32_t headerBytes = U32(p);
  if (headerBytes < 40 || headerBytes > static_cast<uint64_t>(n)) return {};
  const int64_t width = S32(p + 4), rawHeight = S32(p + 8);
  const int bits = U16(p + 14);
  const uint32_t compression = U32(p + 16);
  const uint32_t colorsUsed = U32(p + 32);
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels)
    return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  const bool bitFields = compression == kCompressionBitFields && (bits == 16 || bits == 32);
  if (compression != kCompressionRGB && !bitFields) return {};
  if (paletteIndices && bits <= 8) return {};

  qsizetype offset = headerBytes;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (bitFields) {
    const qsizetype at = headerBytes >= 52 ? 40 : offset;
    if (at + 12 > n) return {};
    for (int i = 0; i < 3; ++i) masks[i] = U32(p + at + 4 * i);
    if (headerBytes < 52) offset += 12;
  }
  const uint64_t tableEntries = bits <= 8 && colorsUsed == 0 ? (1u << bits) : colorsUsed;
  if (tableEntries > static_cast<uint64_t>(n - offset) / 4) return {};
  QRgb palette[256];
  std::fill(std::begin(palette), std::end(palette), qRgb(0, 0, 0));
  if (bits <= 8) {
    const uint64_t count = std::min<uint64_t>(tableEntries, 1u << bits);
    for (uint64_t i = 0; i < count; ++i) {
      const uchar* q = p + offset + 4 * i;
      palette[i] = qRgb(q[2], q[1], q[0]);
    }
  }
  offset += static_cast<qsizetype>(tableEntries * 4);
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  if (rowBytes * height > n - offset) return {};

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);
  for (int64_t y = 0; y < height; ++y) {
    const uchar* src = p + offset + rowBytes * (topDown ? y : height - 1 - y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    switch (bits) {
      case 1:
        for (int64_t x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int64_t x = 0; x < width; ++x)
          dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
      case 8:
        for (int64_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
        break;
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          const uint32_t v = U16(src + 2 * x);
          dst[x] = qRgb(red.Expand(v), green.Expand(v), blue.Expand(v));
        }
        break;
      case 24:
        for (int64_t x = 0; x < width; ++x)
          dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        break;
      default:
        for (int64_t x = 0; x < width; ++x) {
          const uint32_t v = U32(src + 4 * x);
          dst[x] = qRgb(red.Expand(v), green.Expand(v), blue.Expand(v));
        }
        break;
    }
  }
  return image;
}

// ---------------------------------------------------------------------------------------------
// The Windows metafile player.

// The parameter words of one record. Reads past the record give 0, so a short record can only
// draw something wrong, never read outside the file.
class RecordParams {
 public:
  RecordParams(const uchar* data, qsizetype bytes) : FData(data), FBytes(bytes) {}
  bool Has(qsizetype words) const { return words * 2 <= FBytes; }
  int16_t S(qsizetype i) const { return Has(i + 1) ? S16(FData + 2 * i) : int16_t{0}; }
  uint16_t U(qsizetype i) const { return Has(i + 1) ? U16(FData + 2 * i) : uint16_t{0}; }
  uint32_t U32At(qsizetype i) const { return Has(i + 2) ? U32(FData + 2 * i) : 0u; }
  QColor Color(qsizetype i) const {
    const uint32_t c = U32At(i);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  // The bytes from word i on.
  const uchar* From(qsizetype i) const { return FData + 2 * i; }
  qsizetype BytesFrom(qsizetype i) const { return std::max<qsizetype>(0, FBytes - 2 * i); }

 private:
  const uchar* FData;
  qsizetype FBytes;
};

namespace wmf {
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetPolyFillMode = 0x0106;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kOffsetWindowOrg = 0x020F;
constexpr uint16_t kScaleWindowExt = 0x0410;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kExcludeClipRect = 0x0415;
constexpr uint16_t kIntersectClipRect = 0x0416;
constexpr uint16_t kOffsetClipRgn = 0x0220;
constexpr uint16_t kSelectClipRegion = 0x012C;
constexpr uint16_t kArc = 0x0817;
constexpr uint16_t kEllipse = 0x0418;
constexpr uint16_t kPie = 0x081A;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kRoundRect = 0x061C;
constexpr uint16_t kPatBlt = 0x061D;
constexpr uint16_t kSaveDC = 0x001E;
constexpr uint16_t kSetPixel = 0x041F;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kRestoreDC = 0x0127;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kChord = 0x0830;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kPolyPolygon = 0x0538;
constexpr uint16_t kDibBitBlt = 0x0940;
constexpr uint16_t kDibStretchBlt = 0x0B41;
constexpr uint16_t kDibCreatePatternBrush = 0x0142;
constexpr uint16_t kStretchDib = 0x0F43;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePalette = 0x00F7;
constexpr uint16_t kCreatePatternBrush = 0x01F9;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kCreateRegion = 0x06FF;

constexpr uint16_t kTextAlignUpdateCP = 0x0001;
constexpr uint16_t kTextAlignHorizontal = 0x0006;
constexpr uint16_t kTextAlignRight = 0x0002;
constexpr uint16_t kTextAlignCenter = 0x0006;
constexpr uint16_t kTextAlignVertical = 0x0018;
constexpr uint16_t kTextAlignBottom = 0x0008;
constexpr uint16_t kTextAlignBaseline = 0x0018;
constexpr uint16_t kTextOpaque = 0x0002;
constexpr uint16_t kTextClipped = 0x0004;

constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr uint32_t kSrcPaint = 0x00EE0086;
constexpr uint32_t kSrcInvert = 0x00660046;
constexpr uint32_t kNotSrcCopy = 0x00330008;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kDstInvert = 0x00550009;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;

// Whether a record of this function draws on the raster (lines, shapes, regions, text,
// bitmaps), whether or not this player supports it. The other records set up state.
bool Draws(uint16_t function) {
  switch (function) {
    case kArc:
    case kChord:
    case kEllipse:
    case 0x0548:  // ExtFloodFill
    case kExtTextOut:
    case 0x0228:  // FillRegion
    case 0x0419:  // FloodFill
    case 0x0429:  // FrameRegion
    case 0x012A:  // InvertRegion
    case kLineTo:
    case 0x012B:  // PaintRegion
    case kPatBlt:
    case kPie:
    case kPolyline:
    case kPolygon:
    case kPolyPolygon:
    case kRectangle:
    case kRoundRect:
    case kSetPixel:
    case kTextOut:
    case 0x0922:  // BitBlt
    case kDibBitBlt:
    case kDibStretchBlt:
    case 0x0D33:  // SetDibToDev
    case 0x0B23:  // StretchBlt
    case kStretchDib:
      return true;
    default:
      return false;
  }
}

// Saved drawing states beyond this depth are not kept; each costs a state copy.
constexpr size_t kMaxSavedStates = 1024;
// Clip regions are kept in device pixels; past this many rectangles further exclusions are
// ignored, because each costs time in proportion to the region's size.
constexpr int kMaxClipRects = 4096;
// Font heights beyond this many device pixels are drawn at this height.
constexpr qreal kMaxFontPixels = 4096;
// Drawing budget in device pixels touched: this many times the raster, plus a floor for small
// rasters. A hostile file of many raster-sized fills would otherwise keep the player busy for
// hours; real drawings stay far below it.
constexpr double kBudgetRasters = 64;
constexpr double kBudgetFloor = double{1 << 28};
}  // namespace wmf

// The records from the offset on, up to the end record or the end of the file. Raises
// "Metafile is not valid" for a record that overruns the file, as playing it would.
RecordCensus TakeWmfCensus(const uchar* data, qsizetype size, qsizetype offset) {
  RecordCensus census;
  while (offset < size) {
    if (size - offset < 6) ThrowInvalid();
    const uint64_t bytes = uint64_t{U32(data + offset)} * 2;
    const uint16_t function = U16(data + offset + 4);
    if (bytes < 6 || bytes > static_cast<uint64_t>(size - offset)) ThrowInvalid();
    if (function == wmf::kEof) break;
    ++census.Records;
    census.Draws = census.Draws || wmf::Draws(function);
    offset += static_cast<qsizetype>(bytes);
  }
  return census;
}

struct PenSpec {
  uint16_t Style = 0;  // style, end cap and join bits as the file stores them
  int Width = 0;       // logical units; 0 is one device pixel
  QColor Color = Qt::black;
};

struct FontSpec {
  int Height = 0, Escapement = 0, Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  QString Face;
};

struct GdiObject {
  enum class Kind { Empty, Pen, Brush, Font, Other };
  Kind Type = Kind::Empty;
  PenSpec Pen;
  QBrush Brush;
  FontSpec Font;
};

// The device context state that SaveDC keeps. Defaults are those of a fresh context: black
// pen, white brush, black text on an opaque white background.
struct DcState {
  PenSpec Pen;
  QBrush Brush{Qt::white};
  FontSpec Font;
  QColor TextColor{Qt::black}, BkColor{Qt::white};
  bool OpaqueBackground = true;
  Qt::FillRule FillRule = Qt::OddEvenFill;
  uint16_t TextAlign = 0;
  QPointF WindowOrg;
  QSizeF WindowExt{1, 1};
  QPointF Position;             // logical
  std::optional<QRegion> Clip;  // device pixels; none means the whole raster
};

// Plays the records onto a painter over the raster. Everything is drawn in device pixels: the
// window (origin and extent) maps onto the whole raster, and points are mapped before drawing,
// which keeps pen widths, arc directions and text upright as the platform's player does.
class WmfPlayer {
 public:
  WmfPlayer(QPainter& painter, QSize raster, const PlaceableHeader& header, bool canDrawText)
      : FPainter(painter),
        FRaster(raster),
        FObjectLimit(header.ObjectCount),
        FCanDrawText(canDrawText),
        FBudget(wmf::kBudgetRasters * raster.width() * raster.height() + wmf::kBudgetFloor) {
    FState.WindowOrg = QPointF(header.Left, header.Top);
    FState.WindowExt = QSizeF(header.Right - header.Left, header.Bottom - header.Top);
  }

  void Play(const uchar* data, qsizetype size, qsizetype offset) {
    while (offset < size) {
      if (size - offset < 6) ThrowInvalid();
      const uint64_t bytes = uint64_t{U32(data + offset)} * 2;
      const uint16_t function = U16(data + offset + 4);
      if (bytes < 6 || bytes > static_cast<uint64_t>(size - offset)) ThrowInvalid();
      if (function == wmf::kEof) return;
      Dispatch(function, RecordParams(data + offset + 6, static_cast<qsizetype>(bytes) - 6),
               static_cast<qsizetype>(bytes / 2));
      offset += static_cast<qsizetype>(bytes);
    }
  }

 private:
  QPainter& FPainter;
  QSize FRaster;
  size_t FObjectLimit;
  bool FCanDrawText;
  double FBudget;  // device pixels the remaining records may still touch
  DcState FState;
  std::vector<DcState> FSaved;
  std::vector<GdiObject> FObjects;
  std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> FFreeSlots;

  // --- mapping --------------------------------------------------------------------------------
  qreal ScaleX() const { return FRaster.width() / FState.WindowExt.width(); }
  qreal ScaleY() const { return FRaster.height() / FState.WindowExt.height(); }
  QPointF Map(qreal x, qreal y) const {
    return QPointF((x - FState.WindowOrg.x()) * ScaleX(), (y - FState.WindowOrg.y()) * ScaleY());
  }
  QPointF Map(const QPointF& p) const { return Map(p.x(), p.y()); }
  QRectF MapBox(qreal left, qreal top, qreal right, qreal bottom) const {
    return QRectF(Map(left, top), Map(right, bottom)).normalized();
  }
  // A device pixel rectangle for clipping, corners rounded and kept well inside int range.
  QRect PixelBox(qreal left, qreal top, qreal right, qreal bottom) const {
    const auto pixel = [](qreal v) {
      return static_cast<int>(std::lround(std::clamp<qreal>(v, -1e8, 1e8)));
    };
    const QPointF a = Map(left, top), b = Map(right, bottom);
    const int x0 = pixel(std::min(a.x(), b.x())), x1 = pixel(std::max(a.x(), b.x()));
    const int y0 = pixel(std::min(a.y(), b.y())), y1 = pixel(std::max(a.y(), b.y()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
  }

  // --- drawing tools --------------------------------------------------------------------------
  QPen CurrentPen() const {
    const PenSpec& spec = FState.Pen;
    const int style = spec.Style & 0x0F;
    if (style == 5) return Qt::NoPen;
    // The pen width follows the x scale, at least one pixel, as the platform draws it.
    const qreal limit = 4.0 * std::max(FRaster.width(), FRaster.height()) + 4;
    const qreal width = std::clamp<qreal>(std::round(std::abs(spec.Width * ScaleX())), 1, limit);
    QPen pen(spec.Color, width);
    pen.setCosmetic(true);
    switch (style) {
      case 1:
        pen.setStyle(Qt::DashLine);
        break;
      case 2:
      case 8:
        pen.setStyle(Qt::DotLine);
        break;
      case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
      case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
      default:
        break;
    }
    switch (spec.Style & 0x0F00) {
      case 0x0100:
        pen.setCapStyle(Qt::SquareCap);
        break;
      case 0x0200:
        pen.setCapStyle(Qt::FlatCap);
        break;
      default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (spec.Style & 0xF000) {
      case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
      case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
      default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
  }

  // Charges a drawing step; a file past the budget is refused rather than drawn for hours.
  void Spend(double pixels) {
    FBudget -= pixels + 16;
    if (FBudget < 0) throw EInvalidGraphic(QStringLiteral("Metafile is too complex to draw"));
  }
  qreal PenReach() const {
    const QPen pen = CurrentPen();
    return pen.style() == Qt::NoPen ? 0 : pen.widthF();
  }
  double AreaCost(const QRectF& box) const {
    const qreal reach = PenReach();
    const QRectF r =
        box.adjusted(-reach, -reach, reach, reach) & QRectF(QPointF(0, 0), QSizeF(FRaster));
    return r.isEmpty() ? 0 : r.width() * r.height();
  }
  double StrokeCost(const QPolygonF& points) const {
    const qreal longest = 2.0 * (FRaster.width() + FRaster.height());
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
      length += std::min(QLineF(points[i - 1], points[i]).length(), longest);
    return length * std::max<qreal>(1, PenReach()) + static_cast<double>(points.size());
  }

  void UseTools(bool fill) {
    FPainter.setPen(CurrentPen());
    FPainter.setBrush(fill ? FState.Brush : QBrush(Qt::NoBrush));
    FPainter.setBackgroundMode(FState.OpaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    FPainter.setBackground(FState.BkColor);
  }

  void ApplyClip() {
    if (FState.Clip)
      FPainter.setClipRegion(*FState.Clip);
    else
      FPainter.setClipping(false);
  }

  // --- records --------------------------------------------------------------------------------
  void Dispatch(uint16_t function, const RecordParams& r, qsizetype recordWords) {
    using namespace wmf;
    switch (function) {
      case kSetBkColor:
        FState.BkColor = r.Color(0);
        break;
      case kSetBkMode:
        if (r.U(0) == 1 || r.U(0) == 2) FState.OpaqueBackground = r.U(0) == 2;
        break;
      case kSetPolyFillMode:
        FState.FillRule = r.U(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case kSetTextColor:
        FState.TextColor = r.Color(0);
        break;
      case kSetTextAlign:
        FState.TextAlign = r.U(0);
        break;
      case kSetWindowOrg:
        FState.WindowOrg = QPointF(r.S(1), r.S(0));
        break;
      case kSetWindowExt:
        if (r.S(0) != 0 && r.S(1) != 0) FState.WindowExt = QSizeF(r.S(1), r.S(0));
        break;
      case kOffsetWindowOrg:
        FState.WindowOrg += QPointF(r.S(1), r.S(0));
        break;
      case kScaleWindowExt:
        ScaleWindowExt(r.S(3), r.S(2), r.S(1), r.S(0));
        break;
      case kMoveTo:
        FState.Position = QPointF(r.S(1), r.S(0));
        break;
      case kLineTo:
        LineTo(QPointF(r.S(1), r.S(0)));
        break;
      case kExcludeClipRect:
        ExcludeClip(PixelBox(r.S(3), r.S(2), r.S(1), r.S(0)));
        break;
      case kIntersectClipRect:
        IntersectClip(PixelBox(r.S(3), r.S(2), r.S(1), r.S(0)));
        break;
      case kOffsetClipRgn:
        OffsetClip(r.S(1), r.S(0));
        break;
      case kSelectClipRegion:
        // Region contents are not kept; dropping the clip shows more rather than less.
        FState.Clip.reset();
        ApplyClip();
        break;
      case kRectangle: {
        const QRectF box = MapBox(r.S(3), r.S(2), r.S(1), r.S(0));
        Spend(AreaCost(box));
        UseTools(true);
        FPainter.drawRect(box);
        break;
      }
      case kEllipse: {
        const QRectF box = MapBox(r.S(3), r.S(2), r.S(1), r.S(0));
        Spend(AreaCost(box));
        UseTools(true);
        FPainter.drawEllipse(box);
        break;
      }
      case kRoundRect: {
        const QRectF box = MapBox(r.S(5), r.S(4), r.S(3), r.S(2));
        Spend(AreaCost(box));
        UseTools(true);
        const qreal rx = std::min(std::abs(r.S(1) * ScaleX()) / 2, box.width() / 2);
        const qreal ry = std::min(std::abs(r.S(0) * ScaleY()) / 2, box.height() / 2);
        FPainter.drawRoundedRect(box, rx, ry, Qt::AbsoluteSize);
        break;
      }
      case kArc:
      case kPie:
      case kChord:
        ArcShape(function, r);
        break;
      case kPolygon:
      case kPolyline:
        Poly(function == kPolygon, r);
        break;
      case kPolyPolygon:
        PolyPolygon(r);
        break;
      case kSetPixel: {
        const QPointF p = Map(r.S(3), r.S(2));
        Spend(1);
        FPainter.fillRect(QRectF(std::floor(p.x()), std::floor(p.y()), 1, 1), r.Color(0));
        break;
      }
      case kPatBlt:
        PatBlt(r.U32At(0), MapBox(r.S(5), r.S(4), r.S(5) + r.S(3), r.S(4) + r.S(2)));
        break;
      case kTextOut:
        TextOut(r);
        break;
      case kExtTextOut:
        ExtTextOut(r);
        break;
      case kSaveDC:
        if (FSaved.size() < kMaxSavedStates) FSaved.push_back(FState);
        break;
      case kRestoreDC:
        RestoreDC(r.S(0));
        break;
      case kSelectObject:
        SelectObject(r.U(0));
        break;
      case kDeleteObject:
        DeleteObject(r.U(0));
        break;
      case kCreatePenIndirect: {
        GdiObject o;
        o.Type = GdiObject::Kind::Pen;
        o.Pen = {r.U(0), r.S(1), r.Color(3)};
        AddObject(std::move(o));
        break;
      }
      case kCreateBrushIndirect:
        AddObject(BrushObject(r.U(0), r.Color(1), r.U(3)));
        break;
      case kCreateFontIndirect:
        AddObject(FontObject(r));
        break;
      case kDibCreatePatternBrush: {
        GdiObject o;
        o.Type = GdiObject::Kind::Brush;
        const QImage pattern = DecodeDib(r.From(2), r.BytesFrom(2), r.U(1) == 1);
        Spend(static_cast<double>(pattern.width()) * pattern.height());
        o.Brush = pattern.isNull() ? QBrush(Qt::black) : QBrush(pattern);
        AddObject(std::move(o));
        break;
      }
      case kCreatePalette:
      case kCreatePatternBrush:
      case kCreateRegion: {
        // Kept only so that later objects get the slots the writer counted on.
        GdiObject o;
        o.Type = GdiObject::Kind::Other;
        AddObject(std::move(o));
        break;
      }
      case kStretchDib:
        // rop, usage, source h, w, y, x, destination h, w, y, x, bitmap
        Blit(r.U32At(0), r.U(2) == 1, r.S(6), r.S(5), r.S(4), r.S(3), r.S(10), r.S(9), r.S(8),
             r.S(7), r, 11);
        break;
      case kDibStretchBlt:
        if (recordWords == (function >> 8) + 3)  // no bitmap: a reserved word, then as PatBlt
          PatBlt(r.U32At(0), MapBox(r.S(10), r.S(9), r.S(10) + r.S(8), r.S(9) + r.S(7)));
        else
          Blit(r.U32At(0), false, r.S(5), r.S(4), r.S(3), r.S(2), r.S(9), r.S(8), r.S(7), r.S(6), r,
               10);
        break;
      case kDibBitBlt:
        if (recordWords == (function >> 8) + 3)
          PatBlt(r.U32At(0), MapBox(r.S(8), r.S(7), r.S(8) + r.S(6), r.S(7) + r.S(5)));
        else
          Blit(r.U32At(0), false, r.S(3), r.S(2), r.S(5), r.S(4), r.S(7), r.S(6), r.S(5), r.S(4), r,
               8);
        break;
      default:
        break;  // records without effect on the picture
    }
  }

  void ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0) return;
    const QSizeF ext(FState.WindowExt.width() * xNum / xDenom,
                     FState.WindowExt.height() * yNum / yDenom);
    // Repeated scaling must not drift to extents no raster can map.
    if (std::abs(ext.width()) < 1e-3 || std::abs(ext.height()) < 1e-3 ||
        std::abs(ext.width()) > 1e9 || std::abs(ext.height()) > 1e9)
      return;
    FState.WindowExt = ext;
  }

  void LineTo(const QPointF& to) {
    const QLineF line(Map(FState.Position), Map(to));
    Spend(StrokeCost(QPolygonF({line.p1(), line.p2()})));
    UseTools(false);
    FPainter.drawLine(line);
    FState.Position = to;
  }

  void IntersectClip(const QRect& box) {
    FState.Clip = FState.Clip ? FState.Clip->intersected(box) : QRegion(box);
    Spend(FState.Clip->rectCount());
    ApplyClip();
  }

  void ExcludeClip(const QRect& box) {
    const QRegion base = FState.Clip ? *FState.Clip : QRegion(QRect(QPoint(0, 0), FRaster));
    if (base.rectCount() >= wmf::kMaxClipRects) return;
    FState.Clip = base.subtracted(box);
    Spend(FState.Clip->rectCount());
    ApplyClip();
  }

  void OffsetClip(int dx, int dy) {
    if (!FState.Clip) return;
    const auto pixels = [](qreal v) {
      return static_cast<int>(std::lround(std::clamp<qreal>(v, -1e8, 1e8)));
    };
    FState.Clip->translate(pixels(dx * ScaleX()), pixels(dy * ScaleY()));
    ApplyClip();
  }

  // Arc, pie and chord: the box and two radial points; the curve runs counterclockwise on the
  // raster from the start radial to the end radial, all of the ellipse when they coincide.
  void ArcShape(uint16_t function, const RecordParams& r) {
    const QRectF box = MapBox(r.S(7), r.S(6), r.S(5), r.S(4));
    const qreal rx = box.width() / 2, ry = box.height() / 2;
    if (rx <= 0 || ry <= 0) return;
    const QPointF centre = box.center();
    const auto angleOf = [&](const QPointF& p) {
      return std::atan2(-(p.y() - centre.y()) / ry, (p.x() - centre.x()) / rx) * 180 /
             std::numbers::pi;
    };
    const qreal start = angleOf(Map(r.S(3), r.S(2)));
    qreal span = angleOf(Map(r.S(1), r.S(0))) - start;
    if (span <= 0) span += 360;
    Spend(AreaCost(box));
    const int a = static_cast<int>(std::lround(start * 16)),
              s = static_cast<int>(std::lround(span * 16));
    UseTools(function != wmf::kArc);
    if (function == wmf::kArc)
      FPainter.drawArc(box, a, s);
    else if (function == wmf::kPie)
      FPainter.drawPie(box, a, s);
    else
      FPainter.drawChord(box, a, s);
  }

  void Poly(bool closed, const RecordParams& r) {
    const qsizetype count = r.U(0);
    if (count < 2 || !r.Has(1 + 2 * count)) return;
    QPolygonF points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) points << Map(r.S(1 + 2 * i), r.S(2 + 2 * i));
    Spend(closed ? AreaCost(points.boundingRect()) + static_cast<double>(count)
                 : StrokeCost(points));
    UseTools(closed);
    if (closed)
      FPainter.drawPolygon(points, FState.FillRule);
    else
      FPainter.drawPolyline(points);
  }

  void PolyPolygon(const RecordParams& r) {
    const qsizetype polygons = r.U(0);
    if (polygons == 0 || !r.Has(1 + polygons)) return;
    qsizetype total = 0;
    for (qsizetype i = 0; i < polygons; ++i) total += r.U(1 + i);
    qsizetype at = 1 + polygons;
    if (!r.Has(at + 2 * total)) return;
    QPainterPath path;
    path.setFillRule(FState.FillRule);
    for (qsizetype i = 0; i < polygons; ++i) {
      const qsizetype count = r.U(1 + i);
      QPolygonF points;
      points.reserve(count);
      for (qsizetype k = 0; k < count; ++k, at += 2) points << Map(r.S(at), r.S(at + 1));
      if (count < 2) continue;
      path.addPolygon(points);
      path.closeSubpath();
    }
    Spend(AreaCost(path.boundingRect()) + static_cast<double>(total));
    UseTools(true);
    FPainter.drawPath(path);
  }

  // A raster operation without a source bitmap: fills with the brush, black or white, or
  // inverts.
  void PatBlt(uint32_t rop, const QRectF& box) {
    QBrush fill;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
      case wmf::kPatCopy:
        fill = FState.Brush;
        break;
      case wmf::kPatInvert:
        fill = FState.Brush;
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
      case wmf::kDstInvert:
        fill = QBrush(Qt::black);
        mode = QPainter::RasterOp_NotDestination;
        break;
      case wmf::kBlackness:
        fill = QBrush(Qt::black);
        break;
      case wmf::kWhiteness:
        fill = QBrush(Qt::white);
        break;
      default:
        return;
    }
    if (fill.style() == Qt::NoBrush) return;
    Spend(AreaCost(box));
    FPainter.setCompositionMode(mode);
    FPainter.fillRect(box, fill);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  // Draws the source rectangle of a packed bitmap into the destination rectangle (logical),
  // mirrored where the two differ in direction. The source y of a bottom-up bitmap counts from
  // its bottom line.
  void Blit(uint32_t rop, bool paletteIndices, int srcX, int srcY, int srcW, int srcH, int dstX,
            int dstY, int dstW, int dstH, const RecordParams& r, qsizetype bitmapWord) {
    if (srcW == 0 || srcH == 0 || dstW == 0 || dstH == 0) return;
    const uchar* dib = r.From(bitmapWord);
    const qsizetype dibBytes = r.BytesFrom(bitmapWord);
    const QImage image = DecodeDib(dib, dibBytes, paletteIndices);
    if (image.isNull()) return;
    const bool topDown = S32(dib + 8) < 0;
    const qreal srcTop = topDown ? srcY : image.height() - srcY - srcH;
    const QRectF source = QRectF(srcX, srcTop, srcW, srcH).normalized() & QRectF(image.rect());
    if (source.isEmpty()) return;
    const QPointF d0 = Map(dstX, dstY), d1 = Map(dstX + dstW, dstY + dstH);
    Spend(static_cast<double>(image.width()) * image.height() +
          AreaCost(QRectF(d0, d1).normalized()));
    const qreal m11 = (d1.x() - d0.x()) / srcW, m22 = (d1.y() - d0.y()) / srcH;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
      case wmf::kSrcAnd:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
      case wmf::kSrcPaint:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
      case wmf::kSrcInvert:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
      case wmf::kNotSrcCopy:
        mode = QPainter::RasterOp_NotSource;
        break;
      default:
        break;  // copies, and operations this player does not combine
    }
    FPainter.setCompositionMode(mode);
    FPainter.setWorldTransform(
        QTransform(m11, 0, 0, m22, d0.x() - srcX * m11, d0.y() - srcTop * m22));
    FPainter.drawImage(source.topLeft(), image, source);
    FPainter.resetTransform();
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void TextOut(const RecordParams& r) {
    const qsizetype length = r.U(0);
    const qsizetype words = (length + 1) / 2;
    if (!r.Has(3 + words)) return;
    const QByteArray text(reinterpret_cast<const char*>(r.From(1)), length);
    DrawText(QPointF(r.S(2 + words), r.S(1 + words)), text, {}, 0, std::nullopt);
  }

  void ExtTextOut(const RecordParams& r) {
    const qsizetype length = r.S(2) > 0 ? r.S(2) : 0;
    const uint16_t options = r.U(3);
    qsizetype at = 4;
    std::optional<QRectF> box;
    if (options & (wmf::kTextOpaque | wmf::kTextClipped)) {
      if (!r.Has(at + 4)) return;
      box = QRectF(QPointF(r.S(at), r.S(at + 1)), QPointF(r.S(at + 2), r.S(at + 3)));
      at += 4;
    }
    const qsizetype words = (length + 1) / 2;
    if (!r.Has(at + words)) return;
    const QByteArray text(reinterpret_cast<const char*>(r.From(at)), length);
    at += words;
    std::vector<int> advances;
    if (r.Has(at + length)) {
      advances.reserve(length);
      for (qsizetype i = 0; i < length; ++i) advances.push_back(r.S(at + i));
    }
    DrawText(QPointF(r.S(1), r.S(0)), text, advances, options, box);
  }

  QFont CurrentFont(qreal& pixelHeight) const {
    const FontSpec& spec = FState.Font;
    QFont font;
    if (!spec.Face.isEmpty()) font.setFamilies({spec.Face});
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(spec.Weight == 0 ? 400 : spec.Weight, 100, 900)));
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.StrikeOut);
    // Negative heights are the character height, positive ones the cell height.
    pixelHeight = spec.Height == 0 ? 16 : std::abs(spec.Height * ScaleY());
    pixelHeight = std::clamp<qreal>(pixelHeight, 1, wmf::kMaxFontPixels);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelHeight))));
    if (spec.Height > 0) {
      const qreal cell = QFontMetricsF(font).height();
      if (cell > 0) {
        const qreal em =
            std::clamp<qreal>(pixelHeight * pixelHeight / cell, 1, wmf::kMaxFontPixels);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
      }
    }
    return font;
  }

  void DrawText(const QPointF& reference, const QByteArray& bytes, const std::vector<int>& advances,
                uint16_t options, const std::optional<QRectF>& box) {
    const bool updateCP = FState.TextAlign & wmf::kTextAlignUpdateCP;
    const QPointF at = Map(updateCP ? FState.Position : reference);
    if ((options & wmf::kTextOpaque) && box) {
      const QRectF opaque = MapBox(box->left(), box->top(), box->right(), box->bottom());
      Spend(AreaCost(opaque));
      FPainter.fillRect(opaque, FState.BkColor);
    }
    if (!FCanDrawText || bytes.isEmpty()) return;

    qreal pixelHeight = 0;
    const QFont font = CurrentFont(pixelHeight);
    const QFontMetricsF metrics(font);
    const QString text = QString::fromLatin1(bytes);
    std::vector<qreal> steps;
    qreal width = 0;
    if (!advances.empty()) {
      for (const int a : advances) steps.push_back(a * std::abs(ScaleX()));
      for (const qreal s : steps) width += s;
    } else {
      width = metrics.horizontalAdvance(text);
    }
    Spend(std::min(std::abs(width) * metrics.height(),
                   static_cast<double>(FRaster.width()) * FRaster.height()) +
          static_cast<double>(text.size()));
    qreal x = 0;
    switch (FState.TextAlign & wmf::kTextAlignHorizontal) {
      case wmf::kTextAlignRight:
        x = -width;
        break;
      case wmf::kTextAlignCenter:
        x = -width / 2;
        break;
      default:
        break;
    }
    qreal baseline = metrics.ascent();
    switch (FState.TextAlign & wmf::kTextAlignVertical) {
      case wmf::kTextAlignBaseline:
        baseline = 0;
        break;
      case wmf::kTextAlignBottom:
        baseline = -metrics.descent();
        break;
      default:
        break;
    }

    FPainter.save();
    if ((options & wmf::kTextClipped) && box)
      FPainter.setClipRect(MapBox(box->left(), box->top(), box->right(), box->bottom()),
                           Qt::IntersectClip);
    FPainter.translate(at);
    FPainter.rotate(-FState.Font.Escapement / 10.0);
    if (FState.OpaqueBackground)
      FPainter.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()),
                        FState.BkColor);
    FPainter.setBackgroundMode(Qt::TransparentMode);  // the box above is the background
    FPainter.setFont(font);
    FPainter.setPen(FState.TextColor);
    if (steps.empty()) {
      FPainter.drawText(QPointF(x, baseline), text);
    } else {
      for (qsizetype i = 0; i < text.size(); ++i) {
        FPainter.drawText(QPointF(x, baseline), QString(text[i]));
        x += steps[static_cast<size_t>(i)];
      }
    }
    FPainter.restore();

    if (updateCP && ScaleX() != 0) {
      const qreal logical = width / std::abs(ScaleX()) * (ScaleX() < 0 ? -1 : 1);
      switch (FState.TextAlign & wmf::kTextAlignHorizontal) {
        case wmf::kTextAlignRight:
          FState.Position.rx() -= logical;
          break;
        case wmf::kTextAlignCenter:
          break;
        default:
          FState.Position.rx() += logical;
          break;
      }
    }
  }

  // --- objects and saved states ---------------------------------------------------------------
  static GdiObject BrushObject(uint16_t style, const QColor& color, uint16_t hatch) {
    GdiObject o;
    o.Type = GdiObject::Kind::Brush;
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                  Qt::FDiagPattern, Qt::BDiagPattern,
                                                  Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style == 1)
      o.Brush = QBrush(Qt::NoBrush);
    else if (style == 2 && hatch < std::size(kHatches))
      o.Brush = QBrush(color, kHatches[hatch]);
    else
      o.Brush = QBrush(color);
    return o;
  }

  static GdiObject FontObject(const RecordParams& r) {
    GdiObject o;
    o.Type = GdiObject::Kind::Font;
    FontSpec& f = o.Font;
    f.Height = r.S(0);
    f.Escapement = r.S(2);
    f.Weight = r.S(4);
    f.Italic = (r.U(5) & 0xFF) != 0;
    f.Underline = (r.U(5) >> 8) != 0;
    f.StrikeOut = (r.U(6) & 0xFF) != 0;
    const qsizetype available = std::min<qsizetype>(32, r.BytesFrom(9));
    const char* face = reinterpret_cast<const char*>(r.From(9));
    qsizetype length = 0;
    while (length < available && face[length] != 0) ++length;
    f.Face = QString::fromLatin1(face, length);
    return o;
  }

  // A new object takes the lowest free slot, as the writer numbered it; a full table drops it.
  void AddObject(GdiObject&& object) {
    if (!FFreeSlots.empty()) {
      FObjects[FFreeSlots.top()] = std::move(object);
      FFreeSlots.pop();
    } else if (FObjects.size() < FObjectLimit) {
      FObjects.push_back(std::move(object));
    }
  }

  void DeleteObject(size_t index) {
    if (index >= FObjects.size() || FObjects[index].Type == GdiObject::Kind::Empty) return;
    FObjects[index] = GdiObject();
    FFreeSlots.push(index);
  }

  void SelectObject(size_t index) {
    if (index >= FObjects.size()) return;
    const GdiObject& o = FObjects[index];
    switch (o.Type) {
      case GdiObject::Kind::Pen:
        FState.Pen = o.Pen;
        break;
      case GdiObject::Kind::Brush:
        FState.Brush = o.Brush;
        break;
      case GdiObject::Kind::Font:
        FState.Font = o.Font;
        break;
      default:
        break;
    }
  }

  // Negative: that many states back; positive: the state saved as number n (1 is the first).
  void RestoreDC(int which) {
    const auto depth = static_cast<int64_t>(FSaved.size());
    const int64_t keep = which < 0 ? depth + which : which - 1;
    if (which == 0 || keep < 0 || keep >= depth) return;
    FState = FSaved[static_cast<size_t>(keep)];
    FSaved.resize(static_cast<size_t>(keep));
    ApplyClip();
  }
};

QImage RenderPlaceable(const QByteArray& bytes, int pixelsPerInch) {
  const PlaceableHeader header = ReadPlaceableHeader(bytes);
  const MetafileSize size = PlaceableMetafilePixelSize(
      header.Left, header.Top, header.Right, header.Bottom, header.UnitsPerInch, pixelsPerInch);
  CheckPictureSize(size.Width, size.Height);
  CheckCensus(TakeWmfCensus(BytesOf(bytes), bytes.size(), header.RecordsOffset), size);
  QImage image = WhiteRaster(size);
  QPainter painter(&image);
  WmfPlayer player(painter, image.size(), header, qGuiApp != nullptr);
  player.Play(BytesOf(bytes), bytes.size(), header.RecordsOffset);
  return image;
}

// Budget of the SVG text the converter makes of an enhanced metafile: a floor plus two bytes
// per raster pixel, so that with the renderer's document the memory stays within a few times
// the raster's own. A converted shape takes some 200 bytes.
constexpr uint64_t kMegabyte = 1024 * 1024;
constexpr uint64_t kSvgFloorBytes = 32 * kMegabyte;
constexpr uint64_t kSvgBytesPerPixel = 2;

uint64_t SvgBudget(const MetafileSize& size) {
  return kSvgFloorBytes + static_cast<uint64_t>(size.Width * size.Height) * kSvgBytesPerPixel;
}

// Slack after the copy handed to the converter: it reads fixed-size record structures without
// always checking them against the record size.
constexpr size_t kConverterSlack = 4096;

QImage RenderEnhanced(const QByteArray& bytes) {
  const EnhancedHeader header = ReadEnhancedHeader(bytes);
  const MetafileSize size =
      EnhancedMetafilePixelSize(header.Frame, header.DevicePixels, header.DeviceMillimetres);
  CheckPictureSize(size.Width, size.Height);
  const EnhancedRecords records = WalkEnhancedRecords(bytes);
  CheckCensus(records.Census, size);
  const qsizetype length = records.Length;

  std::vector<char> copy(static_cast<size_t>(length) + kConverterSlack, 0);
  std::memcpy(copy.data(), bytes.constData(), static_cast<size_t>(length));
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.svgDelimiter = true;
  options.emfplus = true;
  char* out = nullptr;
  size_t outLength = 0;
  int ok = 0;
  {
    // The open dialog's preview converts on a worker thread while Open may convert on the
    // window's; the converter is not known to keep no shared state, so one conversion runs at a
    // time.
    static std::mutex converter;
    const std::lock_guard<std::mutex> lock(converter);
    ok = emf2svg(copy.data(), static_cast<size_t>(length), &out, &outLength, &options);
  }
  const std::unique_ptr<char, decltype(&std::free)> svgText(out, &std::free);
  if (ok == 0 || out == nullptr || outLength == 0) ThrowInvalid();
  // The SVG renderer keeps several times the text's size as its document: a text past the
  // budget is refused before it is parsed.
  const uint64_t svgBudget = SvgBudget(size);
  if (outLength > svgBudget)
    throw EInvalidGraphic(
        QStringLiteral("Metafile is too complex to draw (%1 MB of converted drawing; at most %2 MB "
                       "for a %3 x %4 picture)")
            .arg((outLength + kMegabyte - 1) / kMegabyte)
            .arg(svgBudget / kMegabyte)
            .arg(size.Width)
            .arg(size.Height));
  // Embedded bitmaps are stretched by nearest pixel, as the platform's player does; smoothing
  // would invent colours between the picture's own.
  QByteArray svg(out, static_cast<qsizetype>(outLength));
  svg.replace("<svg ", "<svg image-rendering=\"optimizeSpeed\" ");
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) ThrowInvalid();

  // The converter draws in reference device pixels shifted so that the bounds start at 0,0;
  // the frame, turned into the same pixels, is what fills the raster.
  const auto devX = [&](int64_t v) {
    return static_cast<qreal>(static_cast<long double>(v) * header.DevicePixels.Width /
                              (header.DeviceMillimetres.Width * 100.0L));
  };
  const auto devY = [&](int64_t v) {
    return static_cast<qreal>(static_cast<long double>(v) * header.DevicePixels.Height /
                              (header.DeviceMillimetres.Height * 100.0L));
  };
  const qreal left = devX(header.Frame.Left), top = devY(header.Frame.Top);
  renderer.setViewBox(QRectF(left - header.Bounds.Left, top - header.Bounds.Top,
                             devX(header.Frame.Right) - left, devY(header.Frame.Bottom) - top));
  QImage image = WhiteRaster(size);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
  return image;
}

}  // namespace

MetafileSize PlaceableMetafilePixelSize(int left, int top, int right, int bottom, int unitsPerInch,
                                        int pixelsPerInch) {
  const long double units = unitsPerInch == 0 ? 96.0L : unitsPerInch;
  const int64_t width001mm = RoundHalfEven((static_cast<long double>(right) - left) * 2540 / units);
  const int64_t height001mm =
      RoundHalfEven((static_cast<long double>(bottom) - top) * 2540 / units);
  return {RoundHalfEven(static_cast<long double>(width001mm) * pixelsPerInch / 2540),
          RoundHalfEven(static_cast<long double>(height001mm) * pixelsPerInch / 2540)};
}

MetafileSize EnhancedMetafilePixelSize(const MetafileRect& frame,
                                       const MetafileSize& deviceSizePixels,
                                       const MetafileSize& deviceSizeMillimetres) {
  if (deviceSizeMillimetres.Width <= 0 || deviceSizeMillimetres.Height <= 0) return {};
  return {RoundHalfEven((static_cast<long double>(frame.Right) - frame.Left) *
                        deviceSizePixels.Width / (deviceSizeMillimetres.Width * 100.0L)),
          RoundHalfEven((static_cast<long double>(frame.Bottom) - frame.Top) *
                        deviceSizePixels.Height / (deviceSizeMillimetres.Height * 100.0L))};
}

MetafileSize MetafilePixelSize(const QByteArray& fileBytes, int pixelsPerInch) {
  if (DetectKind(fileBytes) == MetafileKind::Placeable) {
    const PlaceableHeader h = ReadPlaceableHeader(fileBytes);
    return PlaceableMetafilePixelSize(h.Left, h.Top, h.Right, h.Bottom, h.UnitsPerInch,
                                      pixelsPerInch);
  }
  const EnhancedHeader h = ReadEnhancedHeader(fileBytes);
  return EnhancedMetafilePixelSize(h.Frame, h.DevicePixels, h.DeviceMillimetres);
}

QImage RenderMetafile(const QByteArray& fileBytes, int pixelsPerInch) {
  if (DetectKind(fileBytes) == MetafileKind::Placeable)
    return RenderPlaceable(fileBytes, pixelsPerInch);
  return RenderEnhanced(fileBytes);
}
