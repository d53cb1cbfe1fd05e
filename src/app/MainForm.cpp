// The main window's lifecycle (construction, first showing, closing), its docks and the view
// commands of the shell.
#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdint>

#include "app/AboutBox.h"
#include "app/Glyphs.h"
#include "app/HintForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "app/Strings.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"
#include "base/SettingsValues.h"
#include "base/WindowPlacement.h"
#include "calibration/AxisRange.h"
#include "calibration/SetAxisForm.h"
#include "plot/Chart.h"

namespace {
// Section names of the settings file. SaveSettings writes each key back under the same section it
// was read from at start.
const QString kWindowPosition = QStringLiteral("WindowPosition");
const QString kPath = QStringLiteral("Path");
const QString kToolWindow = QStringLiteral("ToolWindow");
const QString kTableWindow = QStringLiteral("TableWindow");
const QString kOptions = QStringLiteral("Options");
const QString kCalibration = QStringLiteral("Calibration");

// Text form of a long double, made by FormatGeneral with the arguments 15 and 0. SaveSettings
// writes limits, increments and steps through it, and the start passes it as the fallback text for
// number keys.
QString NumberText(long double value) {
  return FormatGeneral(value, 15, 0);
}

// Width the current style gives this button's drop-down indicator. SetToolbarLabels adds it to the
// fixed width of buttons that carry a menu.
int MenuArrowWidth(const QToolButton* button) {
  return button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
}
}  // namespace

// Menus, toolbar, centre and both tool windows are built first, because the column sizing, the
// handler connections and FormCreate all act on those widgets. FormCreate then opens the settings
// file and restores from it.
TMainForm::TMainForm() {
  setObjectName(QStringLiteral("MainForm"));
  setMinimumSize(400, 400);
  QFont windowFont = font();
  windowFont.setPixelSize(11);
  setFont(windowFont);
  // Nested docks let the Toolbox and the table share one dock area split vertically, as
  // RestoreOnFirstShow arranges with splitDockWidget.
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  BuildMenus();
  BuildToolbar();
  BuildCentre();
  BuildToolbox();
  BuildTableWindow();
  // Floating, a tool window is a window of its own and would take the desktop's larger font,
  // which cuts the Toolbox's tabs.
  ToolWindow97->setFont(windowFont);
  ToolWndTable->setFont(windowFont);
  // Runs after the table window's font is set, since the column widths are measured with the
  // grid's font metrics, which follow that font.
  SizeTableColumns();
  ConnectHandlers();
  FormCreate();
  // The window sees every key before the focused control.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
  // A cell editor still open is committed while the widgets are torn down, when this form is no
  // longer whole: a plain delegate takes it over so that nothing reaches the form from there.
  if (Grid != nullptr) Grid->setItemDelegate(new QStyledItemDelegate(Grid));
  FAdjuster.reset();  // the worker ends before anything it reports to
  // The explicit resets fix the release order whatever the member declaration order is: worker
  // first, then the two images, then the settings file.
  FSourceDIB.reset();
  FWorkDIB.reset();
  FIni.reset();
}

// Both the options and the axis dialogs read from *FIni, so this must run only once FormCreate has
// created it. The options dialog reports a change of sort order back through the lambda to
// SetSortedByX.
void TMainForm::CreateDialogs() {
  AboutBox = new TAboutBox(this);
  OptionsForm = new TOptionsForm(this, *FIni, [this](bool sorted) { SetSortedByX(sorted); });
  SetAxisForm = new TSetAxisForm(this, *FIni);
  // The hint window is created without a parent and then reparented with its own window flags. It
  // stays a separate top-level window but is owned by, and deleted with, the main window.
  HintForm = new THintForm(nullptr);
  HintForm->setParent(this, HintForm->windowFlags());
  HintForm->setFont(font());  // a window of its own: the main window's font does not reach it
}

void TMainForm::SizeTableColumns() {
  // The X and Y columns share the table's width and are wide enough for a number of the default
  // precision with an exponent, so both show in full without a horizontal scroll bar.
  QHeaderView* header = Grid->horizontalHeader();
  // Column 0 keeps its own width, and columns 1 and 2 (X and Y) split whatever is left evenly.
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  // Each of the X and Y columns gets the measured width of that sample number plus 12 pixels. The
  // minimum width adds column 0, both number columns, the vertical scroll bar and the frame on
  // each side. For example, if the text measures 100 px, column 0 is 40, the scroll bar 16 and the
  // frame 1, the result is 40 + 2*112 + 16 + 2 = 282.
  const int number = Grid->fontMetrics().horizontalAdvance(QStringLiteral("-8.8888888E-0008")) + 12;
  Grid->setMinimumWidth(Grid->columnWidth(0) + 2 * number +
                        Grid->verticalScrollBar()->sizeHint().width() + 2 * Grid->frameWidth());
  // Stretched columns always fill the viewport exactly, so horizontal scrolling never has anything
  // to show.
  Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Sets defaults, opens the settings file, restores the window and tool windows, and starts the
// scanner. Settings that need the window laid out are left to RestoreOnFirstShow.
void TMainForm::FormCreate() {
  setWindowTitle(kMainCaption);
  FTrackExtents = 1;
  PageControl->setCurrentIndex(0);
  spNumberPoints->setToolTip(QStringLiteral(
      "Changing this parameter will cause automatic\nswitch to Scale Units mode for step "
      "calculation.\nThis option allow to define number of points required\nin produced set of "
      "data so it is convenient to make\nfurther transformation of data (for example N^2 points "
      "for FFT)"));

  // FIni is created here, so every settings read (window position, the dialogs,
  // RestoreOnFirstShow) must come after this line.
  FIni = std::make_unique<TProfileFile>(
      PrepareSettingsFile(Platform().ExecutablePath(), Platform().ConfigFolder()));
  RestoreWindowPosition();
  const QString exeFolder =
      QFileInfo(Platform().ExecutablePath()).absolutePath() + QLatin1Char('/');
  // When the key is absent, the working folder defaults to the executable's folder with a trailing
  // slash.
  FCurrentPath = FIni->ReadString(kPath, QStringLiteral("CurrentPath"), exeFolder);
  RestoreToolWindowsAtStart();
  // Magnification is stored as the zoom box's index, which is exactly what SaveSettings writes
  // back.
  ZoomBox->setCurrentIndex(
      static_cast<int>(FIni->ReadInteger(kOptions, QStringLiteral("Magnification"), 0)));

  StepBox->setCurrentIndex(0);
  MetodBox->setCurrentIndex(0);
  // The Visit item is enabled only when a home page address exists; otherwise its tooltip gives
  // the reason instead.
  const bool homePage = !HomePageAddress().isEmpty();
  miVisit->setEnabled(homePage);
  miVisit->setToolTip(homePage ? HomePageAddress() : kNoHomePageHint);
  // Qt menus do not show action tooltips unless told to, so without this the Visit item's hint
  // would not appear.
  mnHelp->setToolTipsVisible(true);
  StartScanner();
  // -1 means no point is selected. ApplyPlotStyle acts on the selection only when FSelectedIndex
  // is 0 or more.
  FSelectedIndex = -1;
  Chart->srData.Clear();
  FRegionStartX = FRegionStartY = FRegionEndX = FRegionEndY = -1;
  // Each time the application becomes active, AppActivate checks the clipboard again, so Paste is
  // enabled only while the clipboard holds a bitmap.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) AppActivate();
          });
}

