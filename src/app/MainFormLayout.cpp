// Construction of the main window's controls with their design values.
#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QVBoxLayout>

#include "app/Glyphs.h"
#include "app/MainForm.h"
#include "plot/Chart.h"

namespace {

// Adds the item to the end of the menu, so the call order in BuildMenus is the order on screen.
// The object name is the field's name, so the item can be found with findChild. The default
// shortcut is an empty sequence, which leaves the item with none.
QAction* MenuItem(QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

// Appends a flat (auto-raised) button at the end of the bar, so the call order in BuildToolbar is
// the order on screen. The hint is set as the tooltip and also stored as the "hint" property,
// which later tooltip changes leave as it is. With toggle the button is checkable: it stays down
// until it is clicked again.
QToolButton* ToolButton(QToolBar* bar, const char* name, int glyph, const QString& hint,
                        bool toggle = false) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QLatin1String(name));
  button->setIcon(Glyph(glyph));
  button->setIconSize(QSize(kGlyphSize, kGlyphSize));
  button->setToolTip(hint);
  button->setProperty("hint", hint);
  button->setCheckable(toggle);
  button->setAutoRaise(true);
  bar->addWidget(button);
  return button;
}

// Sets the decimals, then the step, then the value. Limits are not set here. A caller that needs a
// range calls SetLimits afterwards, as spStep, spNumberPoints and spGaussianBlur do. An empty hint
// leaves the field without a tooltip.
TSpinEdit* NumberField(QWidget* parent, const char* name, int decimals, long double step,
                       long double value, const QString& hint = QString()) {
  auto* edit = new TSpinEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetDecimals(decimals);
  edit->SetIncrement(step);
  edit->SetValue(value);
  if (!hint.isEmpty()) edit->setToolTip(hint);
  return edit;
}

// The range always starts at 0. For example, maximum 510 with value 255 puts the thumb in the
// middle of the track. The single step of 1 moves the value by one unit per arrow key.
QSlider* Slider(QWidget* parent, const char* name, int maximum, int value, const QString& hint) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QLatin1String(name));
  slider->setRange(0, maximum);
  slider->setValue(value);
  slider->setSingleStep(1);
  // Sliders report a change when released, on a key step or on a click in the track, not
  // while the thumb is dragged.
  slider->setTracking(false);
  if (!hint.isEmpty()) slider->setToolTip(hint);
  return slider;
}

}  // namespace

TToolWindow::TToolWindow(const QString& title, QWidget* parent) : QDockWidget(title, parent) {
  // Top and bottom are left out, so a dragged tool window can dock only at the sides or float.
  // This matches the 1 right, 2 left, 3 floating places that ToolWindowPlace stores.
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
}

// The base handler runs first. OnClose is called only when the close stayed accepted, so a refused
// close does not report. An unset OnClose is skipped.
void TToolWindow::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (event->isAccepted() && OnClose) OnClose();
}

TSpinButton::TSpinButton(Qt::ArrowType top, Qt::ArrowType bottom, QWidget* parent)
    : QWidget(parent) {
  // The top button takes the first arrow and the bottom button the second, so spbtnX has left over
  // right and spbtnY has up over down.
  TopButton = new QToolButton(this);
  TopButton->setArrowType(top);
  BottomButton = new QToolButton(this);
  BottomButton->setArrowType(bottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* b : {TopButton, BottomButton}) {
    // With no margins or spacing, each half is 20 by 11 and the pair makes one 20 by 22 control.
    b->setFixedSize(20, 11);
    layout->addWidget(b);
  }
}

