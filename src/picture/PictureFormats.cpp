#include "picture/PictureFormats.h"

#include <QFile>
#include <QFileInfo>

#include "base/AppError.h"
#include "picture/formats/Bmp.h"
#include "picture/formats/Gif.h"
#include "picture/formats/Icon.h"
#include "picture/formats/Jpeg.h"
#include "picture/formats/Metafile.h"
#include "picture/formats/Pcx.h"
#include "picture/formats/Png.h"
#include "picture/formats/Tiff.h"

const std::vector<TPictureFormat>& PictureFormats() {
  using D = TPictureDecoder;
  static const std::vector<TPictureFormat> formats = {
      {"wmf", "Metafiles", D::Metafile},
      {"emf", "Enhanced Metafiles", D::Metafile},
      {"ico", "Icons", D::Icon},
      {"bmp", "Bitmaps", D::Bitmap},
      {"jpeg", "JPEG Image File", D::Jpeg},
      {"jpg", "JPEG Image File", D::Jpeg},
      {"bmp", "Windows bitmaps", D::Bitmap},
      {"ico", "Windows icons", D::Icon},
      {"wmf", "Windows metafiles", D::Metafile},
      {"emf", "Windows enhanced meta files", D::Metafile},
      {"jfif", "JFIF images", D::Jpeg},
      {"jpg", "JPG images", D::Jpeg},
      {"jpe", "JPE images", D::Jpeg},
      {"jpeg", "JPEG images", D::Jpeg},
      {"rle", "Run length encoded Windows bitmaps", D::Bitmap},
      {"dib", "Device independant Windows bitmaps", D::Bitmap},
      {"tiff", "Macintosh TIFF images", D::Tiff},
      {"tif", "PC TIF images", D::Tiff},
      {"fax", "GFI fax images", D::Tiff},
      {"pcx", "ZSoft Paintbrush images", D::Pcx},
      {"pcc", "ZSoft Paintbrush images", D::Pcx},
      {"scr", "Word 5.x screen capture images", D::Pcx},
      {"gif", "CompuServe images", D::Gif},
      {"png", "Portable network graphic images", D::Png},
  };
  return formats;
}

std::optional<TPictureDecoder> FindPictureDecoder(const QString& extension) {
  const auto& formats = PictureFormats();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (it->Extension.compare(extension, Qt::CaseInsensitive) == 0) return it->Decoder;
  return std::nullopt;
}

QString PictureFileFilter() {
  const auto& formats = PictureFormats();
  QStringList pairs, patterns;
  for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
    pairs << QStringLiteral("%1 (*.%2)|*.%2").arg(it->Description, it->Extension);
    patterns << QStringLiteral("*.%1").arg(it->Extension);
  }
  QString filter = pairs.join(QLatin1Char('|'));
  if (pairs.size() > 1) {
    const QString all = patterns.join(QLatin1Char(';'));
    filter = QStringLiteral("All (%1)|%1|%2").arg(all, filter);
  }
  return filter;
}

TDecodedPicture DecodePicture(const QByteArray& bytes, const QString& extension,
                              int pixelsPerInch) {
  const auto decoder = FindPictureDecoder(extension);
  if (!decoder)
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
  TDecodedPicture picture;
  switch (*decoder) {
    case TPictureDecoder::Metafile:
      picture.Rendered = RenderMetafile(bytes, pixelsPerInch);
      break;
    case TPictureDecoder::Icon:
      picture.Bitmap = DecodeIcon(bytes);
      break;
    case TPictureDecoder::Bitmap:
      picture.Bitmap = DecodeBmp(bytes);
      break;
    case TPictureDecoder::Jpeg:
      picture.Bitmap = DecodeJpeg(bytes);
      break;
    case TPictureDecoder::Tiff:
      picture.Bitmap = DecodeTiff(bytes);
      break;
    case TPictureDecoder::Pcx:
      picture.Bitmap = DecodePcx(bytes);
      break;
    case TPictureDecoder::Gif:
      picture.Bitmap = DecodeGif(bytes);
      break;
    case TPictureDecoder::Png:
      picture.Bitmap = DecodePng(bytes);
      break;
  }
  return picture;
}

TDecodedPicture LoadPictureFile(const QString& path, int pixelsPerInch) {
  const QString extension = QFileInfo(path).suffix();
  // The extension decides before the file is touched, as an unknown one cannot be read anyway.
  if (!FindPictureDecoder(extension))
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
  // Decoders refuse sizes past the picture budget; a file far beyond what such a picture could
  // take is not read into memory at all.
  constexpr qint64 kMaxFileBytes = qint64{2} * 1024 * 1024 * 1024;
  if (file.size() > kMaxFileBytes)
    throw EInvalidGraphic(QStringLiteral("Picture file is too large (%1 bytes)").arg(file.size()));
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size())
    throw EAppError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
  return DecodePicture(bytes, extension, pixelsPerInch);
}
