// Picture sources (file and clipboard), the take-over that puts a picture into the window,
// and the "Picture" tab's adjustments.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <future>

#include "app/MainForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "base/AppError.h"
#include "base/ProfileFile.h"
#include "picture/PicturePreview.h"
#include "picture/ScanForm.h"
#include "picture/ScanMemory.h"
#include "picture/Scanner.h"
#include "picture/formats/Pdf.h"
#include "plot/Chart.h"

namespace {

// A PDF page chosen by the user and rendered; nothing when the question or the drawing was
// cancelled. The document is opened (and refused when damaged or encrypted) before anything is
// asked.
struct TPdfPage {
  TPdfPageChoice Choice;
  QImage Image;
};

std::optional<TPdfPage> OpenPdfPage(QWidget* window, const QString& path, const QString& name,
                                    int dotsPerInch) {
  const TPdfDocument document(ReadPictureFile(path, kMaxPictureFileBytes));
  const auto choice = Prompts().AskPdfPage(window, name, document.PageCount(), dotsPerInch);
  if (!choice) return std::nullopt;
  // A page may ask for any amount of drawing: the window takes no input meanwhile, its events
  // still run so that it repaints, and a progress window offers Cancel when it takes a while.
  window->setEnabled(false);
  struct Enable {
    QWidget* window;
    ~Enable() { window->setEnabled(true); }
  } enable{window};
  QProgressDialog progress(QStringLiteral("Drawing page %1 of %2...").arg(choice->Page).arg(name),
                           QStringLiteral("Cancel"), 0, 0);
  progress.setWindowTitle(QStringLiteral("Open PDF"));
  progress.setMinimumDuration(500);
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  QImage image = document.RenderPage(choice->Page, choice->DotsPerInch, [&] {
    if (sinceEvents.elapsed() >= 50) {
      QApplication::processEvents();
      sinceEvents.restart();
    }
    return !progress.wasCanceled();
  });
  if (image.isNull()) return std::nullopt;  // cancelled
  return TPdfPage{*choice, std::move(image)};
}

}  // namespace

void TMainForm::miOpenFileClick() {
  const auto path = Prompts().OpenFile(this, FCurrentPath, PictureFileFilter(), true);
  if (!path) return;
  OpenPictureFile(*path);
}

