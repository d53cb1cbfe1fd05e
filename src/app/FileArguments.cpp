/*
 * Classifies paths by extension and turns a command line into an action: parse errors, help and
 * version each return their text at once, otherwise the positional files are sorted into a picture
 * and a calibration, with --calibration overriding any .cal among them.
 */
#include "app/FileArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "picture/PictureFormats.h"

bool IsPictureFile(const QString& path) {
  const QString extension = QFileInfo(path).suffix();
  // An empty suffix is rejected before the decoder lookup.
  return !extension.isEmpty() && FindPictureDecoder(extension).has_value();
}

bool IsCalibrationFile(const QString& path) {
  return QFileInfo(path).suffix().compare(QLatin1String("cal"), Qt::CaseInsensitive) == 0;
}

TFileChoice ChooseFiles(const QStringList& paths) {
  TFileChoice choice;
  for (const QString& path : paths) {
    // Each slot keeps its first match, so later pictures or calibrations in the list are ignored.
    if (choice.Picture.isEmpty() && IsPictureFile(path)) choice.Picture = path;
    if (choice.Calibration.isEmpty() && IsCalibrationFile(path)) choice.Calibration = path;
  }
  return choice;
}

TCommandLine ParseCommandLine(const QStringList& arguments, const QString& version) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Telvara Vantrel: digitizes the curves of a chart picture."));
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption calibrationOption(QStringLiteral("calibration"),
                                             QStringLiteral("Loads the calibration file FILE.cal."),
                                             QStringLiteral("FILE.cal"));
  parser.addOption(calibrationOption);
  parser.addPositionalArgument(
      QStringLiteral("PICTURE"),
      QStringLiteral("Opens the picture file (bmp, dib, rle, jpg, jpeg, jpe, jfif, png, gif, "
                     "tif, tiff, fax, pcx, pcc, scr, wmf, emf, ico)."),
      QStringLiteral("[PICTURE]"));

  TCommandLine result;
  // Unknown options, or --calibration without its value, end here with Qt's error text.
  if (!parser.parse(arguments)) {
    result.Action = TCommandLine::TAction::Fail;
    result.Text = parser.errorText();
    return result;
  }
  // --help-all would add Qt's own options, which this program leaves to Qt: the same help.
  if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
    result.Action = TCommandLine::TAction::ShowHelp;
    result.Text = parser.helpText();
    return result;
  }
  if (parser.isSet(versionOption)) {
    result.Action = TCommandLine::TAction::ShowVersion;
    result.Text = QStringLiteral("Telvara Vantrel %1\n").arg(version);
    return result;
  }
  const QStringList files = parser.positionalArguments();
  result.Files = ChooseFiles(files);
  // Fallback example: for [notes.txt, a.cal] no picture matched, so notes.txt becomes the picture
  // and opening it later reports the failure.
  if (result.Files.Picture.isEmpty()) {
    for (const QString& file : files)
      if (!IsCalibrationFile(file)) {
        result.Files.Picture = file;
        break;
      }
  }
  // Applied after the positional files, so --calibration x.cal wins over an a.cal listed among
  // them.
  if (parser.isSet(calibrationOption)) result.Files.Calibration = parser.value(calibrationOption);
  return result;
}
