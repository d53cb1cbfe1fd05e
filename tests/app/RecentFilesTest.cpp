// The list of recent pictures and how the settings file keeps it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/RecentFiles.h"
#include "base/ProfileFile.h"

namespace {
// Returns the file's raw bytes, line endings included, or an empty array when it cannot be opened.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds "/p/1.png" up to "/p/<count>.png". Numbered(8) fills the list, and the ninth-path case
// expects the new path followed by Numbered(7).
QStringList Numbered(int count) {
  QStringList paths;
  for (int i = 1; i <= count; ++i) paths << QStringLiteral("/p/%1.png").arg(i);
  return paths;
}
}  // namespace

TEST(RecentPictures, NewestFirstWithoutRepeatsAtMostEight) {
  struct Case {
    const char* name;
    QStringList before;
    QString opened;
    QStringList after;
  };
  // Each case gives the list before, the opened path and the expected list. A path with a line
  // break, a blank at either end, or 3000+ characters leaves the list unchanged. The line-break
  // path carries text shaped like a section header and a key.
  const Case cases[] = {
      {"first", {}, "/a.png", {"/a.png"}},
      {"new goes first", {"/a.png", "/b.png"}, "/c.png", {"/c.png", "/a.png", "/b.png"}},
      {"listed moves first",
       {"/a.png", "/b.png", "/c.png"},
       "/c.png",
       {"/c.png", "/a.png", "/b.png"}},
      {"already first", {"/a.png", "/b.png"}, "/a.png", {"/a.png", "/b.png"}},
      {"ninth drops the oldest", Numbered(8), "/new.png", QStringList{"/new.png"} + Numbered(7)},
      {"line break is not kept", {"/a.png"}, "/x\n[Options]\nStretch=0.png", {"/a.png"}},
      {"outer blank is not kept", {"/a.png"}, "/b.png ", {"/a.png"}},
      {"too long is not kept",
       {"/a.png"},
       "/" + QString(3000, QLatin1Char('x')) + ".png",
       {"/a.png"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithRecentPicture(c.before, c.opened), c.after) << c.name;
  EXPECT_EQ(WithoutRecentPicture({"/a.png", "/b.png"}, "/a.png"), QStringList{"/b.png"});
}

// The file is seeded with CRLF line endings and compared byte for byte, so the other section and
// its line endings must survive every write.
TEST(RecentPictures, KeptInTheirOwnSectionWritingOnlyWhatChanged) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/vantrel.ini";
  {
    QFile seed(path);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[Path]\r\nCurrentPath=/home/u/\r\n");
  }
  TProfileFile ini(path);
  WriteRecentPictures(ini, {});
  EXPECT_EQ(Bytes(path), "[Path]\r\nCurrentPath=/home/u/\r\n") << "an empty list writes nothing";

  WriteRecentPictures(ini, {"/b/two.png", "/a/one.png", "/c/R&D.gif"});
  EXPECT_EQ(Bytes(path),
            "[Path]\r\nCurrentPath=/home/u/\r\n"
            "[RecentPictures]\r\nFile1=/b/two.png\r\nFile2=/a/one.png\r\nFile3=/c/R&D.gif\r\n");
  EXPECT_EQ(ReadRecentPictures(ini), QStringList({"/b/two.png", "/a/one.png", "/c/R&D.gif"}));

  const QByteArray before = Bytes(path);
  WriteRecentPictures(ini, ReadRecentPictures(ini));
  EXPECT_EQ(Bytes(path), before) << "the same list again leaves every byte";

  // Shrinking the list blanks the surplus keys (File2=, File3=) rather than removing them, and
  // reading skips the blank ones.
  WriteRecentPictures(ini, {"/a/one.png"});
  EXPECT_EQ(Bytes(path),
            "[Path]\r\nCurrentPath=/home/u/\r\n"
            "[RecentPictures]\r\nFile1=/a/one.png\r\nFile2=\r\nFile3=\r\n");
  EXPECT_EQ(ReadRecentPictures(ini), QStringList{"/a/one.png"});

  WriteRecentPictures(ini, Numbered(9));
  EXPECT_EQ(ReadRecentPictures(ini), Numbered(8)) << "eight at most";
}

// Section and key names in lower case still match, and numbering need not start at 1 or be
// contiguous. The repeated /a.png is kept once, at its first place, and File9 is not read.
TEST(RecentPictures, ReadingPassesOverGapsAndRepeats) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/vantrel.ini";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[recentpictures]\nfile2=/a.png\nFile4=/b.png\nFile5=/a.png\nFile9=/c.png\n");
  }
  EXPECT_EQ(ReadRecentPictures(TProfileFile(path)), QStringList({"/a.png", "/b.png"}));
}

// The menu text puts "&" before the one-based number (index 0 gives "&1", index 7 gives "&8"). It
// doubles each "&" in the path so Qt shows it as a literal character instead of a shortcut mark.
TEST(RecentPictures, MenuTextNumbersAndKeepsAmpersands) {
  EXPECT_EQ(RecentPictureMenuText(0, "/home/u/chart.png"), "&1 /home/u/chart.png");
  EXPECT_EQ(RecentPictureMenuText(7, "/data/R&D/fig 2.png"), "&8 /data/R&&D/fig 2.png");
}
