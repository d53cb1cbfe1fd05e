#pragma once

#include <QString>
#include <QStringList>

class TProfileFile;

// File > "Recent Pictures": the pictures opened last, newest first, kept in the settings file
// as [RecentPictures] File1 ... File8. The section is written only when the list changes, so a
// run that opens no picture leaves the settings file as it was.
inline constexpr int kMaxRecentPictures = 8;
inline const QString kRecentPicturesSection = QStringLiteral("RecentPictures");

// The stored list: File1 to File8 in order, empty values and repeats passed over.
QStringList ReadRecentPictures(const TProfileFile& ini);

// Stores the list (at most kMaxRecentPictures entries). Only keys whose value changes are
// written; keys past the end of a shorter list are emptied.
void WriteRecentPictures(TProfileFile& ini, const QStringList& paths);

// True for a path the settings file keeps as it is: no control character (a line break would
// end the line), no blank at either end (values are trimmed), not longer than a stored value.
bool CanRememberPicture(const QString& path);

// The list with path first (moved there when already listed), cut to kMaxRecentPictures; the
// list unchanged for a path the settings file cannot keep.
QStringList WithRecentPicture(const QStringList& paths, const QString& path);

// The list without path.
QStringList WithoutRecentPicture(const QStringList& paths, const QString& path);

// The menu text of entry index (0-based): "&1 /folder/name.png", with a "&" of the path
// doubled so that it is not taken for a mnemonic.
QString RecentPictureMenuText(int index, const QString& path);
