#include "app/Application.h"

#include <clocale>

#include "app/Prompts.h"
#include "base/NumberText.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt adopts the environment's locale for the C library; numbers are formatted and read by
  // our own rules with the regional separator, so the C library must keep the point.
  std::setlocale(LC_NUMERIC, "C");
  setApplicationName(QStringLiteral("Telvara Vantrel"));
  setApplicationVersion(QStringLiteral("1.2.4"));
  SetDecimalSeparator(SystemDecimalSeparator());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  RunGuarded(activeWindow(), [&] { result = QApplication::notify(receiver, event); });
  return result;
}
