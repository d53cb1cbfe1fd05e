// The main window as a user first meets it: menus, toolbar, tool windows, table, status bar.
#include <QClipboard>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>

#include "app/HintForm.h"
#include "app/WindowFixture.h"
#include "base/ProfileFile.h"
#include "base/WindowPlacement.h"
#include "picture/ScannerTestSupport.h"
#include "plot/Chart.h"

// With no scanner backends, the scanner interface starts but lists no scanner. Select TWAIN source
// then becomes enabled once the background answer arrives, while Scan stays disabled.
TEST_F(WindowTest, MenusHaveTheirCaptionsShortcutsAndStates) {
  UseScannerBackends("");  // the scanner interface starts and lists no scanner
  TMainForm& form = Start();
  // The scanner commands wait for the scanner interface's answer, which comes in the background.
  ASSERT_TRUE(ProcessEventsUntil([&] { return form.miSource->isEnabled(); }));
  // Only File and Options carry an ampersand accelerator in their titles; the order of the menus
  // is checked as well.
  QStringList titles;
  for (QAction* a : form.menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"&File", "Edit", "View", "Tools", "&Options", "&Help"}));
  // The checked field holds -1 to skip the check, 0 to expect an unchecked item and 1 to expect a
  // checked one.
  struct Item {
    QAction* action;
    const char* caption;
    const char* shortcut;
    bool enabled;
    int checked;
  };
  const Item items[] = {
      {form.miOpenFile, "&Open...", "Ctrl+O", true, -1},
      {form.miSaveData, "&Save Data...", "Ctrl+S", false, -1},
      {form.miScan, "Scan", "", false, -1},
      {form.miSource, "Select TWAIN source", "", true, -1},
      {form.miExit, "Exit", "Ctrl+Q", true, -1},
      {form.miCopy, "Copy", "", false, -1},
      {form.miPaste, "Paste", "", true, -1},
      {form.miClearSeies, "Remove All Data", "", false, -1},
      {form.miTools, "Toolbox", "", true, 1},
      {form.miTable, "Data Table", "", true, 1},
      {form.miTulbarLabel, "Show Labels on Toolbar", "", true, 1},
      {form.miHideImage, "Hide Picture", "", false, 0},
      {form.miHideSeies, "Hide Graph", "", false, 0},
      {form.miDigitize, "Digitize", "F9", false, -1},
      {form.miStretch, "Fit Picture To Screen", "", false, 1},
      {form.miAxisSet, "Bind Coordinates", "", false, -1},
      {form.mi2PointSet, "By 2 Point", "", true, -1},
      {form.mi3PointSet, "By 3 Point", "", true, -1},
      {form.mi4PointSet, "By 4 Point", "", true, -1},
      {form.miOptions, "Preferences", "", true, -1},
      {form.miDigHelp, "Help Contents", "", true, -1},
      {form.miVisit, "Visit Home Page", "", false, -1},  // no home page in this build
      {form.miAbout, "About...", "", true, -1},
  };
  for (const Item& i : items) {
    const std::string name = i.action->objectName().toStdString();
    EXPECT_EQ(i.action->text(), i.caption) << name;
    // An empty shortcut string builds an empty QKeySequence, so an item without a shortcut must
    // have none.
    EXPECT_EQ(i.action->shortcut(), QKeySequence(i.shortcut)) << name;
    EXPECT_EQ(i.action->isEnabled(), i.enabled) << name;
    if (i.checked >= 0) {
      EXPECT_EQ(i.action->isChecked(), i.checked == 1) << name;
    }
  }
}

