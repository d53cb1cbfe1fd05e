#include "picture/PictureFormats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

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

namespace {

// Bytes read first, before the rest of a file: enough for every format's signature and fixed
// headers.
constexpr qsizetype kSignatureBytes = 4096;

uint32_t LittleEndian32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Whether the first bytes of a file could open a file of the decoder's format: the same test
// each decoder makes first. A file that fails it is refused without reading the rest.
bool HasPictureSignature(TPictureDecoder decoder, const QByteArray& head) {
  switch (decoder) {
    case TPictureDecoder::Metafile:
      return (head.size() >= 4 && LittleEndian32(head, 0) == 0x9AC6CDD7) ||
             (head.size() >= 44 && LittleEndian32(head, 0) == 1 &&
              LittleEndian32(head, 40) == 0x464D4520);
    case TPictureDecoder::Icon:
      return head.size() >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) &&
             head[3] == 0;
    case TPictureDecoder::Bitmap:
      return head.startsWith("BM");
    case TPictureDecoder::Jpeg:
      return head.startsWith("\xFF\xD8");
    case TPictureDecoder::Tiff:
      return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
             head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
    case TPictureDecoder::Pcx:
      return head.startsWith('\x0A');
    case TPictureDecoder::Gif:
      return head.startsWith("GIF");
    case TPictureDecoder::Png:
      return head.startsWith("\x89PNG\r\n\x1A\n");
  }
  return false;
}

// A file descriptor closed when it goes out of scope.
class TFileHandle {
 public:
  explicit TFileHandle(int fd) : FFd(fd) {}
  ~TFileHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Appends up to `count` bytes from the file; fewer only at the file's end. Reads into the room
// already reserved first, so that a file of the expected size is never copied.
void ReadInto(QByteArray& bytes, int fd, qint64 count, const QString& path) {
  constexpr qint64 kChunk = qint64{1} << 20;
  while (count > 0) {
    const qsizetype before = bytes.size();
    const qint64 room = bytes.capacity() - before;
    const qint64 chunk = std::min(count, room > 0 ? std::min(room, kChunk) : kChunk);
    bytes.resize(before + static_cast<qsizetype>(chunk));
    const ssize_t got = ::read(fd, bytes.data() + before, static_cast<size_t>(chunk));
    const int error = errno;
    bytes.resize(before + std::max<qsizetype>(got, 0));
    if (got < 0 && error == EINTR) continue;
    if (got < 0)
      throw EAppError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, SystemError(error)));
    if (got == 0) return;
    count -= got;
  }
}

}  // namespace

QByteArray ReadPictureFile(const QString& path, qint64 maxBytes) {
  const QString extension = QFileInfo(path).suffix();
  // The extension decides before the file is touched, as an unknown one cannot be read anyway.
  const auto decoder = FindPictureDecoder(extension);
  if (!decoder)
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
  // Opened without waiting, so that a pipe named like a picture cannot block the caller; only a
  // regular file is read on: a pipe or a device (a link to /dev/zero) has no size to trust and
  // may never end.
  const TFileHandle file(
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Fd() < 0) {
    const int error = errno;
    throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemError(error)));
  }
  struct stat status {};
  if (::fstat(file.Fd(), &status) != 0 || !S_ISREG(status.st_mode))
    throw EAppError(QStringLiteral("Cannot open file \"%1\". It is not a regular file").arg(path));
  ::fcntl(file.Fd(), F_SETFL, ::fcntl(file.Fd(), F_GETFL) & ~O_NONBLOCK);
  if (status.st_size > maxBytes)
    throw EInvalidGraphic(
        QStringLiteral("Picture file is too large (%1 bytes)").arg(qint64{status.st_size}));

  // The signature first: a large file of another kind is refused after a few bytes. When the
  // signature does not match, the decoder refuses the first bytes with its own message.
  QByteArray bytes;
  ReadInto(bytes, file.Fd(), std::min<qint64>(kSignatureBytes, maxBytes + 1), path);
  if (bytes.size() == kSignatureBytes && !HasPictureSignature(*decoder, bytes))
    DecodePicture(bytes, extension, 96);
  // The size may have grown since it was taken, or a special regular file may report none:
  // never more than the limit is kept. One byte past the size tells the end.
  bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, maxBytes) + 1));
  ReadInto(bytes, file.Fd(), maxBytes + 1 - bytes.size(), path);
  if (bytes.size() > maxBytes)
    throw EInvalidGraphic(
        QStringLiteral("Picture file is too large (more than %1 bytes)").arg(maxBytes));
  return bytes;
}

TDecodedPicture LoadPictureFile(const QString& path, int pixelsPerInch) {
  const QByteArray bytes = ReadPictureFile(path, kMaxPictureFileBytes);
  return DecodePicture(bytes, QFileInfo(path).suffix(), pixelsPerInch);
}
