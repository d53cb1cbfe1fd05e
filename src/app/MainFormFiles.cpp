// Files that reach the main window from outside its dialogs: the command line, files and
// picture data dropped on the window, and File > "Recent Pictures". Each goes the way of the
// dialog's command (File > Open, "Load"), so a failure is shown the same way and changes
// nothing.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/MainForm.h"
#include "app/Prompts.h"
#include "app/RecentFiles.h"
#include "base/AppError.h"
#include "base/ProfileFile.h"

namespace {
// The local files of a drop, in the order the source gave them; addresses of other places
// (a browser's http links) are passed over.
QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

// A drop is taken when it brings a picture file, a calibration file or picture data.
bool CanTakeDrop(const QMimeData* data) {
  const TFileChoice files = ChooseFiles(LocalFiles(data));
  return !files.Picture.isEmpty() || !files.Calibration.isEmpty() ||
         (data != nullptr && data->hasImage());
}

// Dropped files are always copied, never moved: a source offering both must not delete them.
void AcceptAsCopy(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}
}  // namespace

void TMainForm::BuildFileArrivals() {
  mnRecent = mnFile->addMenu(QStringLiteral("Recent Pictures"));
  mnRecent->setObjectName(QStringLiteral("mnRecent"));
  mnRecent->menuAction()->setObjectName(QStringLiteral("miRecent"));
  mnRecent->menuAction()->setEnabled(false);
  // The list lives in the settings file: it is read whenever the File menu opens.
  connect(mnFile, &QMenu::aboutToShow, this,
          [this] { RunGuarded(this, [this] { RefreshRecentMenu(); }); });
  setAcceptDrops(true);
}

void TMainForm::RefreshRecentMenu() {
  // The old entries go later: this may run from one of them.
  for (QAction* old : mnRecent->actions()) {
    mnRecent->removeAction(old);
    old->deleteLater();
  }
  const QStringList paths = ReadRecentPictures(*FIni);
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    QAction* item = mnRecent->addAction(RecentPictureMenuText(i, path));
    item->setObjectName(QStringLiteral("miRecentPicture%1").arg(i + 1));
    connect(item, &QAction::triggered, this, [this, path] {
      if (FTracing) return;
      RunGuarded(this, [this, path] { OpenRecentPicture(path); });
    });
  }
  mnRecent->addSeparator();
  QAction* clear = mnRecent->addAction(QStringLiteral("Clear List"));
  clear->setObjectName(QStringLiteral("miClearRecent"));
  connect(clear, &QAction::triggered, this, [this] {
    if (FTracing) return;
    RunGuarded(this, [this] {
      WriteRecentPictures(*FIni, {});
      RefreshRecentMenu();
    });
  });
  mnRecent->menuAction()->setEnabled(!paths.isEmpty());
}

namespace {
// Stores the list as a side effect of opening a picture or of finding one gone. A settings file
// that refuses the write must not look like a failed open: the list stays as it was, and saving
// the settings at close reports the file.
void StoreRecentPictures(TProfileFile& ini, const QStringList& paths) {
  try {
    WriteRecentPictures(ini, paths);
  } catch (const EAppError&) {
  }
}
}  // namespace

void TMainForm::RememberRecentPicture(const QString& path) {
  StoreRecentPictures(*FIni, WithRecentPicture(ReadRecentPictures(*FIni), path));
}

void TMainForm::OpenRecentPicture(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    StoreRecentPictures(*FIni, WithoutRecentPicture(ReadRecentPictures(*FIni), path));
    RefreshRecentMenu();
    Prompts().ShowException(
        this, QStringLiteral("The picture \"%1\" no longer exists. It has been removed from the "
                             "recent pictures.")
                  .arg(QDir::toNativeSeparators(path)));
    return;
  }
  OpenPictureFile(path);
}

void TMainForm::OpenGivenFiles(const TFileChoice& files) {
  // The picture first, then the calibration, as a user would; a failure of one is shown and
  // the other still opens.
  if (!files.Picture.isEmpty()) RunGuarded(this, [&] { OpenPictureFile(files.Picture); });
  if (!files.Calibration.isEmpty()) {
    RunGuarded(this, [&] {
      if (!LoadCalibrationFile(files.Calibration))
        Prompts().ShowException(this, QStringLiteral("\"%1\" is not a calibration file")
                                          .arg(QDir::toNativeSeparators(files.Calibration)));
    });
  }
}

void TMainForm::TakeOverDroppedPicture(const QImage& image) {
  TDecodedPicture picture;
  picture.Rendered = image;
  TakeOverPicture(std::move(picture), QStringLiteral("Picture from clipboard"),
                  QStringLiteral("Clipboard"));
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!FTracing && (event->possibleActions() & Qt::CopyAction) && CanTakeDrop(event->mimeData()))
    AcceptAsCopy(event);
  else
    event->ignore();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!FTracing && (event->possibleActions() & Qt::CopyAction) && CanTakeDrop(event->mimeData()))
    AcceptAsCopy(event);
  else
    event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (FTracing || !(event->possibleActions() & Qt::CopyAction) || !CanTakeDrop(data)) {
    event->ignore();
    return;
  }
  const TFileChoice files = ChooseFiles(LocalFiles(data));
  QImage image;
  if (files.Picture.isEmpty() && files.Calibration.isEmpty())
    image = qvariant_cast<QImage>(data->imageData());
  AcceptAsCopy(event);
  // The program that started the drag waits until the drop returns: the files open afterwards,
  // so that a message about one of them does not keep it waiting.
  QTimer::singleShot(0, this, [this, files, image] {
    if (FTracing) return;
    if (!image.isNull())
      RunGuarded(this, [&] { TakeOverDroppedPicture(image); });
    else
      OpenGivenFiles(files);
  });
}
