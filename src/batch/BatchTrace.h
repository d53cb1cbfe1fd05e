#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "base/ProfileFile.h"
#include "batch/BatchCommandLine.h"
#include "calibration/CalibrationFile.h"
#include "calibration/Region.h"
#include "digitize/Tracer.h"
#include "output/DataFile.h"
#include "picture/FastDIB.h"

// The preferences a trace and its data file read from the settings file, as the preferences
// dialog takes them in: values limited to its fields' ranges, a list index it does not hold
// leaving the list without a selection.
struct TTracePreferences {
  int LineSensitivity = 50;
  int ColorSensitivity = 50;
  bool SubPixel = false;
  bool SortedByX = true;
  TDataFilePreferences DataFile;
};
TTracePreferences ReadTracePreferences(const TProfileFile& settings);

// The settings file the window of this account reads, without creating anything.
QString UserSettingsFile(const QString& configFolder);

// A trace of the whole picture shown stretched over the plot (the window's fit mode), with a
// calibration loaded: the axes span the calibration's extent, a Scale Units step spreads over the
// picture's width, and a region maps to picture pixels as if every plot pixel showed one picture
// pixel.
struct TBatchTracePlan {
  TTraceOptions Options;
  TScanRange Range;
};
TBatchTracePlan PlanBatchTrace(const TBatchRequest& request, const TCalibration& calibration,
                               const TTracePreferences& preferences, int width, int height);

// The file one picture's points go to: the output folder, the picture's name without its last
// extension, and ".dat" or ".csv".
QString BatchOutputPath(const TBatchRequest& request, const QString& picturePath);

// One picture through the whole chain: read and decode, the Picture tab's adjustments, the
// trace, the data file. Empty on success, else the reason nothing was written.
QString TraceOnePicture(const TBatchRequest& request, const TCalibration& calibration,
                        const TTracePreferences& preferences, const QString& picturePath);

struct TBatchFailure {
  QString Picture;
  QString Reason;
};

// Every picture of the request on up to `threads` threads at once (the pictures are taken in
// turn by whichever thread is free). onDone is called, from the calling thread's side under a
// lock, after each picture with the number finished so far. Failures come back in the
// pictures' order.
std::vector<TBatchFailure> RunBatch(const TBatchRequest& request, const TCalibration& calibration,
                                    const TTracePreferences& preferences, int threads,
                                    const std::function<void(int finished, const QString& picture,
                                                             const QString& failure)>& onDone);
