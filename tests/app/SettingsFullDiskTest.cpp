// Closing the main window when the disk holding the settings is full.

#include "SmallFileSystem.h"
#include "app/WindowFixture.h"

// The settings are written key by key at close. On a full disk the first write fails: the
// window says so once, still closes, and the old settings file keeps every byte.
TEST_F(WindowTest, ClosingOnAFullDiskReportsAndKeepsTheOldSettings) {
  TSmallFileSystem disk;
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason().toStdString();
  // The per-user folder lies on the small file system.
  ASSERT_TRUE(QDir(Root() + "/config").removeRecursively());
  ASSERT_TRUE(QFile::link(disk.Path(), Root() + "/config"));
  const QByteArray old =
      "[WindowPosition]\nLeft=40\nTop=35\nWidth=700\nHeight=600\nWindowState=1\nToolBar=1\n"
      "[Path]\nCurrentPath=/home/user/charts/\n[Calibration]\nXMin=-5\nXMax=25\nYMin=0\n"
      "YMax=100\n[Options]\nAxisSet=1\nRegSet=3\nMagnification=2\n";
  WriteFile(UserSettingsPath(), old);

  TMainForm& form = Start();
  EXPECT_EQ(form.pos(), QPoint(40, 35));
  form.move(120, 90);
  ASSERT_TRUE(disk.FillLeaving(0)) << "free: " << disk.FreeBytes();
  form.close();
  QApplication::processEvents();

  EXPECT_FALSE(form.isVisible()) << "the window must stay closable";
  EXPECT_EQ(Scripted->Exceptions, QStringList{"Unable to write to " + UserSettingsPath()})
      << "one message, the remaining writes not tried";
  EXPECT_TRUE(SameBytes(ReadFile(UserSettingsPath()), old));
  Form.reset();
}
