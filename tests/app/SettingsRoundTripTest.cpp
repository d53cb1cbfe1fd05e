// Start-up restore and close save of the main window, driven through the real window.
#include <QTableWidget>

#include "app/OptionsForm.h"
#include "app/WindowFixture.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

TEST_F(WindowTest, FirstStartWithoutSettingsUsesDefaults) {
  TMainForm& form = Start();
  EXPECT_EQ(form.windowTitle(), "Telvara Vantrel 1.2.4");
  EXPECT_EQ(form.pos(), QPoint(30, 25));
  EXPECT_EQ(form.size(), QSize(735, 495));
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(form.ToolbarDock(), TDock::Top);
  EXPECT_TRUE(form.ToolWindow97->isVisible());
  EXPECT_TRUE(form.ToolWndTable->isVisible());
  EXPECT_EQ(form.ToolWindowPlace(form.ToolWindow97), 1);
  EXPECT_EQ(form.ToolWindowPlace(form.ToolWndTable), 1) << "the left dock is empty";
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
  form.FOldStep = 7.25L;
  form.FCurrentPath = "/data/charts/";
  form.resize(800, 600);
  form.move(40, 50);

  TMainForm& again = Restart();
  EXPECT_EQ(again.pos(), QPoint(40, 50));
  EXPECT_EQ(again.size(), QSize(800, 600));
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
  EXPECT_EQ(again.spYIncrement->text(), "0.50");
  EXPECT_EQ(again.Chart->LeftAxis.Increment, 0.5);
  EXPECT_EQ(again.StepBox->currentIndex(), 1);
  EXPECT_EQ(again.spStep->text(), "0.125");
  EXPECT_EQ(again.FOldStep, 7.25L);
  EXPECT_EQ(again.FCurrentPath, "/data/charts/");
  const QByteArray ini = ReadFile(UserSettingsPath());
  EXPECT_TRUE(ini.contains("Docked=3")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("OldStep=7.25")) << ini.toStdString();
}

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

TEST_F(WindowTest, SeedIsCopiedOnFirstStartOnly) {
  WriteFile(SeedSettingsPath(), "[WindowPosition]\nLeft=111\n");
  EXPECT_EQ(Start().pos().x(), 111);
  Close();
  WriteFile(SeedSettingsPath(), "[WindowPosition]\nLeft=222\n");
  EXPECT_EQ(Start().pos().x(), 111);
}

TEST_F(WindowTest, CommaNumbersReadUnderPointStopTheRestore) {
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
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0], "'0,5' is not a valid floating point value");
  EXPECT_FALSE(form.miTulbarLabel->isChecked()) << "steps before the bad key stay";
  EXPECT_TRUE(form.btnStretch->isChecked()) << "steps after it are skipped";
  EXPECT_EQ(form.spXMin->Value(), 0);
}

TEST_F(WindowTest, BadColourAtShowIsReported) {
  WriteFile(UserSettingsPath(), "[Options]\nGridColor=clBlu\nTulbarLabel=0\n");
  TMainForm& form = Start();
  // The preferences dialog reads the colour first and reports it; the first showing again.
  ASSERT_FALSE(Scripted->Exceptions.isEmpty());
  EXPECT_EQ(Scripted->Exceptions.last(), "'clBlu' is not a valid integer value");
  EXPECT_TRUE(form.miTulbarLabel->isChecked()) << "the rest of the restore is skipped";
}

TEST_F(WindowTest, RefusedSettingsWriteIsReportedAndTheWindowStillCloses) {
  Start();
  QDir().mkpath(UserSettingsPath());  // a folder where the file should be
  Form->close();
  EXPECT_FALSE(Form->isVisible());
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0], "Unable to write to " + UserSettingsPath());
}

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

TEST_F(WindowTest, DockedTableReachesTheBottomOfItsDock) {
  TMainForm& form = Start();
  for (const QSize size : {QSize(735, 495), QSize(900, 700), QSize(700, 420)}) {
    form.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(form.ToolWndTable->geometry().bottom(), form.centralWidget()->geometry().bottom())
        << size.width() << "x" << size.height();
  }
}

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