// Each button keeps its hint in the "hint" property at all times, but shows it as a tooltip only
// while it is enabled. The disabled btnSaveData, for example, has an empty toolTip while its hint
// reads "Save Data To File".
TEST_F(WindowTest, ToolbarButtonsHaveTheirHintsAndStates) {
  TMainForm& form = Start();
  struct Button {
    QToolButton* button;
    const char* hint;
    bool enabled;
    bool toggle;
    bool down;
  };
  const Button buttons[] = {
      {form.btnOpenImage, "Open File", true, false, false},
      {form.btnSaveData, "Save Data To File", false, false, false},
      {form.btnCopy, "Copy Data", false, false, false},
      {form.btnTools, "Toolbox", true, true, true},
      {form.btnTable, "Table", true, true, true},
      {form.btnStretch, "Fit Picture To Screen", false, true, true},
      {form.btnAxisSet, "Coordinates Binding by 2 Points", false, true, false},
      {form.btnRegSet, "Set Digitization Region", false, true, false},
      {form.btnDigital, "Digitize", false, false, false},
      {form.btnClear, "Hide Picture", false, true, false},
      {form.btnSeries, "Hide Graph", false, true, false},
      {form.btnClearSeies, "Remove All Data", false, false, false},
      {form.btnExit, "Exit", true, false, false},
  };
  for (const Button& b : buttons) {
    const std::string name = b.button->objectName().toStdString();
    EXPECT_EQ(b.button->property("hint").toString(), b.hint) << name;
    EXPECT_EQ(b.button->toolTip(), b.enabled ? QString(b.hint) : QString())
        << "hint shown only while enabled: " << name;
    EXPECT_EQ(b.button->isEnabled(), b.enabled) << name;
    EXPECT_EQ(b.button->isCheckable(), b.toggle) << name;
    EXPECT_EQ(b.button->isChecked(), b.down) << name;
    // Every button must have an icon, since the toolbar starts without labels.
    EXPECT_FALSE(b.button->icon().isNull()) << name;
  }
  EXPECT_EQ(form.btnAxisSet->text(), "Affixment Points");
  EXPECT_EQ(form.btnRegSet->text(), "Set Region");
  QStringList points, regions;
  // The drop-down menus of the wide buttons say "points" in lower case, while the Tools menu items
  // say "By 2 Point".
  for (QAction* a : form.pmPoinSet->actions()) points << a->text();
  for (QAction* a : form.pmRegionSet->actions()) regions << a->text();
  EXPECT_EQ(points, QStringList({"By 2 points", "By 3 points", "By 4 points"}));
  EXPECT_EQ(regions, QStringList({"Region", "Contour"}));
}

