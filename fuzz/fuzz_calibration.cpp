/*
 * Fuzzes the calibration parser: any input that parses must also format back without throwing,
 * while a rejection raised as EAppError counts as normal.
 */
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "base/AppError.h"
#include "calibration/CalibrationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Wraps the fuzzer's buffer without copying; it stays valid for the whole call.
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    if (const auto calibration = ParseCalibration(bytes)) {
      // A parsed calibration writes back without failing.
      volatile qsizetype sink = FormatCalibration(*calibration).size();
      (void)sink;
    }
  } catch (const EAppError&) {
  }
  return 0;
}
