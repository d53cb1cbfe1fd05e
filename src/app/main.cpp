#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "app/AppIcon.h"
#include "app/Application.h"
#include "app/FileArguments.h"
#include "app/Installation.h"
#include "app/MainForm.h"

namespace {
// Prints the help or version text, or the error of a command line that does not parse; the
// program's exit code, or -1 when the window is to open.
int Answer(const TCommandLine& command) {
  switch (command.Action) {
    case TCommandLine::TAction::ShowHelp:
    case TCommandLine::TAction::ShowVersion:
      std::fputs(command.Text.toLocal8Bit().constData(), stdout);
      return 0;
    case TCommandLine::TAction::Fail:
      std::fprintf(stderr, "%s\n", command.Text.toLocal8Bit().constData());
      return 1;
    case TCommandLine::TAction::Run:
      break;
  }
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before the window system is reached, so they work
  // without a display. Qt's own options (-platform, -style ...) are unknown to this first
  // reading; the application takes them out and the rest is read again below.
  {
    const QCoreApplication early(argc, argv);
    const TCommandLine command = ParseCommandLine(early.arguments(), VANTREL_VERSION);
    if (command.Action == TCommandLine::TAction::ShowHelp ||
        command.Action == TCommandLine::TAction::ShowVersion)
      return Answer(command);
  }
  TApplication app(argc, argv);
  const TCommandLine command = ParseCommandLine(app.arguments(), VANTREL_VERSION);
  if (const int code = Answer(command); code >= 0) return code;
  // Window systems find the desktop entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName(kDesktopId);
  QApplication::setWindowIcon(AppIcon());
  TMainForm mainForm;
  mainForm.CreateDialogs();
  mainForm.show();
  // The files open once the window is up, so that a message about one shows over it.
  QTimer::singleShot(0, &mainForm,
                     [&mainForm, files = command.Files] { mainForm.OpenGivenFiles(files); });
  return app.exec();
}
