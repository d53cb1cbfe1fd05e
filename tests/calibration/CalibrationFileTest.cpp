/*
 * Checks the calibration text format and its files. FormatCalibrationNumber writes each value in
 * 23 characters, and FormatCalibration writes a header line and six name=value lines, which
 * ParseCalibration reads back in any order. A text without the exact header is ignored, with no
 * value and no error. A text with the header but a missing or bad line, or an unusable range,
 * throws EAppError, and the cases compare its message. ReadCalibrationFile and
 * WriteCalibrationFile add file access and a size cap, and SuggestCalibrationName builds a default
 * name from the title lines.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "calibration/CalibrationFile.h"

namespace {
// A 16-byte header, then six lines of 30 bytes each (31 for Xincr and Yincr), every number in the
// 23-character form.
const QByteArray kExample =
    "Digitizer v0.4\r\n"
    "Xmin=-1.25000000000000E+0000\r\n"
    "Xmax= 1.37500000000000E+0001\r\n"
    "Xincr= 1.00000000000000E+0000\r\n"
    "Ymin=-4.00000000000000E+0000\r\n"
    "Ymax= 1.26666666666667E+0001\r\n"
    "Yincr= 1.00000000000000E+0000\r\n";

// The calibration a 2-point binding of the example leaves: 12.666... in full precision.
TCalibration ExampleCalibration() {
  // The file keeps only 15 digits of YMax, so ExpectExample compares it within 1e-13.
  return TCalibration{{-1.25L, 13.75L, -4, 10 + 80.0L / 30}, 1, 1};
}

// The error text the call throws, or "" when it throws nothing.
QString ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EAppError& e) {
    // Only EAppError is caught; any other exception escapes and fails the case.
    return e.Message();
  }
  return QString();
}

void ExpectExample(const std::optional<TCalibration>& c, const char* name) {
  ASSERT_TRUE(c) << name;
  EXPECT_EQ(c->Extent.XMin, -1.25L) << name;
  EXPECT_EQ(c->Extent.XMax, 13.75L) << name;
  EXPECT_EQ(c->Extent.YMin, -4) << name;
  EXPECT_NEAR(static_cast<double>(c->Extent.YMax), 12.6666666666667, 1e-13) << name;
  EXPECT_EQ(c->XIncrement, 1) << name;
  EXPECT_EQ(c->YIncrement, 1) << name;
}
}  // namespace

TEST(CalibrationFile, NumbersAreTwentyThreeCharacters) {
  struct Case {
    const char* name;
    long double value;
    const char* want;
  };
  // Negative zero loses its sign, and the exponent here has a sign and four digits. Rounding to 15
  // digits can carry into the next power of ten, as 999999.9999999999 becomes 1E+0006, and values
  // past the double range still print.
  const Case cases[] = {
      {"ten", 10, " 1.00000000000000E+0001"},
      {"negative", -1.25L, "-1.25000000000000E+0000"},
      {"zero", 0, " 0.00000000000000E+0000"},
      {"negative zero", -0.0L, " 0.00000000000000E+0000"},
      {"small", 0.025L, " 2.50000000000000E-0002"},
      {"fifteen digits", 123456789012345678.0L, " 1.23456789012346E+0017"},
      {"rounds up a decade", 999999.9999999999L, " 1.00000000000000E+0006"},
      {"extended range", 1e1000L, " 1.00000000000000E+1000"},
      {"tiny", -3e-1000L, "-3.00000000000000E-1000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCalibrationNumber(c.value), c.want) << c.name;
    EXPECT_EQ(FormatCalibrationNumber(c.value).size(), 23) << c.name;
  }
}

TEST(CalibrationFile, WritesTheExampleByteForByteUnderEitherSeparator) {
  for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
    // Whichever separator the scope sets, the written bytes match kExample with its points, and
    // the text reads back under both.
    TSeparatorScope guard(separator);
    EXPECT_EQ(FormatCalibration(ExampleCalibration()), kExample) << separator.toLatin1();
    ExpectExample(ParseCalibration(kExample), separator == '.' ? "point" : "comma");
  }
}

TEST(CalibrationFile, ReadsAnyOrderCaseAndLineEnd) {
  struct Case {
    const char* name;
    QByteArray text;
  };
  // Names match in any case and order, unknown lines are skipped, the first line with a name wins,
  // and CR, LF or CR LF all end a line.
  const Case cases[] = {
      {"example", kExample},
      {"reordered, other case, extra lines",
       "Digitizer v0.4\r\nYINCR=1\r\n[notes]\r\nymax=12.6666666666667\r\nxMin=-1.25\r\n"
       "Xincr=1\r\nYmin=-4\r\nXmax=13.75\r\n"},
      {"first of a name wins",
       "Digitizer v0.4\nXmin=-1.25\nXmin=7\nXmax=13.75\nXincr=1\n"
       "Ymin=-4\nYmax=12.6666666666667\nYincr=1\nYincr=9"},
      {"blanks around numbers, no last line end",
       "Digitizer v0.4\rXmin=  -1.25 \rXmax=\t13.75\rXincr=1\rYmin=-4\rYmax=12.6666666666667\r"
       "Yincr=1 "},
  };
  for (const auto& c : cases) ExpectExample(ParseCalibration(c.text), c.name);
}

TEST(CalibrationFile, OtherFilesAreIgnoredAndBadOnesRefusedWhole) {
  struct Case {
    const char* name;
    QByteArray text;
    bool ignored;
    const char* error;  // "" when the file loads or is ignored
  };
  // kExample without its 16-byte header. Xmin's line is 30 bytes, so mid(29) keeps its final LF
  // and the rest, which leaves a blank line after a replaced Xmin line.
  const QByteArray body = kExample.mid(16);
  // The header must open the text exactly; anything else, even a byte order mark or a leading
  // blank line, is ignored, while an empty text is an error. Once the header matches, faults are
  // errors: a blank before "=" hides the name, and values beyond what a double holds are refused.
  const Case cases[] = {
      {"header in lower case", "digitizer v0.4\r\n" + body, true, ""},
      {"header with a trailing blank", "Digitizer v0.4 \r\n" + body, true, ""},
      {"header after a byte order mark",
       "\xEF\xBB\xBF"
       "Digitizer v0.4\r\n" +
           body,
       true, ""},
      {"blank first line", "\r\nDigitizer v0.4\r\n" + body, true, ""},
      {"binary junk", QByteArray("\x00\xFF\x13\x37\r\n\x01", 6), true, ""},
      {"empty", "", false, "The calibration file is empty"},
      {"bad number", "Digitizer v0.4\r\nXmin=abc\r\n" + body.mid(29), false,
       "The calibration file has a wrong line Xmin: 'abc' is not a valid floating point value"},
      {"missing line", kExample.left(kExample.size() - 31), false,
       "The calibration file is incomplete: no line Yincr"},
      {"missing first value line", "Digitizer v0.4\r\n" + body.mid(29), false,
       "The calibration file is incomplete: no line Xmin"},
      {"blank between name and =", "Digitizer v0.4\r\nXmin =1\r\n" + body.mid(29), false,
       "The calibration file is incomplete: no line Xmin"},
      {"thousands separator", "Digitizer v0.4\r\nXmin=1,000.5\r\n" + body.mid(29), false,
       "The calibration file has a wrong line Xmin: '1,000.5' is not a valid floating point "
       "value"},
      {"junk after the header", QByteArray("Digitizer v0.4\r\n\x00\xFF=\x01", 20), false,
       "The calibration file is incomplete: no line Xmin"},
      {"beyond the 64-bit range", "Digitizer v0.4\r\nXmin=-1E4000\r\n" + body.mid(29), false,
       "The calibration file has a wrong line Xmin: '-1E4000' is out of the range of numbers"},
      {"X range reversed",
       "Digitizer v0.4\r\nXmin= 2.0E+0001\r\nXmax= 1.0E+0001\r\nXincr=0\r\nYmin=0\r\nYmax=1\r\n"
       "Yincr=0\r\n",
       false, "The calibration file's X range cannot be used: Min axis value should be < max"},
      {"Y range empty",
       "Digitizer v0.4\r\nXmin=0\r\nXmax=1\r\nXincr=0\r\nYmin=3\r\nYmax=3\r\nYincr=0\r\n", false,
       "The calibration file's Y range cannot be used: Min axis value should be < max"},
      {"X range too narrow for its size",
       "Digitizer v0.4\r\nXmin=1E16\r\nXmax=10000000000000002\r\nXincr=0\r\nYmin=0\r\n"
       "Ymax=1\r\nYincr=0\r\n",
       false,
       "The calibration file's X range cannot be used: The axis range is too narrow for the size "
       "of its values"},
      {"Y range too wide",
       "Digitizer v0.4\r\nXmin=0\r\nXmax=1\r\nXincr=0\r\nYmin=-1E308\r\nYmax=1E308\r\n"
       "Yincr=0\r\n",
       false,
       "The calibration file's Y range cannot be used: The axis range is too wide: its limits "
       "and their difference must stay below 1.7E308"},
  };
  for (const auto& c : cases) {
    std::optional<TCalibration> got;
    EXPECT_EQ(ErrorOf([&] { got = ParseCalibration(c.text); }), c.error) << c.name;
    // An empty expected error means the text must either load or be ignored, as the case states.
    if (*c.error == 0) {
      EXPECT_EQ(!got, c.ignored) << c.name;
    }
  }
  // The comma separator: the file's "." becomes "," before reading, so the error shows that.
  TSeparatorScope guard(QLatin1Char(','));
  EXPECT_EQ(ErrorOf([] { ParseCalibration("Digitizer v0.4\r\nXmin=1.5x\r\n"); }),
            "The calibration file has a wrong line Xmin: '1,5x' is not a valid floating point "
            "value");
}

TEST(CalibrationFile, EveryTruncationIsIgnoredRefusedOrComplete) {
  // Cuts kExample at every length. Nothing at all is an error, and fewer than the 14 header
  // characters is ignored. Any cut up to the blank after "Yincr=" leaves a line missing or empty
  // and must error, while a shortened last number beyond that may still parse.
  const qsizetype lastLine = kExample.lastIndexOf("Yincr=");
  for (qsizetype n = 0; n < kExample.size(); ++n) {
    std::optional<TCalibration> got;
    const QString error = ErrorOf([&] { got = ParseCalibration(kExample.left(n)); });
    if (n == 0) {
      EXPECT_EQ(error, kEmptyCalibrationError);
    } else if (n < 14) {
      EXPECT_TRUE(error.isEmpty() && !got) << n;
    } else if (n < lastLine + 7) {
      EXPECT_FALSE(error.isEmpty()) << n;
    } else if (error.isEmpty()) {
      // Cut inside the last number: what remains may still be a number.
      ASSERT_TRUE(got) << n;
      EXPECT_EQ(got->Extent.XMin, -1.25L) << n;
      EXPECT_EQ(got->XIncrement, 1) << n;
    }
  }
}

TEST(CalibrationFile, FilesRoundTripAndFailuresAreReported) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("scan.cal");
  TCalibration odd{{2e-20L, 1.0L / 3, -7e15L, 0.1L}, 0.001L, 250};
  WriteCalibrationFile(path, ExampleCalibration());
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), kExample);
  written.close();
  // Writing again must replace the file rather than append, since with the first of a name
  // winning, the old lines would be read instead.
  WriteCalibrationFile(path, odd);  // replaces the whole file
  const auto back = ReadCalibrationFile(path);
  ASSERT_TRUE(back);
  // 15 significant digits survive.
  EXPECT_NEAR(static_cast<double>(back->Extent.XMin), 2e-20, 1e-34);
  EXPECT_NEAR(static_cast<double>(back->Extent.XMax), 1.0 / 3, 1e-15);
  // -7e15 and 0.001 come back exactly, while 2e-20 and 1/3 come back only to 15 significant
  // digits.
  EXPECT_EQ(back->Extent.YMin, -7e15L);
  EXPECT_EQ(back->XIncrement, 0.001L);

  EXPECT_TRUE(ErrorOf([&] {
                // Failures are EAppError messages starting "Cannot open file" or "Cannot create
                // file"; a missing directory is not created.
                ReadCalibrationFile(dir.filePath("none.cal"));
              }).startsWith("Cannot open file"));
  EXPECT_TRUE(ErrorOf([&] {
                WriteCalibrationFile(dir.filePath("no/such/a.cal"), odd);
              }).startsWith("Cannot create file"));

  // Huge files are not read whole: refused when they claim to be calibrations, else ignored.
  const QByteArray filler(kMaxCalibrationBytes, 'x');
  QFile big(dir.filePath("big.cal"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(kExample + filler);
  big.close();
  // With the header first, a file over kMaxCalibrationBytes is refused; with the filler first it
  // lacks the header and is ignored.
  EXPECT_EQ(ErrorOf([&] { ReadCalibrationFile(big.fileName()); }), kLargeCalibrationError);
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(filler + kExample);
  big.close();
  // Preset to a value, so an empty result proves the read returned nothing.
  std::optional<TCalibration> ignored = TCalibration{};
  EXPECT_EQ(ErrorOf([&] { ignored = ReadCalibrationFile(big.fileName()); }), "");
  EXPECT_FALSE(ignored);
}

TEST(CalibrationFile, SuggestedNameFromTheTitle) {
  struct Case {
    const char* name;
    QStringList title;
    const char* want;
  };
  // One empty line gives "noname" and no lines give "". A field with a blank, comma, quote or
  // control character is quoted with its inner quotes doubled, and the lines are joined by commas.
  const Case cases[] = {
      {"fresh start", {""}, "noname"},
      {"no lines", {}, ""},
      {"plain", {"scan12"}, "scan12"},
      {"blank", {"scan 12"}, "\"scan 12\""},
      {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"comma", {"a,b"}, "\"a,b\""},
      {"control character", {"a\tb"}, "\"a\tb\""},
      {"lines joined", {"first", "", "second line"}, "first,,\"second line\""},
      {"a lone quoted empty", {"\""}, "\"\"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(SuggestCalibrationName(c.title), c.want) << c.name;
  // ReplaceChar swaps every occurrence, not only the first.
  EXPECT_EQ(ReplaceChar("1.5.6", '.', ','), "1,5,6");
}
