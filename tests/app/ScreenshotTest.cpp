// Saves a picture of the main window when VANTREL_SCREENSHOT names a file, so the face can be
// looked at; otherwise it only checks that the window paints.
#include <QPixmap>

#include "app/WindowFixture.h"

TEST_F(WindowTest, MainWindowPaints) {
  TMainForm& form = Start();
  const QPixmap shot = form.grab();
  EXPECT_FALSE(shot.isNull());
  if (const QByteArray path = qgetenv("VANTREL_SCREENSHOT"); !path.isEmpty())
    shot.save(QString::fromLocal8Bit(path));
}
