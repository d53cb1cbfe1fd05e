#include "app/Application.h"
#include "app/MainForm.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TMainForm mainForm;
  mainForm.CreateDialogs();
  mainForm.show();
  return app.exec();
}