// With no picture loaded, the Digitization and Picture tabs and the region check box all start
// disabled.
TEST_F(WindowTest, ToolboxTabsAndControlsHaveTheirDesign) {
  TMainForm& form = Start();
  EXPECT_EQ(form.ToolWindow97->windowTitle(), "Toolbox");
  EXPECT_EQ(form.PageControl->size(), QSize(206, 324));
  EXPECT_EQ(form.PageControl->tabText(0), "Axes");
  EXPECT_EQ(form.PageControl->tabToolTip(0), "Coordinate Axes");
  EXPECT_EQ(form.PageControl->tabText(1), "Digitization");
  EXPECT_EQ(form.PageControl->tabText(2), "Picture");
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  EXPECT_FALSE(form.tabDigit->isEnabled());
  EXPECT_FALSE(form.tabImage->isEnabled());
  EXPECT_FALSE(form.chRegion->isEnabled());

  // A null hint skips the tooltip check for that field.
  struct Field {
    TSpinEdit* edit;
    int decimals;
    double step;
    const char* text;
    const char* hint;
  };
  const Field fields[] = {
      {form.spXMinReg, 3, 0.1, "0.000", "Low Boundary of X-axis"},
      {form.spYMinReg, 3, 0.1, "-3.000", "Low Boundary of Y-axis"},
      {form.spXMaxReg, 3, 0.1, "10.000", "Upper Boundary of X-axis"},
      {form.spYMaxReg, 3, 0.1, "3.000", "Upper Boundary of Y-axis"},
      {form.spNumberPoints, 0, 1, "100", nullptr},
      {form.spGaussianBlur, 0, 1, "0", nullptr},
      {form.spRotate, 2, 0.25, "0.00", nullptr},
  };
  for (const Field& f : fields) {
    const std::string name = f.edit->objectName().toStdString();
    EXPECT_EQ(f.edit->Decimals(), f.decimals) << name;
    EXPECT_DOUBLE_EQ(static_cast<double>(f.edit->Increment()), f.step) << name;
    // The text follows the field's decimals: -3 shown with 3 decimals reads "-3.000", and a
    // rotation of 0 with 2 decimals reads "0.00".
    EXPECT_EQ(f.edit->text(), f.text) << name;
    if (f.hint) {
      EXPECT_EQ(f.edit->toolTip(), f.hint) << name;
    }
  }
  EXPECT_EQ(form.spXMin->toolTip(), "X-Axis Lower Bound");
  EXPECT_EQ(form.spYMax->toolTip(), "Y-axis Upper Bound");
  EXPECT_EQ(form.spNumberPoints->MinValue(), 2);
  EXPECT_EQ(form.spNumberPoints->MaxValue(), 10000);
  // The Point Number tooltip must span exactly five lines.
  EXPECT_EQ(form.spNumberPoints->toolTip().split('\n').size(), 5);
  EXPECT_EQ(form.MetodBox->itemText(0), "By max Brightness  F5");
  EXPECT_EQ(form.MetodBox->itemText(3), "Correcting  F8");
  EXPECT_EQ(form.StepBox->itemText(1), "Scale Units");
  EXPECT_EQ(form.ZoomBox->count(), 4);
  EXPECT_EQ(form.Image->size(), QSize(157, 134));
  EXPECT_EQ(form.slLightness->maximum(), 510);
  EXPECT_EQ(form.slSaturation->value(), 255);
  EXPECT_EQ(form.slCuttingOff->maximum(), 255);
  // Without tracking, these sliders report a new value only when they are released, not on every
  // step of a drag.
  EXPECT_FALSE(form.slContrast->hasTracking()) << "sliders report on release";
  EXPECT_EQ(form.btnSave->toolTip(), "Save Axes Setting");
  EXPECT_EQ(form.btnLoad->toolTip(), "Load Axes Calibration Settings");
}

TEST_F(WindowTest, TableCentreAndStatusBarHaveTheirDesign) {
  TMainForm& form = Start();
  EXPECT_EQ(form.ToolWndTable->windowTitle(), "Digitized Points Data");
  EXPECT_EQ(form.Grid->columnCount(), 3);
  EXPECT_EQ(form.Grid->columnWidth(0), 30);
  EXPECT_EQ(form.Grid->horizontalHeaderItem(1)->text(), "      X");
  EXPECT_EQ(form.Grid->horizontalHeaderItem(2)->text(), "      Y");
  // A default row height of 18 pixels is what the ten-row check in the first-start test divides
  // by.
  EXPECT_EQ(form.Grid->verticalHeader()->defaultSectionSize(), 18);
  EXPECT_FALSE(form.Grid->isEnabled());
  EXPECT_EQ(form.Chart->objectName(), "Chart");
  EXPECT_FALSE(form.sbrHorizontal->isVisible());
  EXPECT_FALSE(form.sbrVertical->isVisible());
  EXPECT_EQ(form.sbrHorizontal->height(), 16);
  EXPECT_EQ(form.sbrVertical->width(), 21);
  EXPECT_EQ(form.StatusBar->height(), 19);
  // There are four status panels with fixed widths, and every one of them starts empty, even
  // though a method is already selected.
  const int widths[] = {150, 75, 200, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form.StatusBar->PanelWidth(i), widths[i]);
    EXPECT_TRUE(form.StatusBar->PanelText(i).isEmpty()) << "empty at start, method or not";
  }
  // Only the horizontal part of the alignment is compared, so any vertical flag does not affect
  // the check.
  EXPECT_EQ(form.StatusBar->PanelAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_FALSE(form.Timer->isActive());
  EXPECT_EQ(form.Timer->interval(), 50);
  EXPECT_GE(form.minimumWidth(), 400);
}

