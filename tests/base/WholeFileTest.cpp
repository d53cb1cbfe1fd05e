// The three file writers (settings, data, calibration) on real file systems that refuse them:
// a full disk and a folder where no file may be created. Whatever happens, the user's old file
// keeps every byte, or the new bytes arrive whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "SmallFileSystem.h"
#include "TestSupport.h"
#include "base/AppError.h"
#include "base/ProfileFile.h"
#include "base/WholeFile.h"
#include "calibration/CalibrationFile.h"
#include "output/DataFile.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// The error text the call throws, or "<no failure>".
QString FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EAppError& e) {
    return e.Message();
  }
  return QStringLiteral("<no failure>");
}

// Names in a folder, the lock file of the settings aside.
QStringList Listing(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lock")); });
  return names;
}

mode_t ModeOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_mode & 07777;
}

// count points whose lines take about 12 bytes each; shift makes another set of values.
TPointSeries Points(int count, double shift = 0) {
  TPointSeries series;
  series.SetSortedByX(false);
  for (int i = 0; i < count; ++i) series.Add(i + shift, i * 0.37 - shift, QString(), clBlue);
  return series;
}
QByteArray DataBytes(const TPointSeries& series) {
  return FormatDataFile(series, DataFileFormatFor(QStringLiteral("a.dat"), {}));
}

// A settings file as the program leaves it, 413 bytes.
const QByteArray kSettings =
    "[WindowPosition]\nLeft=30\nTop=25\nWidth=735\nHeight=495\nWindowState=1\nToolBar=1\n"
    "[Path]\nCurrentPath=/home/user/charts/\n[ToolWindow]\nVisible=1\nDocked=1\nTop=0\n"
    "[TableWindow]\nVisible=1\nDocked=1\nTop=10\nHeight=200\n[Calibration]\nXMin=0\nXMax=10\n"
    "XIncrement=0\nYMin=-3\nYMax=3\nYIncrement=0\nStep=1\nOldStep=1\nStepType=0\n[Options]\n"
    "TulbarLabel=1\nStretch=1\nAxisSet=0\nRegSet=4\nMagnification=0\n[SetAxis]\nXMin=0\n"
    "XMax=10\nYMin=0\nYMax=10\n";

// A settings file that fills its page of the disk: any longer version needs another page.
QByteArray PageOfSettings() {
  QByteArray bytes = kSettings + "[Notes]\n";
  for (int i = 0; bytes.size() < 4000; ++i) bytes += "Note" + QByteArray::number(i) + "=text\n";
  return bytes;
}

// One writer of the program, with what it is asked to write and the message it must give when
// the disk refuses.
struct TWriter {
  const char* name;
  const char* fileName;
  QByteArray original;
  std::function<void(const QString&)> write;
  std::function<QString(const QString&)> fullDiskMessage;
};

TWriter DataWriter(const char* fileName, QByteArray original, int newPoints) {
  return {"data file", fileName, std::move(original),
          [newPoints](const QString& path) {
            WriteDataFile(path, Points(newPoints, 0.5), TDataFilePreferences{});
          },
          [](const QString&) { return QStringLiteral("Disk full"); }};
}

TWriter CalibrationWriter() {
  // Extra lines, which loading allows, make the old file longer than the new one.
  QByteArray original = FormatCalibration(TCalibration{{-1.25L, 13.75L, -4, 12}, 1, 1});
  for (int i = 0; i < 40; ++i) original += "Comment" + QByteArray::number(i) + "=scan 12\r\n";
  return {"calibration file", "scan.cal", original,
          [](const QString& path) {
            WriteCalibrationFile(path, TCalibration{{0, 100, 0, 50}, 10, 5});
          },
          [](const QString&) { return QStringLiteral("No space left on device"); }};
}

TWriter SettingsWriter(QByteArray original, QString value) {
  return {"settings file", "vantrel.ini", std::move(original),
          [value](const QString& path) {
            TProfileFile(path).WriteString(QStringLiteral("Path"), QStringLiteral("CurrentPath"),
                                           value);
          },
          [](const QString& path) { return "Unable to write to " + path; }};
}

}  // namespace

