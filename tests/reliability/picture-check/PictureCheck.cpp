// A command-line driver for the reliability checks of picture decoding.
//
//   vantrel_picture_check write KIND PATH   writes a decoding bomb (wmf, emf, emf-svg, jpeg)
//   vantrel_picture_check open PATH         opens PATH as File > Open does
//   vantrel_picture_check preview PATH      decodes PATH as the open dialog's preview does
//
// "open" and "preview" print "decoded WxH" and exit 0, or print the refusal's message and exit 1;
// anything else (a crash, a hang stopped by the caller, memory running out) is a fault.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/AppError.h"
#include "picture/PictureBombs.h"
#include "picture/PictureFormats.h"
#include "picture/PicturePreview.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vantrel_picture_check write wmf|emf|emf-svg|jpeg PATH\n"
               "       vantrel_picture_check open|preview PATH\n");
  return 2;
}

// The bombs of the reliability script: each is small on disk and was once minutes of work and
// gigabytes of memory to decode.
int WriteBomb(const char* kind, const char* path) {
  QByteArray bytes;
  if (std::strcmp(kind, "wmf") == 0)
    bytes = bombs::WmfOfManyRecords(3'000'000);
  else if (std::strcmp(kind, "emf") == 0)
    bytes = bombs::EmfOfManyRecords(32 * 1024 * 1024 / 24);
  else if (std::strcmp(kind, "emf-svg") == 0)  // within the record budget of its frame
    bytes = bombs::EmfOfManyRecords(300'000, 2000, 2000);
  else if (std::strcmp(kind, "jpeg") == 0)
    bytes = bombs::JpegRepeatingOneScan(4096, 2000);
  else
    return Usage();
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 2;
  }
  return 0;
}

int Report(const QImage& image) {
  std::printf("decoded %dx%d\n", image.width(), image.height());
  return 0;
}

int Open(const char* command, const char* path) {
  const QString file = QString::fromLocal8Bit(path);
  try {
    if (std::strcmp(command, "preview") == 0) {
      const QImage preview = DecodePreview(file, 176);
      if (preview.isNull()) {
        std::printf("no preview\n");
        return 1;
      }
      return Report(preview);
    }
    const TDecodedPicture picture = LoadPictureFile(file, 96);
    return Report(picture.Bitmap ? picture.Bitmap->ToImage() : picture.Rendered);
  } catch (const EAppError& e) {
    std::printf("%s\n", e.Message().toLocal8Bit().constData());
    return 1;
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return WriteBomb(argv[2], argv[3]);
  if (argc != 3 || (std::strcmp(argv[1], "open") != 0 && std::strcmp(argv[1], "preview") != 0))
    return Usage();
  // Metafile text needs a GUI application, as in the program itself; no window is shown.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  return Open(argv[1], argv[2]);
}
