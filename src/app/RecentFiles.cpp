/*
 * Reads, stores and edits the recent-pictures list, kept as numbered keys in the settings file. In
 * memory the list is a plain QStringList, newest first. The With/Without helpers return new lists,
 * and writing compares each key with its stored value first.
 */
#include "app/RecentFiles.h"

#include <QDir>
#include <algorithm>

#include "base/ProfileFile.h"

namespace {
QString FileKey(int index) {
  // Keys are 1-based, so index 0 is File1.
  return QStringLiteral("File%1").arg(index + 1);
}
}  // namespace

QStringList ReadRecentPictures(const TProfileFile& ini) {
  QStringList paths;
  for (int i = 0; i < kMaxRecentPictures; ++i) {
    const QString path = ini.ReadString(kRecentPicturesSection, FileKey(i), QString());
    // Empty keys are skipped and duplicates keep their first position, so gaps in the numbering
    // close up.
    if (!path.isEmpty() && !paths.contains(path)) paths << path;
  }
  return paths;
}

void WriteRecentPictures(TProfileFile& ini, const QStringList& paths) {
  for (int i = 0; i < kMaxRecentPictures; ++i) {
    const QString value = i < paths.size() ? paths[i] : QString();
    // With three paths, File4 to File8 are written empty only if they held something.
    if (ini.ReadString(kRecentPicturesSection, FileKey(i), QString()) != value)
      ini.WriteString(kRecentPicturesSection, FileKey(i), value);
  }
}

bool CanRememberPicture(const QString& path) {
  if (path.isEmpty() || path.size() > TProfileFile::kMaxValueLength) return false;
  if (path != path.trimmed()) return false;
  // Any code below 0x20, such as a tab or line feed, rejects the path.
  return std::none_of(path.begin(), path.end(), [](QChar ch) { return ch.unicode() < 0x20; });
}

QStringList WithRecentPicture(const QStringList& paths, const QString& path) {
  if (!CanRememberPicture(path)) return paths;
  QStringList result = WithoutRecentPicture(paths, path);
  // Removing before prepending moves an existing entry to the front, e.g. [a,b,c] with b gives
  // [b,a,c].
  result.prepend(path);
  while (result.size() > kMaxRecentPictures) result.removeLast();
  return result;
}

QStringList WithoutRecentPicture(const QStringList& paths, const QString& path) {
  QStringList result = paths;
  result.removeAll(path);
  return result;
}

QString RecentPictureMenuText(int index, const QString& path) {
  QString text = QDir::toNativeSeparators(path);
  // "A&B" at index 0 gives "&1 A&&B".
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(index + 1).arg(text);
}