namespace {
// The available area of the screen a window rectangle opens on: the screen under its centre,
// else the primary screen.
QRect AvailableArea(const QRect& window) {
  // screenAt returns null when the centre lies on no screen, for example a window stored far off
  // to the left. The primary screen is used then, and an empty rectangle if there is no screen at
  // all.
  const QScreen* screen = QGuiApplication::screenAt(window.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// A first start has no stored size: the window then opens large enough for the Toolbox and ten
// rows of the table under it, within the screen.
constexpr int kFirstStartWidth = 960, kFirstStartHeight = 720;
// Table height used on a first start, when no Height key exists under the table window's section.
constexpr int kFirstStartTableHeight = 260;

// Stored positions and sizes are bounded far beyond any screen but well inside int, so that a
// rectangle's own arithmetic (right edge, centre) cannot overflow on a damaged file.
constexpr int64_t kFarAway = int64_t{1} << 28;
}  // namespace

// Reads the stored bounds, clamps them, fits them to the screen they would open on, and then
// applies the maximized state and the toolbar dock.
void TMainForm::RestoreWindowPosition() {
  const bool normal = FIni->ReadBool(kWindowPosition, QStringLiteral("WindowState"), true);
  // A first start is recognised by Width and Height both missing: ReadString then returns its
  // empty default for each.
  const bool firstStart =
      FIni->ReadString(kWindowPosition, QStringLiteral("Width"), QString()).isEmpty() &&
      FIni->ReadString(kWindowPosition, QStringLiteral("Height"), QString()).isEmpty();
  // Reads an integer key, clamps it to the range from lowest to kFarAway, and only then narrows it
  // to int. Width and Height use 0 as lowest, so a stored -20 becomes 0 before fitting.
  const auto stored = [this](const char* key, int defaultValue, int64_t lowest) {
    return static_cast<int>(std::clamp<int64_t>(
        FIni->ReadInteger(kWindowPosition, QLatin1String(key), defaultValue), lowest, kFarAway));
  };
  const QRect wanted(stored("Left", 30, -kFarAway), stored("Top", 25, -kFarAway),
                     stored("Width", firstStart ? kFirstStartWidth : 735, 0),
                     stored("Height", firstStart ? kFirstStartHeight : 495, 0));
  // The rectangle is fitted to the screen under its own centre, with the window's minimum size
  // from the constructor as the lower bound.
  const QRect fitted = FitWindowToScreen(wanted, AvailableArea(wanted), minimumSize());
  move(fitted.topLeft());
  resize(fitted.size());
  // Maximizing after move and resize keeps the restored rectangle as the normal geometry the
  // window returns to when un-maximized.
  if (!normal) setWindowState(windowState() | Qt::WindowMaximized);
  // ToolBar values 1 to 4 cast straight to TDock. Any other value, such as 0 or 7, docks the
  // toolbar at the top.
  const int dock =
      static_cast<int>(FIni->ReadInteger(kWindowPosition, QStringLiteral("ToolBar"), 1));
  DockToolbar(dock >= 1 && dock <= 4 ? static_cast<TDock>(dock) : TDock::Top);
}

// For each tool window, the stored visibility is mirrored into its menu item, its toolbar button
// and the window, so all three start in agreement. Docked defaults to 1, which PlaceToolWindow
// takes as the right dock.
void TMainForm::RestoreToolWindowsAtStart() {
  struct Window {
    TToolWindow* window;
    // Binds to the namespace-level section constants, which outlive the loop.
    const QString& section;
    QAction* menuItem;
    QToolButton* button;
  };
  for (const Window& w : {Window{ToolWindow97, kToolWindow, miTools, btnTools},
                          Window{ToolWndTable, kTableWindow, miTable, btnTable}}) {
    const bool visible = FIni->ReadBool(w.section, QStringLiteral("Visible"), true);
    w.menuItem->setChecked(visible);
    w.button->setChecked(visible);
    w.window->setVisible(visible);
    PlaceToolWindow(w.window,
                    static_cast<int>(FIni->ReadInteger(w.section, QStringLiteral("Docked"), 1)));
  }
}

// Qt sends a show event on every show, and FShown limits the restore to the first one. AppActivate
// is outside RunGuarded, so it still runs after FormShow raised a failure that the guard ended.
void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown) return;
  FShown = true;
  RunGuarded(this, [this] { FormShow(); });
  AppActivate();
}

