/*
 * Checks the data-file writer in layers. FormatDataFile renders a series in the format
 * DataFileFormatFor picks from the file name and preferences, the helper tests cover IsCsvFileName
 * and ReplaceFirst, and WriteDataFile writes whole files in a temporary folder. Failures reach the
 * tests as EAppError, with messages that FileErrorMessage maps from errno codes; one test sets a
 * file-size limit to force the disk-full message.
 */
#include "output/DataFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/AppError.h"
#include "base/NumberText.h"

namespace {

// Arguments go in brace order: decimal separator, exponent choice, custom exponent text, field
// separator choice, custom separator text and precision. In the cases below, exponent 0 writes E,
// 1 writes *^, 2 writes the custom text and -1 writes no operator. Separator 0 writes a space, 1 a
// tab, 2 the custom text and -1 a space.
TDataFilePreferences Prefs(QString sep, int exponent, QString customExponent, int delimiter,
                           QString customDelimiter, long double precision = 8) {
  return {
      std::move(sep), exponent, std::move(customExponent), delimiter, std::move(customDelimiter),
      precision};
}

// A file that cannot be opened reads as <missing>, which no expected content equals, so it is told
// apart from an empty file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes with default preferences and returns the EAppError message, or <no failure> when the
// write succeeds.
std::string FailureOf(const QString& path, const TPointSeries& series) {
  try {
    WriteDataFile(path, series, TDataFilePreferences{});
  } catch (const EAppError& e) {
    return e.Message().toStdString();
  }
  return "<no failure>";
}
}  // namespace

TEST(DataFile, LinesForEveryFormatAndRegionalSeparator) {
  const TDataFilePreferences defaults;
  const std::vector<std::pair<double, double>> half{{0.5, -2}};
  struct Case {
    const char* name;
    QChar regional;
    const char* file;
    TDataFilePreferences prefs;
    TPointSeries series;
    const char* want;
  };
  // CSV output ignores the preferences: a comma between fields, a point as the decimal separator
  // and four-digit E exponents such as E-0005. Precision 1 behaves as 2, and 2.5 rounds to the
  // even 2.
  const Case cases[] = {
      {"dat defaults", '.', "a.dat", defaults, Series({{0.5, -2}}), "0.5\t-2\r\n"},
      {"comma and space", '.', "a.dat", Prefs(",", 0, "", 0, ""), Series({{0.5, -2}}),
       "0,5 -2\r\n"},
      {"mathematica exponent", '.', "a.dat", Prefs(".", 1, "", 1, ""), Series({{1, 0.00001}}),
       "1\t1*^-0005\r\n"},
      {"csv", '.', "a.csv", defaults, Series({{1, 0.00001}}), "1,1E-0005\r\n"},
      {"csv ignores the preferences", '.', "a.csv", Prefs(",", 1, "", 0, ""),
       Series({{0.5, 0.00001}}), "0.5,1E-0005\r\n"},
      {"upper case csv", '.', "/tmp/RESULT.CSV", defaults, Series({{0.5, -2}}), "0.5,-2\r\n"},
      {"regional comma gives point", ',', "a.dat", defaults, Series({{0.5, -2}}), "0.5\t-2\r\n"},
      {"regional comma kept", ',', "a.dat", Prefs(",", 0, "", 1, ""), Series({{0.5, -2}}),
       "0,5\t-2\r\n"},
      {"regional comma in csv", ',', "a.csv", Prefs(",", 0, "", 1, ""), Series({{0.25, 2.5e20}}),
       "0.25,2.5E0020\r\n"},
      {"regional comma and operator", ',', "a.dat", Prefs(".", 1, "", 1, ""),
       Series({{2.5e20, -1.5e-7}}), "2.5*^0020\t-1.5*^-0007\r\n"},
      {"empty custom separator", '.', "a.dat", Prefs(".", 0, "", 2, ""), Series({{0.5, -2}}),
       "0.5-2\r\n"},
      {"custom separator text", '.', "a.dat", Prefs(".", 0, "", 2, "; "), Series({{0.5, -2}}),
       "0.5; -2\r\n"},
      {"empty custom operator drops E", '.', "a.dat", Prefs(".", 2, "", 1, ""),
       Series({{1, 0.00001}}), "1\t1-0005\r\n"},
      {"custom operator text", '.', "a.dat", Prefs(".", 2, "*10^", 1, ""), Series({{1, 0.00001}}),
       "1\t1*10^-0005\r\n"},
      {"no operator selected drops E", '.', "a.dat", Prefs(".", -1, "x", 1, ""),
       Series({{1, 0.00001}}), "1\t1-0005\r\n"},
      {"no field separator selected", '.', "a.dat", Prefs(".", 0, "", -1, "x"), Series({{0.5, -2}}),
       "0.5 -2\r\n"},
      {"no decimal separator keeps the regional one", ',', "a.dat", Prefs("", 0, "", 1, ""),
       Series({{0.5, 1.25e-5}}), "0,5\t1,25E-0005\r\n"},
      {"precision 1 as 2", '.', "a.dat", Prefs(".", 0, "", 1, "", 1), Series({{1234.5, 0.123}}),
       "1.2E0003\t0.12\r\n"},
      {"precision rounded to even", '.', "a.dat", Prefs(".", 0, "", 1, "", 2.5),
       Series({{1.234, 1.26}}), "1.2\t1.3\r\n"},
      {"precision 18", '.', "a.dat", Prefs(".", 0, "", 1, "", 18), Series({{0.1, 1}}),
       "0.100000000000000006\t1\r\n"},
      {"every point in order", '.', "a.dat", defaults,
       Series({{3, 1}, {1, 2}, {123456789, -0.0001}}),
       "3\t1\r\n1\t2\r\n1.2345679E0008\t-0.0001\r\n"},
      {"empty series", '.', "a.dat", defaults, TPointSeries{}, ""},
  };
  // Each case runs under its own TSeparatorScope, so the regional setting applies to that case
  // only.
  for (const Case& c : cases) {
    TSeparatorScope scope(c.regional);
    EXPECT_EQ(FormatDataFile(c.series, DataFileFormatFor(c.file, c.prefs)), QByteArray(c.want))
        << c.name;
  }
}