// The View menu items, the toolbar buttons and the tool windows' close boxes must all agree.
// Closing the table window through its close box has to uncheck both the menu item and the button.
TEST_F(WindowTest, ViewCommandsButtonsAndCloseBoxesStayInStep) {
  TMainForm& form = Start();
  form.miTools->trigger();
  EXPECT_FALSE(form.ToolWindow97->isVisible());
  EXPECT_FALSE(form.btnTools->isChecked());
  form.btnTools->click();
  EXPECT_TRUE(form.ToolWindow97->isVisible());
  EXPECT_TRUE(form.miTools->isChecked());
  form.btnTable->click();
  EXPECT_FALSE(form.ToolWndTable->isVisible());
  EXPECT_FALSE(form.miTable->isChecked());
  form.miTable->trigger();
  EXPECT_TRUE(form.ToolWndTable->isVisible());
  EXPECT_TRUE(form.btnTable->isChecked());
  form.ToolWndTable->close();
  EXPECT_FALSE(form.miTable->isChecked());
  EXPECT_FALSE(form.btnTable->isChecked());
}

// With labels turned off in the settings file, the two menu buttons are 35 pixels plus the style's
// drop-down arrow wide, and Digitize is 24 pixels wide.
TEST_F(WindowTest, ToolbarLabelsSetTheWideButtonsWidths) {
  WriteFile(UserSettingsPath(), "[Options]\nTulbarLabel=0\n");
  TMainForm& form = Start();
  // The arrow width is read from the current style, so the expected widths hold under any style.
  const int arrow =
      form.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, form.btnAxisSet);
  EXPECT_EQ(form.btnAxisSet->width(), 35 + arrow);
  EXPECT_EQ(form.btnRegSet->width(), 35 + arrow);
  EXPECT_EQ(form.btnDigital->width(), 24);
  EXPECT_EQ(form.btnDigital->toolButtonStyle(), Qt::ToolButtonIconOnly);
  // With labels shown, each width is the text's advance plus a fixed margin: 30 for Digitize, 41
  // plus the arrow for Set Region and 35 plus the arrow for Affixment Points.
  form.miTulbarLabel->trigger();
  EXPECT_TRUE(form.miTulbarLabel->isChecked());
  EXPECT_EQ(form.btnDigital->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(form.btnDigital->width(),
            form.btnDigital->fontMetrics().horizontalAdvance("Digitize") + 30);
  EXPECT_EQ(form.btnRegSet->width(),
            form.btnRegSet->fontMetrics().horizontalAdvance("Set Region") + 41 + arrow);
  EXPECT_EQ(form.btnAxisSet->width(),
            form.btnAxisSet->fontMetrics().horizontalAdvance("Affixment Points") + 35 + arrow);
}