namespace {

// A picture file decoded and adjusted off the window's thread.
struct TOpenedPicture {
  std::unique_ptr<TFastDIB> Source;
  std::unique_ptr<TFastDIB> Work;
};

// The busy cursor for the length of a scope.
struct TBusyCursor {
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

// Every way a picture file arrives (File > Open, the command line, a drop, Recent Pictures)
// comes here. A PDF document asks for its page and resolution first; a cancelled question
// changes nothing.
void TMainForm::OpenPictureFile(const QString& path) {
  if (FindPictureDecoder(QFileInfo(path).suffix()) == TPictureDecoder::Pdf) {
    OpenPdfFile(path);
    return;
  }
  // The file is read, decoded and adjusted on a worker while the window goes on repainting
  // and running its timers; the user's input waits until the picture is in. An open asked for
  // meanwhile (a file arriving from outside) wins over this one.
  const uint64_t ticket = ++FOpenTicket;
  const TAdjustments settings = ReadAdjustments();
  const int pixelsPerInch = Platform().PixelsPerInch();
  const TBusyCursor busy;
  std::future<TOpenedPicture> job = std::async(std::launch::async, [=] {
    // Wakes the waiting loop below however the work ends.
    struct Wake {
      ~Wake() {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
      }
    } wake;
    TOpenedPicture opened;
    // The open dialog's preview may have decoded this very file already.
    std::optional<TDecodedPicture> previewed = TakePreviewPicture(path, pixelsPerInch);
    opened.Source =
        SourcePictureOf(previewed ? std::move(*previewed) : LoadPictureFile(path, pixelsPerInch));
    if (!(settings == TAdjustments{})) {  // the defaults show the source itself
      opened.Work = std::make_unique<TFastDIB>();
      ::ApplyAdjustments(*opened.Source, *opened.Work, settings);
    }
    return opened;
  });
  // At least one pass: the worker's wake-up is always posted, so the wait cannot stall.
  do
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  while (job.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
  TOpenedPicture opened = job.get();  // a failure is raised here, with nothing changed
  if (ticket != FOpenTicket) return;  // a later open has taken over
  const QFileInfo file(path);
  FCurrentPath = file.absolutePath() + QLatin1Char('/');
  const QString name = file.fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  InstallPicture(std::move(opened.Source), std::move(opened.Work), settings,
                 dot < 0 ? name : name.left(dot), name);
  RememberRecentPicture(file.absoluteFilePath());
}

// A PDF page is drawn on the window's thread with its own progress window and Cancel.
void TMainForm::OpenPdfFile(const QString& path) {
  ++FOpenTicket;  // an open still decoding gives way to this one
  const QFileInfo file(path);
  const QString name = file.fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  const int offered = FPdfResolution.value_or(static_cast<int>(std::clamp<int64_t>(
      FIni->ReadInteger(QStringLiteral("Options"), QStringLiteral("PdfResolution"),
                        kDefaultPdfDotsPerInch),
      kMinPdfDotsPerInch, kMaxPdfDotsPerInch)));
  std::optional<TPdfPage> page;
  {
    // The drawing runs the window's events: it must not close under it.
    FPdfDrawing = true;
    struct Drawn {
      bool& drawing;
      ~Drawn() { drawing = false; }
    } drawn{FPdfDrawing};
    page = OpenPdfPage(this, path, name, offered);
  }
  if (!page) return;
  TDecodedPicture picture;
  picture.Rendered = page->Image;
  FCurrentPath = file.absolutePath() + QLatin1Char('/');
  TakeOverPicture(std::move(picture),
                  (dot < 0 ? name : name.left(dot)) + QStringLiteral(" p%1").arg(page->Choice.Page),
                  name);
  FPdfResolution = page->Choice.DotsPerInch;
  RememberRecentPicture(file.absoluteFilePath());
}

void TMainForm::miPasteClick() {
  if (!Platform().ClipboardHasBitmap()) return;
  TDecodedPicture picture;
  picture.Rendered = Platform().ClipboardBitmap();
  if (picture.Rendered.isNull()) return;
  TakeOverPicture(std::move(picture), QStringLiteral("Picture from clipboard"),
                  QStringLiteral("Clipboard"));
}

namespace {

const QString kScannerCaption = QStringLiteral("TWAIN Error");

// While the scanner thread works for the window: the window takes no input, but its events run
// so it repaints; after half a second a progress window of its own (the main window is
// disabled) shows what happens, with Cancel. Cancel asks the scanner to stop and the window
// says so until it has.
class TScannerWait {
 public:
  TScannerWait(TMainForm* form, const QString& label) : FForm(form) {
    FForm->FScannerBusy = true;
    FForm->setEnabled(false);
    FDialog.setObjectName(QStringLiteral("ScanProgress"));
    FDialog.setWindowTitle(QStringLiteral("Scan"));
    FDialog.setLabelText(label);
    FDialog.setCancelButtonText(QStringLiteral("Cancel"));
    FDialog.setWindowModality(Qt::ApplicationModal);
    FDialog.setAutoReset(false);
    FDialog.setAutoClose(false);
    FDialog.setRange(0, 0);
    // Cancel only asks; the window stays until the scanner has stopped.
    QObject::disconnect(&FDialog, SIGNAL(canceled()), &FDialog, SLOT(cancel()));
    QObject::connect(&FDialog, &QProgressDialog::canceled, &FDialog, [this] {
      FStopAsked = true;
      FDialog.setLabelText(QStringLiteral("Stopping the scanner..."));
    });
    FShown.start();
  }
  ~TScannerWait() {
    FDialog.hide();
    FForm->setEnabled(true);
    FForm->FScannerBusy = false;
  }
  TScannerWait(const TScannerWait&) = delete;
  TScannerWait& operator=(const TScannerWait&) = delete;

  TScanProgressFn Progress() {
    return [this](const TScanProgress& p) {
      if (!FDialog.isVisible() && FShown.elapsed() >= 500) FDialog.show();
      if (p.ExpectedBytes > 0) {
        if (FDialog.maximum() != 100) FDialog.setRange(0, 100);
        FDialog.setValue(
            static_cast<int>(100 * std::min(p.Bytes, p.ExpectedBytes) / p.ExpectedBytes));
      }
      QApplication::processEvents();
      return !FStopAsked;
    };
  }
  TScanWait Wait() {
    TScanWait wait;
    wait.Progress = Progress();
    return wait;
  }

 private:
  TMainForm* FForm;
  QProgressDialog FDialog;
  QElapsedTimer FShown;  // since the wait began
  bool FStopAsked = false;
};

QStringList OptionNames(const std::vector<TScanOption>& options) {
  QStringList names;
  for (const TScanOption& option : options) names << option.Name;
  return names;
}

}  // namespace

void TMainForm::StartScanner() {
  SelectScanSource(ReadScanMemory(*FIni).Source);
  if (!ScannerSupportBuilt()) return;
  // Listing the scanners can take seconds (network scanners are looked for): the window does
  // not wait; the commands are enabled when the answer arrives.
  const std::shared_future<TScannerProbe> answer = ProbeScannerInBackground();
  auto* poll = new QTimer(this);
  poll->setInterval(50);
  connect(poll, &QTimer::timeout, this, [this, poll, answer] {
    if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    poll->stop();
    poll->deleteLater();
    TScannerProbe probe;
    try {
      probe = answer.get();
    } catch (const std::future_error&) {
      // The scanner thread ended first (the program is ending).
    }
    miSource->setEnabled(probe.InterfaceStarts);
    miScan->setEnabled(probe.InterfaceStarts && !probe.Sources.empty());
  });
  poll->start();
}

void TMainForm::miScanClick() {
  // The scanner's own dialog first, showing the settings kept from earlier scans.
  const TScanMemory kept = ReadScanMemory(*FIni);
  std::optional<TScanOptions> options;
  try {
    TScannerWait wait(this, QStringLiteral("Opening the scanner..."));
    options = ScanOptions(SelectedScanSource(), kept.Settings, wait.Wait());
  } catch (const EAppError& e) {
    Prompts().ShowWarning(nullptr, kScannerCaption, e.Message());
    return;
  }
  if (!options) return;  // cancelled
  TScanForm dialog(this, QStringLiteral("Scan"), options->Options);
  Prompts().ExecDialog(dialog);
  if (dialog.result() != QDialog::Accepted) return;

  TScanRequest request;
  request.Source = options->Source;
  request.Settings =
      MergeScanSettings(kept.Settings, dialog.Settings(), OptionNames(options->Options));
  RunGuarded(this, [&] { WriteScanSettings(*FIni, request.Settings); });
  std::optional<QImage> scanned;
  try {
    TScannerWait wait(this, QStringLiteral("Scanning..."));
    scanned = AcquireOne(request, wait.Progress());
  } catch (const EAppError& e) {
    Prompts().ShowWarning(nullptr, kScannerCaption, e.Message());
    return;
  }
  if (!scanned || scanned->isNull()) return;  // cancelled
  TDecodedPicture picture;
  picture.Rendered = *scanned;
  TakeOverPicture(std::move(picture), QStringLiteral("Scanned Picture"), QStringLiteral("Scanner"));
}

void TMainForm::miSourceClick() {
  std::optional<std::vector<TScanSource>> sources;
  try {
    TScannerWait wait(this, QStringLiteral("Looking for scanners..."));
    sources = ScanSources(wait.Wait());
  } catch (const EAppError& e) {
    Prompts().ShowWarning(nullptr, kScannerCaption, e.Message());
    return;
  }
  if (!sources) return;  // cancelled
  // A scanner attached since the start is found here.
  miScan->setEnabled(!sources->empty());
  if (sources->empty()) {
    Prompts().ShowWarning(nullptr, kScannerCaption, QStringLiteral("No scanner found"));
    return;
  }
  QStringList names;
  int current = 0;
  for (const TScanSource& source : *sources) {
    if (source.Name == SelectedScanSource()) current = static_cast<int>(names.size());
    names << QStringLiteral("%1 %2 (%3)").arg(source.Vendor, source.Model, source.Name);
  }
  const auto chosen = Prompts().ChooseItem(this, QStringLiteral("Select Source"), names, current);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(sources->size())) return;
  const QString name = (*sources)[static_cast<size_t>(*chosen)].Name;
  SelectScanSource(name);
  WriteScanSource(*FIni, name);
}

void TMainForm::TakeOverPicture(TDecodedPicture picture, const QString& title,
                                const QString& name) {
  // The source is built before anything of the window changes; the default adjustments show
  // it as it is.
  InstallPicture(SourcePictureOf(std::move(picture)), nullptr, TAdjustments{}, title, name);
}

void TMainForm::InstallPicture(std::unique_ptr<TFastDIB> source, std::unique_ptr<TFastDIB> work,
                               const TAdjustments& workSettings, const QString& title,
                               const QString& name) {
  ++FPictureTicket;  // adjustments still running for the last picture are dropped
  FSourceDIB = std::move(source);
  if (work != nullptr)
    FWorkDIB = std::move(work);
  else
    FWorkDIB = FSourceDIB;

  EnablePictureCommands();
  if (ReadAdjustments() == workSettings)
    DrawPicture();
  else
    ApplyAdjustments();
  ShowPictureInfo(title, name);
  btnStretchClick();
  ClearUndoHistory();  // the changes made on the last picture are not this one's to undo
}

void TMainForm::EnablePictureCommands() {
  FollowPointCount();  // the points stay with a new picture, and so do their commands
  for (QToolButton* b : {btnStretch, btnAxisSet, btnRegSet, btnDigital, btnClear})
    SetButtonEnabled(b, true);
  for (QAction* a : {miStretch, miAxisSet, miDigitize, miHideImage}) a->setEnabled(true);
  tabDigit->setEnabled(true);
  tabImage->setEnabled(true);
  chRegion->setEnabled(true);
  spStepChange();
}

void TMainForm::ShowPictureInfo(const QString& title, const QString& name) {
  Chart->SetTitle(title);
  StatusBar->SetPanelText(0, QStringLiteral(" ") + name);
  StatusBar->SetPanelText(
      1, QStringLiteral("%1x%2").arg(FSourceDIB->Width()).arg(FSourceDIB->RowCount));
  StatusBar->SetPanelText(2, QStringLiteral(" ") + MetodBox->currentText());
  FColumnRows.assign(static_cast<size_t>(std::max(FWorkDIB->Width(), FWorkDIB->RowCount)), 0);
}

TAdjustments TMainForm::ReadAdjustments() const {
  TAdjustments a;
  a.Lightness = slLightness->value();
  a.Contrast = slContrast->value();
  a.Saturation = slSaturation->value();
  a.CuttingOff = slCuttingOff->value();
  a.Blur = spGaussianBlur->Value();
  a.Rotate = spRotate->Value();
  a.Invert = chInvert->isChecked();
  return a;
}

void TMainForm::ApplyAdjustments() {
  if (FSourceDIB == nullptr || FWorkDIB == nullptr) return;
  // The working picture shown stays until the worker has the new one; a quicker change
  // replaces a request that has not started.
  if (FAdjuster == nullptr)
    FAdjuster = std::make_unique<TAdjustmentWorker>([this] {
      QMetaObject::invokeMethod(
          this, [this] { TakeAdjustedPicture(); }, Qt::QueuedConnection);
    });
  FAdjuster->Request(FSourceDIB, ReadAdjustments(), FPictureTicket);
}

void TMainForm::TakeAdjustedPicture() {
  // A running trace reads the working picture: the result waits for the trace's end.
  if (FAdjuster == nullptr || FTracing) return;
  std::optional<TAdjustmentWorker::TResult> result = FAdjuster->Take();
  if (!result || result->Ticket != FPictureTicket) return;  // none, or for a replaced picture
  if (result->Error) std::rethrow_exception(result->Error);
  if (result->Picture != nullptr)
    FWorkDIB = std::move(result->Picture);
  else
    FWorkDIB = FSourceDIB;
  DrawPicture();
}

void TMainForm::WaitForPicture() {
  if (FAdjuster == nullptr) return;
  // The window goes on repainting meanwhile; the user's input waits. Each result the worker
  // reports posts an event, which ends a pass of the loop.
  while (FAdjuster->Busy())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  TakeAdjustedPicture();
}

void TMainForm::Changed() {
  ApplyAdjustments();
}

void TMainForm::btnResetClick() {
  // Rotation and the negative stay as they are.
  const QSignalBlocker blockContrast(slContrast), blockLightness(slLightness),
      blockSaturation(slSaturation), blockCut(slCuttingOff);
  slContrast->setValue(255);
  slLightness->setValue(255);
  slSaturation->setValue(255);
  slCuttingOff->setValue(0);
  {
    TDetachChange detach(spGaussianBlur);
    spGaussianBlur->SetValue(0);
  }
  ApplyAdjustments();
}
