// "Scan" and "Select TWAIN source" through the real window, against the scanner interface's
// virtual test device (and a network scanner host that never answers).
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "../app/WindowFixture.h"
#include "picture/ScanForm.h"
#include "picture/Scanner.h"
#include "picture/ScannerTestSupport.h"
#include "plot/Chart.h"

namespace {
// The backend list is newline-separated; "test" brings in the virtual test device and an empty
// list brings in none.
void UseTestScanner(bool on) {
  UseScannerBackends(on ? "test\n" : "");
}

// Presses Cancel in the scanner's progress window as soon as it shows, as a user would, and
// notes what the window looked like meanwhile.
class TProgressCanceller {
 public:
  // Polls every 20 ms. The timer fires only while the event loop runs, so Ticks shows that window
  // events kept being processed during the scan. FTimer is a member, so it stops when the object
  // goes.
  explicit TProgressCanceller(TMainForm& form) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this, &form] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(window);
        if (progress == nullptr || progress->objectName() != "ScanProgress" ||
            !progress->isVisible())
          continue;
        Shown = true;
        MainWindowDisabled = !form.isEnabled();
        ++Ticks;
        // Pressed makes sure the first button found is clicked only once; the label is read right
        // after the click.
        if (auto* cancel = progress->findChild<QPushButton*>(); cancel != nullptr && !Pressed) {
          cancel->click();
          Pressed = true;
          LabelAfterCancel = progress->labelText();
        }
      }
    });
    FTimer.start();
  }
  bool Shown = false;
  bool MainWindowDisabled = false;
  bool Pressed = false;
  int Ticks = 0;  // timer calls while the progress window showed: the window's events ran
  QString LabelAfterCancel;

 private:
  QTimer FTimer;
};

// The scanner's answer at start-up has arrived once the source command is enabled.
bool WaitForScannerAnswer(TMainForm& form) {
  // ProcessEventsUntil's result tells whether the source command became enabled.
  return ProcessEventsUntil([&] { return form.miSource->isEnabled(); });
}
}  // namespace

TEST_F(WindowTest, ScanTakesOverTheScannedPicture) {
  TMainForm& form = Start();
  UseTestScanner(true);
  // NextChoice 0 answers the source list with its first entry, and Choices records each list
  // shown.
  Scripted->NextChoice = 0;
  form.miSourceClick();
  ASSERT_EQ(Scripted->Choices.size(), 1);
  EXPECT_TRUE(Scripted->Choices[0].contains("test:0"));
  // The scanner's dialog lists the device's settings; a gray scan of the colour pattern.
  Scripted->OnDialog = [](QDialog& dialog) {
    auto* mode = dialog.findChild<QComboBox*>("mode");
    ASSERT_NE(mode, nullptr);
    mode->setCurrentText("Gray");
    ASSERT_NE(dialog.findChild<QWidget*>("resolution"), nullptr);
  };
  form.miScanClick();
  Scripted->OnDialog = nullptr;
  UseTestScanner(false);
  ASSERT_TRUE(Scripted->Warnings.isEmpty()) << Scripted->Warnings.join(";").toStdString();
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "Scanned Picture");
  EXPECT_EQ(form.StatusBar->PanelText(0), " Scanner");
  // The picture's size, shown in the second status panel.
  EXPECT_EQ(form.StatusBar->PanelText(1), "314x393");
  // The work picture has 32 bits per pixel even for a gray scan.
  EXPECT_EQ(form.FWorkDIB->BitsPerPixel(), 32);
  EXPECT_TRUE(form.isEnabled());
}

TEST_F(WindowTest, CancellingTheScannerDialogChangesNothing) {
  TMainForm& form = Start();
  UseTestScanner(true);
  // The mode is changed before the dialog is rejected, so the change must not be kept.
  Scripted->OnDialog = [](QDialog& dialog) {
    dialog.findChild<QComboBox*>("mode")->setCurrentText("Color");
    dialog.reject();
  };
  form.miScanClick();
  Scripted->OnDialog = nullptr;
  UseTestScanner(false);
  EXPECT_FALSE(form.HasPicture());
  EXPECT_TRUE(Scripted->Warnings.isEmpty());
  Close();
  // The settings file is read only after Close, when it has been written out.
  EXPECT_FALSE(ReadFile(UserSettingsPath()).contains("[Scanner]"))
      << "the settings file has no scanner section until a choice is kept";
}

TEST_F(WindowTest, ScanWithoutAScannerWarnsAndChangesNothing) {
  UseTestScanner(false);
  TMainForm& form = Start();
  // With no source chosen and no device listed, a scan can only warn.
  SelectScanSource(QString());  // no source chosen, none listed
  form.miScanClick();
  EXPECT_FALSE(form.HasPicture());
  ASSERT_EQ(Scripted->Warnings.size(), 1);
  EXPECT_TRUE(Scripted->Warnings[0].startsWith("TWAIN Error: "));
  EXPECT_TRUE(form.isEnabled());
  ASSERT_TRUE(WaitForScannerAnswer(form));
  EXPECT_FALSE(form.miScan->isEnabled()) << "no scanner was found at start";
}

