/*
 * Finds the user guide for a program path: a same-named .html beside the executable first, then
 * the location set by the build, and otherwise the path beside the program even when it does not
 * exist.
 */
#include "app/Installation.h"

#include <QDir>
#include <QFileInfo>

// VANTREL_GUIDE_FROM_BIN comes from the build (CMakeLists.txt), which installs the guide there.

QString InstalledGuideFromProgram() {
  return QStringLiteral(VANTREL_GUIDE_FROM_BIN);
}

QString UserGuidePath(const QString& executablePath) {
  const QFileInfo exe(executablePath);
  const QString beside =
      exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".html");
  if (QFileInfo::exists(beside)) return beside;
  const QString installed =
      QDir::cleanPath(exe.absolutePath() + QLatin1Char('/') + InstalledGuideFromProgram());
  if (QFileInfo::exists(installed)) return installed;
  return beside;
}