TEST(DataFile, CsvIsChosenByTheLastExtensionOfTheName) {
  struct Case {
    const char* name;
    bool csv;
  };
  // Only the last extension counts, in any case: x.csv.dat is not CSV, a bare .csv name is, and a
  // .csv folder above the file does not count.
  const Case cases[] = {{"x.csv", true},      {"X.CsV", true},   {"/a/b/.csv", true},
                        {"x.csv.dat", false}, {"x.dat", false},  {"csv", false},
                        {"dir.csv/x", false}, {"x.csvx", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsCsvFileName(c.name), c.csv) << c.name;
}

TEST(DataFile, ReplaceFirstTouchesOnlyTheFirstOccurrence) {
  EXPECT_EQ(ReplaceFirst("1.5.5", ".", ","), "1,5.5");
  EXPECT_EQ(ReplaceFirst("1E5E", "E", ""), "15E");
  EXPECT_EQ(ReplaceFirst("15", "E", "*^"), "15");
  // An empty search text leaves the string unchanged.
  EXPECT_EQ(ReplaceFirst("15", "", "x"), "15");
}

TEST(DataFile, ProposedNameIsTheTitlesFirstLine) {
  EXPECT_EQ(ProposedDataFileName({"chart"}), "chart");
  EXPECT_EQ(ProposedDataFileName({"first", "second"}), "first");
  EXPECT_EQ(ProposedDataFileName({""}), "") << "no picture yet: one empty line";
  // An empty list of title lines proposes Data.
  EXPECT_EQ(ProposedDataFileName({}), "Data");
}

TEST(DataFile, WritesAndReplacesTheWholeFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dat = dir.filePath("out.dat");
  // Default preferences write tab-separated lines that end in CR LF.
  WriteDataFile(dat, Series({{0.5, -2}, {1, 0.00001}, {2, 3}}), TDataFilePreferences{});
  EXPECT_EQ(ReadAll(dat), QByteArray("0.5\t-2\r\n1\t1E-0005\r\n2\t3\r\n"));
  WriteDataFile(dat, Series({{7, 8}}), TDataFilePreferences{});
  EXPECT_EQ(ReadAll(dat), QByteArray("7\t8\r\n")) << "an existing file is emptied first";
  WriteDataFile(dat, TPointSeries{}, TDataFilePreferences{});
  EXPECT_EQ(ReadAll(dat), QByteArray(""));

  // RESULT.CSV is CSV by its upper-case extension, so the comma and *^ preferences are ignored.
  const QString csv = dir.filePath("RESULT.CSV");
  WriteDataFile(csv, Series({{0.5, -2}}), Prefs(",", 1, "", 0, ""));
  EXPECT_EQ(ReadAll(csv), QByteArray("0.5,-2\r\n"));
}

TEST(DataFile, FailuresCarryTheRunTimeMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TPointSeries one = Series({{1, 2}});
  // A missing folder, a 300-character name and a folder in the file's place each give their own
  // message.
  EXPECT_EQ(FailureOf(dir.filePath("missing/out.dat"), one), "File not found");
  EXPECT_EQ(FailureOf(dir.filePath(QString(300, 'n') + ".dat"), one), "Invalid filename");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dat"));
  EXPECT_EQ(FailureOf(dir.filePath("folder.dat"), one), "File access denied");
}

TEST(DataFile, FullDiskLeavesTheOldFileAsItWas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("old.dat");
  WriteDataFile(path, Series({{1, 2}}), TDataFilePreferences{});

  TPointSeries many;
  // 2000 points produce far more than the 1024-byte limit set below.
  for (int i = 0; i < 2000; ++i) many.Add(i, i * 0.5, QString(), clBlue);
  // A file size limit makes the system refuse the writes as a full disk would.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string message = FailureOf(path, many);
  // The limit and handler are restored before the EXPECTs, so later tests write normally even when
  // this one fails.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(message, "Disk full");
  // The earlier content survives the failed write.
  EXPECT_EQ(ReadAll(path), QByteArray("1\t2\r\n"));
}

TEST(DataFile, ErrorCodesMapToRunTimeMessages) {
  struct Case {
    int code;
    const char* want;
  };
  const Case cases[] = {{ENOENT, "File not found"},
                        {ENAMETOOLONG, "Invalid filename"},
                        {EMFILE, "Too many open files"},
                        {EACCES, "File access denied"},
                        {EROFS, "File access denied"},
                        {ENOSPC, "Disk full"},
                        {EIO, "I/O error 5"},
                        {0, "I/O error 0"}};
  // Codes without a message of their own give I/O error and the number: 5 for EIO and 0 for 0.
  for (const Case& c : cases) EXPECT_EQ(FileErrorMessage(c.code), c.want) << c.code;
}