// AppActivate checks the clipboard again. An image on the clipboard enables btnPaste with its
// hint, while plain text disables it and clears its tooltip; the Paste menu item stays enabled in
// both cases.
TEST_F(WindowTest, PastePictureFollowsTheClipboard) {
  TMainForm& form = Start();
  QImage bitmap(4, 3, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(bitmap);
  form.AppActivate();
  EXPECT_TRUE(form.btnPaste->isEnabled());
  EXPECT_EQ(form.btnPaste->toolTip(), "Paste Picture");
  QGuiApplication::clipboard()->setText("just text");
  form.AppActivate();
  EXPECT_FALSE(form.btnPaste->isEnabled());
  EXPECT_TRUE(form.btnPaste->toolTip().isEmpty());
  EXPECT_TRUE(form.miPaste->isEnabled()) << "the menu item stays enabled";
}

// Showing the Digitization tab starts the magnifier timer and gives the chart a cross cursor.
// Going back to Axes stops the timer and restores the arrow cursor.
TEST_F(WindowTest, DigitizationTabRunsTheMagnifierTimer) {
  TMainForm& form = Start();
  form.PageControl->setCurrentWidget(form.tabDigit);
  EXPECT_TRUE(form.Timer->isActive());
  EXPECT_EQ(form.Chart->cursor().shape(), Qt::CrossCursor);
  form.PageControl->setCurrentWidget(form.tabAxes);
  EXPECT_FALSE(form.Timer->isActive());
  EXPECT_EQ(form.Chart->cursor().shape(), Qt::ArrowCursor);
}

// Changing the method rewrites only the third status panel. Index 2, Manual, also disables
// Digitize and shows the data points.
TEST_F(WindowTest, MethodChangeShowsInTheThirdSection) {
  TMainForm& form = Start();
  form.MetodBox->setCurrentIndex(1);
  form.MetodBoxChange();
  EXPECT_EQ(form.StatusBar->PanelText(2), " By Color  F6");
  EXPECT_TRUE(form.StatusBar->PanelText(0).isEmpty());
  EXPECT_TRUE(form.StatusBar->PanelText(1).isEmpty());
  form.MetodBox->setCurrentIndex(2);
  form.MetodBoxChange();
  EXPECT_FALSE(form.btnDigital->isEnabled());
  EXPECT_TRUE(form.Chart->srData.PointsVisible);
}

// The prompt is placed at the pointer plus (10, -10). With the pointer at (500, 5) that gives
// (510, -5), and this position is left as it is even though it lies above the top of the screen.
TEST_F(WindowTest, PromptSitsBesideThePointerAndFollowsIt) {
  TMainForm& form = Start();
  THintForm& hint = *form.HintForm;
  EXPECT_FALSE(hint.isVisible());
  TestPlatform->Cursor = QPoint(500, 5);
  hint.SetHintText("Set Xmin and Ymin points");
  hint.ShowPrompt();
  EXPECT_EQ(hint.pos(), QPoint(510, -5)) << "not pulled back on screen";
  EXPECT_EQ(hint.width(), hint.lbHint->width() + 6);
  EXPECT_EQ(hint.height(), hint.lbHint->height() + 8);
  // The label sits at (2, 4) inside the prompt, which is 6 pixels wider and 8 pixels taller than
  // the label.
  EXPECT_EQ(hint.lbHint->pos(), QPoint(2, 4));
  const int height = hint.height();
  // New text makes the prompt wider or narrower, but its height stays the same.
  hint.SetHintText("Set Ymax point");
  EXPECT_EQ(hint.width(), hint.lbHint->width() + 6) << "width follows the text";
  EXPECT_EQ(hint.height(), height) << "height stays";
  // FollowPointer applies the same offset: the point (100, 100) places the prompt at (110, 90).
  hint.FollowPointer(QPoint(100, 100));
  EXPECT_EQ(hint.pos(), QPoint(110, 90));
  EXPECT_TRUE(hint.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
}

// On a first start the table must show at least ten rows. The rows are counted as the viewport
// height divided by the 18-pixel row height.
TEST_F(WindowTest, FirstStartShowsTenTableRowsAndBothNumberColumnsInFull) {
  TMainForm& form = Start();
  QApplication::processEvents();
  const QTableWidget& grid = *form.Grid;
  const int rowsShown = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
  EXPECT_GE(rowsShown, 10) << "viewport " << grid.viewport()->height() << " px";
  // The width of "-1.2345678E-0005" is the measure each number column must reach.
  const int number = grid.fontMetrics().horizontalAdvance(QStringLiteral("-1.2345678E-0005"));
  for (int column = 1; column <= 2; ++column) {
    EXPECT_GE(grid.columnWidth(column), number) << "column " << column;
    // Each column must also end inside the viewport, not just be wide enough.
    EXPECT_LE(grid.columnViewportPosition(column) + grid.columnWidth(column),
              grid.viewport()->width())
        << "column " << column << " hidden behind the edge";
  }
  EXPECT_LE(form.width(), QGuiApplication::primaryScreen()->availableSize().width());
}

// Docked=3 in the settings file starts the tool windows floating. Floating windows and the prompt
// must keep the main window's font size, and no toolbox tab may reach past the page control's
// right edge.
TEST_F(WindowTest, FloatingToolWindowsAndThePromptKeepTheWindowFont) {
  WriteFile(UserSettingsPath(), "[ToolWindow]\nDocked=3\n[TableWindow]\nDocked=3\n");
  TMainForm& form = Start();
  ASSERT_TRUE(form.ToolWindow97->isFloating());
  for (const QWidget* w :
       {static_cast<QWidget*>(form.ToolWindow97), static_cast<QWidget*>(form.ToolWndTable),
        static_cast<QWidget*>(form.HintForm)})
    EXPECT_EQ(w->font().pixelSize(), form.font().pixelSize()) << w->objectName().toStdString();
  const QTabBar* tabs = form.PageControl->tabBar();
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_LE(tabs->tabRect(i).right(), form.PageControl->width())
        << tabs->tabText(i).toStdString() << " cut";
}

// The window is closed while maximized. The settings file must then hold WindowState 0, compared
// against a default of 1 so that a missing key fails, and the size of the normal bounds rather
// than the maximized one.
TEST_F(WindowTest, MaximizedAtCloseKeepsTheNormalBounds) {
  TMainForm& form = Start();
  form.setGeometry(60, 50, 700, 520);
  QApplication::processEvents();
  const QRect normal(form.pos(), form.size());
  form.showMaximized();
  QApplication::processEvents();
  ASSERT_TRUE(form.isMaximized());
  Close();
  const TProfileFile ini(UserSettingsPath());
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "WindowState", 1), 0);
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Width", 0), normal.width());
  EXPECT_EQ(ini.ReadInteger("WindowPosition", "Height", 0), normal.height());
  // On restart the window comes back maximized, and un-maximizing it returns it to the stored
  // normal size.
  TMainForm& again = Start();
  EXPECT_TRUE(again.isMaximized());
  again.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(again.size(), normal.size()) << "un-maximized, the window has its own size again";
}

