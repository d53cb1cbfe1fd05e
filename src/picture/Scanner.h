#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "picture/ScannerThread.h"

// The scanner layer over SANE. Every call into the scanner interface runs on the scanner
// thread (ScannerThread.h), one conversation with the interface per call, started and ended
// there; the calling thread only waits, keeps its events running through the wait's progress
// function, and may ask a call to stop. Only the selected source, kept by the calling thread,
// outlives a call.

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

// A value given to a scanner option before the scan starts, by option name. A setting that
// names no option, or one that is inactive before any setting is applied, is refused; one
// that an earlier setting made inactive is passed over (it has no say in this scan).
struct TScanSetting {
  QString Name;
  QString Value;
  // A value kept from an earlier scan: passed over when the scanner no longer offers or
  // accepts it.
  bool Remembered = false;
};

struct TScanRequest {
  QString Source;                      // empty: the selected source, else the first one listed
  std::vector<TScanSetting> Settings;  // applied in this order (a mode before its depth)
  std::chrono::milliseconds TimeLimit = std::chrono::minutes(10);
  // How long a scanner that was asked to stop may take before it is left behind.
  std::chrono::milliseconds StopGrace = std::chrono::seconds(5);
};

// A scanner's settings as its dialog shows them, and the scanner they were read from.
struct TScanOptions {
  QString Source;
  std::vector<TScanOption> Options;
};

// What the scanner interface answered when asked in the background.
struct TScannerProbe {
  bool InterfaceStarts = false;
  std::vector<TScanSource> Sources;
};

// Whether this build carries the scanner interface at all.
bool ScannerSupportBuilt();

// Asks on the scanner thread whether the scanner interface starts and which scanners it lists,
// without waiting for the answer (listing can take seconds: network scanners are looked for).
// A scanner thread that is not responding answers at once that the interface does not start.
std::shared_future<TScannerProbe> ProbeScannerInBackground();
// Whether the scanner interface starts and lists at least one scanner, asked now.
bool ProbeScanner();
// False while the scanner thread is stuck in a call that was left behind.
bool ScannerResponding();

// The calls below wait on the calling thread (see TScanWait) and return nothing when the
// wait's progress function asked to stop. They raise EAppError when the interface cannot
// start or the time limit passes, EScannerNotResponding when a call was left behind.

// The scanners the interface lists now.
std::optional<std::vector<TScanSource>> ScanSources(const TScanWait& wait = {});

// The source the next acquisition uses when its request names none; empty until one is chosen.
// Kept by the calling thread.
QString SelectedScanSource();
void SelectScanSource(const QString& name);

// The active, settable options of a scanner (empty name: as for an acquisition) once the
// settings are applied, and the name of the scanner they belong to.
std::optional<TScanOptions> ScanOptions(const QString& source,
                                        const std::vector<TScanSetting>& settings = {},
                                        const TScanWait& wait = {});

// One picture from the scanner, or nothing when cancelled (by the progress function or at the
// scanner). The picture is device-dependent, top line first: Format_Mono (index 0 white,
// 1 black) for 1-bit gray, Format_Grayscale8 for 8- and 16-bit gray, Format_RGB888 for colour
// (one frame or three). EAppError with the scanner's reason on failure (busy, jammed, no
// documents, time limit passed...), EInvalidGraphic for data that cannot make a picture,
// EScannerNotResponding when the scanner did not stop within the request's grace.
std::optional<QImage> AcquireOne(const TScanRequest& request, const TScanProgressFn& progress = {});
