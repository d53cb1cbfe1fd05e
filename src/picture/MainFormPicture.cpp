// Picture sources (file and clipboard), the take-over that puts a picture into the window,
// and the "Picture" tab's adjustments.
#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include "app/MainForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "base/AppError.h"
#include "picture/ScanForm.h"
#include "picture/Scanner.h"
#include "plot/Chart.h"

void TMainForm::miOpenFileClick() {
  const auto path = Prompts().OpenFile(this, FCurrentPath, PictureFileFilter(), true);
  if (!path) return;
  OpenPictureFile(*path);
}

void TMainForm::OpenPictureFile(const QString& path) {
  TDecodedPicture picture = LoadPictureFile(path, Platform().PixelsPerInch());
  const QFileInfo file(path);
  FCurrentPath = file.absolutePath() + QLatin1Char('/');
  const QString name = file.fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  TakeOverPicture(std::move(picture), dot < 0 ? name : name.left(dot), name);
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

void TMainForm::miScanClick() {
  // The scanner's own dialog first: its settings, then Scan or Cancel.
  TScanRequest request;
  request.Source = SelectedScanSource();
  try {
    const std::vector<TScanOption> options = ScanOptions(request.Source);
    TScanForm dialog(this, QStringLiteral("Scan"), options);
    Prompts().ExecDialog(dialog);
    if (dialog.result() != QDialog::Accepted) return;
    request.Settings = dialog.Settings();
  } catch (const EAppError& e) {
    Prompts().ShowWarning(nullptr, QStringLiteral("TWAIN Error"), e.Message());
    return;
  }
  std::optional<QImage> scanned;
  {
    // The window takes no input while the scanner works; its events still run so it repaints.
    setEnabled(false);
    struct Enable {
      TMainForm* form;
      ~Enable() { form->setEnabled(true); }
    } enable{this};
    try {
      // A progress window of its own (the main window is disabled) with a Cancel button.
      QProgressDialog progress(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 100);
      progress.setWindowTitle(QStringLiteral("Scan"));
      progress.setMinimumDuration(500);
      scanned = AcquireOne(request, [&progress](const TScanProgress& p) {
        if (p.ExpectedBytes > 0)
          progress.setValue(static_cast<int>(100 * p.Bytes / p.ExpectedBytes));
        QApplication::processEvents();
        return !progress.wasCanceled();
      });
    } catch (const EAppError& e) {
      Prompts().ShowWarning(nullptr, QStringLiteral("TWAIN Error"), e.Message());
      return;
    }
  }
  if (!scanned || scanned->isNull()) return;  // cancelled
  TDecodedPicture picture;
  picture.Rendered = *scanned;
  TakeOverPicture(std::move(picture), QStringLiteral("Scanned Picture"), QStringLiteral("Scanner"));
}

void TMainForm::miSourceClick() {
  std::vector<TScanSource> sources;
  try {
    sources = ScanSources();
  } catch (const EAppError& e) {
    Prompts().ShowWarning(nullptr, QStringLiteral("TWAIN Error"), e.Message());
    return;
  }
  if (sources.empty()) {
    Prompts().ShowWarning(nullptr, QStringLiteral("TWAIN Error"),
                          QStringLiteral("No scanner found"));
    return;
  }
  QStringList names;
  int current = 0;
  for (const TScanSource& source : sources) {
    if (source.Name == SelectedScanSource()) current = static_cast<int>(names.size());
    names << QStringLiteral("%1 %2 (%3)").arg(source.Vendor, source.Model, source.Name);
  }
  const auto chosen = Prompts().ChooseItem(this, QStringLiteral("Select Source"), names, current);
  if (chosen && *chosen >= 0) SelectScanSource(sources[static_cast<size_t>(*chosen)].Name);
}

void TMainForm::TakeOverPicture(TDecodedPicture picture, const QString& title,
                                const QString& name) {
  // Both buffers are built before anything of the window changes.
  std::unique_ptr<TFastDIB> source;
  if (picture.Bitmap != nullptr && picture.Bitmap->Height() > 0) {
    source = std::move(picture.Bitmap);  // already a bottom-up raster: take it as it is
  } else {
    source = std::make_unique<TFastDIB>();
    if (picture.Bitmap != nullptr)
      source->CaptureBitmap(*picture.Bitmap);
    else
      source->CaptureImage(picture.Rendered);
  }
  auto work = std::make_unique<TFastDIB>();
  work->CloneFrom(*source, true);
  FSourceDIB = std::move(source);
  FWorkDIB = std::move(work);

  EnablePictureCommands();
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
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    ::ApplyAdjustments(*FSourceDIB, *FWorkDIB, ReadAdjustments());
  }
  DrawPicture();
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