void TMainForm::FormShow() {
  RestoreOnFirstShow();
}

// Runs once, from the first show event, after the constructor has finished its own restoring. It
// restores grid colour, tool window placement, table height, binding and region modes, axis ranges
// and steps, then gathers every unreadable key into one report.
void TMainForm::RestoreOnFirstShow() {
  // Every key is read on its own: one that cannot be read leaves its control at the design
  // value, is reported once, and its stored text stays in the file.
  const QString designGrid = ColorToString(Chart->LeftAxis.GridColor);
  if (const auto grid = ReadColorSetting(*FIni, kOptions, QStringLiteral("GridColor"),
                                         QStringLiteral("clBlue"), designGrid)) {
    // Both axes share one grid colour, just as miOptionsClick sets it.
    Chart->LeftAxis.GridColor = *grid;
    Chart->BottomAxis.GridColor = *grid;
  }

  // Tool window positions: along the dock when docked, on the screen when floating.
  const bool toolboxFloating = ToolWindow97->isFloating();
  // Top defaults to 30 when the Toolbox is floating, where it is a screen coordinate. When docked
  // it defaults to 0, where it is an offset along the dock as written by PositionAlongDock.
  const int toolboxTop = static_cast<int>(
      FIni->ReadInteger(kToolWindow, QStringLiteral("Top"), toolboxFloating ? 30 : 0));
  // Clamps the stored position to plus or minus kFarAway, keeps the window's current size, and
  // moves it to where FitWindowToScreen places it on the screen under its centre.
  const auto placeFloating = [](TToolWindow* window, int64_t left, int64_t top) {
    const QRect wanted(static_cast<int>(std::clamp<int64_t>(left, -kFarAway, kFarAway)),
                       static_cast<int>(std::clamp<int64_t>(top, -kFarAway, kFarAway)),
                       window->width(), window->height());
    window->move(FitWindowToScreen(wanted, AvailableArea(wanted), window->size()).topLeft());
  };
  if (toolboxFloating)
    placeFloating(ToolWindow97, FIni->ReadInteger(kToolWindow, QStringLiteral("Left"), 10),
                  toolboxTop);
  const bool tableFloating = ToolWndTable->isFloating();
  const int tableTop = static_cast<int>(
      FIni->ReadInteger(kTableWindow, QStringLiteral("Top"), tableFloating ? 50 : 10));
  if (tableFloating)
    placeFloating(ToolWndTable, FIni->ReadInteger(kTableWindow, QStringLiteral("Left"), 20),
                  tableTop);
  // Order matters only when both windows are docked in the same area. splitDockWidget places the
  // second window below the first. For example, table Top 0 and Toolbox Top 120 put the table
  // above the Toolbox.
  if (!toolboxFloating && !tableFloating &&
      dockWidgetArea(ToolWindow97) == dockWidgetArea(ToolWndTable)) {
    // Two windows on one dock lie in the order of their positions along it.
    if (tableTop < toolboxTop)
      splitDockWidget(ToolWndTable, ToolWindow97, Qt::Vertical);
    else
      splitDockWidget(ToolWindow97, ToolWndTable, Qt::Vertical);
  }
  // The default of 200 applies only when Height text exists in the file. With no Height key at
  // all, the first-start height of 260 is used.
  const bool tableHeightStored =
      !FIni->ReadString(kTableWindow, QStringLiteral("Height"), QString()).isEmpty();
  const int tableHeight = static_cast<int>(
      std::clamp<int64_t>(FIni->ReadInteger(kTableWindow, QStringLiteral("Height"),
                                            tableHeightStored ? 200 : kFirstStartTableHeight),
                          0, 100000));
  // A floating table is resized directly and keeps its width. A docked one gets its height through
  // resizeDocks, which is how a QMainWindow sizes dock areas.
  if (tableFloating)
    ToolWndTable->resize(ToolWndTable->width(), tableHeight);
  else
    resizeDocks({ToolWndTable}, {tableHeight}, Qt::Vertical);

  // SetBindingMode turns any out-of-range value into 0. The region style accepts glRegion as
  // stored, and anything else, the default included, becomes glContour.
  SetBindingMode(static_cast<int>(FIni->ReadInteger(kOptions, QStringLiteral("AxisSet"), 0)));
  SetRegionStyle(FIni->ReadInteger(kOptions, QStringLiteral("RegSet"), 4) == glRegion ? glRegion
                                                                                      : glContour);
  // The key spelling must match the one SaveSettings writes, or the toolbar labels would return to
  // the default.
  SetToolbarLabels(FIni->ReadBool(kOptions, QStringLiteral("TulbarLabel"), true));

  // One entry per axis: its log flag, its three fields, its three keys, and the default range text
  // used when a limit cannot be read.
  struct Axis {
    bool x;
    TSpinEdit* minEdit;
    TSpinEdit* maxEdit;
    TSpinEdit* incrementEdit;
    const char* minKey;
    const char* maxKey;
    const char* incrementKey;
    const char* minDefault;
    const char* maxDefault;
  };
  for (const Axis& a :
       {Axis{true, spXMin, spXMax, spXIncrement, "XMin", "XMax", "XIncrement", "0", "10"},
        Axis{false, spYMin, spYMax, spYIncrement, "YMin", "YMax", "YIncrement", "-3", "3"}}) {
    // detachMin and detachMax are held across the whole loop body, covering every SetValue call on
    // the two limit fields.
    TDetachChange detachMin(a.minEdit), detachMax(a.maxEdit);
    const QString minKey = QLatin1String(a.minKey), maxKey = QLatin1String(a.maxKey);
    const QString minDefault = QLatin1String(a.minDefault),
                  maxDefault = QLatin1String(a.maxDefault);
    std::optional<long double> minimum =
        ReadNumberSetting(*FIni, kCalibration, minKey, minDefault, minDefault);
    std::optional<long double> maximum =
        ReadNumberSetting(*FIni, kCalibration, maxKey, maxDefault, maxDefault);
    if (!minimum || !maximum) {
      // Half a range is no range: the axis takes the default range, and both limits keep their
      // stored text.
      FIni->Unread.Keep(kCalibration, minKey, minDefault);
      FIni->Unread.Keep(kCalibration, maxKey, maxDefault);
      // The defaults read back as numbers: 0 and 10 for X, -3 and 3 for Y.
      minimum = ReadNumber(minDefault);
      maximum = ReadNumber(maxDefault);
    }
    {
      // A logarithmic axis is restored with a range it can take; otherwise it stays linear.
      const bool log =
          FIni->ReadBool(kCalibration, a.x ? QStringLiteral("XLog") : QStringLiteral("YLog"),
                         false) &&
          AxisRangeError(*minimum, *maximum, true).isEmpty();
      (a.x ? Chart->BottomAxis : Chart->LeftAxis).Log = log;
      (a.x ? chXLog : chYLog)->setChecked(log);
      // A range the axis refuses (reported) leaves the axis and its fields at the design range,
      // so that fields and axis agree and the range saved at close is one the axis can take.
      if (AxisRangeError(*minimum, *maximum).isEmpty()) {
        // The log scale is set on the axis before SetAxisLimits receives the range, and the fields
        // take the values only when the range is accepted.
        SetAxisLimits(a.x, *minimum, *maximum);
        a.minEdit->SetValue(*minimum);
        a.maxEdit->SetValue(*maximum);
      } else {
        // SetAxisLimits receives the read range here as well, while both fields keep their design
        // values.
        SetAxisLimits(a.x, *minimum, *maximum);
      }
    }
    // If the increment cannot be read, the field keeps its current value, whose text is the
    // fallback passed in.
    if (const auto increment =
            ReadNumberSetting(*FIni, kCalibration, QLatin1String(a.incrementKey),
                              QStringLiteral("0"), NumberText(a.incrementEdit->Value())))
      a.incrementEdit->SetValue(*increment);
  }

  // btnStretchClick is called directly because setChecked emits no clicked signal. StepBoxChange
  // is called for the same reason: StepBox is connected through activated, which only user choices
  // emit.
  btnStretch->setChecked(FIni->ReadBool(kOptions, QStringLiteral("Stretch"), true));
  btnStretchClick();
  // A stored 1 selects the second entry; any other value selects the first.
  StepBox->setCurrentIndex(FIni->ReadInteger(kCalibration, QStringLiteral("StepType"), 0) == 1 ? 1
                                                                                               : 0);
  StepBoxChange();
  // With the first step type the read value goes through RoundHalfEven before reaching the field;
  // with the second it is kept as read.
  if (const auto step = ReadNumberSetting(*FIni, kCalibration, QStringLiteral("Step"),
                                          QStringLiteral("1"), NumberText(spStep->Value())))
    spStep->SetValue(StepBox->currentIndex() == 1 ? *step
                                                  : static_cast<long double>(RoundHalfEven(*step)));
  if (const auto oldStep = ReadNumberSetting(*FIni, kCalibration, QStringLiteral("OldStep"),
                                             QStringLiteral("1"), NumberText(FOldStep)))
    FOldStep = *oldStep;

  // One report for everything the start could not read, the dialogs' keys included.
  const QStringList unread = FIni->Unread.TakeReports();
  if (!unread.isEmpty()) Prompts().ShowException(this, unread.join(QLatin1Char('\n')));
}

