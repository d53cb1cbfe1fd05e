// Start-up restore and close save of the main window, driven through the real window.
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>

#include "app/OptionsForm.h"
#include "app/WindowFixture.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

// No settings file exists, so the window comes up with its built-in values, and no exception may
// be reported.
TEST_F(WindowTest, FirstStartWithoutSettingsUsesDefaults) {
  TMainForm& form = Start();
  EXPECT_EQ(form.windowTitle(), "Telvara Vantrel 1.2.4");
  // Large enough for the Toolbox and ten table rows, within the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The default size is 960x720, cut down to the available screen when that is smaller. For
  // example, a 1280x680 area gives 960x680.
  EXPECT_EQ(form.size(), QSize(960, 720).boundedTo(screen.size()));
  EXPECT_TRUE(screen.contains(QRect(form.pos(), form.size())));
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(form.ToolbarDock(), TDock::Top);
  EXPECT_TRUE(form.ToolWindow97->isVisible());
  EXPECT_TRUE(form.ToolWndTable->isVisible());
  EXPECT_EQ(form.ToolWindowPlace(form.ToolWindow97), 1);
  EXPECT_EQ(form.ToolWindowPlace(form.ToolWndTable), 1) << "the left dock is empty";
  // The current path defaults to the bin folder under the test root.
  EXPECT_EQ(form.FCurrentPath, Root() + "/bin/");
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, 0);
  EXPECT_EQ(form.Chart->BottomAxis.Maximum, 10);
  EXPECT_EQ(form.Chart->LeftAxis.Minimum, -3);
  EXPECT_EQ(form.Chart->LeftAxis.Maximum, 3);
  EXPECT_EQ(form.spYMin->text(), "-3.000");
  EXPECT_EQ(form.FPicYMax, 3);
  EXPECT_EQ(form.Chart->LeftAxis.GridColor, clBlue);
  EXPECT_TRUE(form.btnStretch->isChecked());
  EXPECT_TRUE(form.miStretch->isChecked());
  EXPECT_EQ(form.BindingMode(), 0);
  EXPECT_TRUE(form.pmi2Points->isChecked());
  EXPECT_EQ(form.RegionStyle(), 4);
  EXPECT_TRUE(form.pmiContour->isChecked());
  EXPECT_TRUE(form.miTulbarLabel->isChecked());
  EXPECT_EQ(form.StepBox->currentText(), "pixels");
  EXPECT_EQ(form.spStep->text(), "1");
  EXPECT_EQ(form.FOldStep, 1);
  EXPECT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join("; ").toStdString();
}

// Changes almost every saved setting through the window's own controls, then restarts. The new
// window must show each of them again.
TEST_F(WindowTest, EverythingSavedComesBack) {
  TMainForm& form = Start();
  form.DockToolbar(TDock::Right);
  form.ToolWndTable->setFloating(true);
  form.ToolWndTable->move(222, 111);
  form.btnTools->click();  // hides the Toolbox
  form.SetBindingMode(1);
  form.SetRegionStyle(3);
  form.miTulbarLabel->trigger();       // labels off
  form.btnStretch->setChecked(false);  // 1:1 mode
  form.ZoomBox->setCurrentIndex(2);
  form.spXMin->SetValue(-8);
  form.spXMax->SetValue(32);
  form.spYIncrement->SetValue(0.5L);
  form.StepBox->setCurrentIndex(1);
  form.StepBoxChange();
  form.spStep->SetValue(0.125L);
  // FOldStep is set directly as a field and must come back unrounded, as 7.25.
  form.FOldStep = 7.25L;
  form.FCurrentPath = "/data/charts/";
  form.resize(700, 600);
  form.move(40, 50);

  TMainForm& again = Restart();
  EXPECT_EQ(again.pos(), QPoint(40, 50));
  EXPECT_EQ(again.size(), QSize(700, 600));
  EXPECT_EQ(again.ToolbarDock(), TDock::Right);
  EXPECT_FALSE(again.ToolWindow97->isVisible());
  EXPECT_FALSE(again.miTools->isChecked());
  EXPECT_FALSE(again.btnTools->isChecked());
  EXPECT_TRUE(again.ToolWndTable->isFloating());
  EXPECT_EQ(again.ToolWndTable->pos(), QPoint(222, 111));
  EXPECT_EQ(again.BindingMode(), 1);
  EXPECT_TRUE(again.pmi3Points->isChecked());
  EXPECT_EQ(again.RegionStyle(), 3);
  EXPECT_FALSE(again.miTulbarLabel->isChecked());
  EXPECT_FALSE(again.btnStretch->isChecked());
  EXPECT_FALSE(again.miStretch->isChecked());
  EXPECT_EQ(again.ZoomBox->currentIndex(), 2);
  EXPECT_EQ(again.spXMin->Value(), -8);
  EXPECT_EQ(again.spXMax->Value(), 32);
  EXPECT_EQ(again.Chart->BottomAxis.Minimum, -8);
  EXPECT_EQ(again.Chart->BottomAxis.Maximum, 32);
  // After restart the Y increment field shows two decimals, and the axis increment is the same
  // 0.5.
  EXPECT_EQ(again.spYIncrement->text(), "0.50");
  EXPECT_EQ(again.Chart->LeftAxis.Increment, 0.5);
  EXPECT_EQ(again.StepBox->currentIndex(), 1);
  // In the unit at index 1 the step keeps its three decimals: 0.125.
  EXPECT_EQ(again.spStep->text(), "0.125");
  EXPECT_EQ(again.FOldStep, 7.25L);
  EXPECT_EQ(again.FCurrentPath, "/data/charts/");
  const QByteArray ini = ReadFile(UserSettingsPath());
  // Docked=3 marks a floating window, as MaximizedAndToolboxFloatingComeBack shows for the
  // Toolbox.
  EXPECT_TRUE(ini.contains("Docked=3")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("OldStep=7.25")) << ini.toStdString();
}

