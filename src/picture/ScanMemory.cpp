/*
 * Keeps the chosen scanner source and the dialog-changed settings in the profile's Scanner
 * section, with the settings stored as a single percent-encoded "name=value&..." line. Writing a
 * new source clears the stored settings, and each writer skips the write when the stored text
 * already matches. MergeScanSettings combines the stored list with fresh dialog changes, ordered
 * by the scanner's options.
 */
#include "picture/ScanMemory.h"

#include <QUrl>
#include <algorithm>

#include "base/ProfileFile.h"

namespace {
const QString kSection = QStringLiteral("Scanner");
const QString kSourceKey = QStringLiteral("Source");
const QString kSettingsKey = QStringLiteral("Settings");

QString Encoded(const QString& text) {
  // Percent-encoding escapes '&' and '=', so a name or value cannot split a pair; the result is
  // ASCII, so the Latin-1 conversion loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
}  // namespace

QString ScanSettingsText(const std::vector<TScanSetting>& settings) {
  QStringList pairs;
  for (const TScanSetting& setting : settings)
    pairs << Encoded(setting.Name) + QLatin1Char('=') + Encoded(setting.Value);
  return pairs.join(QLatin1Char('&'));
}

std::vector<TScanSetting> ScanSettingsFromText(const QString& text) {
  std::vector<TScanSetting> settings;
  for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const QStringList parts = pair.split(QLatin1Char('='));
    // A pair with a stray '=' splits into more than two parts and is dropped, as is an empty name;
    // an empty value is kept.
    if (parts.size() != 2 || parts[0].isEmpty()) continue;
    settings.push_back({QUrl::fromPercentEncoding(parts[0].toLatin1()),
                        QUrl::fromPercentEncoding(parts[1].toLatin1()), true});
  }
  return settings;
}

TScanMemory ReadScanMemory(const TProfileFile& ini) {
  TScanMemory memory;
  memory.Source = ini.ReadString(kSection, kSourceKey, QString());
  memory.Settings = ScanSettingsFromText(ini.ReadString(kSection, kSettingsKey, QString()));
  return memory;
}

void WriteScanSource(TProfileFile& ini, const QString& source) {
  // An unchanged source leaves the settings alone, so reselecting the same scanner keeps them.
  if (ini.ReadString(kSection, kSourceKey, QString()) == source) return;
  ini.WriteString(kSection, kSourceKey, source);
  if (!ini.ReadString(kSection, kSettingsKey, QString()).isEmpty())
    ini.WriteString(kSection, kSettingsKey, QString());
}

void WriteScanSettings(TProfileFile& ini, const std::vector<TScanSetting>& settings) {
  // The settings file keeps a limited line: settings that do not fit are not kept.
  std::vector<TScanSetting> kept = settings;
  QString text = ScanSettingsText(kept);
  // Settings are dropped from the end, the last in option order, and the text is re-encoded after
  // each drop until it fits.
  while (text.size() > TProfileFile::kMaxValueLength) {
    kept.pop_back();
    text = ScanSettingsText(kept);
  }
  if (ini.ReadString(kSection, kSettingsKey, QString()) == text) return;
  ini.WriteString(kSection, kSettingsKey, text);
}

std::vector<TScanSetting> MergeScanSettings(const std::vector<TScanSetting>& kept,
                                            const std::vector<TScanSetting>& changed,
                                            const QStringList& optionOrder) {
  std::vector<TScanSetting> merged;
  // Stored settings become Remembered, so ApplyAll passes over ones the scanner no longer offers
  // or accepts.
  for (TScanSetting setting : kept) {
    setting.Remembered = true;
    merged.push_back(setting);
  }
  for (TScanSetting setting : changed) {
    setting.Remembered = false;
    const auto same = std::find_if(merged.begin(), merged.end(),
                                   [&](const TScanSetting& s) { return s.Name == setting.Name; });
    // A change replaces the stored setting of the same name in place, turning off Remembered.
    if (same != merged.end())
      *same = setting;
    else
      merged.push_back(setting);
  }
  const auto rank = [&](const TScanSetting& s) {
    const qsizetype at = optionOrder.indexOf(s.Name);
    // Unlisted names rank past every listed one: with order {mode, depth}, an unknown name ranks
    // 2. The stable sort keeps their stored order.
    return at < 0 ? optionOrder.size() : at;
  };
  std::stable_sort(merged.begin(), merged.end(),
                   [&](const TScanSetting& a, const TScanSetting& b) { return rank(a) < rank(b); });
  return merged;
}