// While a trace, scan or PDF drawing is running the close is refused. Otherwise settings are
// saved, the hint window is hidden, and the close proceeds.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (FTracing || FScannerBusy || FPdfDrawing) {
    // The trace, scan or PDF page finishes first; the window closes on the next request.
    event->ignore();
    return;
  }
  // The window stays closable whatever the settings file does.
  RunGuarded(this, [this] { FormClose(); });
  // The hint window is a top-level window of its own, so it is hidden explicitly rather than left
  // showing after the main window closes.
  if (HintForm != nullptr) HintForm->hide();
  event->accept();
  QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
  SaveSettings();
}

// Writes back the keys the start reads, under the same sections and names, so the next start opens
// as this session ends.
void TMainForm::SaveSettings() {
  TProfileFile& ini = *FIni;
  const bool maximized = isMaximized();
  // A maximized window stores the bounds it had before, so that it opens maximized and returns
  // to them when un-maximized.
  QRect bounds(pos(), size());
  // normalGeometry and geometry give the client area, while pos gives the frame. Adding the frame
  // offset stores Left and Top in frame terms, like pos. Example: frame at (100,70), client at
  // (108,101), offset (-8,-31); a normal client at (208,131) is stored as (200,100).
  if (maximized && normalGeometry().isValid())
    bounds =
        QRect(normalGeometry().topLeft() + (pos() - geometry().topLeft()), normalGeometry().size());
  ini.WriteInteger(kWindowPosition, QStringLiteral("Left"), bounds.x());
  ini.WriteInteger(kWindowPosition, QStringLiteral("Top"), bounds.y());
  ini.WriteInteger(kWindowPosition, QStringLiteral("Width"), bounds.width());
  ini.WriteInteger(kWindowPosition, QStringLiteral("Height"), bounds.height());
  ini.WriteBool(kWindowPosition, QStringLiteral("WindowState"), !maximized);
  // A floating toolbar writes nothing, so the last docked area stays in the file, which matches
  // RestoreWindowPosition accepting only 1 to 4.
  if (const TDock dock = ToolbarDock(); dock != TDock::Floating)
    ini.WriteInteger(kWindowPosition, QStringLiteral("ToolBar"), static_cast<int>(dock));

  ini.WriteString(kPath, QStringLiteral("CurrentPath"), FCurrentPath);

  for (TToolWindow* window : {ToolWindow97, ToolWndTable}) {
    const QString& section = window == ToolWindow97 ? kToolWindow : kTableWindow;
    const QAction* menuItem = window == ToolWindow97 ? miTools : miTable;
    // Visibility is read from the menu item, which the view commands keep in step with the window
    // and its button.
    ini.WriteBool(section, QStringLiteral("Visible"), menuItem->isChecked());
    const int place = ToolWindowPlace(window);
    ini.WriteInteger(section, QStringLiteral("Docked"), place);
    // Place 3 stores screen coordinates. Any other place stores the offset along the dock, which
    // is how RestoreOnFirstShow reads Top.
    if (place == 3) {
      ini.WriteInteger(section, QStringLiteral("Left"), window->x());
      ini.WriteInteger(section, QStringLiteral("Top"), window->y());
    } else {
      ini.WriteInteger(section, QStringLiteral("Top"), PositionAlongDock(window));
    }
  }
  // The table's height is saved whether it is docked or floating, and RestoreOnFirstShow applies
  // it either way.
  ini.WriteInteger(kTableWindow, QStringLiteral("Height"), ToolWndTable->height());

  // A pair of limit fields the axis refused (typed the wrong way round) is not saved: the range
  // the axis shows is, so that the next start opens with a range it can take.
  for (const bool x : {true, false}) {
    const TSpinEdit* minEdit = x ? spXMin : spYMin;
    const TSpinEdit* maxEdit = x ? spXMax : spYMax;
    const TChartAxis& axis = x ? Chart->BottomAxis : Chart->LeftAxis;
    // Example: fields typed as minimum 10 and maximum 0 fail the check, so the axis's current
    // limits are saved instead of the fields.
    const bool fieldsHold = AxisRangeError(minEdit->Value(), maxEdit->Value()).isEmpty();
    const long double minimum = fieldsHold ? minEdit->Value() : axis.Minimum;
    const long double maximum = fieldsHold ? maxEdit->Value() : axis.Maximum;
    ini.WriteString(kCalibration, x ? QStringLiteral("XMin") : QStringLiteral("YMin"),
                    NumberText(minimum));
    ini.WriteString(kCalibration, x ? QStringLiteral("XMax") : QStringLiteral("YMax"),
                    NumberText(maximum));
    ini.WriteString(kCalibration, x ? QStringLiteral("XIncrement") : QStringLiteral("YIncrement"),
                    NumberText((x ? spXIncrement : spYIncrement)->Value()));
    // A scale key appears once an axis has been logarithmic: files of users who never made one so
    // stay as they were.
    const QString logKey = x ? QStringLiteral("XLog") : QStringLiteral("YLog");
    if (axis.Log || !ini.ReadString(kCalibration, logKey, QString()).isEmpty())
      ini.WriteBool(kCalibration, logKey, axis.Log);
  }
  ini.WriteString(kCalibration, QStringLiteral("Step"), NumberText(spStep->Value()));
  ini.WriteString(kCalibration, QStringLiteral("OldStep"), NumberText(FOldStep));
  ini.WriteInteger(kCalibration, QStringLiteral("StepType"), StepBox->currentIndex());

  ini.WriteBool(kOptions, QStringLiteral("TulbarLabel"), miTulbarLabel->isChecked());
  ini.WriteBool(kOptions, QStringLiteral("Stretch"), btnStretch->isChecked());
  ini.WriteInteger(kOptions, QStringLiteral("AxisSet"), BindingMode());
  ini.WriteInteger(kOptions, QStringLiteral("RegSet"), RegionStyle());
  ini.WriteInteger(kOptions, QStringLiteral("Magnification"), ZoomBox->currentIndex());
  // FPdfResolution is optional. Until it holds a value, the key already in the file is left
  // untouched.
  if (FPdfResolution) ini.WriteInteger(kOptions, QStringLiteral("PdfResolution"), *FPdfResolution);
  // The axis dialog writes its own keys into the same file.
  if (SetAxisForm != nullptr) SetAxisForm->SaveValues(ini);
}

