/*
 * Reads number and colour settings whose text may not parse and records each unreadable key so
 * that its stored text survives. A failed read goes through Unreadable, which records the key
 * together with the text whose later write is to be skipped and, on the first failure of that key
 * only, queues a report. TProfileFile::WriteString asks Skips before each write, and TakeReports
 * hands out the queued texts.
 */
#include "base/SettingsValues.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"

namespace {
bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

void Unreadable(TProfileFile& ini, const QString& section, const QString& key, const QString& text,
                const QString& reason, const QString& unchangedText) {
  // Keep refuses a key that is already recorded, so reading that key again adds no second report.
  if (ini.Unread.Keep(section, key, unchangedText))
    ini.Unread.AddReport(UnreadSettingReport(section, key, text, reason));
}
}  // namespace

bool TUnreadSettings::Keep(const QString& section, const QString& key,
                           const QString& unchangedText) {
  // The first record of a key wins; a later unchangedText for the same key is ignored.
  if (Contains(section, key)) return false;
  FKeys.push_back({section, key, unchangedText});
  return true;
}

bool TUnreadSettings::Contains(const QString& section, const QString& key) const {
  for (const TKey& k : FKeys)
    if (SameName(k.Section, section) && SameName(k.Key, key)) return true;
  return false;
}

bool TUnreadSettings::Skips(const QString& section, const QString& key,
                            const QString& value) const {
  // Only a write of exactly the recorded text, compared with case, is skipped; any other value is
  // written to the file.
  for (const TKey& k : FKeys)
    if (SameName(k.Section, section) && SameName(k.Key, key)) return value == k.UnchangedText;
  return false;
}

QStringList TUnreadSettings::TakeReports() {
  QStringList reports;
  // The swap leaves the queue empty, so each report is taken once.
  std::swap(reports, FReports);
  return reports;
}

QString UnreadSettingReport(const QString& section, const QString& key, const QString& text,
                            const QString& reason) {
  return QStringLiteral(
             "The setting %1 in section [%2] of the settings file could not be read: '%3' is %4. "
             "The design value is used, and the stored text is kept.")
      .arg(key, section, text, reason);
}

std::optional<long double> ReadNumberSetting(TProfileFile& ini, const QString& section,
                                             const QString& key, const QString& defaultText,
                                             const QString& unchangedText) {
  // A missing key yields defaultText, which is parsed and reported like stored text.
  const QString text = ini.ReadString(section, key, defaultText);
  long double value = 0;
  if (!TryReadNumber(text, value)) {
    Unreadable(ini, section, key, text, QStringLiteral("not a valid floating point value"),
               unchangedText);
    return std::nullopt;
  }
  // Text that parses but lies outside the double range, e.g. "1e400", is reported too.
  if (!(std::fabs(value) <= std::numeric_limits<double>::max())) {
    Unreadable(ini, section, key, text, QStringLiteral("out of the range of numbers"),
               unchangedText);
    return std::nullopt;
  }
  return value;
}

std::optional<TColor> ReadColorSetting(TProfileFile& ini, const QString& section,
                                       const QString& key, const QString& defaultText,
                                       const QString& unchangedText) {
  const QString text = ini.ReadString(section, key, defaultText);
  try {
    return StringToColor(text);
  } catch (const EConvertError&) {
    Unreadable(ini, section, key, text, QStringLiteral("not a colour"), unchangedText);
    return std::nullopt;
  }
}
