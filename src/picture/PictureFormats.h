#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "picture/FastDIB.h"

enum class TPictureDecoder { Metafile, Icon, Bitmap, Jpeg, Tiff, Pcx, Gif, Png };

struct TPictureFormat {
  QString Extension;  // without the dot, lower case
  QString Description;
  TPictureDecoder Decoder;
};

// The picture file formats in registration order. Later entries shadow earlier ones with the
// same extension.
const std::vector<TPictureFormat>& PictureFormats();

// The decoder for an extension (without the dot, any case), searching from the most recently
// registered entry backwards.
std::optional<TPictureDecoder> FindPictureDecoder(const QString& extension);

// The open dialog's filter: "All (patterns)|patterns|" then one "Description (*.ext)|*.ext"
// pair per entry, from the last registered to the first.
QString PictureFileFilter();

// A decoded picture file: a device-independent raster for the raster formats, or a rendered
// image (white background, device-dependent) for metafiles.
struct TDecodedPicture {
  std::unique_ptr<TFastDIB> Bitmap;
  QImage Rendered;
};

// Picture files past this size are not read: no decoder accepts a picture that large.
constexpr qint64 kMaxPictureFileBytes = qint64{2} * 1024 * 1024 * 1024;

// Reads a picture file for the decoder its extension names. Raises "Unknown picture file
// extension (.%s)" before touching the file, refuses what is not a regular file (a pipe, a
// device) without waiting on it, refuses files past maxBytes without reading more than
// maxBytes + 1 bytes, and refuses a file whose first bytes are not its format's signature with
// the decoder's own message before reading the rest.
QByteArray ReadPictureFile(const QString& path, qint64 maxBytes);

// Reads and decodes a picture file by its extension. Raises "Unknown picture file extension
// (.%s)" for an extension not in the list, and the decoder's message for a file it rejects.
// Nothing is returned unless the whole picture decoded.
TDecodedPicture LoadPictureFile(const QString& path, int pixelsPerInch);

// The same from bytes already read, for a file of the given extension.
TDecodedPicture DecodePicture(const QByteArray& bytes, const QString& extension, int pixelsPerInch);
