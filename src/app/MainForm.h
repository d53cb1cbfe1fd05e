#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>

#include "app/FileArguments.h"
#include "app/SpinEdit.h"
#include "app/StatusBar.h"
#include "app/WorkspaceState.h"
#include "base/UndoHistory.h"
#include "calibration/Binding.h"
#include "calibration/CalibrationFile.h"
#include "digitize/ManualEdit.h"
#include "digitize/StepControl.h"
#include "output/DataFile.h"
#include "picture/AdjustmentWorker.h"
#include "picture/Adjustments.h"
#include "picture/FastDIB.h"
#include "picture/PictureFormats.h"
#include "plot/Chart.h"
#include "plot/PlotGeometry.h"

class TProfileFile;
class TOptionsForm;
class THintForm;
class TAboutBox;
class TSetAxisForm;

// A tool window: dockable on the left or right dock or floating, with its own close button.
class TToolWindow : public QDockWidget {
  Q_OBJECT
 public:
  TToolWindow(const QString& title, QWidget* parent);
  std::function<void()> OnClose;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// A two-part arrow button: the upper half and the lower half each run their own handler.
class TSpinButton : public QWidget {
  Q_OBJECT
 public:
  TSpinButton(Qt::ArrowType top, Qt::ArrowType bottom, QWidget* parent);
  QToolButton* TopButton;
  QToolButton* BottomButton;
};

// Where the toolbar or a tool window lies, as the settings file numbers the docks.
enum class TDock { Floating = 0, Top = 1, Right = 2, Bottom = 3, Left = 4 };

// The main window: every control, the workspace and the handlers that connect them. The
// handlers read controls, call headless code and write controls; the definition is split by
// subsystem (MainForm<Subsystem>.cpp).
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  TMainForm();
  ~TMainForm() override;

  // Creates the dialogs that live for the whole run, after the main window (start-up step 3).
  void CreateDialogs();

  // ---- menu bar
  QMenu* mnFile;
  QMenu* mnEdit;
  QMenu* mnView;
  QMenu* mnTools;
  QMenu* mnOptions;
  QMenu* mnHelp;
  QAction* miOpenFile;
  QAction* miSaveData;
  QAction* miScan;
  QAction* miSource;
  QAction* miExit;
  QAction* miUndo;
  QAction* miRedo;
  QAction* miCopy;
  QAction* miPaste;
  QAction* miClearSeies;
  QAction* miTools;
  QAction* miTable;
  QAction* miTulbarLabel;
  QAction* miHideImage;
  QAction* miHideSeies;
  QAction* miDigitize;
  QAction* miStretch;
  QMenu* mnAxisSet;
  QAction* miAxisSet;
  QAction* mi2PointSet;
  QAction* mi3PointSet;
  QAction* mi4PointSet;
  QAction* miOptions;
  QAction* miDigHelp;
  QAction* miVisit;
  QAction* miAbout;

  // ---- toolbar
  QToolBar* Toolbar;
  QToolButton* btnOpenImage;
  QToolButton* btnSaveData;
  QToolButton* btnCopy;
  QToolButton* btnPaste;
  QToolButton* btnTools;
  QToolButton* btnTable;
  QToolButton* btnStretch;
  QToolButton* btnAxisSet;
  QToolButton* btnRegSet;
  QToolButton* btnDigital;
  QToolButton* btnClear;
  QToolButton* btnSeries;
  QToolButton* btnClearSeies;
  QToolButton* btnExit;
  QMenu* pmPoinSet;
  QAction* pmi2Points;
  QAction* pmi3Points;
  QAction* pmi4Points;
  QMenu* pmRegionSet;
  QAction* pmiRegion;
  QAction* pmiContour;

