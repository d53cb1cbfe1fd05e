#include "calibration/CalibrationFile.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "base/WholeFile.h"
#include "calibration/AxisRange.h"

QString FormatCalibrationNumber(long double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // to_chars does not follow the C locale, which the toolkit may have set from the system.
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific,
                    14)
          .ptr;  // d.dddddddddddddde+x
  const char* mark = static_cast<const char*>(std::memchr(digits, 'e', end - digits));
  // to_chars does not end its text with a zero.
  int exponent = 0;
  std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
  QString text;
  text.reserve(23);
  text += value < 0 ? QLatin1Char('-') : QLatin1Char(' ');
  text += QLatin1String(digits, mark - digits);
  text += QLatin1Char('E');
  text += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
  text += QString::number(std::abs(exponent)).rightJustified(4, QLatin1Char('0'));
  return text;
}

QByteArray FormatCalibration(const TCalibration& c) {
  const std::pair<const char*, long double> lines[] = {
      {"Xmin=", c.Extent.XMin}, {"Xmax=", c.Extent.XMax}, {"Xincr=", c.XIncrement},
      {"Ymin=", c.Extent.YMin}, {"Ymax=", c.Extent.YMax}, {"Yincr=", c.YIncrement},
  };
  QByteArray text = kCalibrationHeader.toLatin1() + "\r\n";
  for (const auto& [name, value] : lines)
    text += name + FormatCalibrationNumber(value).toLatin1() + "\r\n";
  if (c.LogX) text += "Xlog=1\r\n";
  if (c.LogY) text += "Ylog=1\r\n";
  return text;
}

namespace {
// Lines ended by CR LF, CR or LF, as 8-bit text.
QStringList SplitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.append(QString::fromLatin1(bytes.constData() + start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size())
    lines.append(QString::fromLatin1(bytes.constData() + start, bytes.size() - start));
  return lines;
}

// The text after "=" of the first line whose text before its first "=" is name, in any letter
// case; nothing when there is none.
std::optional<QString> ValueOf(const QStringList& lines, const QString& name) {
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
    if (equals >= 0 && QStringView(lines[i]).left(equals).compare(name, Qt::CaseInsensitive) == 0)
      return lines[i].mid(equals + 1);
  }
  return std::nullopt;
}

// The number of the named line, refused with the line's name when it is missing, does not
// convert or lies beyond what the plot's 64-bit floats can hold.
long double NumberOf(const QStringList& lines, const QString& name) {
  const std::optional<QString> text = ValueOf(lines, name);
  if (!text) throw EAppError(kIncompleteCalibrationError.arg(name));
  long double value = 0;
  if (!TryReadNumber(*text, value))
    throw EConvertError(kWrongCalibrationLineError.arg(
        name, QStringLiteral("'%1' is not a valid floating point value").arg(*text)));
  if (!(std::fabs(value) <= std::numeric_limits<double>::max()))
    throw EConvertError(kWrongCalibrationLineError.arg(
        name, QStringLiteral("'%1' is out of the range of numbers").arg(text->trimmed())));
  return value;
}

bool StartsWithHeader(const QByteArray& bytes) {
  const QStringList lines = SplitLines(bytes.left(kCalibrationHeader.size() + 2));
  return !lines.isEmpty() && lines.first() == kCalibrationHeader;
}
}  // namespace

std::optional<TCalibration> ParseCalibration(const QByteArray& bytes) {
  if (bytes.isEmpty()) throw EAppError(kEmptyCalibrationError);
  QStringList lines = SplitLines(bytes);
  if (lines.first() != kCalibrationHeader) return std::nullopt;
  // The file always has "."; the number reader wants the regional separator.
  for (qsizetype i = 1; i < lines.size(); ++i)
    lines[i] = ReplaceChar(lines[i], QLatin1Char('.'), DecimalSeparator());
  TCalibration c;
  c.Extent.XMin = NumberOf(lines, QStringLiteral("Xmin"));
  c.Extent.XMax = NumberOf(lines, QStringLiteral("Xmax"));
  c.Extent.YMin = NumberOf(lines, QStringLiteral("Ymin"));
  c.Extent.YMax = NumberOf(lines, QStringLiteral("Ymax"));
  c.XIncrement = NumberOf(lines, QStringLiteral("Xincr"));
  c.YIncrement = NumberOf(lines, QStringLiteral("Yincr"));
  // The scale lines are optional: files without them (every file before them) are linear.
  for (const bool x : {true, false}) {
    const QString name = x ? QStringLiteral("Xlog") : QStringLiteral("Ylog");
    if (const std::optional<QString> text = ValueOf(lines, name)) {
      const QString flag = text->trimmed();
      if (flag != QLatin1String("0") && flag != QLatin1String("1"))
        throw EConvertError(kWrongCalibrationLineError.arg(
            name, QStringLiteral("'%1' is neither 0 nor 1").arg(*text)));
      (x ? c.LogX : c.LogY) = flag == QLatin1String("1");
    }
  }
  // A reversed or undrawable extent would mirror every traced point: the file is refused whole.
  for (const bool x : {true, false}) {
    const QString error = x ? AxisRangeError(c.Extent.XMin, c.Extent.XMax, c.LogX)
                            : AxisRangeError(c.Extent.YMin, c.Extent.YMax, c.LogY);
    if (!error.isEmpty())
      throw EAppError(
          kCalibrationRangeError.arg(x ? QStringLiteral("X") : QStringLiteral("Y"), error));
  }
  return c;
}

void WriteCalibrationFile(const QString& path, const TCalibration& calibration) {
  const auto failure = WriteWholeFile(path, FormatCalibration(calibration));
  if (!failure) return;
  const QString reason = qt_error_string(failure->ErrorCode);
  if (failure->WhileOpening)
    throw EAppError(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), reason));
  throw EAppError(reason);
}

std::optional<TCalibration> ReadCalibrationFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EAppError(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
  const QByteArray bytes = file.read(kMaxCalibrationBytes + 1);
  if (file.error() != QFileDevice::NoError) throw EAppError(file.errorString());
  if (bytes.size() > kMaxCalibrationBytes) {
    // A file of another kind is ignored whatever its size, as a small one is.
    if (!StartsWithHeader(bytes)) return std::nullopt;
    throw EAppError(kLargeCalibrationError);
  }
  return ParseCalibration(bytes);
}

QString SuggestCalibrationName(const QStringList& titleLines) {
  if (titleLines.size() == 1 && titleLines.first().isEmpty()) return QStringLiteral("noname");
  QStringList parts;
  for (const QString& line : titleLines) {
    const bool quote = std::any_of(line.begin(), line.end(), [](QChar ch) {
      return ch.unicode() <= ' ' || ch == QLatin1Char(',') || ch == QLatin1Char('"');
    });
    if (!quote) {
      parts.append(line);
      continue;
    }
    QString quoted = line;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    parts.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
  }
  return parts.join(QLatin1Char(','));
}

QString ReplaceChar(const QString& text, QChar from, QChar to) {
  QString result = text;
  result.replace(from, to);
  return result;
}
