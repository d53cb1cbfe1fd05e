// The window's keys, sent as real key presses to the focused control.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "app/Strings.h"
#include "app/WindowFixture.h"
#include "plot/Chart.h"

// In the Manual method the arrow keys belong to the pointer even while a spin field has the focus:
// each plain arrow moves the pointer by one screen pixel, and Shift with an arrow shifts the
// chart's axis.
TEST_F(WindowTest, HandMethodArrowsMoveThePointerNotTheField) {
  TMainForm& form = Start();
  PastePicture(form, 100, 80);
  // F7 is typed into spYMax, yet it still switches the method to index 2 and brings up the
  // Digitization tab, because the window takes the key before the field does.
  QTest::keyClick(form.spYMax, Qt::Key_F7);  // Manual
  EXPECT_EQ(form.MetodBox->currentIndex(), 2);
  EXPECT_EQ(form.StatusBar->PanelText(2), " Manual  F7");
  ASSERT_EQ(form.PageControl->currentWidget(), form.tabDigit);
  form.spStep->setFocus();
  const QString before = form.spStep->text();
  // Starting from a known pointer position lets each one-pixel step be checked exactly: Up gives
  // (100, 99), then Right gives (101, 99).
  TestPlatform->Cursor = QPoint(100, 100);
  QTest::keyClick(form.spStep, Qt::Key_Up);
  EXPECT_EQ(TestPlatform->Cursor, QPoint(100, 99));
  QTest::keyClick(form.spStep, Qt::Key_Right);
  EXPECT_EQ(TestPlatform->Cursor, QPoint(101, 99));
  EXPECT_EQ(form.spStep->text(), before) << "the key did not reach the field";
  // Shift+Up moves the vertical axis down by a 400th of its range. A range of -1..1, for example,
  // would have its minimum moved from -1 to -1.005.
  const double yMin = form.Chart->LeftAxis.Minimum, range = form.Chart->LeftAxis.Maximum - yMin;
  QTest::keyClick(form.spStep, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_NEAR(form.Chart->LeftAxis.Minimum, yMin - range / 400, 1e-9);
}

// Outside the Manual method, Shift+Ctrl+Left only shifts the axis. From 0..10 both ends move by
// 10/400 = 0.025, so the range becomes 0.025..10.025 and is not also widened. Ctrl+Right then
// narrows the range by 0.025 at each end, giving 0.05..10.0.
TEST_F(WindowTest, ShiftWinsOverCtrlAndPlainArrowsReachTheFieldInAutomaticMethods) {
  TMainForm& form = Start();
  form.spXMin->SetValue(0);
  form.spXMax->SetValue(10);
  form.spXMax->setFocus();
  QTest::keyClick(form.spXMax, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Minimum, 0.025);
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Maximum, 10.025) << "shifted, not also widened";
  QTest::keyClick(form.spXMax, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Minimum, 0.05);
  EXPECT_DOUBLE_EQ(form.Chart->BottomAxis.Maximum, 10.0);
  // In an automatic method a plain arrow is not taken by the window, so it changes the spin
  // field's text.
  const QString before = form.spXMax->text();
  QTest::keyClick(form.spXMax, Qt::Key_Up);
  EXPECT_NE(form.spXMax->text(), before) << "a plain arrow reaches the spin field";
}