// ---- docks

TDock TMainForm::ToolbarDock() const {
  // Checked first, so a floating toolbar never maps to one of the dock areas.
  if (Toolbar->isFloating()) return TDock::Floating;
  switch (toolBarArea(Toolbar)) {
    case Qt::RightToolBarArea:
      return TDock::Right;
    case Qt::BottomToolBarArea:
      return TDock::Bottom;
    case Qt::LeftToolBarArea:
      return TDock::Left;
    // The top area and any other area value both give Top.
    default:
      return TDock::Top;
  }
}

// addToolBar with a toolbar the window already manages only moves it to the new area. Any dock
// other than Right, Bottom or Left goes to the top.
void TMainForm::DockToolbar(TDock dock) {
  Qt::ToolBarArea area = Qt::TopToolBarArea;
  if (dock == TDock::Right) area = Qt::RightToolBarArea;
  if (dock == TDock::Bottom) area = Qt::BottomToolBarArea;
  if (dock == TDock::Left) area = Qt::LeftToolBarArea;
  addToolBar(area, Toolbar);
}

// Returns the same codes PlaceToolWindow reads: 1 right, 2 left, 3 floating. Any other area also
// gives 3. The const_cast is there because dockWidgetArea takes a non-const pointer.
int TMainForm::ToolWindowPlace(const TToolWindow* window) const {
  if (window->isFloating()) return 3;
  switch (dockWidgetArea(const_cast<TToolWindow*>(window))) {
    case Qt::RightDockWidgetArea:
      return 1;
    case Qt::LeftDockWidgetArea:
      return 2;
    default:
      return 3;
  }
}

// Codes 1 and 2 dock the window on the right or left, and 3 floats it where it is. Any other code
// leaves the window as it is.
void TMainForm::PlaceToolWindow(TToolWindow* window, int place) {
  switch (place) {
    case 1:
      window->setFloating(false);
      addDockWidget(Qt::RightDockWidgetArea, window);
      break;
    case 2:
      window->setFloating(false);
      addDockWidget(Qt::LeftDockWidgetArea, window);
      break;
    case 3:
      window->setFloating(true);
      break;
    default:
      break;
  }
}