// Items that need a picture, points, a scanner or history start disabled, and their own handlers
// enable them later. The object names given here are the field names.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  mnFile = bar->addMenu(QStringLiteral("&File"));
  miOpenFile = MenuItem(mnFile, "miOpenFile", QStringLiteral("&Open..."),
                        QKeySequence(QStringLiteral("Ctrl+O")));
  // Needs mnFile to exist already. Because it runs right after Open, the "Recent Pictures" submenu
  // lands directly under Open and above Save Data.
  BuildFileArrivals();
  miSaveData = MenuItem(mnFile, "miSaveData", QStringLiteral("&Save Data..."),
                        QKeySequence(QStringLiteral("Ctrl+S")));
  miSaveData->setEnabled(false);
  mnFile->addSeparator();
  miScan = MenuItem(mnFile, "miScan", QStringLiteral("Scan"));
  miScan->setEnabled(false);
  miSource = MenuItem(mnFile, "miSource", QStringLiteral("Select TWAIN source"));
  miSource->setEnabled(false);
  mnFile->addSeparator();
  miExit =
      MenuItem(mnFile, "miExit", QStringLiteral("Exit"), QKeySequence(QStringLiteral("Ctrl+Q")));

  mnEdit = bar->addMenu(QStringLiteral("Edit"));
  // Undo takes the platform's standard undo key. Redo gets two sequences, so both Ctrl+Shift+Z and
  // Ctrl+Y work. Both items start disabled.
  miUndo = MenuItem(mnEdit, "miUndo", QStringLiteral("Undo"), QKeySequence::Undo);
  miRedo = MenuItem(mnEdit, "miRedo", QStringLiteral("Redo"));
  miRedo->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
  miUndo->setEnabled(false);
  miRedo->setEnabled(false);
  mnEdit->addSeparator();
  miCopy = MenuItem(mnEdit, "miCopy", QStringLiteral("Copy"));
  miCopy->setEnabled(false);
  miPaste = MenuItem(mnEdit, "miPaste", QStringLiteral("Paste"));
  mnEdit->addSeparator();
  miClearSeies = MenuItem(mnEdit, "miClearSeies", QStringLiteral("Remove All Data"));
  miClearSeies->setEnabled(false);

  mnView = bar->addMenu(QStringLiteral("View"));
  miTools = MenuItem(mnView, "miTools", QStringLiteral("Toolbox"));
  miTable = MenuItem(mnView, "miTable", QStringLiteral("Data Table"));
  miTulbarLabel = MenuItem(mnView, "miTulbarLabel", QStringLiteral("Show Labels on Toolbar"));
  mnView->addSeparator();
  miHideImage = MenuItem(mnView, "miHideImage", QStringLiteral("Hide Picture"));
  miHideSeies = MenuItem(mnView, "miHideSeies", QStringLiteral("Hide Graph"));
  // These five items are checkable. Toolbox, Data Table and labels start ticked, matching btnTools
  // and btnTable, which start checked, and the two tool windows, which are docked at start.
  for (QAction* a : {miTools, miTable, miTulbarLabel, miHideImage, miHideSeies})
    a->setCheckable(true);
  miTools->setChecked(true);
  miTable->setChecked(true);
  miTulbarLabel->setChecked(true);
  miHideImage->setEnabled(false);
  miHideSeies->setEnabled(false);

  mnTools = bar->addMenu(QStringLiteral("Tools"));
  miDigitize =
      MenuItem(mnTools, "miDigitize", QStringLiteral("Digitize"), QKeySequence(Qt::Key_F9));
  miDigitize->setEnabled(false);
  miStretch = MenuItem(mnTools, "miStretch", QStringLiteral("Fit Picture To Screen"));
  miStretch->setCheckable(true);
  miStretch->setChecked(true);
  miStretch->setEnabled(false);
  // "Bind Coordinates" is a submenu. Its menu action is kept as miAxisSet, so disabling that one
  // action greys out the whole submenu with its three items.
  mnAxisSet = mnTools->addMenu(QStringLiteral("Bind Coordinates"));
  miAxisSet = mnAxisSet->menuAction();
  miAxisSet->setObjectName(QStringLiteral("miAxisSet"));
  miAxisSet->setEnabled(false);
  mi2PointSet = MenuItem(mnAxisSet, "mi2PointSet", QStringLiteral("By 2 Point"));
  mi3PointSet = MenuItem(mnAxisSet, "mi3PointSet", QStringLiteral("By 3 Point"));
  mi4PointSet = MenuItem(mnAxisSet, "mi4PointSet", QStringLiteral("By 4 Point"));

  mnOptions = bar->addMenu(QStringLiteral("&Options"));
  miOptions = MenuItem(mnOptions, "miOptions", QStringLiteral("Preferences"));

  mnHelp = bar->addMenu(QStringLiteral("&Help"));
  miDigHelp = MenuItem(mnHelp, "miDigHelp", QStringLiteral("Help Contents"));
  miVisit = MenuItem(mnHelp, "miVisit", QStringLiteral("Visit Home Page"));
  mnHelp->addSeparator();
  miAbout = MenuItem(mnHelp, "miAbout", QStringLiteral("About..."));
}