  // ---- tool windows
  TToolWindow* ToolWindow97;
  QTabWidget* PageControl;
  QWidget* tabAxes;
  QWidget* tabDigit;
  QWidget* tabImage;
  TSpinEdit* spXMin;
  TSpinEdit* spYMin;
  TSpinEdit* spXMax;
  TSpinEdit* spYMax;
  TSpinEdit* spXIncrement;
  TSpinEdit* spYIncrement;
  TSpinButton* spbtnX;
  TSpinButton* spbtnY;
  QCheckBox* chXLog;
  QCheckBox* chYLog;
  QCheckBox* chRegion;
  TSpinEdit* spXMinReg;
  TSpinEdit* spYMinReg;
  TSpinEdit* spXMaxReg;
  TSpinEdit* spYMaxReg;
  QPushButton* btnSave;
  QPushButton* btnLoad;
  TSpinEdit* spStep;
  QComboBox* StepBox;
  TSpinEdit* spNumberPoints;
  QComboBox* MetodBox;
  QFrame* ColorPanel1;
  QComboBox* ZoomBox;
  QLabel* Image;
  QSlider* slLightness;
  QSlider* slContrast;
  QSlider* slSaturation;
  QSlider* slCuttingOff;
  TSpinEdit* spRotate;
  TSpinEdit* spGaussianBlur;
  QCheckBox* chInvert;
  QPushButton* btnReset;

  TToolWindow* ToolWndTable;
  QLabel* lbTableCaption;
  QTableWidget* Grid;

  // ---- centre and bottom
  QWidget* Panel2;
  TChart* Chart;
  QScrollBar* sbrHorizontal;
  QScrollBar* sbrVertical;
  TStatusBar* StatusBar;
  QTimer* Timer;

  // ---- dialogs living for the whole run
  TAboutBox* AboutBox = nullptr;
  TOptionsForm* OptionsForm = nullptr;
  TSetAxisForm* SetAxisForm = nullptr;
  THintForm* HintForm = nullptr;

  // ---- workspace
  std::shared_ptr<TFastDIB> FSourceDIB;  // shared with the adjustment worker while it reads it
  // The picture as adjusted; the source itself while the adjustments are at their defaults.
  std::shared_ptr<const TFastDIB> FWorkDIB;
  long double FPicXMin = 0, FPicXMax = 10, FPicYMin = -3, FPicYMax = 3;
  uint8_t FTrackExtents = 0;
  int FSelectedIndex = -1;
  std::vector<int32_t> FColumnRows;
  int FRegionStartX = -1, FRegionStartY = -1, FRegionEndX = -1, FRegionEndY = -1;
  bool FRegionDragging = false;  // a press on the plot while "Set Region" was down
  QString FCurrentPath;
  // Dots per inch of the last PDF page opened in this run; saved only once one has been.
  std::optional<int> FPdfResolution;
  long double FOldStep = 1;
  std::unique_ptr<TProfileFile> FIni;

  // ---- lifecycle
  void FormCreate();
  void FormShow();
  void FormClose();

  // ---- view and dock handlers
  void miToolsClick();
  void btnToolsClick();
  void ToolWindow97Close();
  void miTableClick();
  void btnTableClick();
  void ToolWndTableClose();
  void miTulbarLabelClick();
  void PageControlChange();
  void AppActivate();
  void miExitClick();
  void miOptionsClick();

  // Shows or hides the labels of the three wide toolbar buttons, with their widths.
  void SetToolbarLabels(bool shown);
  // Enables or disables a toolbar button and switches the display of its hint with it.
  static void SetButtonEnabled(QToolButton* button, bool enabled);

  TDock ToolbarDock() const;
  void DockToolbar(TDock dock);
  // 1 right, 2 left, 3 floating, as the settings file stores a tool window's place.
  int ToolWindowPlace(const TToolWindow* window) const;
  void PlaceToolWindow(TToolWindow* window, int place);
  // A docked tool window's position along its dock.
  int PositionAlongDock(const TToolWindow* window) const;

  // ---- options and the digitized series
  void SetSortedByX(bool sorted);
  void ApplyPlotStyle();
  bool IsHandMethod() const;
  bool HasPicture() const { return FSourceDIB != nullptr; }

  // ---- axis ranges
  void SetAxisLimits(bool xAxis, long double minimum, long double maximum);
  void spXMinChange();
  void spXMaxChange();
  void spYMinChange();
  void spYMaxChange();
  void spXIncrementChange();
  void spYIncrementChange();
  void AttachLimitHandlers();
  // "Log" on the Axes tab: the axis becomes logarithmic (or linear) over the same extent;
  // refused with a message while its limits are not above zero.
  void chLogClick(bool xAxis);
  void SetAxisLog(bool xAxis, bool log);

