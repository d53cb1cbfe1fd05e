#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The scanner layer over SANE. Every call opens its own conversation with the scanner
// interface and closes it before returning; only the availability mark and the selected source
// outlive a call. Everything runs on the calling (user-interface) thread, except a watchdog
// that cancels a scan which outlives its time limit.

// A scanner (device) as the interface lists it; Name is what selects it.
struct TScanSource {
  QString Name;
  QString Vendor;
  QString Model;
  QString Type;
};

enum class TScanOptionKind { Bool, Int, Fixed, Text, Button };

// One setting the selected scanner offers, for the window side's scan dialog. Values travel as
// text with '.' as the decimal separator; Bool reads "1" or "0".
struct TScanOption {
  QString Name;
  QString Title;
  QString Description;
  TScanOptionKind Kind = TScanOptionKind::Int;
  QString Value;
  QStringList Choices;                // allowed values, when the scanner lists them
  double Min = 0, Max = 0, Step = 0;  // allowed range, when Max > Min (Step 0: any)
};

// A value given to a scanner option before the scan starts, by option name.
struct TScanSetting {
  QString Name;
  QString Value;
};

struct TScanProgress {
  int Frame = 0;               // 0-based; a three-pass colour scan has three
  int Frames = 1;              // frames expected so far
  int64_t Bytes = 0;           // bytes of this frame received
  int64_t ExpectedBytes = -1;  // bytes this frame announced; -1 for a hand scanner
};

// Called as data arrives; the window runs its events here. Returning false cancels the scan.
using TScanProgressFn = std::function<bool(const TScanProgress&)>;

struct TScanRequest {
  QString Source;                      // empty: the selected source, else the first one listed
  std::vector<TScanSetting> Settings;  // applied in this order (a mode before its depth)
  std::chrono::milliseconds TimeLimit = std::chrono::minutes(10);
};

// Whether this build carries the scanner interface at all.
bool ScannerSupportBuilt();

// Whether the scanner interface starts and lists at least one scanner. Asked of the interface
// once; later calls return that first answer.
bool ScannerPresent();
// The same question asked now.
bool ProbeScanner();

// The scanners the interface lists now. EAppError when the interface cannot start.
std::vector<TScanSource> ScanSources();

// The source the next acquisition uses when its request names none; empty until one is chosen.
QString SelectedScanSource();
void SelectScanSource(const QString& name);

// The active, settable options of a scanner (empty name: as for an acquisition).
std::vector<TScanOption> ScanOptions(const QString& source);

// One picture from the scanner, or nothing when cancelled (by the callback or at the
// scanner). The picture is device-dependent, top line first: Format_Mono (index 0 white,
// 1 black) for 1-bit gray, Format_Grayscale8 for 8- and 16-bit gray, Format_RGB888 for colour
// (one frame or three). EAppError with the scanner's reason on failure (busy, jammed, no
// documents, time limit passed...), EInvalidGraphic for data that cannot make a picture.
std::optional<QImage> AcquireOne(const TScanRequest& request, const TScanProgressFn& progress = {});
