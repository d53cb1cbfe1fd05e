/*
 * Decodes pictures for the open dialog's preview and keeps the latest full decode, with a stamp of
 * its file, in one mutex-guarded process-wide slot that File > Open can take instead of decoding
 * again. A generation counter orders the two sides: a decode stores its result only if no take or
 * forget has advanced the counter since it began, and both of those empty the slot.
 */
#include "picture/PicturePreview.h"

#include <QDateTime>
#include <QFileInfo>
#include <mutex>

#include "picture/PictureFormats.h"
#include "picture/formats/Jpeg.h"
#include "picture/formats/Pdf.h"

namespace {

// Decodes for the preview use this resolution; TakePreviewPicture hands over a kept picture only
// to a caller asking for the same one.
constexpr int kPreviewPixelsPerInch = 96;

// Which file a kept picture came from: a file changed since is decoded again.
struct TFileStamp {
  QString Path;
  qint64 Size = -1;
  QDateTime Changed;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

TFileStamp StampOf(const QString& path) {
  const QFileInfo file(path);
  return {file.absoluteFilePath(), file.size(), file.lastModified()};
}

struct TKeptPicture {
  std::mutex Lock;
  uint64_t Generation = 0;  // moves on when what is kept is taken or forgotten
  std::optional<TFileStamp> Stamp;
  TDecodedPicture Picture;
};

TKeptPicture& Kept() {
  static TKeptPicture kept;
  return kept;
}

bool IsJpegExtension(const QString& extension) {
  const QString e = extension.toLower();
  return e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("jpe") ||
         e == QLatin1String("jfif");
}

}  // namespace

QImage DecodePreview(const QString& path, int maxSide) {
  const QString extension = QFileInfo(path).suffix();
  const QSize box(maxSide, maxSide);
  if (IsJpegExtension(extension)) {
    // Unknown extensions and signatures are refused by the reader as for Open.
    const QByteArray bytes = ReadPictureFile(path, kMaxPreviewFileBytes);
    const std::unique_ptr<TFastDIB> reduced = DecodeJpegReduced(bytes, maxSide);
    return reduced->ToImage().scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
  }
  uint64_t generation = 0;
  {
    TKeptPicture& kept = Kept();
    const std::lock_guard lock(kept.Lock);
    generation = kept.Generation;
  }
  // Stamped before reading and again after decoding: a file changed in between may not match what
  // was decoded, so its picture is not kept.
  const TFileStamp before = StampOf(path);
  const QByteArray bytes = ReadPictureFile(path, kMaxPreviewFileBytes);
  // A PDF page is rendered no larger than the preview, not at the resolution File > Open uses.
  if (FindPictureDecoder(extension) == TPictureDecoder::Pdf)
    return TPdfDocument(bytes).RenderPreview(1, maxSide);
  TDecodedPicture picture = DecodePicture(bytes, extension, kPreviewPixelsPerInch);
  const QImage image = (picture.Bitmap ? picture.Bitmap->ToImage() : picture.Rendered)
                           .scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
  if (StampOf(path) == before) {
    TKeptPicture& kept = Kept();
    const std::lock_guard lock(kept.Lock);
    // A take or forget since the generation was read means this older decode is dropped.
    if (kept.Generation == generation) {
      kept.Stamp = before;
      kept.Picture = std::move(picture);
    }
  }
  return image;
}

std::optional<TDecodedPicture> TakePreviewPicture(const QString& path, int pixelsPerInch) {
  TKeptPicture& kept = Kept();
  const std::lock_guard lock(kept.Lock);
  ++kept.Generation;
  std::optional<TDecodedPicture> taken;
  // Refused for any format when the pixels per inch differ, not only for metafiles.
  if (kept.Stamp && *kept.Stamp == StampOf(path) && pixelsPerInch == kPreviewPixelsPerInch)
    taken = std::move(kept.Picture);
  kept.Stamp.reset();
  kept.Picture = {};
  return taken;
}

void ForgetPreviewPicture() {
  TKeptPicture& kept = Kept();
  const std::lock_guard lock(kept.Lock);
  ++kept.Generation;
  kept.Stamp.reset();
  kept.Picture = {};
}
