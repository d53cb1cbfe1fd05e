// "Scan" and "Select TWAIN source" through the real window, against the scanner interface's
// virtual test device.
#include <QComboBox>
#include <QFile>

#include "../app/WindowFixture.h"
#include "picture/Scanner.h"
#include "plot/Chart.h"

namespace {
// Writes the backends of the private scanner configuration this test binary uses.
void UseTestScanner(bool on) {
  const QByteArray folder = qgetenv("SANE_CONFIG_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "the scanner tests set a private configuration folder";
  QFile dll(QString::fromLocal8Bit(folder) + "/dll.conf");
  ASSERT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
  dll.write(on ? "test\n" : "");
}
}  // namespace

TEST_F(WindowTest, ScanTakesOverTheScannedPicture) {
  TMainForm& form = Start();
  UseTestScanner(true);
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
  EXPECT_EQ(form.StatusBar->PanelText(1), "314x393");
  EXPECT_EQ(form.FWorkDIB->BitsPerPixel(), 32);
  EXPECT_TRUE(form.isEnabled());
}

TEST_F(WindowTest, CancellingTheScannerDialogChangesNothing) {
  TMainForm& form = Start();
  UseTestScanner(true);
  Scripted->OnDialog = [](QDialog& dialog) { dialog.reject(); };
  form.miScanClick();
  Scripted->OnDialog = nullptr;
  UseTestScanner(false);
  EXPECT_FALSE(form.HasPicture());
  EXPECT_TRUE(Scripted->Warnings.isEmpty());
}

TEST_F(WindowTest, ScanWithoutAScannerWarnsAndChangesNothing) {
  TMainForm& form = Start();
  UseTestScanner(false);
  SelectScanSource(QString());  // no source chosen, none listed
  form.miScanClick();
  EXPECT_FALSE(form.HasPicture());
  ASSERT_EQ(Scripted->Warnings.size(), 1);
  EXPECT_TRUE(Scripted->Warnings[0].startsWith("TWAIN Error: "));
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(form.miScan->isEnabled()) << "no scanner was found at start";
}

TEST(ScannerFeeder, EveryPageIsScannedAndTheLastKept) {
  UseTestScanner(true);
  TScanRequest request;
  request.Source = QStringLiteral("test:0");
  request.Settings = {{"source", "Automatic Document Feeder"}, {"test-picture", "Solid white"}};
  request.TimeLimit = std::chrono::seconds(30);
  int pages = 0;
  const auto picture = AcquireOne(request, [&](const TScanProgress& p) {
    if (p.Frame == 0 && p.Bytes == 0) ++pages;
    return true;
  });
  UseTestScanner(false);
  ASSERT_TRUE(picture.has_value());
  EXPECT_FALSE(picture->isNull());
  EXPECT_GT(pages, 1) << "the feeder is drained";
}
