#pragma once

#include <QString>

// The program's own texts that more than one place uses.
inline const QString kMainCaption = QStringLiteral("Telvara Vantrel 1.2.4");
inline const QString kHomePageUrl = QStringLiteral("https://www.telvara.example/vantrel.html");
inline const QString kRemoveAllDataQuestion = QStringLiteral("Remove All Data?");
inline const QString kMinAxisError = QStringLiteral("Min axis value should be < max");
