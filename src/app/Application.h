#pragma once

#include <QApplication>

// The application object. Its notify override is the last place a run-time failure raised
// by an event handler is caught: it is shown through the general error display and the
// event ends there, leaving the state as the handler left it.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