// The seed file is used because no user settings exist. WindowState=0 gives a maximized window,
// and Docked=3 a floating Toolbox, placed at 10,30 when no Left and Top are stored. Close writes
// these values back, and the next start is maximized again.
TEST_F(WindowTest, MaximizedAndToolboxFloatingComeBack) {
  WriteFile(SeedSettingsPath(), "[ToolWindow]\nDocked=3\n[WindowPosition]\nWindowState=0\n");
  TMainForm& form = Start();
  EXPECT_TRUE(form.isMaximized());
  EXPECT_TRUE(form.ToolWindow97->isFloating());
  EXPECT_EQ(form.ToolWindow97->pos(), QPoint(10, 30)) << "floating defaults";
  Close();
  const TProfileFile ini(UserSettingsPath());
  EXPECT_EQ(ini.ReadString("WindowPosition", "WindowState", ""), "0");
  EXPECT_EQ(ini.ReadString("ToolWindow", "Docked", ""), "3");
  EXPECT_EQ(ini.ReadString("ToolWindow", "Left", ""), "10");
  EXPECT_EQ(ini.ReadString("ToolWindow", "Top", ""), "30");
  EXPECT_TRUE(Start().isMaximized());
}

// Values outside 1..4, and text that is not a number, all give a top toolbar. The toolbar is then
// made to float by taking it off the window and showing it as a tool window. Close does not write
// its place, so the stored text stays as seeded.
TEST_F(WindowTest, ToolbarValuesOutsideOneToFourMeanTop) {
  for (const char* value : {"0", "5", "junk"}) {
    WriteFile(UserSettingsPath(), QByteArray("[WindowPosition]\nToolBar=") + value + "\n");
    EXPECT_EQ(Start().ToolbarDock(), TDock::Top) << value;
    // Dragged off its dock: the toolbar becomes a window of its own.
    Form->removeToolBar(Form->Toolbar);
    Form->Toolbar->setParent(Form.get(), Qt::Tool);
    Form->Toolbar->show();
    ASSERT_TRUE(Form->Toolbar->isFloating());
    Close();
    EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("WindowPosition", "ToolBar", ""), value)
        << "a floating toolbar is not written";
  }
}

TEST_F(WindowTest, StepIsRoundedHalfToEvenOnlyInPixels) {
  struct Case {
    const char* stepType;
    const char* want;
  };
  for (const Case& c : {Case{"0", "2"}, Case{"1", "2.500"}}) {
    WriteFile(UserSettingsPath(),
              QByteArray("[Calibration]\nStep=2.5\nStepType=") + c.stepType + "\n");
    EXPECT_EQ(Start().spStep->text(), c.want) << c.stepType;
    Close();
  }
}