TEST_F(WindowTest, StartUpDoesNotWaitForTheScannerList) {
  // Listing the scanners waits for a network scanner that does not answer.
  THungNetworkScanner host;
  ASSERT_TRUE(host.Listening());
  // The net backend is listed first, so listing blocks on the host until Release.
  UseScannerBackends("net\ntest\n");
  TMainForm& form = Start();
  EXPECT_FALSE(host.Released()) << "the window showed only once the scanner list was complete";
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.miScan->isEnabled()) << "no answer yet";
  EXPECT_FALSE(form.miSource->isEnabled()) << "no answer yet";
  host.Release();
  EXPECT_TRUE(ProcessEventsUntil([&] { return form.miScan->isEnabled(); }))
      << "the answer enables the commands";
  EXPECT_TRUE(form.miSource->isEnabled());
  UseTestScanner(false);
}

TEST_F(WindowTest, AScannerAttachedAfterStartIsFoundWhenAsked) {
  UseTestScanner(false);
  TMainForm& form = Start();
  ASSERT_TRUE(WaitForScannerAnswer(form)) << "the scanner interface starts";
  EXPECT_FALSE(form.miScan->isEnabled()) << "no scanner yet";
  UseTestScanner(true);  // attached now
  Scripted->NextChoice = 0;
  // Triggering the source command lists the devices again and so finds the test device.
  form.miSource->trigger();
  UseTestScanner(false);
  ASSERT_EQ(Scripted->Choices.size(), 1);
  EXPECT_EQ(SelectedScanSource(), "test:0");
  EXPECT_TRUE(form.miScan->isEnabled());
}

TEST_F(WindowTest, AScannerThatDoesNotStopIsLeftBehindAndTheWindowGoesOn) {
  UseTestScanner(false);
  TMainForm& form = Start();
  ASSERT_TRUE(WaitForScannerAnswer(form));
  THungNetworkScanner host;
  ASSERT_TRUE(host.Listening());
  UseScannerBackends("net\n");
  // The hung host is chosen as the source, so opening it blocks.
  SelectScanSource(host.Device());  // opening it waits for an answer that does not come

  {
    TProgressCanceller user(form);
    form.miScanClick();
    EXPECT_TRUE(user.Shown) << "a progress window with Cancel showed";
    EXPECT_TRUE(user.MainWindowDisabled);
    EXPECT_GT(user.Ticks, 10) << "the window's events ran while the scanner hung";
    // After Cancel, the progress window reports that it is stopping the scanner.
    EXPECT_EQ(user.LabelAfterCancel, "Stopping the scanner...");
  }
  EXPECT_FALSE(host.Released()) << "the window went on while the scanner still hung";
  ASSERT_EQ(Scripted->Warnings.size(), 1);
  EXPECT_EQ(Scripted->Warnings[0],
            "TWAIN Error: The scanner did not stop within 5 seconds and has been left behind. "
            "Reconnect the scanner (or restart the program) before using it again.");
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(form.FScannerBusy);

  // The program stays usable; the scanner commands say the scanner must be reconnected.
  PastePicture(form, 40, 30);
  EXPECT_TRUE(form.HasPicture());
  form.miScanClick();
  form.miSourceClick();
  // After the scanner is left behind, each of the two later commands adds one warning, making
  // three in all.
  ASSERT_EQ(Scripted->Warnings.size(), 3);
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(Scripted->Warnings[i],
              "TWAIN Error: The scanner is not responding. Reconnect the scanner (or restart the "
              "program) before using it again.")
        << i;

  // Once the scanner lets go, it works again.
  host.Release();
  // Only after the host lets go may the scanner be used again; the scan then adds no warning.
  ASSERT_TRUE(WaitUntilScannerResponds());
  UseTestScanner(true);
  SelectScanSource("test:0");
  form.miScanClick();
  UseTestScanner(false);
  EXPECT_EQ(Scripted->Warnings.size(), 3);
  EXPECT_EQ(form.StatusBar->PanelText(0), " Scanner");
}

TEST_F(WindowTest, TickingHandScannerInTheDialogScans) {
  TMainForm& form = Start();
  UseTestScanner(true);
  Scripted->OnDialog = [](QDialog& dialog) {
    auto* hand = dialog.findChild<QCheckBox*>("hand-scanner");
    ASSERT_NE(hand, nullptr);
    hand->setChecked(true);
  };
  form.miScanClick();
  UseTestScanner(false);
  ASSERT_TRUE(Scripted->Warnings.isEmpty()) << Scripted->Warnings.join(";").toStdString();
  ASSERT_TRUE(form.HasPicture());
  // Ticking hand-scanner in the dialog changes the size of the scanned picture; the expected width
  // is 433.
  EXPECT_EQ(form.FSourceDIB->Width(), 433) << "a hand scanner is 11 cm wide";
}