  // ---- picture sources and adjustments
  void miOpenFileClick();
  void miPasteClick();
  // Puts a decoded picture into the window: new source and working pictures, commands,
  // adjustments, title and status, display mode. Nothing changes if it fails.
  void TakeOverPicture(TDecodedPicture picture, const QString& title, const QString& name);
  // The same with both pictures built: work is source adjusted by workSettings (nullptr: the
  // source itself, for the default settings).
  void InstallPicture(std::unique_ptr<TFastDIB> source, std::unique_ptr<TFastDIB> work,
                      const TAdjustments& workSettings, const QString& title, const QString& name);
  // Adjustments run on a worker; the newest request wins and its result replaces FWorkDIB.
  std::unique_ptr<TAdjustmentWorker> FAdjuster;
  uint64_t FPictureTicket = 0;  // counts pictures taken over: results for an older one are dropped
  uint64_t FOpenTicket = 0;     // counts File > Open requests: the latest one wins
  void TakeAdjustedPicture();
  // Returns once the working picture is final: every adjustment asked for has been applied.
  // Commands that read the working picture call it first.
  void WaitForPicture();
  void EnablePictureCommands();
  void ShowPictureInfo(const QString& title, const QString& name);
  TAdjustments ReadAdjustments() const;
  void ApplyAdjustments();
  void Changed();
  void btnResetClick();

  // ---- scanner
  // Restores the chosen source and asks in the background which scanners there are.
  void StartScanner();
  void miScanClick();
  void miSourceClick();
  bool FScannerBusy = false;  // the window waits for the scanner (it cannot close meanwhile)
  bool FPdfDrawing = false;   // a PDF page is being asked for or drawn (nor meanwhile)

  // ---- display mode and the picture on the plot
  void btnStretchClick();
  void DrawPicture();
  void UpdateScrollBars();
  void sbrHorizontalChange();
  void sbrVerticalChange();
  void ChartResize();
  void btnClearClick();
  void miHideImageClick();
  void btnSeriesClick();
  void miHideSeiesClick();
  long double XUnitsPerPixel() const;
  long double YUnitsPerPixel() const;
  TExtent Extent() const { return {FPicXMin, FPicXMax, FPicYMin, FPicYMax}; }
  bool FitMode() const { return btnStretch->isChecked(); }
  // Writes a pair of limit fields and applies them to the axis once.
  void WriteLimitFields(bool xAxis, long double minimum, long double maximum);

  // ---- magnifier
  void TimerTimer();

  // ---- step, method and tracing
  void StepBoxChange();
  void spStepChange();
  void spNumberPointsChange();
  // The point-count handling; fromUnitBox when the step unit's handler runs it.
  void NumberPointsChanged(bool fromUnitBox);
  void MetodBoxChange();
  void btnDigitalClick();
  TScanRange CurrentScanRange() const;
  TStepFrame CurrentStepFrame() const;
  bool FTracing = false;  // commands that arrive while a trace processes events are ignored
  // Where the last line colour pick was taken (plot pixels), shown in the magnifier until the
  // pointer moves on from where it was (FPickPointer) or a few seconds pass.
  std::optional<QPoint> FPickMark;
  QPoint FPickPointer;
  QElapsedTimer FPickAge;

