// PDF documents through the page renderer. Run from the project root, e.g.
//   LSAN_OPTIONS=suppressions=fuzz/lsan.supp build/fuzz/fuzz/fuzz_pdf /tmp/pdf fuzz/seeds/pdf
//     tests/fixtures/pdf -max_total_time=180 -rss_limit_mb=2048 -timeout=20
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/AppError.h"
#include "picture/formats/Pdf.h"

namespace {
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(Quiet);
  static int argc = 1;
  static char name[] = "fuzz_pdf";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!HasPdfSignature(bytes)) return 0;
  try {
    const TPdfDocument document(bytes);
    // A few pages at the lowest resolution, each drawing stopped after a second, as a user's
    // Cancel would stop it; then the preview's way.
    for (int page = 1; page <= std::min(document.PageCount(), 3); ++page) {
      try {
        const QImage image = document.RenderPage(page, kMinPdfDotsPerInch, DrawForAtMost(1.0));
        if (!image.isNull()) {
          volatile QRgb sink =
              image.pixel(0, 0) ^ image.pixel(image.width() - 1, image.height() - 1);
          (void)sink;
        }
      } catch (const EAppError&) {
      }
    }
    document.RenderPreview(1, 64);
  } catch (const EAppError&) {
  }
  return 0;
}
