#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "base/ColorText.h"
#include "picture/Adjustments.h"

// What vantrel-trace is asked to do: trace each picture with one calibration and write one data
// file per picture.
struct TBatchRequest {
  QString Calibration;     // the .cal file
  bool ByColor = false;    // --method color (else brightness)
  TColor LineColor = clWhite;
  // --step S (whole pixels) or --points N (resampled to N points in Scale Units); neither: a
  // step of one pixel.
  int StepPixels = 1;
  int Points = 0;  // 0: no resampling
  bool HasRegion = false;
  long double RegionXMin = 0, RegionYMin = 0, RegionXMax = 0, RegionYMax = 0;  // data values
  TAdjustments Adjustments;  // the Picture tab's settings
  bool SubPixel = false;
  QString Format = QStringLiteral("dat");  // "dat" or "csv"
  QString SettingsFile;                     // empty: the user's settings file
  QString OutputFolder;
  int Threads = 0;  // 0: every core
  QStringList Pictures;
};

struct TBatchCommandLine {
  enum class TAction { Run, ShowHelp, ShowVersion, Fail };
  TAction Action = TAction::Run;
  QString Text;  // help, version or the reason the command line is refused
  TBatchRequest Request;
};

// Reads vantrel-trace's arguments (the program's name first):
//   vantrel-trace --calibration C.cal [--method brightness|color --color RRGGBB]
//     [--step S | --points N] [--region x0,y0,x1,y1] [--negative] [--brightness B] ...
//     [--format dat|csv] [--settings FILE] [--threads N] -o OUTDIR PICTURE...
TBatchCommandLine ParseBatchCommandLine(const QStringList& arguments, const QString& version);
