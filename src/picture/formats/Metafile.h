#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// A rectangle as metafile headers store it: edges, not origin and size.
struct MetafileRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct MetafileSize {
  int64_t Width = 0, Height = 0;
  friend bool operator==(const MetafileSize&, const MetafileSize&) = default;
};

// Raster size of a placeable Windows metafile whose bounding box is given in units of
// unitsPerInch (0 stands for 96), shown on a display of pixelsPerInch: the box becomes
// 0.01 mm (rounded), then pixels (rounded).
MetafileSize PlaceableMetafilePixelSize(int left, int top, int right, int bottom, int unitsPerInch,
                                        int pixelsPerInch);

// Raster size of an enhanced metafile: its frame (0.01 mm) scaled by its reference device's
// pixels per millimetre, each side rounded. A device without millimetres gives 0 x 0.
MetafileSize EnhancedMetafilePixelSize(const MetafileRect& frame,
                                       const MetafileSize& deviceSizePixels,
                                       const MetafileSize& deviceSizeMillimetres);

// The size RenderMetafile would give, from the header alone. Raises EInvalidGraphic
// "Metafile is not valid" for anything but a placeable Windows metafile or an enhanced one.
MetafileSize MetafilePixelSize(const QByteArray& fileBytes, int pixelsPerInch = 96);

// Plays a placeable Windows metafile or an enhanced metafile onto a white 32-bit raster of the
// size above. Raises EInvalidGraphic for an invalid file or a size past the picture budget.
// Text is drawn only while a QGuiApplication exists.
QImage RenderMetafile(const QByteArray& fileBytes, int pixelsPerInch = 96);
