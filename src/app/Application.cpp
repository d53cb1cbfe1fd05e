#include "app/Application.h"

#include "app/NumberText.h"
#include "app/Prompts.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Telvara Vantrel"));
  setApplicationVersion(QStringLiteral("1.2.4"));
  SetDecimalSeparator(SystemDecimalSeparator());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  RunGuarded(activeWindow(), [&] { result = QApplication::notify(receiver, event); });
  return result;
}
