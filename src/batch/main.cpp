// vantrel-trace: traces a folder's worth of pictures of one layout with a saved calibration,
// one data file per picture, without a window.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <thread>

#include "base/AppError.h"
#include "batch/BatchCommandLine.h"
#include "batch/BatchTrace.h"

namespace {
// Flushes after each write, so failure and progress lines show while pictures are still being
// traced.
void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

QString ConfigFolder() {
  const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
  if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg);
  return QDir::homePath() + QStringLiteral("/.config");
}

// Exit 1 when some pictures failed, 2 when the run is refused before tracing, 0 when every picture
// was written.
constexpr int kExitFailedPictures = 1;
constexpr int kExitRefused = 2;
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const TBatchCommandLine command =
      ParseBatchCommandLine(QCoreApplication::arguments(), QStringLiteral(VANTREL_VERSION));
  switch (command.Action) {
    // Help and version go to stdout with exit 0; a refused command line goes to stderr with exit
    // 2.
    case TBatchCommandLine::TAction::ShowHelp:
    case TBatchCommandLine::TAction::ShowVersion:
      Print(stdout, command.Text);
      return 0;
    case TBatchCommandLine::TAction::Fail:
      Print(stderr,
            QStringLiteral("vantrel-trace: %1\nTry 'vantrel-trace --help'.\n").arg(command.Text));
      return kExitRefused;
    case TBatchCommandLine::TAction::Run:
      break;
  }
  const TBatchRequest& request = command.Request;
  const auto refuse = [](const QString& text) {
    Print(stderr, QStringLiteral("vantrel-trace: %1\n").arg(text));
    return kExitRefused;
  };

  std::optional<TCalibration> calibration;
  try {
    // A read error gives its own message; an empty result below means the file was read but is not
    // a calibration.
    calibration = ReadCalibrationFile(request.Calibration);
  } catch (const EAppError& e) {
    return refuse(QStringLiteral("%1: %2").arg(request.Calibration, e.Message()));
  }
  if (!calibration)
    return refuse(QStringLiteral("%1 is not a calibration file").arg(request.Calibration));

  const QString settingsPath =
      request.SettingsFile.isEmpty() ? UserSettingsFile(ConfigFolder()) : request.SettingsFile;
  // Only a settings file named on the command line must exist; the default path is used as is.
  if (!request.SettingsFile.isEmpty() && !QFileInfo(settingsPath).isFile())
    return refuse(QStringLiteral("%1: no such settings file").arg(settingsPath));
  const TTracePreferences preferences = ReadTracePreferences(TProfileFile(settingsPath));

  // Two pictures that would write the same data file: neither overwrites the other.
  QHash<QString, QString> outputs;
  // Checked before the folder is made and before any trace, so a clash such as "a.png" and "a.jpg"
  // both mapping to "a.dat" refuses the whole run with nothing written.
  for (const QString& picture : request.Pictures) {
    const QString path = BatchOutputPath(request, picture);
    if (outputs.contains(path))
      return refuse(QStringLiteral("%1 and %2 would both be written to %3")
                        .arg(outputs.value(path), picture, path));
    outputs.insert(path, picture);
  }

  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(request.OutputFolder))
    return refuse(QStringLiteral("cannot create the output folder %1").arg(request.OutputFolder));
  const int threads = request.Threads > 0
                          ? request.Threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int total = static_cast<int>(request.Pictures.size());
  // On a terminal, "\r\033[K" returns to the line start and erases it; when stderr is piped, only
  // failure lines and the summary are written.
  const bool terminal = isatty(fileno(stderr)) != 0;
  const std::vector<TBatchFailure> failures = RunBatch(
      request, *calibration, preferences, threads,
      [&](int finished, const QString& picture, const QString& failure) {
        // The progress line is rewritten in place on a terminal; failures stay on their own
        // lines above it.
        if (!failure.isEmpty())
          Print(stderr,
                QStringLiteral("%1vantrel-trace: %2: %3\n")
                    .arg(terminal ? QStringLiteral("\r\033[K") : QString(), picture, failure));
        if (terminal)
          Print(stderr, QStringLiteral("\r\033[K[%1/%2] %3").arg(finished).arg(total).arg(picture));
      });
  // Erases the last progress line so the summary starts on a clean line.
  if (terminal) Print(stderr, QStringLiteral("\r\033[K"));
  // Pictures without a failure reason count as written.
  const int written = total - static_cast<int>(failures.size());
  Print(stderr, QStringLiteral("%1 of %2 pictures traced into %3%4\n")
                    .arg(written)
                    .arg(total)
                    .arg(QDir::toNativeSeparators(request.OutputFolder),
                         failures.empty() ? QString()
                                          : QStringLiteral(", %1 failed").arg(failures.size())));
  return failures.empty() ? 0 : kExitFailedPictures;
}
