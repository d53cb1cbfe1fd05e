// Failures raised inside event handlers end at the general error display.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/WindowFixture.h"
#include "base/AppError.h"

namespace {
// Stands in for a handler that fails partway through dispatch: a QEvent::User makes event() throw
// EAppError, and every other event goes on to QObject::event.
class TFailingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw EAppError(QStringLiteral("Bitmap image is not valid"));
    return QObject::event(e);
  }
};
}  // namespace

// sendEvent delivers the event synchronously. By the time it returns, the exception must have been
// caught inside event delivery and recorded exactly once by the fixture's scripted error display,
// with its message unchanged.
TEST_F(WindowTest, FailureInAnEventHandlerIsShownAndTheEventEnds) {
  TFailingObject object;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&object, &event);
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0], "Bitmap image is not valid");
}

namespace {
// Runs action once the next modal window is up.
void WhenModal(const std::function<void(QWidget&)>& action) {
  // A zero-delay single shot fires from the event loop that the dialog's own exec runs, so the
  // action reaches the dialog after it is shown; with no modal widget active at that moment the
  // action is skipped.
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr) action(*modal);
  });
}
}  // namespace

TEST(RealPrompts, EnterInADestructiveQuestionAnswersNo) {
  TPrompts real;
  // Return presses the box's default button. Expecting false therefore means No must be the
  // default for this destructive question.
  WhenModal([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); });
  EXPECT_FALSE(real.Confirm(nullptr, QStringLiteral("Remove All Data?")));
  // Clicking Yes must give true, so the false above came from the default button and not from a
  // Confirm that always refuses.
  WhenModal([](QWidget& box) {
    auto* yes = qobject_cast<QMessageBox*>(&box)->button(QMessageBox::Yes);
    yes->click();
  });
  EXPECT_TRUE(real.Confirm(nullptr, QStringLiteral("Remove All Data?")));
}

TEST(RealPrompts, SaveDialogGivesATypedNameTheChosenFiltersExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TPrompts real;
  const QString filter = QStringLiteral("Data file(*.dat)|*.dat|CSV file(*.csv)|*.csv");
  struct Case {
    const char* name;
    int filterIndex;
    const char* want;
  };
  // Each case picks a filter by index and types the bare name "out". The returned path must end in
  // the picked filter's extension, so the CSV case overrides the "dat" default passed to SaveFile.
  const Case cases[] = {{"data file", 0, "out.dat"}, {"CSV file", 1, "out.csv"}};
  for (const auto& c : cases) {
    WhenModal([&](QWidget& modal) {
      auto& dialog = *qobject_cast<QFileDialog*>(&modal);
      // As the user picks a type from the list.
      if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        // setCurrentIndex alone emits neither activated nor textActivated, so both are invoked by
        // name to repeat the signals a user's choice sends.
        types->setCurrentIndex(c.filterIndex);
        QMetaObject::invokeMethod(types, "activated", Q_ARG(int, c.filterIndex));
        QMetaObject::invokeMethod(types, "textActivated",
                                  Q_ARG(QString, types->itemText(c.filterIndex)));
      }
      dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("out"));
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    QString chosen;
    const auto path = real.SaveFile(nullptr, dir.path(), QString(), filter, "dat", chosen);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(QFileInfo(*path).fileName(), c.want) << c.name;
    EXPECT_EQ(FilterExtension(chosen), QFileInfo(c.want).suffix()) << c.name;
  }
  struct Extension {
    const char* filter;
    const char* want;
  };
  // The first pattern's suffix is the extension, so "*.png *.bmp" gives png; a bare "*" or text
  // with no pattern gives an empty extension.
  for (const Extension& e : {Extension{"CSV file (*.csv)", "csv"}, Extension{"All (*)", ""},
                             Extension{"Pictures (*.png *.bmp)", "png"}, Extension{"x", ""}})
    EXPECT_EQ(FilterExtension(QString::fromLatin1(e.filter)), e.want) << e.filter;
}