// A full disk refuses the new bytes at some point; the old file must come through unchanged
// and the user must hear about it. One free page lets a writer get part way before the disk
// refuses it; none refuses it at the first byte.
TEST(WholeFile, FullDiskKeepsEveryOldFileAndSaysSo) {
  const QByteArray dataOriginal = DataBytes(Points(800));  // 9,800 bytes or so
  struct Case {
    const char* name;
    TWriter writer;
    qint64 freeBytes;
    bool readOnlyFolder;  // written in place: no new file may be created beside it
  };
  const Case cases[] = {
      {"data file, one page free", DataWriter("scan.dat", dataOriginal, 820), 4096, false},
      {"data file, no page free", DataWriter("scan.dat", dataOriginal, 820), 0, false},
      {"calibration file, no page free", CalibrationWriter(), 0, false},
      {"settings file, no page free", SettingsWriter(kSettings, "/home/user/new/"), 0, false},
      {"data file in place, one page free", DataWriter("scan.dat", dataOriginal, 1400), 4096, true},
      {"settings file in place, no page free", SettingsWriter(PageOfSettings(), QString(600, 'p')),
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason().toStdString();
    const QString folder = c.readOnlyFolder ? disk.FilePath("locked") : disk.Path();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + '/' + c.writer.fileName;
    ASSERT_TRUE(WriteAll(path, c.writer.original));
    ASSERT_TRUE(GiveToOrdinaryUser(path, 0644));
    ASSERT_TRUE(GiveToOrdinaryUser(folder, c.readOnlyFolder ? 0555 : 0755));
    ASSERT_TRUE(disk.FillLeaving(c.freeBytes)) << "free: " << disk.FreeBytes();
    const QStringList before = Listing(folder);

    QString message;
    {
      TOrdinaryUserScope user;
      ASSERT_TRUE(user.Active());
      message = FailureOf([&] { c.writer.write(path); });
    }
    EXPECT_EQ(message, c.writer.fullDiskMessage(path));
    EXPECT_TRUE(SameBytes(ReadAll(path), c.writer.original)) << "the old file changed";
    EXPECT_EQ(Listing(folder), before) << "a temporary file was left behind";
    EXPECT_EQ(ModeOf(path), 0644u);
  }
}

// A folder that allows writing its files but not creating new ones: the file is written in
// place and gets exactly the new bytes, its permissions as they were.
TEST(WholeFile, ReadOnlyFolderIsWrittenInPlace) {
  const TCalibration calibration{{0, 100, 0, 50}, 10, 5};
  QByteArray settingsAfter = kSettings;
  settingsAfter.replace("CurrentPath=/home/user/charts/", "CurrentPath=/elsewhere/");
  struct Case {
    const char* name;
    TWriter writer;
    QByteArray want;
  };
  const Case cases[] = {
      {"data file, longer", DataWriter("scan.dat", DataBytes(Points(10)), 30),
       DataBytes(Points(30, 0.5))},
      {"data file, shorter", DataWriter("scan.dat", DataBytes(Points(300)), 30),
       DataBytes(Points(30, 0.5))},
      {"calibration file", CalibrationWriter(), FormatCalibration(calibration)},
      {"settings file", SettingsWriter(kSettings, "/elsewhere/"), settingsAfter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QFile::setPermissions(
        root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
    const QString folder = root.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + '/' + c.writer.fileName;
    ASSERT_TRUE(WriteAll(path, c.writer.original));
    ASSERT_TRUE(GiveToOrdinaryUser(path, 0640));
    ASSERT_TRUE(GiveToOrdinaryUser(folder, 0555));
    {
      TOrdinaryUserScope user;
      ASSERT_TRUE(user.Active());
      EXPECT_EQ(FailureOf([&] { c.writer.write(path); }), "<no failure>");
    }
    EXPECT_TRUE(SameBytes(ReadAll(path), c.want));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Listing(folder), QStringList{c.writer.fileName});
    ::chmod(QFile::encodeName(folder).constData(), 0755);  // so the folder can be removed
  }
}

// Replacing a file keeps what makes it the user's file: its permissions and owner, a symbolic
// link to it, and the refusal of a file the user may not write.
TEST(WholeFile, ReplacingKeepsTheFilesPermissionsAndLinks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath("real.dat");
  const QString link = dir.filePath("link.dat");
  ASSERT_TRUE(WriteAll(target, "old\r\n"));
  ASSERT_TRUE(
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  ASSERT_TRUE(QFile::link(target, link));

  EXPECT_FALSE(WriteWholeFile(link, "new\r\n"));
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced by a file";
  EXPECT_EQ(ReadAll(target), QByteArray("new\r\n"));
  EXPECT_EQ(ModeOf(target), 0640u);

  // An administrator saving a user's file leaves it the user's.
  if (::geteuid() == 0) {
    ASSERT_TRUE(GiveToOrdinaryUser(target, 0640));
    EXPECT_FALSE(WriteWholeFile(target, "by the administrator\r\n"));
    struct stat owner {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &owner), 0);
    EXPECT_EQ(owner.st_uid, TOrdinaryUserScope::kUser);
    EXPECT_EQ(owner.st_gid, TOrdinaryUserScope::kGroup);
    EXPECT_EQ(ReadAll(target), QByteArray("by the administrator\r\n"));
    ASSERT_TRUE(WriteAll(target, "new\r\n"));
  }

  // A pipe nobody reads is refused at once instead of waited on, and stays a pipe.
  const QString pipe = dir.filePath("pipe.dat");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const auto refusedPipe = WriteWholeFile(pipe, "x\r\n");
  ASSERT_TRUE(refusedPipe);
  EXPECT_EQ(refusedPipe->ErrorCode, ENXIO);
  EXPECT_FALSE(QFileInfo(pipe).isFile());
  ASSERT_TRUE(QFile::remove(pipe));

  const QString fresh = dir.filePath("fresh.dat");
  EXPECT_FALSE(WriteWholeFile(fresh, ""));
  EXPECT_EQ(ReadAll(fresh), QByteArray(""));
  EXPECT_EQ(Listing(dir.path()), QStringList({"fresh.dat", "link.dat", "real.dat"}));

  // A file the user may not write stays refused, although the folder would allow replacing it.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther));
  ASSERT_TRUE(GiveToOrdinaryUser(target, 0444));
  {
    TOrdinaryUserScope user;
    ASSERT_TRUE(user.Active());
    const auto refused = WriteWholeFile(target, "newer\r\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->ErrorCode, EACCES);
    EXPECT_TRUE(refused->WhileOpening);
  }
  EXPECT_EQ(ReadAll(target), QByteArray("new\r\n"));
}
