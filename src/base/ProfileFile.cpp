#include "base/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "base/WholeFile.h"

namespace {

// Keeps other running copies of the program out of the settings file for one read, or for one
// read-change-write: a copy writing between our reading and our writing would otherwise lose its
// key when our version replaces the file. The lock is the system's advisory lock on
// "<file>.lock" beside the settings file, which the system releases when a process ends, so a
// crash never leaves it held. Where that file cannot be made (a folder that allows no new file,
// where the settings file is then written in place and stays the same file) the settings file
// itself is locked. Waiting is bounded: a copy stopped while it holds the lock delays the
// others by seconds and then no longer.
class TSettingsLock {
 public:
  TSettingsLock(const QString& path, bool exclusive) {
    FFd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FFd < 0) FFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) return;  // the file neither exists nor can be made: its writes report that
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(FFd, operation) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) break;  // locks not supported here
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(1ms);
    }
  }
  ~TSettingsLock() {
    if (FFd >= 0) ::close(FFd);  // releases the lock
  }
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

 private:
  int FFd = -1;
};

// One line of the file with its own line end, so that rewriting keeps it byte for byte.
struct Line {
  QByteArray text;  // without the line end
  QByteArray end;   // "\n", "\r\n" or empty on a last line without one
};

std::vector<Line> SplitLines(const QByteArray& data) {
  std::vector<Line> lines;
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype nl = data.indexOf('\n', start);
    if (nl < 0) {
      lines.push_back({data.mid(start), {}});
      break;
    }
    qsizetype textEnd = nl;
    if (textEnd > start && data[textEnd - 1] == '\r') --textEnd;
    lines.push_back({data.mid(start, textEnd - start), data.mid(textEnd, nl + 1 - textEnd)});
    start = nl + 1;
  }
  return lines;
}

std::optional<QString> SectionName(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const qsizetype close = t.indexOf(']');
  if (close < 0) return std::nullopt;
  return QString::fromUtf8(t.mid(1, close - 1)).trimmed();
}

// The key and value of a "key=value" line; nothing for comments and junk.
std::optional<std::pair<QString, QString>> KeyValue(const QByteArray& text) {
  const qsizetype eq = text.indexOf('=');
  if (eq <= 0) return std::nullopt;
  const QString key = QString::fromUtf8(text.left(eq)).trimmed();
  if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) return std::nullopt;
  return std::make_pair(key, QString::fromUtf8(text.mid(eq + 1)).trimmed());
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

TProfileFile::TProfileFile(QString path) : FPath(std::move(path)) {}

QByteArray TProfileFile::Load() const {
  TSettingsLock lock(FPath, false);
  QFile file(FPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

namespace {
// The whole file for a write to change; nothing when it exists but cannot be read whole, which
// must not be taken for an empty file (writing would drop every other setting).
std::optional<QByteArray> LoadForWrite(const QString& path) {
  QFile file(path);
  if (!file.exists()) return QByteArray();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}
}  // namespace

QString TProfileFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
  bool inSection = false;
  for (const Line& line : SplitLines(Load())) {
    if (auto name = SectionName(line.text)) {
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = KeyValue(line.text); kv && SameName(kv->first, key)) {
      QString value = kv->second;
      // A value in matching quotes is read without them, as the profile functions do.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.mid(1, value.size() - 2);
      return value.left(kMaxValueLength);
    }
  }
  return defaultValue;
}

int64_t TProfileFile::ReadInteger(const QString& section, const QString& key,
                                  int64_t defaultValue) const {
  int64_t value = 0;
  return TryReadInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (Unread.Skips(section, key, value)) return;
  const QString failure = QStringLiteral("Unable to write to %1").arg(FPath);
  // Read afresh under the lock, so keys other copies of the program wrote meanwhile survive.
  TSettingsLock lock(FPath, true);
  const std::optional<QByteArray> loaded = LoadForWrite(FPath);
  if (!loaded) throw EAppError(failure);
  const QByteArray& data = *loaded;
  std::vector<Line> lines = SplitLines(data);
  // New lines take the file's own line end.
  const QByteArray newline = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
  const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();

  std::optional<size_t> sectionStart, lastInSection;
  bool replaced = false;
  bool inSection = false;
  for (size_t i = 0; i < lines.size() && !replaced; ++i) {
    if (auto name = SectionName(lines[i].text)) {
      inSection = SameName(*name, section);
      if (inSection && !sectionStart) sectionStart = lastInSection = i;
      continue;
    }
    if (!inSection) continue;
    if (!lines[i].text.trimmed().isEmpty()) lastInSection = i;
    if (auto kv = KeyValue(lines[i].text); kv && SameName(kv->first, key)) {
      lines[i].text = entry;
      replaced = true;
    }
  }
  if (!replaced) {
    if (!lines.empty() && lines.back().end.isEmpty()) lines.back().end = newline;
    if (sectionStart) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*lastInSection + 1),
                   {entry, newline});
    } else {
      lines.push_back({'[' + section.toUtf8() + ']', newline});
      lines.push_back({entry, newline});
    }
  }

  QByteArray out;
  for (const Line& line : lines) out += line.text + line.end;
  if (WriteWholeFile(FPath, out)) throw EAppError(failure);
}

void TProfileFile::WriteInteger(const QString& section, const QString& key, int64_t value) {
  WriteString(section, key, QString::number(value));
}

void TProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString PrepareSettingsFile(const QString& executablePath, const QString& configFolder) {
  const QFileInfo exe(executablePath);
  const QString localFile = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + ".ini";
  QString folder = configFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  folder += QStringLiteral("Telvara Vantrel");
  QDir().mkpath(folder);  // a fresh account may not have the configuration folder yet
  const QString userFile = folder + QLatin1Char('/') + QFileInfo(localFile).fileName();
  if (QFileInfo::exists(localFile) && !QFileInfo::exists(userFile))
    QFile::copy(localFile, userFile);
  return userFile;
}
