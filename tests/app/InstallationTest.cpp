// The installed program's surroundings: where it finds its guide, what its desktop entry
// claims, its version and its icon.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/AppIcon.h"
#include "app/Installation.h"
#include "app/Strings.h"
#include "picture/PictureFormats.h"

namespace {
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The value of a key of the desktop entry's main group.
QString DesktopEntryValue(const QString& key) {
  QFile file(QStringLiteral(VANTREL_PACKAGING_DIR "/") + kDesktopId + ".desktop");
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith(key.toUtf8() + '=')) return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}
}  // namespace

TEST(Installation, GuideBesideTheProgramElseInTheInstalledDocumentation) {
  EXPECT_EQ(InstalledGuideFromProgram(), "../share/doc/vantrel/user-guide.html")
      << "the default install layout";
  struct Case {
    const char* name;
    bool beside, installed;
    const char* want;  // relative to the prefix
  };
  const Case cases[] = {
      {"build folder", true, false, "bin/vantrel.html"},
      {"installed", false, true, "share/doc/vantrel/user-guide.html"},
      {"both: the build folder's", true, true, "bin/vantrel.html"},
      {"neither: beside, which does not exist", false, false, "bin/vantrel.html"},
  };
  for (const Case& c : cases) {
    QTemporaryDir prefix;
    if (c.beside) Touch(prefix.path() + "/bin/vantrel.html");
    if (c.installed) Touch(prefix.path() + "/share/doc/vantrel/user-guide.html");
    EXPECT_EQ(UserGuidePath(prefix.path() + "/bin/vantrel"),
              prefix.path() + "/" + QString::fromLatin1(c.want))
        << c.name;
  }
}

TEST(Installation, DesktopEntryClaimsEveryPictureTypeTheProgramOpensAndNoOther) {
  const QStringList listed = DesktopEntryValue("MimeType").split(';', Qt::SkipEmptyParts);
  ASSERT_FALSE(listed.isEmpty());
  // Extensions the MIME database gives to another kind of file than ours: Utah raster files
  // are ".rle" too, ours are run-length encoded Windows bitmaps.
  const QSet<QString> foreign = {"rle"};
  const QMimeDatabase database;
  QSet<QString> claimed;  // the database's names and aliases of the types we open
  for (const TPictureFormat& format : PictureFormats()) {
    const QMimeType type =
        database.mimeTypeForFile("x." + format.Extension, QMimeDatabase::MatchExtension);
    if (type.isDefault()) continue;  // no type of its own: nothing to claim
    if (foreign.contains(format.Extension)) {
      EXPECT_FALSE(listed.contains(type.name())) << format.Extension.toStdString();
      continue;
    }
    EXPECT_TRUE(listed.contains(type.name()))
        << format.Extension.toStdString() << " is " << type.name().toStdString();
    claimed << type.name();
    for (const QString& alias : type.aliases()) claimed << alias;
  }
  for (const QString& type : listed)
    EXPECT_TRUE(claimed.contains(type) || claimed.contains(type.toLower()))
        << type.toStdString() << " is not a type the program opens";
  EXPECT_EQ(DesktopEntryValue("Icon"), kDesktopId);
  EXPECT_EQ(DesktopEntryValue("Exec"), "vantrel %F");
}

TEST(Installation, OneVersionEverywhere) {
  const QString version = QStringLiteral(VANTREL_VERSION);  // the build's project version
  EXPECT_EQ(QCoreApplication::applicationVersion(), version);
  EXPECT_TRUE(kMainCaption.endsWith(" " + version)) << kMainCaption.toStdString();
  QFile metainfo(QStringLiteral(VANTREL_PACKAGING_DIR "/") + kDesktopId + ".metainfo.xml");
  ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
  EXPECT_TRUE(metainfo.readAll().contains("<release version=\"" + version.toUtf8() + "\""));
}

TEST(Installation, IconIsDrawnFromItsScalableSource) {
  for (int size : {16, 48, 256}) {
    const QImage icon = RenderAppIcon(size);
    ASSERT_EQ(icon.size(), QSize(size, size)) << size;
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size << ": a transparent corner";
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size << ": an opaque middle";
  }
  const QList<QSize> sizes = AppIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(48, 48)) && sizes.contains(QSize(256, 256)));
}
