/*
 * Checks the settings-file reader and writer. Section and key names match in any case, and lines
 * the reader does not understand survive a rewrite. Missing or unparsable values fall back to
 * defaults, and a write that cannot be completed raises an error naming the file. Two processes
 * writing at once keep each other's keys, and PrepareSettingsFile copies a seed beside the
 * executable into the per-user folder only once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "SmallFileSystem.h"
#include "base/AppError.h"
#include "base/ProfileFile.h"

namespace {
// Returns empty bytes when the file cannot be opened, so a missing file and an empty one compare
// alike.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on with the
  // file unwritten.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}
}  // namespace

TEST(ProfileFile, ReadsAnyCaseCrLfBlankAndJunkLines) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/s.ini";
  // Top=$10 reads as 16 because integers accept $ hex; Width=abc falls back to the default, while
  // Empty= is a present but empty string.
  WriteAll(path,
           "junk line\r\n\r\n[windowposition]\r\nLEFT = 12\r\n; comment=1\r\n  Top=$10\r\n"
           "Width=abc\r\nEmpty=\r\n[Options]\r\nGridColor=clRed\r\nQuoted=\"a b\"\r\n");
  const TProfileFile ini(path);
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Left", 30), 12);
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Top", 25), 16);
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Width", 735), 735) << "unparsable gives default";
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Empty", 5), 5);
  EXPECT_EQ(ini.ReadString("WindowPosition", "Empty", "x"), "") << "an empty value is a value";
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Height", 495), 495) << "missing key";
  EXPECT_EQ(ini.ReadString("OPTIONS", "gridcolor", "clBlue"), "clRed");
  EXPECT_EQ(ini.ReadString("Options", "Quoted", ""), "a b");
  EXPECT_EQ(ini.ReadString("Nowhere", "Key", "dflt"), "dflt");
  EXPECT_TRUE(ini.ReadBool("Options", "Missing", true));
  EXPECT_TRUE(ini.ReadBool("WindowPosition", "Left", false)) << "non-zero is true";
}

TEST(ProfileFile, WritesKeepEveryOtherLine) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/s.ini";
  WriteAll(path, "; settings\r\n[A]\r\nx=1\r\nodd line\r\n\r\n[B]\r\ny=2\r\n");
  TProfileFile ini(path);
  ini.WriteInteger("a", "X", 5);     // replaced where it stands, name as written
  ini.WriteString("A", "z", "new");  // added at the end of its section
  ini.WriteBool("C", "flag", true);  // new section at the end of the file
  ini.WriteBool("B", "y", false);
  // New lines take the file's CRLF endings, whereas a file created from nothing gets plain LF
  // below; z goes after the last non-blank line of [A], ahead of the blank line.
  EXPECT_EQ(ReadAll(path),
            QByteArray("; settings\r\n[A]\r\nX=5\r\nodd line\r\nz=new\r\n\r\n[B]\r\ny=0\r\n"
                       "[C]\r\nflag=1\r\n"));
}

TEST(ProfileFile, MissingFileReadsEmptyAndComesIntoBeingAtFirstWrite) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/new.ini";
  TProfileFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(ReadAll(path), QByteArray("[S]\nk=v\n"));
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "v");
}

TEST(ProfileFile, RefusedWriteNamesTheFile) {
  const QString path = "/nonexistent-folder-for-vantrel/s.ini";
  TProfileFile ini(path);
  try {
    ini.WriteInteger("S", "k", 1);
    FAIL() << "write succeeded";
  } catch (const EAppError& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + path);
  }
}

// Two running copies of the program write the same settings file, each its own keys: every
// write reads the file afresh under a lock, so neither loses the other's keys.
TEST(ProfileFile, TwoProcessesWritingKeepEachOthersKeys) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/vantrel.ini";
  WriteAll(path, "[Options]\r\nGridColor=clRed\r\n");
  // Each probe process writes kKeys keys, named by its prefix, into section Race while the other
  // does the same.
  constexpr int kKeys = 300;
  QProcess first, second;
  first.start(VANTREL_WRITER_PROBE, {"settings-keys", path, "Race", "A", QString::number(kKeys)});
  second.start(VANTREL_WRITER_PROBE, {"settings-keys", path, "Race", "B", QString::number(kKeys)});
  for (QProcess* writer : {&first, &second}) {
    // Each writer gets up to 60000 ms; its output is shown when its exit code is not zero.
    ASSERT_TRUE(writer->waitForFinished(60000)) << "a writer did not finish";
    EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardOutput().toStdString();
  }

  const TProfileFile ini(path);
  QStringList lost;
  for (const char* prefix : {"A", "B"})
    for (int i = 0; i < kKeys; ++i)
      if (ini.ReadInteger("Race", prefix + QString::number(i), -1) != i)
        lost << prefix + QString::number(i);
  EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << 2 * kKeys << " keys lost, first "
                              << lost.value(0).toStdString();
  EXPECT_EQ(ini.ReadString("Options", "GridColor", ""), "clRed");
  // The two original Options lines, one [Race] header and one line per key from both writers: 2 +
  // 1 + 600 = 603 lines.
  EXPECT_EQ(ReadAll(path).count('\n'), 2 + 1 + 2 * kKeys) << "one line per key";
}

// A settings file that cannot be read is not taken for an empty one: writing a key would
// otherwise replace every other setting.
TEST(ProfileFile, UnreadableFileIsNotReplaced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder is opened to every user so that the ordinary user below can reach the file inside
  // it.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther));
  const QString path = dir.path() + "/vantrel.ini";
  const QByteArray old = "[Options]\nGridColor=clRed\n[Path]\nCurrentPath=/charts/\n";
  WriteAll(path, old);
  // Mode 0200 lets the owner write but not read, so the writer meets a file it cannot read.
  ASSERT_TRUE(GiveToOrdinaryUser(path, 0200));  // writable, not readable
  QString message;
  {
    TOrdinaryUserScope user;
    ASSERT_TRUE(user.Active());
    try {
      TProfileFile(path).WriteString("Path", "CurrentPath", "/new/");
    } catch (const EAppError& e) {
      message = e.Message();
    }
  }
  EXPECT_EQ(message, "Unable to write to " + path);
  // Owner read permission is restored so the test can compare the file with what it held before.
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_TRUE(SameBytes(ReadAll(path), old));
}

TEST(ProfileFile, LongValuesAreCut) {
  QTemporaryDir dir;
  TProfileFile ini(dir.path() + "/s.ini");
  ini.WriteString("S", "k", QString(3000, 'a'));
  // A 3000-character value reads back cut to kMaxValueLength characters.
  EXPECT_EQ(ini.ReadString("S", "k", "").size(), TProfileFile::kMaxValueLength);
}

TEST(SettingsFile, SeedCopiedOnceThenIgnored) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/bin");
  const QString exe = dir.path() + "/bin/vantrel";
  const QString seed = dir.path() + "/bin/vantrel.ini";
  const QString config = dir.path() + "/config";  // does not exist yet
  WriteAll(seed, "[Path]\nCurrentPath=/seeded/\n");

  const QString user = PrepareSettingsFile(exe, config);
  EXPECT_EQ(user, config + "/Telvara Vantrel/vantrel.ini");
  EXPECT_EQ(TProfileFile(user).ReadString("Path", "CurrentPath", ""), "/seeded/");

  WriteAll(seed, "[Path]\nCurrentPath=/changed/\n");
  // A second call finds the user file already there and leaves it alone, even though the seed has
  // changed.
  EXPECT_EQ(PrepareSettingsFile(exe, config), user);
  EXPECT_EQ(TProfileFile(user).ReadString("Path", "CurrentPath", ""), "/seeded/");
}

TEST(SettingsFile, NoSeedGivesAnEmptyUserFile) {
  QTemporaryDir dir;
  // A trailing slash on the folder still yields a single slash in the path, and with no seed only
  // the folder is created, not the file.
  const QString user = PrepareSettingsFile(dir.path() + "/vantrel", dir.path() + "/cfg/");
  EXPECT_EQ(user, dir.path() + "/cfg/Telvara Vantrel/vantrel.ini");
  EXPECT_FALSE(QFile::exists(user));
  EXPECT_TRUE(QDir(dir.path() + "/cfg/Telvara Vantrel").exists());
}