// Pixel offset of the window's top from the central widget's top. Example: a window at y 180 with
// the centre at y 60 gives 120.
int TMainForm::PositionAlongDock(const TToolWindow* window) const {
  // Dock areas begin where the central panel begins.
  return window->geometry().top() - centralWidget()->geometry().top();
}

// ---- view commands

void TMainForm::miToolsClick() {
  // A triggered checkable action has already toggled its tick, so its state is the one to mirror
  // into the window and the button.
  ToolWindow97->setVisible(miTools->isChecked());
  btnTools->setChecked(miTools->isChecked());
}

void TMainForm::btnToolsClick() {
  miTools->setChecked(btnTools->isChecked());
  ToolWindow97->setVisible(btnTools->isChecked());
}

// The window is already closing here; only the menu item and the button are unticked to match.
void TMainForm::ToolWindow97Close() {
  miTools->setChecked(false);
  btnTools->setChecked(false);
}

void TMainForm::miTableClick() {
  ToolWndTable->setVisible(miTable->isChecked());
  btnTable->setChecked(miTable->isChecked());
}

void TMainForm::btnTableClick() {
  miTable->setChecked(btnTable->isChecked());
  ToolWndTable->setVisible(btnTable->isChecked());
}

void TMainForm::ToolWndTableClose() {
  miTable->setChecked(false);
  btnTable->setChecked(false);
}

void TMainForm::miTulbarLabelClick() {
  // The handler reads the menu item, which triggered has already toggled.
  SetToolbarLabels(miTulbarLabel->isChecked());
}

