#pragma once

#include <QString>

// The program's own texts that more than one place uses.
inline const QString kMainCaption = QStringLiteral("Telvara Vantrel 1.2.4");
// The home page chosen when the program was built (VANTREL_HOME_PAGE); empty when it has none.
QString HomePageAddress();
inline const QString kNoHomePageHint = QStringLiteral("This build of the program has no home page");
inline const QString kRemoveAllDataQuestion = QStringLiteral("Remove All Data?");
