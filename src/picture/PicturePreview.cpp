#include "picture/PicturePreview.h"

#include <QFileInfo>

#include "picture/PictureFormats.h"

QImage DecodePreview(const QString& path, int maxSide) {
  const QByteArray bytes = ReadPictureFile(path, kMaxPreviewFileBytes);
  const TDecodedPicture picture = DecodePicture(bytes, QFileInfo(path).suffix(), 96);
  const QImage image = picture.Bitmap ? picture.Bitmap->ToImage() : picture.Rendered;
  return image.scaled(QSize(maxSide, maxSide), Qt::KeepAspectRatio, Qt::FastTransformation);
}
