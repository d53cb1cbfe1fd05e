// Placeable Windows metafiles through the record player. Run from the project root, e.g.
//   LSAN_OPTIONS=suppressions=fuzz/lsan.supp build-fuzz/fuzz/fuzz_wmf /tmp/wmf fuzz/seeds/wmf
//     tests/corpus/metafile -max_total_time=60 -rss_limit_mb=2048
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "base/AppError.h"
#include "picture/formats/Metafile.h"

namespace {
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(Quiet);
  static int argc = 1;
  static char name[] = "fuzz_wmf";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // text drawing needs it for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xD7 || data[1] != 0xCD || data[2] != 0xC6 || data[3] != 0x9A)
    return 0;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    // Large rasters are valid but slow to fill; the records are explored on small ones.
    const MetafileSize s = MetafilePixelSize(bytes);
    if (s.Width <= 1024 && s.Height <= 1024) RenderMetafile(bytes);
  } catch (const EAppError&) {
  }
  return 0;
}
