#pragma once

#include <QString>
#include <QStringList>

// Files handed to the program from outside its dialogs: on the command line or dropped on the
// main window. Both take the first picture and the first calibration file they are given.
struct TFileChoice {
  QString Picture;      // empty when none
  QString Calibration;  // empty when none
};

// True for a path whose extension is one of the picture file formats (any case).
bool IsPictureFile(const QString& path);
// True for a path with the calibration file extension ".cal" (any case).
bool IsCalibrationFile(const QString& path);

// The first picture and the first calibration file among paths, in their order; files of any
// other kind are passed over.
TFileChoice ChooseFiles(const QStringList& paths);

// vantrel [PICTURE] [--calibration FILE.cal], --help, --version.
struct TCommandLine {
  enum class TAction { Run, ShowHelp, ShowVersion, Fail };
  TAction Action = TAction::Run;
  // The help or version text to print, or the error for a command line that does not parse.
  QString Text;
  TFileChoice Files;
};

// Reads the arguments (the program's name first). Several files may be given, as a desktop
// passes them: the first picture opens, and a ".cal" among them is the calibration unless
// --calibration names one. When no file is of a picture format the first file that is not a
// calibration is still the picture, so that opening it reports why it cannot be opened.
TCommandLine ParseCommandLine(const QStringList& arguments, const QString& version);
