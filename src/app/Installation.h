#pragma once

#include <QString>

// Where the installed program and its files live, and the names the desktop knows it by.

// The application's id: the desktop entry's name, the AppStream id and the icon's name.
inline const QString kDesktopId = QStringLiteral("org.telvara.Vantrel");

// The user guide for a program at executablePath: beside it with its name and ".html" (a build
// folder), else under the installed documentation folder (relative to the program's folder:
// VANTREL_GUIDE_FROM_BIN, set by the build from the install layout). The first that exists;
// the one beside the program when neither does.
QString UserGuidePath(const QString& executablePath);

// The installed guide's path relative to the program's folder, as the build laid it out.
QString InstalledGuideFromProgram();
