#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "base/SettingsValues.h"

// The settings file: an INI text file read and written by section and key, names matched
// without regard to case. Every operation goes to the file itself, so a write reaches the
// disk before it returns and every other line keeps its bytes (line ends included). Each write
// reads the file afresh under a lock shared with other running copies of the program, so their
// keys survive ours, and replaces it whole or not at all (see WriteWholeFile).
class TProfileFile {
 public:
  explicit TProfileFile(QString path);

  const QString& FileName() const { return FPath; }

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
  int64_t ReadInteger(const QString& section, const QString& key, int64_t defaultValue) const;
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

  // A write the file system refuses raises EAppError "Unable to write to %s" and leaves the file
  // as it was; so does a file that exists but cannot be read.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int64_t value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Keys whose stored text could not be read at start: writing their design value over the
  // stored text is skipped.
  TUnreadSettings Unread;

  // Longest text value returned by ReadString.
  static constexpr int kMaxValueLength = 2047;

 private:
  QByteArray Load() const;
  QString FPath;
};

// Where the settings live. The file beside the executable (its path with ".ini") seeds the
// per-user file on first start; afterwards only the per-user file is read. The per-user
// folder (configFolder + "/Telvara Vantrel") is created when missing; failures to create it
// or to copy the seed are not reported (the writes then report).
QString PrepareSettingsFile(const QString& executablePath, const QString& configFolder);
