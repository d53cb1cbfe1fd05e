/*
 * Fuzzes the PCX decoder: each decoded picture has two opposite corner pixels read, so bad row
 * storage faults under the sanitizer, while EAppError rejections count as normal.
 */
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "base/AppError.h"
#include "picture/formats/Pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto dib = DecodePcx(bytes);
    // Reading the corners proves the rows are in place.
    const int32_t right = dib->Width() - 1, top = dib->RowCount - 1;
    volatile uint8_t sink = dib->PixelAt(0, 0).Blue ^ dib->PixelAt(top, right).Red;
    (void)sink;
  } catch (const EAppError&) {
  }
  return 0;
}