// Each stored set of bounds, however extreme, must give a window that lies fully on the available
// screen and is no narrower than its minimum width.
TEST_F(WindowTest, StoredBoundsAreFittedToTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    QByteArray stored;
  };
  // The int limits case also stores a negative width and a height beyond the range of int.
  const Case cases[] = {
      {"huge size", "Left=0\nTop=0\nWidth=2147483647\nHeight=2147483647\n"},
      {"far off to the right", "Left=50000\nTop=40\nWidth=600\nHeight=450\n"},
      {"off the top left", "Left=-3000\nTop=-2000\nWidth=600\nHeight=450\n"},
      {"int limits", "Left=-2147483648\nTop=2147483647\nWidth=-5\nHeight=99999999999\n"},
  };
  for (const auto& c : cases) {
    WriteFile(UserSettingsPath(), "[WindowPosition]\n" + c.stored);
    TMainForm& form = Start();
    EXPECT_TRUE(screen.contains(QRect(form.pos(), form.size()))) << c.name;
    EXPECT_GE(form.width(), form.minimumWidth()) << c.name;
    // Closing after each case makes the next Start read the freshly written settings file.
    Close();
  }
}

// FitWindowToScreen is checked directly against a 1280x800 screen with a 400x400 minimum size.
TEST(WindowPlacement, FitsTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const QSize minimum(400, 400);
  struct Case {
    const char* name;
    QRect stored, want;
  };
  // A window right of the screen is moved so its right edge meets the screen's: 1280 - 700 = 580.
  // A window that is too small grows to the minimum size at the same place.
  const Case cases[] = {
      {"fits", QRect(30, 25, 735, 495), QRect(30, 25, 735, 495)},
      {"too large", QRect(0, 0, 5000, 4000), QRect(0, 0, 1280, 800)},
      {"too small", QRect(10, 10, 10, 10), QRect(10, 10, 400, 400)},
      {"right of the screen", QRect(2000, 100, 700, 500), QRect(580, 100, 700, 500)},
      {"above and left", QRect(-900, -50, 700, 500), QRect(0, 0, 700, 500)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitWindowToScreen(c.stored, screen, minimum), c.want) << c.name;
  // When the screen is smaller than the minimum size, the screen wins: the result is the whole
  // 300x200 screen at (0, 0).
  EXPECT_EQ(FitWindowToScreen(QRect(5, 5, 900, 900), QRect(0, 0, 300, 200), minimum),
            QRect(0, 0, 300, 200))
      << "a screen smaller than the minimum";
}
