#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "plot/PlotGeometry.h"

// What a calibration file holds: the data values at the picture's edges and the two tick
// increments.
struct TCalibration {
  TExtent Extent;
  long double XIncrement = 0, YIncrement = 0;
  // Logarithmic axes: kept in two lines after the seven, written only when set, so that a
  // calibration with linear axes has exactly the seven lines (and a file without them is linear).
  bool LogX = false, LogY = false;
};

inline const QString kCalibrationHeader = QStringLiteral("Digitizer v0.4");
inline const QString kCalibrationFilter = QStringLiteral("Axes Calibration File (*.cal)");
inline const QString kEmptyCalibrationError = QStringLiteral("The calibration file is empty");
inline const QString kLargeCalibrationError = QStringLiteral("The calibration file is too large");
// %1 the line's name as the file writes it ("Ymax").
inline const QString kIncompleteCalibrationError =
    QStringLiteral("The calibration file is incomplete: no line %1");
// %1 the line's name, %2 what is wrong with its value.
inline const QString kWrongCalibrationLineError =
    QStringLiteral("The calibration file has a wrong line %1: %2");
// %1 "X" or "Y", %2 the axis range's problem.
inline const QString kCalibrationRangeError =
    QStringLiteral("The calibration file's %1 range cannot be used: %2");

// Files past this size are refused: a real one is about 200 bytes.
constexpr qint64 kMaxCalibrationBytes = 1 << 20;

// The 23-character number of the file, whatever the regional separator: sign or blank, one
// digit, ".", 14 digits, "E", signed four-digit exponent; 15 significant digits.
QString FormatCalibrationNumber(long double value);

// The seven lines of the file, each ended by CR LF, then "Xlog=1" and "Ylog=1" for logarithmic
// axes.
QByteArray FormatCalibration(const TCalibration& calibration);

// The values of a file's contents. Nothing when the first line is not the header exactly (the
// file is ignored); EAppError for an empty file, a missing line, a value that does not convert
// under the regional separator or lies past the 64-bit float range, and an extent an axis cannot
// take (not increasing, or undrawable): each message names the line or the axis. All or nothing.
std::optional<TCalibration> ParseCalibration(const QByteArray& bytes);

// Creates or replaces the file as a whole (see WriteWholeFile); EAppError with the system's text
// on failure ("Cannot create file ..." when it cannot even be created), and the old file, if any,
// stays as it was.
void WriteCalibrationFile(const QString& path, const TCalibration& calibration);

// Reads and parses the file, as ParseCalibration; EAppError when it cannot be read or is larger
// than kMaxCalibrationBytes.
std::optional<TCalibration> ReadCalibrationFile(const QString& path);

// The file name to suggest for a plot title: its lines joined by commas, a line with a blank,
// a control character, a comma or a double quote quoted (inner quotes doubled); "noname" for a
// title that is one empty line.
QString SuggestCalibrationName(const QStringList& titleLines);

// text with every occurrence of from replaced by to.
QString ReplaceChar(const QString& text, QChar from, QChar to);
