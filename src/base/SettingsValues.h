#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/ColorText.h"

class TProfileFile;

// Keys whose stored text could not be read: the control keeps its design value instead, and that
// design value must not be written over the user's text. Any other value the user gives the
// control later is written as usual.
class TUnreadSettings {
 public:
  // Records a key and the text its unchanged control would write. False when already recorded.
  bool Keep(const QString& section, const QString& key, const QString& unchangedText);
  // Whether writing value to the key would only put the design value over the user's text.
  bool Skips(const QString& section, const QString& key, const QString& value) const;
  bool Contains(const QString& section, const QString& key) const;

  // The reports of the keys recorded since the last call, one per key.
  QStringList TakeReports();
  void AddReport(const QString& report) { FReports << report; }

 private:
  struct TKey {
    QString Section, Key, UnchangedText;
  };
  std::vector<TKey> FKeys;
  QStringList FReports;
};

// Typed reads of settings that never stop a restore. A stored text that cannot be read gives
// nothing: the key is recorded in ini.Unread with unchangedText (the text the caller's control,
// left at its design value, would write), so the stored text survives the next save, and its
// report is queued once. Numbers beyond the 64-bit float range count as unreadable.
std::optional<long double> ReadNumberSetting(TProfileFile& ini, const QString& section,
                                             const QString& key, const QString& defaultText,
                                             const QString& unchangedText);
std::optional<TColor> ReadColorSetting(TProfileFile& ini, const QString& section,
                                       const QString& key, const QString& defaultText,
                                       const QString& unchangedText);

// The text of the report for one unreadable key.
QString UnreadSettingReport(const QString& section, const QString& key, const QString& text,
                            const QString& reason);