// While a binding waits for its clicks, F6, Shift+Left and F3 change nothing: the method stays at
// index 0, the axis stays where it was and no file dialog is asked for. Escape cancels the binding
// and also stops the magnifier timer.
TEST_F(WindowTest, DuringABindingOnlyEscapeActs) {
  TMainForm& form = Start();
  PastePicture(form, 100, 80);
  form.btnAxisSet->click();
  ASSERT_TRUE(form.BindingInProgress());
  form.Chart->setFocus();
  const double xMin = form.Chart->BottomAxis.Minimum;
  QTest::keyClick(form.Chart, Qt::Key_F6);
  QTest::keyClick(form.Chart, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(form.Chart, Qt::Key_F3);
  EXPECT_EQ(form.MetodBox->currentIndex(), 0);
  EXPECT_EQ(form.Chart->BottomAxis.Minimum, xMin);
  EXPECT_TRUE(Scripted->LastFilter.isEmpty()) << "no open dialog";
  QTest::keyClick(form.Chart, Qt::Key_Escape);
  EXPECT_FALSE(form.BindingInProgress());
  EXPECT_FALSE(form.Timer->isActive());
}

// F1 opens nothing while bin/vantrel.html is missing under Root(). Once that file exists, the Help
// command opens exactly that path and nothing else.
TEST_F(WindowTest, HelpOpensTheGuideBesideTheProgramOnlyWhenItExists) {
  TMainForm& form = Start();
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_TRUE(TestPlatform->Opened.isEmpty());
  WriteFile(Root() + "/bin/vantrel.html", "<html></html>");
  form.miDigHelp->trigger();
  EXPECT_EQ(TestPlatform->Opened, QStringList({Root() + "/bin/vantrel.html"}));
}

// The handler is also called directly, so the test checks that the handler itself opens no
// address, not only that the disabled action ignores the trigger.
TEST_F(WindowTest, WithoutAHomePageVisitIsDisabledAndSaysWhy) {
  ASSERT_TRUE(HomePageAddress().isEmpty()) << "the test build names no home page";
  TMainForm& form = Start();
  EXPECT_FALSE(form.miVisit->isEnabled());
  EXPECT_EQ(form.miVisit->toolTip(), kNoHomePageHint);
  form.miVisit->trigger();
  form.miVisitClick();
  EXPECT_TRUE(TestPlatform->Opened.isEmpty()) << "no address is opened";
}

// In a hand method, Space injects a left click at the pointer. Over btnTools that click unchecks
// the button and hides the toolbox.
TEST_F(WindowTest, SpaceInAHandMethodClicksWhateverIsUnderThePointer) {
  TMainForm& form = Start();
  PastePicture(form, 100, 80);
  QTest::keyClick(&form, Qt::Key_F7);
  ASSERT_TRUE(form.btnTools->isChecked());
  TestPlatform->Cursor = form.btnTools->mapToGlobal(form.btnTools->rect().center());
  // This assertion makes sure the pointer really is over the button; if it were not, the click
  // check below would prove nothing.
  ASSERT_EQ(QApplication::widgetAt(TestPlatform->Cursor), form.btnTools);
  QTest::keyClick(&form, Qt::Key_Space);
  EXPECT_FALSE(form.btnTools->isChecked()) << "the toolbar button was pressed";
  EXPECT_FALSE(form.ToolWindow97->isVisible());

  // Over the plot the injected left click adds a manual point.
  const TPlotArea a = form.Chart->PlotArea();
  TestPlatform->Cursor = form.Chart->mapToGlobal(QPoint(a.L + 20, a.T + 20));
  QTest::keyClick(&form, Qt::Key_Space);
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
  // Delete injects a right click, which selects the point under the pointer, here index 0.
  QTest::keyClick(&form, Qt::Key_Delete);  // right click: selects the point under it
  EXPECT_EQ(form.FSelectedIndex, 0);
}

TEST_F(WindowTest, SpaceAndDeleteTypedIntoAControlStayThere) {
  TMainForm& form = Start();
  PastePicture(form, 100, 80);
  QTest::keyClick(&form, Qt::Key_F7);  // Manual
  const TPlotArea a = form.Chart->PlotArea();
  TestPlatform->Cursor = form.Chart->mapToGlobal(QPoint(a.L + 20, a.T + 20));
  QTest::keyClick(&form, Qt::Key_Space);
  ASSERT_EQ(form.Chart->srData.Count(), 1u) << "over the plot, Space clicks";

  // With the keyboard in a field, a list or the table, the keys are the control's own: an
  // injected click at this empty place would add a point.
  TestPlatform->Cursor = form.Chart->mapToGlobal(QPoint(a.L + 80, a.T + 60));
  // The pointer now rests on an empty place in the plot, so an injected click there would raise
  // the point count to 2.
  struct Case {
    const char* name;
    QWidget* control;
  };
  const Case cases[] = {
      {"Point Number", form.spNumberPoints},
      {"Method list", form.MetodBox},
      {"table", form.Grid},
  };
  for (const Case& c : cases) {
    // The control may sit in a floating tool window, so that window is activated first; otherwise
    // setFocus would not take effect.
    c.control->window()->activateWindow();
    c.control->setFocus();
    // The focus may land on a child of the control, such as the table's viewport, so a focused
    // descendant is accepted as well.
    ASSERT_TRUE(c.control->hasFocus() || c.control->isAncestorOf(QApplication::focusWidget()))
        << c.name;
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Delete}) {
      QTest::keyClick(c.control, key);
      EXPECT_EQ(form.Chart->srData.Count(), 1u) << c.name << ": no injected click";
    }
  }
  // Space on the combo box may open its popup. The popup is closed before the index is checked, to
  // show that no item was chosen.
  form.MetodBox->hidePopup();
  EXPECT_EQ(form.MetodBox->currentIndex(), 2) << "the list chose nothing";
}
