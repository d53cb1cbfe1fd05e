#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "base/AppError.h"
#include "picture/formats/Tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto picture = DecodeTiff(bytes);
    // Touch the first and last rows so a wrong row table shows up under the sanitizer.
    volatile uint8_t sink = picture->Rows[0][0] ^ picture->Rows[picture->RowCount - 1][0];
    (void)sink;
  } catch (const EAppError&) {
  }
  return 0;
}
