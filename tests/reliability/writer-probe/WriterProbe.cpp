// Runs one of the program's three file writers from the command line, so that tests can drive
// them from other processes and on file systems set up by a script:
//
//   vantrel_writer_probe settings FILE SECTION KEY VALUE     one settings write
//   vantrel_writer_probe settings-keys FILE SECTION PREFIX COUNT
//                                                            COUNT writes: PREFIX0=0, PREFIX1=1...
//   vantrel_writer_probe data FILE POINTS                    a data file of POINTS points
//   vantrel_writer_probe calibration FILE                    a calibration file
//
// Exit status 0 on success; 1 with the message the user would see on standard output; 2 for a
// wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AppError.h"
#include "base/ProfileFile.h"
#include "calibration/CalibrationFile.h"
#include "output/DataFile.h"

namespace {
int Usage() {
  std::fputs("usage: vantrel_writer_probe settings|settings-keys|data|calibration FILE ...\n",
             stderr);
  return 2;
}

void Run(int argc, char** argv) {
  const QString command = QString::fromLocal8Bit(argv[1]);
  const QString file = QString::fromLocal8Bit(argv[2]);
  if (command == QLatin1String("settings") && argc == 6) {
    TProfileFile(file).WriteString(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                                   QString::fromLocal8Bit(argv[5]));
  } else if (command == QLatin1String("settings-keys") && argc == 6) {
    TProfileFile ini(file);
    const QString section = QString::fromLocal8Bit(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    const int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i) ini.WriteInteger(section, prefix + QString::number(i), i);
  } else if (command == QLatin1String("data") && argc == 4) {
    TPointSeries series;
    series.SetSortedByX(false);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) series.Add(i * 0.25, i * 0.125 - 3, QString(), clBlue);
    WriteDataFile(file, series, TDataFilePreferences{});
  } else if (command == QLatin1String("calibration") && argc == 3) {
    WriteCalibrationFile(file, TCalibration{{-1.25L, 13.75L, -4, 12.5L}, 1, 0.5L});
  } else {
    std::exit(Usage());
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  try {
    Run(argc, argv);
  } catch (const EAppError& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  return 0;
}