// The seed is copied only when no user settings exist. After the first start and close the user
// file holds Left=111, so the changed seed (222) is ignored.
TEST_F(WindowTest, SeedIsCopiedOnFirstStartOnly) {
  WriteFile(SeedSettingsPath(), "[WindowPosition]\nLeft=111\nWidth=600\nHeight=450\n");
  EXPECT_EQ(Start().pos().x(), 111);
  Close();
  WriteFile(SeedSettingsPath(), "[WindowPosition]\nLeft=222\nWidth=600\nHeight=450\n");
  EXPECT_EQ(Start().pos().x(), 111);
}

// The first run saves under a comma separator, so XMin is written as "0,5". The second run starts
// under a point separator, where that text cannot be read.
TEST_F(WindowTest, CommaNumbersReadUnderPointAreKeptAndTheRestoreGoesOn) {
  {
    TSeparatorScope comma(',');
    TMainForm& form = Start();
    form.spXMin->SetValue(0.5L);
    form.miTulbarLabel->trigger();       // labels off: read before the ranges
    form.btnStretch->setChecked(false);  // fit off: read after the ranges
    Close();
    EXPECT_TRUE(ReadFile(UserSettingsPath()).contains("XMin=0,5"));
  }
  TSeparatorScope point('.');
  TMainForm& form = Start();
  // One report names the key and quotes its text. Labels read before the bad key and stretch read
  // after it both keep their saved values, while the X range falls back to 0..10.
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].contains("XMin")) << Scripted->Exceptions[0].toStdString();
  EXPECT_TRUE(Scripted->Exceptions[0].contains("'0,5'"));
  EXPECT_FALSE(form.miTulbarLabel->isChecked()) << "steps before the bad key stay";
  EXPECT_FALSE(form.btnStretch->isChecked()) << "steps after it are read too";
  EXPECT_EQ(form.spXMin->Value(), 0) << "the X range keeps its design values";
  EXPECT_EQ(form.spXMax->Value(), 10);
  Close();
  const QByteArray saved = ReadFile(UserSettingsPath());
  // Close leaves the unread XMin text in the file, while XMax is written from its design value 10.
  EXPECT_TRUE(saved.contains("XMin=0,5")) << "the unread value survives the close";
  EXPECT_TRUE(saved.contains("XMax=10"));
}

// GridColor is read by the dialog and again at the first showing, yet only one exception is
// reported. The grid stays blue, and the bad text is still in the file after close.
TEST_F(WindowTest, BadColourAtShowIsReportedOnceAndKept) {
  WriteFile(UserSettingsPath(), "[Options]\nGridColor=clBlu\nTulbarLabel=0\n");
  TMainForm& form = Start();
  // Read by the preferences dialog and by the first showing: one report.
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].contains("GridColor"));
  EXPECT_FALSE(form.miTulbarLabel->isChecked()) << "the rest of the restore runs";
  EXPECT_EQ(form.Chart->LeftAxis.GridColor, clBlue);
  Close();
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "GridColor", ""), "clBlu");
}

// Each stored X range is one the axis refuses: reversed, too narrow for values near 1E16, or too
// wide for 1.7E308. Each case gives exactly one error with its message, the fields show the axis's
// 0..10, and close writes 0 and 10 over the stored values.
TEST_F(WindowTest, RangesTheAxisRefusesNeverReachTheSettingsFile) {
  struct Case {
    const char* name;
    QByteArray stored;
    QString message;
  };
  const Case cases[] = {
      {"reversed", "[Calibration]\nXMin=20\nXMax=10\n", "Min axis value should be < max"},
      {"too narrow for its size", "[Calibration]\nXMin=1E16\nXMax=10000000000000002\n",
       "The axis range is too narrow for the size of its values"},
      {"too wide", "[Calibration]\nXMin=-1E308\nXMax=1E308\n",
       "The axis range is too wide: its limits and their difference must stay below 1.7E308"},
  };
  for (const auto& c : cases) {
    WriteFile(UserSettingsPath(), c.stored);
    TMainForm& form = Start();
    ASSERT_EQ(Scripted->Errors.size(), 1) << c.name;
    EXPECT_EQ(Scripted->Errors[0], c.message) << c.name;
    EXPECT_EQ(form.spXMin->Value(), 0) << c.name << ": the fields agree with the axis";
    EXPECT_EQ(form.spXMax->Value(), 10) << c.name;
    form.grab();  // the axis draws in finite time
    Close();
    const TProfileFile saved(UserSettingsPath());
    EXPECT_EQ(saved.ReadString("Calibration", "XMin", ""), "0") << c.name;
    EXPECT_EQ(saved.ReadString("Calibration", "XMax", ""), "10") << c.name;
    // Errors are cleared so each case counts from zero.
    Scripted->Errors.clear();
  }
  // A value past the 64-bit range is unreadable rather than an infinite limit.
  WriteFile(UserSettingsPath(), "[Calibration]\nYMin=-1E4000\nYMax=3\n");
  TMainForm& form = Start();
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].contains("out of the range of numbers"));
  // YMin keeps its default -3, and the unreadable text stays in the file after close.
  EXPECT_EQ(form.spYMin->Value(), -3);
  Close();
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Calibration", "YMin", ""), "-1E4000");

  // Limits typed the wrong way round during the run: the axis keeps its range, and so does the
  // settings file.
  WriteFile(UserSettingsPath(), "");
  TMainForm& typed = Start();
  // Typing 50 into YMin while YMax is 3 would reverse the range, so the axis keeps -3, and close
  // stores -3 and 3.
  typed.spYMin->Editor()->setText("50");
  EXPECT_EQ(typed.Chart->LeftAxis.Minimum, -3);
  Close();
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Calibration", "YMin", ""), "-3");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Calibration", "YMax", ""), "3");
}