TEST(ScanForm, GivesOnlyWhatTheUserChanged) {
  // The options cover each kind: Fixed, Int with a list of choices, Bool and Text.
  const std::vector<TScanOption> options = {
      {"tl-x", "Top-left x", "", TScanOptionKind::Fixed, "0", {}, 0, 200, 0},
      {"resolution", "Resolution", "", TScanOptionKind::Fixed, "100", {}, 1, 1200, 1},
      {"depth", "Depth", "", TScanOptionKind::Int, "8", {"1", "8", "16"}, 0, 0, 0},
      {"hand-scanner", "Hand-scanner", "", TScanOptionKind::Bool, "0", {}, 0, 0, 0},
      {"string", "Text", "", TScanOptionKind::Text, "abc", {}, 0, 0, 0},
  };
  struct Case {
    const char* name;
    std::function<void(TScanForm&)> edit;
    const char* want;
  };
  // Only values that differ from their defaults are given, in the options' order, so a box ticked
  // and then unticked gives nothing.
  const Case cases[] = {
      {"untouched", [](TScanForm&) {}, ""},
      {"a box ticked",
       [](TScanForm& f) { f.findChild<QCheckBox*>("hand-scanner")->setChecked(true); },
       "hand-scanner=1"},
      {"a list and a text",
       [](TScanForm& f) {
         f.findChild<QComboBox*>("depth")->setCurrentText("16");
         f.findChild<QLineEdit*>("string")->setText("xyz");
       },
       "depth=16;string=xyz"},
      {"changed and changed back",
       [](TScanForm& f) {
         f.findChild<QCheckBox*>("hand-scanner")->setChecked(true);
         f.findChild<QCheckBox*>("hand-scanner")->setChecked(false);
       },
       ""},
  };
  for (const Case& c : cases) {
    TScanForm form(nullptr, "Scan", options);
    c.edit(form);
    QStringList got;
    for (const TScanSetting& s : form.Settings()) got << s.Name + "=" + s.Value;
    EXPECT_EQ(got.join(";"), c.want) << c.name;
  }
}

TEST_F(WindowTest, TheScannerDialogKeepsSourceAndSettingsAcrossScansAndRuns) {
  TMainForm& form = Start();
  UseTestScanner(true);
  Scripted->NextChoice = 0;
  form.miSourceClick();
  Scripted->OnDialog = [](QDialog& dialog) {
    dialog.findChild<QComboBox*>("mode")->setCurrentText("Color");
  };
  form.miScanClick();
  ASSERT_TRUE(Scripted->Warnings.isEmpty()) << Scripted->Warnings.join(";").toStdString();

  QString shownMode;
  const auto noteMode = [&](QDialog& dialog) {
    shownMode = dialog.findChild<QComboBox*>("mode")->currentText();
  };
  Scripted->OnDialog = noteMode;
  form.miScanClick();
  EXPECT_EQ(shownMode, "Color") << "the next scan";

  // Restart begins a new run, which must read the kept source and settings back from the settings
  // file.
  TMainForm& again = Restart();
  EXPECT_EQ(SelectedScanSource(), "test:0") << "the next run";
  shownMode.clear();
  again.miScanClick();
  EXPECT_EQ(shownMode, "Color") << "the next run";
  Scripted->OnDialog = nullptr;
  UseTestScanner(false);
  Close();
  // CRs are removed so the check does not depend on line endings.
  const QByteArray settings = ReadFile(UserSettingsPath()).replace("\r", "");
  EXPECT_TRUE(settings.contains("[Scanner]\nSource=test:0\nSettings=mode=Color\n"))
      << settings.toStdString();
}

TEST(ScannerFeeder, EveryPageIsScannedAndTheLastKept) {
  UseTestScanner(true);
  TScanRequest request;
  request.Source = QStringLiteral("test:0");
  request.Settings = {{"source", "Automatic Document Feeder"}, {"test-picture", "Solid white"}};
  request.TimeLimit = std::chrono::seconds(30);
  int pages = 0;
  int64_t lastBytes = -1;
  // The callback returns true to let the scan go on.
  const auto picture = AcquireOne(request, [&](const TScanProgress& p) {
    // A page begins when a report starts at 0 bytes with a positive expected size and the previous
    // report was not 0. Repeated zero reports therefore count once, and the initial -1 lets the
    // first page count.
    if (p.Bytes == 0 && p.ExpectedBytes > 0 && lastBytes != 0) ++pages;  // a page begins
    lastBytes = p.Bytes;
    return true;
  });
  UseTestScanner(false);
  ASSERT_TRUE(picture.has_value());
  EXPECT_FALSE(picture->isNull());
  EXPECT_GT(pages, 1) << "the feeder is drained";
}
