// Failures raised inside event handlers end at the general error display.
#include <QCoreApplication>
#include <QEvent>

#include "app/WindowFixture.h"
#include "base/AppError.h"

namespace {
class TFailingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw EAppError(QStringLiteral("Bitmap image is not valid"));
    return QObject::event(e);
  }
};
}  // namespace

TEST_F(WindowTest, FailureInAnEventHandlerIsShownAndTheEventEnds) {
  TFailingObject object;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&object, &event);
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0], "Bitmap image is not valid");
}
