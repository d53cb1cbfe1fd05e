#include "picture/PicturePreview.h"

#include <QFileInfo>

#include "picture/PictureFormats.h"
#include "picture/formats/Pdf.h"

QImage DecodePreview(const QString& path, int maxSide) {
  const QByteArray bytes = ReadPictureFile(path, kMaxPreviewFileBytes);
  const QString extension = QFileInfo(path).suffix();
  // A PDF page is rendered no larger than the preview, not at the resolution File > Open uses.
  if (FindPictureDecoder(extension) == TPictureDecoder::Pdf)
    return TPdfDocument(bytes).RenderPreview(1, maxSide);
  const TDecodedPicture picture = DecodePicture(bytes, extension, 96);
  const QImage image = picture.Bitmap ? picture.Bitmap->ToImage() : picture.Rendered;
  return image.scaled(QSize(maxSide, maxSide), Qt::KeepAspectRatio, Qt::FastTransformation);
}