  // ---- binding by affixment points
  TAffixPoints FAffixPoints;
  int FAffixCount = 0;
  bool BindingInProgress() const { return btnAxisSet->isChecked(); }
  void btnAxisSetClick();
  void PointSetMenuClick(int mode);   // the button's drop-down items
  void PointSetToolsClick(int mode);  // Tools > "Bind Coordinates" items
  void ChartClickBackground(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ChartClickSeries(TChartSeries series, int index, Qt::MouseButton button,
                        Qt::KeyboardModifiers shift, int x, int y);
  void ChartMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
  void AffixClick(int x, int y);
  void MarkAffixPoint(int x, int y);
  void CompleteBinding(int x, int y);
  void ApplyAffixBinding();
  TPictureView CurrentPictureView() const;

  // ---- shifting and scaling the axis ranges
  void ShiftXRange(long double offset);
  void ShiftYRange(long double offset);
  void spbtnXTopClick();
  void spbtnXBottomClick();
  void spbtnYTopClick();
  void spbtnYBottomClick();
  void ScaleAxisRange(bool xAxis, bool widen);
  // The limit fields' span in scale values (log10 on a logarithmic axis).
  long double ScaledSpan(bool xAxis) const;

  // ---- calibration files
  void btnSaveClick();
  void btnLoadClick();

  // ---- digitization region
  void ChartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ChartMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void chRegionClick();
  void ShowRegion(bool on);
  void RegionFieldChange(TSpinEdit* field);
  std::vector<QWidget*> FRegionLabels;

  // ---- keyboard and shell commands
  // The window's key handler: it sees every key of the window before the focused control and
  // returns true for a key it consumed.
  bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
  void miDigHelpClick();
  void miVisitClick();
  void miAboutClick();
  QString HelpFilePath() const;

  // ---- point table, data file, clipboard
  void RefillTable();
  void SelectGridRow(long double x, long double y);
  void GridSelectCell(int row, int column);
  void GridSetEditText(int row, int column, const QString& text);
  void GridCommitEditText(int row, int column);
  void GridKeyDown(int key);
  void btnClearSeiesClick();
  void btnSaveDataClick();
  void btnCopyClick();
  void EnableDataCommands(bool enabled);
  // The data commands and the table follow whether the series has points.
  void FollowPointCount();
  void ConnectTableHandlers();
  TDataFilePreferences ReadDataFilePreferences() const;
  QString FSaveFilter;  // the filter last chosen in the save dialog

  // ---- hand methods
  THandView CurrentHandView() const;
  void FollowHandOutcome(const THandOutcome& outcome);
  void PlacePoint(int x, int y, bool manual);
  void ChartDblClick();
  void PickLineColor();
  TColor LineColor() const;

  // ---- undo and redo over the points and the calibration
  TWorkspaceState CurrentState() const;
  void RestoreState(const TWorkspaceState& state);
  // Runs a change and records it for undo under the name when it changed the state; changes of
  // one group that follow each other make one entry.
  void Undoable(const QString& name, const std::function<void()>& change,
                const QString& group = QString());
  // The same with the name chosen from the states before and after the change.
  void UndoableNamed(
      const std::function<QString(const TWorkspaceState&, const TWorkspaceState&)>& name,
      const std::function<void()>& change, const QString& group = QString());
  void UpdateUndoCommands();
  void ClearUndoHistory();
  void miUndoClick();
  void miRedoClick();
  TUndoHistory<TWorkspaceState> FHistory;
  bool FRecordingChange = false;

  // ---- binding mode and region style (images and menu ticks)
  int BindingMode() const;  // 0, 1, 2 for 2, 3, 4 points
  void SetBindingMode(int mode);
  int RegionStyle() const;  // glRegion (3) or glContour (4)
  void SetRegionStyle(int style);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbar();
  void BuildToolbox();
  void BuildTableWindow();
  void SizeTableColumns();
  void BuildCentre();
  void ConnectHandlers();
  void RestoreWindowPosition();
  void RestoreToolWindowsAtStart();
  void RestoreOnFirstShow();
  void SaveSettings();
  void OnLimitFieldChange(bool xAxis, bool minField);

  bool FShown = false;
  const QEvent* FLastKeyEvent = nullptr;  // the key event handled last, and where
  QPointer<QWidget> FLastKeyReceiver;
  int FBindingMode = 0;
  int FRegionStyle = 4;

  // ---- files from outside the dialogs: the command line, drops, File > "Recent Pictures"
 public:
  QMenu* mnRecent = nullptr;
  // File > Open once its dialog has a path: decodes the picture and takes it over, FCurrentPath
  // follows and the file joins the recent pictures. A failure is raised with nothing changed.
  void OpenPictureFile(const QString& path);
  void OpenPdfFile(const QString& path);
  // "Load" once its dialog has a path; false when the file is not a calibration file (ignored).
  bool LoadCalibrationFile(const QString& path);
  void ApplyCalibration(const TCalibration& calibration);
  // The picture, then the calibration, as the command line or a drop names them; a failure of
  // either is shown through the general error display and the other still opens.
  void OpenGivenFiles(const TFileChoice& files);
  void OpenRecentPicture(const QString& path);
  void RememberRecentPicture(const QString& path);
  void RefreshRecentMenu();
  void TakeOverDroppedPicture(const QImage& image);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildFileArrivals();  // the "Recent Pictures" menu and drops, while the menus are built
};