// A folder at the settings path makes the write fail. The window still closes and reports once,
// naming the path.
TEST_F(WindowTest, RefusedSettingsWriteIsReportedAndTheWindowStillCloses) {
  Start();
  QDir().mkpath(UserSettingsPath());  // a folder where the file should be
  Form->close();
  EXPECT_FALSE(Form->isVisible());
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0], "Unable to write to " + UserSettingsPath());
}

// Closing the Toolbox by its own button unchecks both its menu item and its toolbar button. It
// also stores Visible=0, so the next start keeps it hidden.
TEST_F(WindowTest, ToolboxClosedByItsButtonStartsHidden) {
  TMainForm& form = Start();
  form.ToolWindow97->close();
  EXPECT_FALSE(form.miTools->isChecked());
  EXPECT_FALSE(form.btnTools->isChecked());
  TMainForm& again = Restart();
  EXPECT_FALSE(again.ToolWindow97->isVisible());
  EXPECT_FALSE(again.miTools->isChecked());
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("ToolWindow", "Visible", ""), "0");
}

// At each of three sizes, the docked table's bottom edge must equal the central widget's bottom
// edge.
TEST_F(WindowTest, DockedTableReachesTheBottomOfItsDock) {
  TMainForm& form = Start();
  for (const QSize size : {QSize(735, 495), QSize(900, 700), QSize(700, 420)}) {
    form.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(form.ToolWndTable->geometry().bottom(), form.centralWidget()->geometry().bottom())
        << size.width() << "x" << size.height();
  }
}

// The menu Exit and the toolbar Exit both close the window and save. The X position differs per
// pass (60, then 61), so each pass proves its own write, and Form.reset destroys the window before
// the next Start.
TEST_F(WindowTest, ExitAndToolbarExitCloseAndSave) {
  for (int viaToolbar = 0; viaToolbar < 2; ++viaToolbar) {
    TMainForm& form = Start();
    form.move(60 + viaToolbar, 70);
    if (viaToolbar)
      form.btnExit->click();
    else
      form.miExit->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadInteger("WindowPosition", "Left", 0),
              60 + viaToolbar);
    Form.reset();
  }
  EXPECT_EQ(Start().miExit->shortcut(), QKeySequence("Ctrl+Q"));
}

// The axis values dialog starts with YMax 10. Values set on it come back after restart and are
// stored under [SetAxis] as plain decimal text: -2.5, and 1e6 as "1000000".
TEST_F(WindowTest, AxisValuesDialogKeepsItsValuesAcrossRuns) {
  TMainForm& form = Start();
  EXPECT_EQ(form.SetAxisForm->spYMax->Value(), 10);
  EXPECT_EQ(form.SetAxisForm->windowTitle(), "Affixment Points");
  form.SetAxisForm->spXMin->SetValue(-2.5L);
  form.SetAxisForm->spYMax->SetValue(1e6L);
  TMainForm& again = Restart();
  EXPECT_EQ(again.SetAxisForm->spXMin->Value(), -2.5L);
  EXPECT_EQ(again.SetAxisForm->spYMax->Value(), 1e6L);
  const TProfileFile ini(UserSettingsPath());
  EXPECT_EQ(ini.ReadString("SetAxis", "XMin", ""), "-2.5");
  EXPECT_EQ(ini.ReadString("SetAxis", "YMax", ""), "1000000");
}
