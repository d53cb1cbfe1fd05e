/*
 * Turns a point series into data-file bytes. DataFileFormatFor chooses the decimal separator,
 * exponent text, field separator and precision from the file name and preferences.
 * FormatDataNumber renders each coordinate with FormatGeneral, then swaps in those choices.
 * FormatDataFile joins the points into CR LF lines in the local 8-bit encoding. WriteDataFile
 * chains these and, when writing fails, raises EAppError with the message FileErrorMessage gives
 * for the error code.
 */
#include "output/DataFile.h"

#include <algorithm>
#include <cerrno>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "base/WholeFile.h"

namespace {
// Clamping before rounding keeps the cast to int in range; e.g. 6.5 gives 6 (half to even) and
// 1e30 gives 1000.
int RoundedPrecision(long double precision) {
  // The preference is 1..18; anything wild still gives a defined count for FormatGeneral.
  return static_cast<int>(RoundHalfEven(std::clamp(precision, -1000.0L, 1000.0L)));
}

// Index 2 passes the user's text through as typed; an unknown index gives an empty operator.
QString ExponentOperator(const TDataFilePreferences& prefs) {
  switch (prefs.ExponentIndex) {
    case 0:
      return QStringLiteral("E");
    case 1:
      return QStringLiteral("*^");
    case 2:
      return prefs.CustomExponent;
    default:
      return QString();
  }
}

// Index 0 and any unknown index both give a single space.
QString FieldSeparator(const TDataFilePreferences& prefs) {
  switch (prefs.DelimiterIndex) {
    case 1:
      return QStringLiteral("\t");
    case 2:
      return prefs.CustomDelimiter;
    default:
      return QStringLiteral(" ");
  }
}
}  // namespace

// Only the first occurrence is replaced; an empty or absent from returns the text unchanged.
QString ReplaceFirst(const QString& text, const QString& from, const QString& to) {
  const qsizetype at = from.isEmpty() ? -1 : text.indexOf(from);
  if (at < 0) return text;
  QString result = text;
  result.replace(at, from.size(), to);
  return result;
}

// A dot before the last slash belongs to a directory, so "a.b/c" is not CSV while "x/DATA.CSV" is.
bool IsCsvFileName(const QString& fileName) {
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < slash) return false;
  return fileName.mid(dot).compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
}

TDataFileFormat DataFileFormatFor(const QString& fileName, const TDataFilePreferences& prefs) {
  const int precision = RoundedPrecision(prefs.Precision);
  // A CSV name ignores the separator and exponent preferences, keeping only the precision.
  if (IsCsvFileName(fileName))
    return {QStringLiteral("."), QStringLiteral("E"), QStringLiteral(","), precision};
  return {prefs.DecimalSeparator, ExponentOperator(prefs), FieldSeparator(prefs), precision};
}

QString FormatDataNumber(long double value, const TDataFileFormat& format) {
  QString text = FormatGeneral(value, format.Precision, 4);
  // With no separator chosen the regional one stays: dropping it would turn 0.5 into "05".
  const QString regional(DecimalSeparator());
  if (!format.DecimalSeparator.isEmpty() && format.DecimalSeparator != regional)
    text = ReplaceFirst(text, regional, format.DecimalSeparator);
  // FormatGeneral writes at most one exponent, so swapping the first E is enough.
  if (format.ExponentOperator != QLatin1String("E"))
    text = ReplaceFirst(text, QStringLiteral("E"), format.ExponentOperator);
  return text;
}

QByteArray FormatDataFile(const TPointSeries& series, const TDataFileFormat& format) {
  QString text;
  for (const TSeriesPoint& p : series.Points()) {
    text += FormatDataNumber(p.X, format);
    text += format.FieldSeparator;
    text += FormatDataNumber(p.Y, format);
    text += QLatin1String("\r\n");
  }
  return text.toLocal8Bit();
}

void WriteDataFile(const QString& path, const TPointSeries& series,
                   const TDataFilePreferences& prefs) {
  const QByteArray bytes = FormatDataFile(series, DataFileFormatFor(path, prefs));
  if (const auto failure = WriteWholeFile(path, bytes))
    throw EAppError(FileErrorMessage(failure->ErrorCode));
}

// Several errno values share each message, e.g. EROFS and EISDIR both give "File access denied";
// any unlisted code gives "I/O error" followed by its number.
QString FileErrorMessage(int errorCode) {
  switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("File not found");
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return QStringLiteral("File access denied");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return QStringLiteral("Disk full");
    default:
      return QStringLiteral("I/O error %1").arg(errorCode);
  }
}

// The first title line is used as it stands; with no lines the name is "Data".
QString ProposedDataFileName(const QStringList& titleLines) {
  return titleLines.isEmpty() ? QStringLiteral("Data") : titleLines.first();
}