void TMainForm::SetToolbarLabels(bool shown) {
  // setChecked emits no triggered signal, so this does not loop back into miTulbarLabelClick.
  miTulbarLabel->setChecked(shown);
  struct Wide {
    QToolButton* button;
    int glyphOnlyWidth;
    int captionExtra;
  };
  // Each entry gives a glyph-only width and the padding added to the caption. For example,
  // btnRegSet with a 60 px caption is 60 + 41 wide, plus its arrow.
  for (const Wide& w :
       {Wide{btnAxisSet, 35, 35}, Wide{btnRegSet, 35, 41}, Wide{btnDigital, 24, 30}}) {
    w.button->setToolButtonStyle(shown ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // Qt draws the drop-down arrow of a menu button inside the button: it comes on top.
    const int arrow = w.button->menu() != nullptr ? MenuArrowWidth(w.button) : 0;
    w.button->setFixedWidth(
        (shown ? w.button->fontMetrics().horizontalAdvance(w.button->text()) + w.captionExtra
               : w.glyphOnlyWidth) +
        arrow);
  }
}

// The tooltip is removed while the button is disabled. The hint property keeps its text for when
// the button is enabled again.
void TMainForm::SetButtonEnabled(QToolButton* button, bool enabled) {
  button->setEnabled(enabled);
  button->setToolTip(enabled ? button->property("hint").toString() : QString());
}

// The chart shows a cross cursor and the timer runs only while the digitization tab is current.
void TMainForm::PageControlChange() {
  const bool digitization = PageControl->currentWidget() == tabDigit;
  Chart->setCursor(digitization ? Qt::CrossCursor : Qt::ArrowCursor);
  if (digitization)
    Timer->start();
  else
    Timer->stop();
}

void TMainForm::AppActivate() {
  SetButtonEnabled(btnPaste, Platform().ClipboardHasBitmap());
}

void TMainForm::miExitClick() {
  close();
}

void TMainForm::miOptionsClick() {
  // After the dialog closes, the grid colour and the plot style are taken from the dialog's
  // controls.
  Prompts().ExecDialog(*OptionsForm);
  Chart->LeftAxis.GridColor = OptionsForm->cboxGrid->Selected();
  Chart->BottomAxis.GridColor = OptionsForm->cboxGrid->Selected();
  ApplyPlotStyle();
}

// ---- options and the digitized series

void TMainForm::SetSortedByX(bool sorted) {
  Chart->srData.SetSortedByX(sorted);
}

bool TMainForm::IsHandMethod() const {
  // Method indexes 2 and above are the hand methods, which ApplyPlotStyle receives as a flag.
  return MetodBox->currentIndex() >= 2;
}

void TMainForm::ApplyPlotStyle() {
  if (OptionsForm == nullptr) return;
  // ApplyPlotStyle returns the selected point's index afresh, because reordering the points can
  // move it.
  FSelectedIndex = ::ApplyPlotStyle(
      Chart->srData,
      TPlotStyle{static_cast<int>(Truncate(OptionsForm->spLineWeight->Value())),
                 OptionsForm->cboxLine->Selected(), OptionsForm->cboxPoint->Selected(),
                 OptionsForm->cboxSelectPoint->Selected(), IsHandMethod(), FSelectedIndex});
  // The points may have been put in X order: the table lists them anew and its selection
  // follows the selected point.
  if (!Chart->srData.IsEmpty()) {
    RefillTable();
    if (FSelectedIndex >= 0) {
      // The cast is made only after the index has been checked to be 0 or more.
      const TSeriesPoint& p = Chart->srData[static_cast<size_t>(FSelectedIndex)];
      SelectGridRow(p.X, p.Y);
    }
  }
  Chart->update();
}

// ---- binding mode and region style

int TMainForm::BindingMode() const {
  return FBindingMode;
}

void TMainForm::SetBindingMode(int mode) {
  // Only 2, 3 or 4 points exist; any other stored value means 2 points.
  FBindingMode = mode >= 0 && mode <= 2 ? mode : 0;
  btnAxisSet->setIcon(Glyph(FBindingMode));
  const QString hint = QStringLiteral("Coordinates Binding by %1 Points").arg(FBindingMode + 2);
  btnAxisSet->setProperty("hint", hint);
  // The tooltip is set only while the button is enabled, which keeps the rule SetButtonEnabled
  // follows.
  if (btnAxisSet->isEnabled()) btnAxisSet->setToolTip(hint);
  QAction* items[] = {pmi2Points, pmi3Points, pmi4Points};
  items[FBindingMode]->setChecked(true);
}

int TMainForm::RegionStyle() const {
  return FRegionStyle;
}

void TMainForm::SetRegionStyle(int style) {
  // Anything other than glRegion becomes glContour. The chart hatches the region only in glRegion
  // style.
  FRegionStyle = style == glRegion ? glRegion : glContour;
  Chart->RegionHatched = FRegionStyle == glRegion;
  btnRegSet->setIcon(Glyph(FRegionStyle));
  (FRegionStyle == glRegion ? pmiRegion : pmiContour)->setChecked(true);
  Chart->update();
}

void TMainForm::ConnectHandlers() {
  // Every handler runs guarded: a failure it raises is shown by the general error display and
  // ends the handler, never unwinds through the toolkit.
  const auto on = [this](void (TMainForm::*handler)()) {
    return [this, handler] {
      if (FTracing) return;  // a trace in progress owns the series, the picture and the settings
      RunGuarded(this, [this, handler] { (this->*handler)(); });
    };
  };
  // A handler whose change the user can take back with Edit > Undo.
  const auto undoable = [this](const char* name, void (TMainForm::*handler)(),
                               const char* group = nullptr) {
    return [this, name, handler, group] {
      if (FTracing) return;
      RunGuarded(this, [&] {
        Undoable(
            QString::fromLatin1(name), [this, handler] { (this->*handler)(); },
            group ? QString::fromLatin1(group) : QString());
      });
    };
  };
  connect(miUndo, &QAction::triggered, this, on(&TMainForm::miUndoClick));
  connect(miRedo, &QAction::triggered, this, on(&TMainForm::miRedoClick));
  connect(miExit, &QAction::triggered, this, on(&TMainForm::miExitClick));
  connect(btnExit, &QToolButton::clicked, this, on(&TMainForm::miExitClick));
  connect(miTools, &QAction::triggered, this, on(&TMainForm::miToolsClick));
  connect(btnTools, &QToolButton::clicked, this, on(&TMainForm::btnToolsClick));
  ToolWindow97->OnClose = on(&TMainForm::ToolWindow97Close);
  connect(miTable, &QAction::triggered, this, on(&TMainForm::miTableClick));
  connect(btnTable, &QToolButton::clicked, this, on(&TMainForm::btnTableClick));
  ToolWndTable->OnClose = on(&TMainForm::ToolWndTableClose);
  connect(miTulbarLabel, &QAction::triggered, this, on(&TMainForm::miTulbarLabelClick));
  connect(PageControl, &QTabWidget::currentChanged, this, on(&TMainForm::PageControlChange));
  connect(miOptions, &QAction::triggered, this, on(&TMainForm::miOptionsClick));
  connect(miAbout, &QAction::triggered, this, on(&TMainForm::miAboutClick));
  connect(miDigHelp, &QAction::triggered, this, on(&TMainForm::miDigHelpClick));
  connect(miVisit, &QAction::triggered, this, on(&TMainForm::miVisitClick));
  connect(btnStretch, &QToolButton::clicked, this, on(&TMainForm::btnStretchClick));
  // btnStretch->click runs btnStretchClick through the button's own connection, the same path a
  // user click takes.
  connect(miStretch, &QAction::triggered, this, [this] {
    miStretch->setChecked(!miStretch->isChecked());  // the button's handler sets the tick
    btnStretch->click();
  });
  QAction* menuItems[] = {pmi2Points, pmi3Points, pmi4Points};
  QAction* toolsItems[] = {mi2PointSet, mi3PointSet, mi4PointSet};
  // Modes 0 to 2 stand for 2, 3 and 4 points. Unlike handlers wrapped by on, these skip the
  // FTracing check.
  for (int mode = 0; mode < 3; ++mode) {
    connect(menuItems[mode], &QAction::triggered, this,
            [this, mode] { RunGuarded(this, [this, mode] { PointSetMenuClick(mode); }); });
    connect(toolsItems[mode], &QAction::triggered, this,
            [this, mode] { RunGuarded(this, [this, mode] { PointSetToolsClick(mode); }); });
  }
  connect(btnAxisSet, &QToolButton::clicked, this, on(&TMainForm::btnAxisSetClick));
  // A click adds, moves or deletes a point, or completes a binding: each can be undone.
  const auto clickName = [](const TWorkspaceState& before, const TWorkspaceState& after) {
    return QString::fromLatin1(PlotClickChangeName(before, after));
  };
  // A click's undo name comes from PlotClickChangeName, given the workspace state before and after
  // the click. Mouse move, down and up run guarded but are neither undoable nor blocked by a
  // trace.
  Chart->OnClickBackground = [this, clickName](Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                               int y) {
    RunGuarded(this, [&] { UndoableNamed(clickName, [&] { ChartClickBackground(b, m, x, y); }); });
  };
  Chart->OnClickSeries = [this, clickName](TChartSeries s, int i, Qt::MouseButton b,
                                           Qt::KeyboardModifiers m, int x, int y) {
    RunGuarded(this,
               [&] { UndoableNamed(clickName, [&] { ChartClickSeries(s, i, b, m, x, y); }); });
  };
  Chart->OnMouseMove = [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) {
    RunGuarded(this, [&] { ChartMouseMove(b, m, x, y); });
  };
  Chart->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    RunGuarded(this, [&] { ChartMouseDown(b, m, x, y); });
  };
  Chart->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    RunGuarded(this, [&] { ChartMouseUp(b, m, x, y); });
  };
  connect(chRegion, &QCheckBox::toggled, this, on(&TMainForm::chRegionClick));
  // Connected through clicked, not toggled, so the setChecked calls during the start's restore
  // create no undo entries.
  for (const bool x : {true, false})
    connect(x ? chXLog : chYLog, &QCheckBox::clicked, this, [this, x] {
      if (FTracing) return;
      RunGuarded(this, [&] { Undoable(QStringLiteral("Log Axis"), [&] { chLogClick(x); }); });
    });
  // Region field changes run guarded only, with no FTracing check and no undo entry.
  for (TSpinEdit* field : {spXMinReg, spXMaxReg, spYMinReg, spYMaxReg})
    field->OnChange = [this, field] {
      RunGuarded(this, [this, field] { RegionFieldChange(field); });
    };
  // All four buttons share the name Shift Range, and each direction passes its own group text.
  connect(spbtnX->TopButton, &QToolButton::clicked, this,
          undoable("Shift Range", &TMainForm::spbtnXTopClick, "shift X left"));
  connect(spbtnX->BottomButton, &QToolButton::clicked, this,
          undoable("Shift Range", &TMainForm::spbtnXBottomClick, "shift X right"));
  connect(spbtnY->TopButton, &QToolButton::clicked, this,
          undoable("Shift Range", &TMainForm::spbtnYTopClick, "shift Y up"));
  connect(spbtnY->BottomButton, &QToolButton::clicked, this,
          undoable("Shift Range", &TMainForm::spbtnYBottomClick, "shift Y down"));
  connect(btnSave, &QPushButton::clicked, this, on(&TMainForm::btnSaveClick));
  connect(btnDigital, &QToolButton::clicked, this, undoable("Trace", &TMainForm::btnDigitalClick));
  connect(miScan, &QAction::triggered, this, on(&TMainForm::miScanClick));
  connect(miSource, &QAction::triggered, this, on(&TMainForm::miSourceClick));
  connect(miDigitize, &QAction::triggered, this, undoable("Trace", &TMainForm::btnDigitalClick));
  connect(btnClearSeies, &QToolButton::clicked, this,
          undoable("Remove All Data", &TMainForm::btnClearSeiesClick));
  connect(miClearSeies, &QAction::triggered, this,
          undoable("Remove All Data", &TMainForm::btnClearSeiesClick));
  connect(btnSaveData, &QToolButton::clicked, this, on(&TMainForm::btnSaveDataClick));
  connect(miSaveData, &QAction::triggered, this, on(&TMainForm::btnSaveDataClick));
  connect(btnCopy, &QToolButton::clicked, this, on(&TMainForm::btnCopyClick));
  connect(miCopy, &QAction::triggered, this, on(&TMainForm::btnCopyClick));
  Chart->OnDblClick = on(&TMainForm::ChartDblClick);
  ConnectTableHandlers();
  connect(btnLoad, &QPushButton::clicked, this, on(&TMainForm::btnLoadClick));
  // The region style items call SetRegionStyle directly, without RunGuarded or the FTracing check.
  connect(pmiRegion, &QAction::triggered, this, [this] { SetRegionStyle(glRegion); });
  connect(pmiContour, &QAction::triggered, this, [this] { SetRegionStyle(glContour); });
  // activated is emitted only for user choices, so the setCurrentIndex calls made at start do not
  // run these handlers.
  connect(StepBox, &QComboBox::activated, this, on(&TMainForm::StepBoxChange));
  connect(MetodBox, &QComboBox::activated, this, on(&TMainForm::MetodBoxChange));
  // valueChanged is emitted by programmatic changes too, so setting a scroll bar's value from code
  // also runs its handler.
  connect(sbrHorizontal, &QScrollBar::valueChanged, this, on(&TMainForm::sbrHorizontalChange));
  connect(sbrVertical, &QScrollBar::valueChanged, this, on(&TMainForm::sbrVerticalChange));
  connect(btnClear, &QToolButton::clicked, this, on(&TMainForm::btnClearClick));
  connect(miHideImage, &QAction::triggered, this, on(&TMainForm::miHideImageClick));
  connect(btnSeries, &QToolButton::clicked, this, on(&TMainForm::btnSeriesClick));
  connect(miHideSeies, &QAction::triggered, this, on(&TMainForm::miHideSeiesClick));
  Chart->OnResize = on(&TMainForm::ChartResize);
  connect(Timer, &QTimer::timeout, this, on(&TMainForm::TimerTimer));
  connect(miOpenFile, &QAction::triggered, this, on(&TMainForm::miOpenFileClick));
  connect(btnOpenImage, &QToolButton::clicked, this, on(&TMainForm::miOpenFileClick));
  connect(miPaste, &QAction::triggered, this, on(&TMainForm::miPasteClick));
  connect(btnPaste, &QToolButton::clicked, this, on(&TMainForm::miPasteClick));
  // Every image adjustment control runs the same Changed handler.
  for (QSlider* slider : {slLightness, slContrast, slSaturation, slCuttingOff})
    connect(slider, &QSlider::valueChanged, this, on(&TMainForm::Changed));
  spRotate->OnChange = on(&TMainForm::Changed);
  spGaussianBlur->OnChange = on(&TMainForm::Changed);
  connect(chInvert, &QCheckBox::clicked, this, on(&TMainForm::Changed));
  connect(btnReset, &QPushButton::clicked, this, on(&TMainForm::btnResetClick));
  AttachLimitHandlers();
  // The increments are undoable, each under its own group text.
  spXIncrement->OnChange = undoable("Limit Change", &TMainForm::spXIncrementChange, "X step");
  spYIncrement->OnChange = undoable("Limit Change", &TMainForm::spYIncrementChange, "Y step");
  // The step and number of points are changed through on alone, so they create no undo entries.
  spStep->OnChange = on(&TMainForm::spStepChange);
  spNumberPoints->OnChange = on(&TMainForm::spNumberPointsChange);
}
