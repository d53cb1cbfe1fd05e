#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "output/PointList.h"

// The ".dat file format" preferences as the preferences dialog holds them at the moment of
// saving. An index of -1 means no item is selected.
struct TDataFilePreferences {
  QString DecimalSeparator = QStringLiteral(".");  // the selected item's text: "." or ","
  int ExponentIndex = 0;                           // "E", "*^", "Other"
  QString CustomExponent;                          // the text used with "Other"
  int DelimiterIndex = 1;                          // "Space", "Tabulation", "Other"
  QString CustomDelimiter;                         // the text used with "Other"
  long double Precision = 8;                       // significant digits, rounded when used
};

// The strings a data file's numbers and lines are made of.
struct TDataFileFormat {
  QString DecimalSeparator;  // replaces the regional one
  QString ExponentOperator;  // replaces the "E"
  QString FieldSeparator;    // between X and Y
  int Precision = 8;
};

inline const QString kDataFileFilter =
    QStringLiteral("Data file(*.dat)|*.dat|CSV file(*.csv)|*.csv");
inline const QString kDataFileDefaultExtension = QStringLiteral("dat");

// text with the first occurrence of from replaced by to; unchanged when from does not occur.
QString ReplaceFirst(const QString& text, const QString& from, const QString& to);

// True when the file name's extension is ".csv", compared without regard to case.
bool IsCsvFileName(const QString& fileName);

// The format for a file of that name: the fixed comma-separated one for ".csv" (".", "E", ","
// with the preferences' precision), the preferences' one for any other extension.
TDataFileFormat DataFileFormatFor(const QString& fileName, const TDataFilePreferences& prefs);

// One number as the data file writes it: FormatGeneral(value, P, 4), then the regional
// separator and the "E" replaced once each.
QString FormatDataNumber(long double value, const TDataFileFormat& format);

// The whole file: one "X<F>Y" line per point in series order, each ended by CR LF, in the
// system's 8-bit encoding. An empty series gives no bytes.
QByteArray FormatDataFile(const TPointSeries& series, const TDataFileFormat& format);

// Creates or replaces the file with the series' lines in the format its name calls for, whole or
// not at all (see WriteWholeFile). A failure throws EAppError with the run-time message for the
// system's error code (see FileErrorMessage): "Disk full" for a full disk; a file that already
// existed then keeps its old contents.
void WriteDataFile(const QString& path, const TPointSeries& series,
                   const TDataFilePreferences& prefs);

// The run-time message for a system error code met while creating, writing or closing a file.
QString FileErrorMessage(int errorCode);

// The name the save dialog proposes: the plot title's first line (a picture file's title is
// its name up to the first "."), or "Data" when the title has no line at all.
QString ProposedDataFileName(const QStringList& titleLines);
