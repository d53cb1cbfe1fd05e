#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "picture/Scanner.h"

class TProfileFile;

// The scanner choices kept between scans and across runs, in the settings file's own
// "[Scanner]" section (written only once the user chooses a source or changes a setting in the
// scanner's dialog): the chosen source, and the settings changed in the dialog.
struct TScanMemory {
  QString Source;                      // empty: none chosen
  std::vector<TScanSetting> Settings;  // every one Remembered
};

TScanMemory ReadScanMemory(const TProfileFile& ini);
// Keeps the chosen source; the settings kept for another source are forgotten.
void WriteScanSource(TProfileFile& ini, const QString& source);
void WriteScanSettings(TProfileFile& ini, const std::vector<TScanSetting>& settings);

// The kept settings with the dialog's changes: a changed value replaces a kept one, and the
// result follows the order of the scanner's options (optionOrder, the dialog's option names),
// a mode before its depth; kept settings the dialog did not show come last. Settings from
// the dialog are not Remembered (the scanner must take them); kept ones are.
std::vector<TScanSetting> MergeScanSettings(const std::vector<TScanSetting>& kept,
                                            const std::vector<TScanSetting>& changed,
                                            const QStringList& optionOrder);

// The settings as one line of text ("name=value&..." with both parts percent-encoded), and
// back; pairs that do not read are left out.
QString ScanSettingsText(const std::vector<TScanSetting>& settings);
std::vector<TScanSetting> ScanSettingsFromText(const QString& text);