// Each ToolButton call appends to the bar, so the order below, with its separators, is the layout.
// The bar starts in the top area, the place TDock::Top numbers.
void TMainForm::BuildToolbar() {
  Toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  Toolbar->setIconSize(QSize(kGlyphSize, kGlyphSize));
  addToolBar(Qt::TopToolBarArea, Toolbar);

  btnOpenImage = ToolButton(Toolbar, "btnOpenImage", glOpen, QStringLiteral("Open File"));
  btnSaveData = ToolButton(Toolbar, "btnSaveData", glSave, QStringLiteral("Save Data To File"));
  Toolbar->addSeparator();
  btnCopy = ToolButton(Toolbar, "btnCopy", glCopy, QStringLiteral("Copy Data"));
  btnPaste = ToolButton(Toolbar, "btnPaste", glPaste, QStringLiteral("Paste Picture"));
  Toolbar->addSeparator();
  btnTools = ToolButton(Toolbar, "btnTools", glToolbox, QStringLiteral("Toolbox"), true);
  btnTable = ToolButton(Toolbar, "btnTable", glTable, QStringLiteral("Table"), true);
  btnStretch =
      ToolButton(Toolbar, "btnStretch", glFit, QStringLiteral("Fit Picture To Screen"), true);
  btnAxisSet = ToolButton(Toolbar, "btnAxisSet", gl2Points,
                          QStringLiteral("Coordinates Binding by 2 Points"), true);
  // The text shows only because this button, with btnRegSet and btnDigital, gets
  // ToolButtonTextBesideIcon at the end. The other buttons show icons only.
  btnAxisSet->setText(QStringLiteral("Affixment Points"));
  btnRegSet =
      ToolButton(Toolbar, "btnRegSet", glContour, QStringLiteral("Set Digitization Region"), true);
  btnRegSet->setText(QStringLiteral("Set Region"));
  Toolbar->addSeparator();
  btnDigital = ToolButton(Toolbar, "btnDigital", glDigitize, QStringLiteral("Digitize"));
  btnDigital->setText(QStringLiteral("Digitize"));
  btnClear = ToolButton(Toolbar, "btnClear", glHidePicture, QStringLiteral("Hide Picture"), true);
  btnSeries = ToolButton(Toolbar, "btnSeries", glGraph, QStringLiteral("Hide Graph"), true);
  btnClearSeies = ToolButton(Toolbar, "btnClearSeies", glRemove, QStringLiteral("Remove All Data"));
  Toolbar->addSeparator();
  btnExit = ToolButton(Toolbar, "btnExit", glExit, QStringLiteral("Exit"));

  // The QActionGroup is exclusive, so exactly one point count is ticked at a time. "2 points"
  // starts ticked, matching FBindingMode 0, the gl2Points icon and the "by 2 Points" hint.
  pmPoinSet = new QMenu(this);
  pmPoinSet->setObjectName(QStringLiteral("pmPoinSet"));
  auto* pointGroup = new QActionGroup(pmPoinSet);
  pmi2Points = pmPoinSet->addAction(QStringLiteral("By 2 points"));
  pmi3Points = pmPoinSet->addAction(QStringLiteral("By 3 points"));
  pmi4Points = pmPoinSet->addAction(QStringLiteral("By 4 points"));
  for (QAction* a : {pmi2Points, pmi3Points, pmi4Points}) {
    a->setCheckable(true);
    pointGroup->addAction(a);
  }
  pmi2Points->setChecked(true);
  // With MenuButtonPopup, a click on the main part toggles binding and a click on the arrow opens
  // the point-count menu.
  btnAxisSet->setMenu(pmPoinSet);
  btnAxisSet->setPopupMode(QToolButton::MenuButtonPopup);

  // Built like the point menu. Contour starts ticked, matching FRegionStyle 4 and the glContour
  // icon on btnRegSet.
  pmRegionSet = new QMenu(this);
  pmRegionSet->setObjectName(QStringLiteral("pmRegionSet"));
  auto* regionGroup = new QActionGroup(pmRegionSet);
  pmiRegion = pmRegionSet->addAction(QStringLiteral("Region"));
  pmiContour = pmRegionSet->addAction(QStringLiteral("Contour"));
  for (QAction* a : {pmiRegion, pmiContour}) {
    a->setCheckable(true);
    regionGroup->addAction(a);
  }
  pmiContour->setChecked(true);
  btnRegSet->setMenu(pmRegionSet);
  btnRegSet->setPopupMode(QToolButton::MenuButtonPopup);

  btnTools->setChecked(true);
  btnTable->setChecked(true);
  btnStretch->setChecked(true);
  // These go through SetButtonEnabled, not setEnabled, so each button's hint display switches
  // along with its enabled state.
  for (QToolButton* b : {btnSaveData, btnCopy, btnStretch, btnAxisSet, btnRegSet, btnDigital,
                         btnClear, btnSeries, btnClearSeies})
    SetButtonEnabled(b, false);
  for (QToolButton* b : {btnAxisSet, btnRegSet, btnDigital})
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// The Toolbox holds three tabs, added as Axes, Digitization and Picture. The tab widget has a
// fixed size of 206 by 324 whatever the dock's width.
void TMainForm::BuildToolbox() {
  ToolWindow97 = new TToolWindow(QStringLiteral("Toolbox"), this);
  ToolWindow97->setObjectName(QStringLiteral("ToolWindow97"));
  PageControl = new QTabWidget;
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFixedSize(206, 324);

  // "Axes".
  tabAxes = new QWidget;
  tabAxes->setObjectName(QStringLiteral("tabAxes"));
  // The axis limit fields start at X 0 to 10 and Y 0 to 10. Each has three decimals and a step of
  // 0.1.
  spXMin = NumberField(tabAxes, "spXMin", 3, 0.1L, 0, QStringLiteral("X-Axis Lower Bound"));
  spYMin = NumberField(tabAxes, "spYMin", 3, 0.1L, 0, QStringLiteral("Y-Axis Lower Bound"));
  spXMax = NumberField(tabAxes, "spXMax", 3, 0.1L, 10, QStringLiteral("X-axis Upper Bound"));
  spYMax = NumberField(tabAxes, "spYMax", 3, 0.1L, 10, QStringLiteral("Y-axis Upper Bound"));
  for (TSpinEdit* e : {spXMin, spYMin, spXMax, spYMax}) e->SetKeepsExactValue(true);
  // The increment fields have two decimals, a step of 1 and no tooltip.
  spXIncrement = NumberField(tabAxes, "spXIncrement", 2, 1, 0);
  spYIncrement = NumberField(tabAxes, "spYIncrement", 2, 1, 0);
  spbtnX = new TSpinButton(Qt::LeftArrow, Qt::RightArrow, tabAxes);
  spbtnX->setObjectName(QStringLiteral("spbtnX"));
  spbtnY = new TSpinButton(Qt::UpArrow, Qt::DownArrow, tabAxes);
  spbtnY->setObjectName(QStringLiteral("spbtnY"));
  chRegion = new QCheckBox(QStringLiteral("Digitization Region"), tabAxes);
  chRegion->setObjectName(QStringLiteral("chRegion"));
  // The region check box starts disabled. The four region fields below start at X 0 to 10 and Y -3
  // to 3, the same values as the FPic extent defaults.
  chRegion->setEnabled(false);
  spXMinReg =
      NumberField(tabAxes, "spXMinReg", 3, 0.1L, 0, QStringLiteral("Low Boundary of X-axis"));
  spYMinReg =
      NumberField(tabAxes, "spYMinReg", 3, 0.1L, -3, QStringLiteral("Low Boundary of Y-axis"));
  spXMaxReg =
      NumberField(tabAxes, "spXMaxReg", 3, 0.1L, 10, QStringLiteral("Upper Boundary of X-axis"));
  spYMaxReg =
      NumberField(tabAxes, "spYMaxReg", 3, 0.1L, 3, QStringLiteral("Upper Boundary of Y-axis"));
  // The region fields start disabled. Their Min and Max labels, kept in FRegionLabels, are
  // disabled with them further down.
  for (TSpinEdit* e : {spXMinReg, spYMinReg, spXMaxReg, spYMaxReg}) e->setEnabled(false);
  btnSave = new QPushButton(QStringLiteral("Save"), tabAxes);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setToolTip(QStringLiteral("Save Axes Setting"));
  btnLoad = new QPushButton(QStringLiteral("Load"), tabAxes);
  btnLoad->setObjectName(QStringLiteral("btnLoad"));
  btnLoad->setToolTip(QStringLiteral("Load Axes Calibration Settings"));

  // Rows run: 0 column heads, 1 Min, 2 Max, 3 Step, 4 Shift buttons, 5 Log boxes, 6 region box
  // across all three columns, 7 and 8 region limits, 9 Save and Load. Column 1 is X and column 2
  // is Y.
  auto* axes = new QGridLayout(tabAxes);
  axes->setContentsMargins(4, 4, 4, 4);
  axes->addWidget(new QLabel(QStringLiteral("X")), 0, 1, Qt::AlignHCenter);
  axes->addWidget(new QLabel(QStringLiteral("Y")), 0, 2, Qt::AlignHCenter);
  axes->addWidget(new QLabel(QStringLiteral("Min")), 1, 0);
  axes->addWidget(spXMin, 1, 1);
  axes->addWidget(spYMin, 1, 2);
  axes->addWidget(new QLabel(QStringLiteral("Max")), 2, 0);
  axes->addWidget(spXMax, 2, 1);
  axes->addWidget(spYMax, 2, 2);
  axes->addWidget(new QLabel(QStringLiteral("Step")), 3, 0);
  axes->addWidget(spXIncrement, 3, 1);
  axes->addWidget(spYIncrement, 3, 2);
  axes->addWidget(new QLabel(QStringLiteral("Shift")), 4, 0);
  axes->addWidget(spbtnX, 4, 1, Qt::AlignHCenter);
  axes->addWidget(spbtnY, 4, 2, Qt::AlignHCenter);
  // Logarithmic axes, one box per axis under its column.
  chXLog = new QCheckBox(QStringLiteral("Log"), tabAxes);
  chXLog->setObjectName(QStringLiteral("chXLog"));
  chXLog->setToolTip(QStringLiteral("Logarithmic X axis"));
  chYLog = new QCheckBox(QStringLiteral("Log"), tabAxes);
  chYLog->setObjectName(QStringLiteral("chYLog"));
  chYLog->setToolTip(QStringLiteral("Logarithmic Y axis"));
  axes->addWidget(new QLabel(QStringLiteral("Scale")), 5, 0);
  axes->addWidget(chXLog, 5, 1, Qt::AlignHCenter);
  axes->addWidget(chYLog, 5, 2, Qt::AlignHCenter);
  axes->addWidget(chRegion, 6, 0, 1, 3);
  auto* regionMin = new QLabel(QStringLiteral("Min"));
  auto* regionMax = new QLabel(QStringLiteral("Max"));
  FRegionLabels = {regionMin, regionMax};
  for (QWidget* label : FRegionLabels) label->setEnabled(false);
  axes->addWidget(regionMin, 7, 0);
  axes->addWidget(spXMinReg, 7, 1);
  axes->addWidget(spYMinReg, 7, 2);
  axes->addWidget(regionMax, 8, 0);
  axes->addWidget(spXMaxReg, 8, 1);
  axes->addWidget(spYMaxReg, 8, 2);
  axes->addWidget(btnSave, 9, 1);
  axes->addWidget(btnLoad, 9, 2);
  // Stretching the empty row 10 pushes every control to the top of the tab.
  axes->setRowStretch(10, 1);
  PageControl->addTab(tabAxes, QStringLiteral("Axes"));
  // Index 0 is the Axes tab, since it was added first.
  PageControl->setTabToolTip(0, QStringLiteral("Coordinate Axes"));

  // "Digitization".
  tabDigit = new QWidget;
  tabDigit->setObjectName(QStringLiteral("tabDigit"));
  // The step is a whole number from 1 to 1000. StepBox chooses its unit: index 0 for pixels, 1 for
  // scale units.
  spStep = NumberField(tabDigit, "spStep", 0, 1, 1, QStringLiteral("Digitization Step"));
  spStep->SetLimits(1, 1000);
  StepBox = new QComboBox(tabDigit);
  StepBox->setObjectName(QStringLiteral("StepBox"));
  StepBox->addItems({QStringLiteral("pixels"), QStringLiteral("Scale Units")});
  // The point count is a whole number from 2 to 10000 and starts at 100.
  spNumberPoints = NumberField(tabDigit, "spNumberPoints", 0, 1, 100);
  spNumberPoints->SetLimits(2, 10000);
  MetodBox = new QComboBox(tabDigit);
  MetodBox->setObjectName(QStringLiteral("MetodBox"));
  MetodBox->setToolTip(QStringLiteral("Digitization Method"));
  // The item index is the method. Each caption names its function key, F5 through F8 in index
  // order.
  MetodBox->addItems({QStringLiteral("By max Brightness  F5"), QStringLiteral("By Color  F6"),
                      QStringLiteral("Manual  F7"), QStringLiteral("Correcting  F8")});
  ColorPanel1 = new QFrame(tabDigit);
  ColorPanel1->setObjectName(QStringLiteral("ColorPanel1"));
  ColorPanel1->setToolTip(QStringLiteral("Line Color"));
  ColorPanel1->setFrameShape(QFrame::Panel);
  ColorPanel1->setFrameShadow(QFrame::Sunken);
  ColorPanel1->setAutoFillBackground(true);
  ColorPanel1->setFixedSize(40, 20);
  {
    // The line colour shows as the panel's Window colour. Auto-fill is on so that colour is
    // painted, and the panel starts white.
    QPalette palette = ColorPanel1->palette();
    palette.setColor(QPalette::Window, Qt::white);
    ColorPanel1->setPalette(palette);
  }
  ZoomBox = new QComboBox(tabDigit);
  ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
  // The magnification factors are held as item text: 2, 4, 8 and 16.
  ZoomBox->addItems(
      {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")});
  Image = new QLabel(tabDigit);
  Image->setObjectName(QStringLiteral("Image"));
  // The magnifier view has a fixed size of 157 by 134, so the area it shows depends only on the
  // chosen factor.
  Image->setFixedSize(157, 134);
  Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  auto* digit = new QGridLayout(tabDigit);
  digit->setContentsMargins(4, 4, 4, 4);
  digit->addWidget(new QLabel(QStringLiteral("Step")), 0, 0);
  digit->addWidget(spStep, 0, 1);
  digit->addWidget(StepBox, 0, 2);
  auto* pointsLabel = new QLabel(QStringLiteral("Point Number"));
  digit->addWidget(pointsLabel, 1, 0, 1, 2);
  digit->addWidget(spNumberPoints, 1, 2);
  digit->addWidget(new QLabel(QStringLiteral("Method")), 2, 0);
  digit->addWidget(MetodBox, 2, 1, 1, 2);
  digit->addWidget(new QLabel(QStringLiteral("Line Color")), 3, 0, 1, 2);
  digit->addWidget(ColorPanel1, 3, 2);
  digit->addWidget(new QLabel(QStringLiteral("Magnification")), 4, 0, 1, 2);
  digit->addWidget(ZoomBox, 4, 2);
  // The magnifier spans all three columns, centred.
  digit->addWidget(Image, 5, 0, 1, 3, Qt::AlignHCenter);
  digit->setRowStretch(6, 1);
  PageControl->addTab(tabDigit, QStringLiteral("Digitization"));
  // The Digitization tab starts disabled, and the Picture tab below does too.
  tabDigit->setEnabled(false);

  // "Picture".
  tabImage = new QWidget;
  tabImage->setObjectName(QStringLiteral("tabImage"));
  // Brightness, contrast and saturation run from 0 to 510 with the neutral value 255 in the
  // middle. Cut Off runs from 0 to 255, starts at 0 and has no tooltip.
  slLightness = Slider(tabImage, "slLightness", 510, 255, QStringLiteral("Brightness"));
  slContrast = Slider(tabImage, "slContrast", 510, 255, QStringLiteral("Contrast"));
  slSaturation = Slider(tabImage, "slSaturation", 510, 255, QStringLiteral("Saturation"));
  slCuttingOff = Slider(tabImage, "slCuttingOff", 255, 0, QString());
  // Rotation has two decimals, steps by 0.25 and starts at 0.
  spRotate = NumberField(tabImage, "spRotate", 2, 0.25L, 0);
  spRotate->SetKeepsExactValue(true);  // straightening adds angles finer than the shown decimals
  // The blur is a whole number from 0 to 100.
  spGaussianBlur = NumberField(tabImage, "spGaussianBlur", 0, 1, 0);
  spGaussianBlur->SetLimits(0, 100);
  chInvert = new QCheckBox(QStringLiteral("Negative"), tabImage);
  chInvert->setObjectName(QStringLiteral("chInvert"));
  btnReset = new QPushButton(QStringLiteral("Reset"), tabImage);
  btnReset->setObjectName(QStringLiteral("btnReset"));

  auto* picture = new QGridLayout(tabImage);
  picture->setContentsMargins(4, 4, 4, 4);
  picture->addWidget(new QLabel(QStringLiteral("Brightness")), 0, 0);
  picture->addWidget(slLightness, 0, 1);
  picture->addWidget(new QLabel(QStringLiteral("Contrast")), 1, 0);
  picture->addWidget(slContrast, 1, 1);
  picture->addWidget(new QLabel(QStringLiteral("Saturation")), 2, 0);
  picture->addWidget(slSaturation, 2, 1);
  picture->addWidget(new QLabel(QStringLiteral("Cut Off")), 3, 0);
  picture->addWidget(slCuttingOff, 3, 1);
  picture->addWidget(new QLabel(QStringLiteral("Rotate")), 4, 0);
  picture->addWidget(spRotate, 4, 1);
  picture->addWidget(new QLabel(QStringLiteral("Blur")), 5, 0);
  picture->addWidget(spGaussianBlur, 5, 1);
  picture->addWidget(chInvert, 6, 0, 1, 2);
  picture->addWidget(btnReset, 7, 1, Qt::AlignRight);
  picture->setRowStretch(8, 1);
  PageControl->addTab(tabImage, QStringLiteral("Picture"));
  tabImage->setEnabled(false);

  // The pages keep their designed size; a dock made wider by the table beside them centres them.
  auto* toolboxClient = new QWidget;
  auto* toolboxLayout = new QHBoxLayout(toolboxClient);
  toolboxLayout->setContentsMargins(0, 0, 0, 0);
  toolboxLayout->addStretch();
  toolboxLayout->addWidget(PageControl);
  toolboxLayout->addStretch();
  ToolWindow97->setWidget(toolboxClient);
  // The Toolbox docks on the right at start.
  addDockWidget(Qt::RightDockWidgetArea, ToolWindow97);
}

void TMainForm::BuildTableWindow() {
  // The table window docks on the left at start, opposite the Toolbox.
  ToolWndTable = new TToolWindow(QStringLiteral("Digitized Points Data"), this);
  ToolWndTable->setObjectName(QStringLiteral("ToolWndTable"));
  auto* client = new QWidget;
  // 181 by 255 is only the starting size. Once the layout below is set on the client, the layout
  // governs the size.
  client->resize(181, 255);
  lbTableCaption = new QLabel(QStringLiteral("Digitized Points Data"), client);
  lbTableCaption->setObjectName(QStringLiteral("lbTableCaption"));
  // The table has three columns: an unlabelled first column, 30 wide, then X and Y. The spaces pad
  // the X and Y heads.
  Grid = new QTableWidget(4, 3, client);  // four empty rows under the header
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels(
      {QString(), QStringLiteral("      X"), QStringLiteral("      Y")});
  Grid->verticalHeader()->setVisible(false);
  // Rows are 18 pixels high, and the minimum section size lets them be that short. The table
  // starts disabled.
  Grid->verticalHeader()->setDefaultSectionSize(18);
  Grid->verticalHeader()->setMinimumSectionSize(18);
  Grid->setColumnWidth(0, 30);
  Grid->setEnabled(false);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(lbTableCaption);
  // The stretch factor of 1 gives all extra height to the table. The caption keeps its natural
  // height.
  layout->addWidget(Grid, 1);
  ToolWndTable->setWidget(client);
  addDockWidget(Qt::LeftDockWidgetArea, ToolWndTable);
}

// The chart sits in cell 0,0 with the vertical scroll bar to its right and the horizontal one
// beneath it. There are no margins or spacing.
void TMainForm::BuildCentre() {
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Chart = new TChart(Panel2);
  sbrHorizontal = new QScrollBar(Qt::Horizontal, Panel2);
  sbrHorizontal->setObjectName(QStringLiteral("sbrHorizontal"));
  sbrHorizontal->setFixedHeight(16);
  sbrHorizontal->setRange(0, 100);
  // Both scroll bars start hidden, each with a range of 0 to 100.
  sbrHorizontal->hide();
  sbrVertical = new QScrollBar(Qt::Vertical, Panel2);
  sbrVertical->setObjectName(QStringLiteral("sbrVertical"));
  sbrVertical->setFixedWidth(21);
  sbrVertical->setRange(0, 100);
  sbrVertical->hide();
  auto* layout = new QGridLayout(Panel2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Chart, 0, 0);
  layout->addWidget(sbrVertical, 0, 1);
  layout->addWidget(sbrHorizontal, 1, 0);
  setCentralWidget(Panel2);

  // The main window's status bar is this TStatusBar.
  StatusBar = new TStatusBar(this);
  setStatusBar(StatusBar);

  // The timer gets a 50 ms interval but is not started here.
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(50);
}
