/*
 * Implements the modal prompts as a swappable instance kept in a function-local static, plus
 * helpers around Qt's file dialogs. Each message method builds a QMessageBox on the stack and
 * blocks in exec. The file methods turn the program's bar-separated filters into Qt's form with
 * ToQtFilter, and SaveFile keeps the dialog's default suffix in step with the chosen filter
 * through FilterExtension. The open dialog can show a preview that a TPreviewLoader decodes on a
 * worker thread and shows on the window's thread. RunGuarded turns exceptions thrown by window
 * code into the general error display.
 */
#include "app/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "base/AppError.h"
#include "picture/PdfPageForm.h"
#include "picture/PicturePreview.h"

namespace {
std::unique_ptr<TPrompts>& Installed() {
  static std::unique_ptr<TPrompts> prompts = std::make_unique<TPrompts>();
  return prompts;
}
}  // namespace

TPrompts& Prompts() {
  return *Installed();
}

std::unique_ptr<TPrompts> SetPrompts(std::unique_ptr<TPrompts> prompts) {
  // Null restores the default, so Prompts() always has an instance to dereference.
  if (!prompts) prompts = std::make_unique<TPrompts>();
  std::swap(prompts, Installed());
  return prompts;
}

void TPrompts::ShowException(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                  parent);
  box.exec();
}

void TPrompts::ShowError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok, parent);
  box.exec();
}

void TPrompts::ShowInfo(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Information, QApplication::applicationName(), message,
                  QMessageBox::Ok, parent);
  box.exec();
}

void TPrompts::ShowWarning(QWidget* parent, const QString& caption, const QString& message) {
  QMessageBox box(QMessageBox::Warning, caption, message, QMessageBox::Ok, parent);
  box.exec();
}

std::optional<int> TPrompts::ChooseItem(QWidget* parent, const QString& caption,
                                        const QStringList& items, int current) {
  bool ok = false;
  // A negative current is raised to 0, so the first item is preselected. The list is not editable,
  // so the accepted text is one of the items.
  const QString chosen =
      QInputDialog::getItem(parent, caption, caption, items, std::max(0, current), false, &ok);
  if (!ok) return std::nullopt;
  // The index is found by text, so with duplicate entries the first match is returned.
  return static_cast<int>(items.indexOf(chosen));
}

bool TPrompts::Confirm(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message,
                  QMessageBox::Yes | QMessageBox::No, parent);
  // The questions ask before something is destroyed: Enter must not destroy it.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TPrompts::ExecDialog(QDialog& dialog) {
  dialog.exec();
}

std::optional<TPdfPageChoice> TPrompts::AskPdfPage(QWidget* parent, const QString& fileName,
                                                   int pageCount, int dotsPerInch) {
  // The dialog lives only for this call, so its choice is copied out before it goes out of scope.
  TPdfPageForm dialog(parent, fileName, pageCount, dotsPerInch);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

QString ToQtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are read as description/pattern pairs, and an unpaired last part is dropped. For
  // example, "Pictures (*.png;*.bmp)|*.png;*.bmp|All|*" gives "Pictures (*.png *.bmp);;All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt takes the patterns from the parentheses of the description; keep the description
    // as it reads and put the patterns behind it only when it has none.
    const QString& description = parts[i];
    // The text before "(" keeps its trailing space, so "Pictures (old)" with "*.png" becomes
    // "Pictures (*.png)".
    filters << (description.contains(QLatin1Char('('))
                    ? description.left(description.indexOf(QLatin1Char('('))) + "(" + patterns + ")"
                    : description + " (" + patterns + ")");
  }
  return filters.join(QStringLiteral(";;"));
}

namespace {

// The open dialog's preview: the file under the cursor decoded on a worker thread, so that
// browsing never waits for a decoder. One decode runs at a time; a selection made meanwhile
// waits for it and only the latest one is decoded next, as the ones between are out of date.
// The state lives on the window's thread; a worker only hands its result back to it.
class TPreviewLoader : public std::enable_shared_from_this<TPreviewLoader> {
 public:
  explicit TPreviewLoader(QLabel* label) : FLabel(label) {}

  // The path is always recorded, even when no decode starts, so Finished can tell that a newer
  // selection arrived.
  void Select(const QString& path) {
    FLatest = path;
    // The QPointer is null once the dialog has destroyed the label.
    if (!FLabel) return;
    FLabel->clear();  // nothing of the previous file while this one decodes
    // While a decode runs, nothing new starts: the path waits in FLatest, and Finished picks it
    // up.
    if (!FRunning) Start(path);
  }

 private:
  QPointer<QLabel> FLabel;
  QString FLatest;
  bool FRunning = false;

  void Start(const QString& path) {
    FRunning = true;
    // The decode size is the smaller side of the label less a 4-pixel margin, e.g. 180x180 gives
    // 176.
    const QSize box = FLabel->size() - QSize(4, 4);
    const int side = std::min(box.width(), box.height());
    // The task holds the loader through shared_from_this, so the loader outlives the dialog while
    // a decode is still running. The label is reached only through the QPointer.
    QThreadPool::globalInstance()->start([self = shared_from_this(), path, side] {
      QImage image;
      try {
        image = DecodePreview(path, side);
      } catch (...) {
        // No preview: the dialog is for choosing, and Open reports the failure in full.
      }
      // The result is posted with a queued call to the application object's thread, so FRunning,
      // FLatest and the label are touched only there.
      QMetaObject::invokeMethod(
          qApp, [self, path, image] { self->Finished(path, image); }, Qt::QueuedConnection);
    });
  }

  void Finished(const QString& path, const QImage& image) {
    FRunning = false;
    if (!FLabel) return;  // the dialog has closed
    // A result for an older path is discarded, and the latest path is decoded instead. For
    // example, selecting B and then C during A's decode leads to a single decode of C next.
    if (path != FLatest) {
      Start(FLatest);
      return;
    }
    if (image.isNull())
      FLabel->setText(QStringLiteral("(no preview)"));
    else
      FLabel->setPixmap(QPixmap::fromImage(image));
  }
};

}  // namespace

std::optional<QString> TPrompts::OpenFile(QWidget* parent, const QString& folder,
                                          const QString& filter, bool picturePreview) {
  QFileDialog dialog(parent, QString(), folder, ToQtFilter(filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (picturePreview) {
    // The label is inserted into the dialog's grid layout, which Qt's own dialog provides, so the
    // native dialog is turned off.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setFixedSize(180, 180);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The preview takes a new column on the right, from row 1 down through the last row.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    auto loader = std::make_shared<TPreviewLoader>(preview);
    // With preview as the connection's context, the connection ends when the dialog destroys the
    // label; until then the lambda keeps the loader alive.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [loader](const QString& path) { loader->Select(path); });
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    if (picturePreview) ForgetPreviewPicture();  // kept for an Open that does not come
    return std::nullopt;
  }
  return dialog.selectedFiles().first();
}

QString FilterExtension(const QString& qtFilter) {
  const qsizetype open = qtFilter.indexOf(QLatin1Char('('));
  // With no parenthesis, the whole filter is the pattern list; otherwise the patterns are the text
  // between "(" and the next ")".
  const QString patterns =
      open < 0 ? qtFilter
               : qtFilter.mid(open + 1, qtFilter.indexOf(QLatin1Char(')'), open) - open - 1);
  const QString first = patterns.trimmed().section(QLatin1Char(' '), 0, 0);
  // Only the first pattern counts, and it must be "*." followed by at least one character, so "All
  // (*)" gives an empty result.
  if (!first.startsWith(QStringLiteral("*.")) || first.size() < 3) return QString();
  const QString extension = first.mid(2);
  // A wildcard after the dot, as in "*.tif*", names no single extension, so the result is empty.
  if (extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
    return QString();
  return extension;
}

std::optional<QString> TPrompts::SaveFile(QWidget* parent, const QString& folder,
                                          const QString& fileName, const QString& filter,
                                          const QString& defaultExtension,
                                          QString& selectedFilter) {
  QFileDialog dialog(parent, QString(), folder, ToQtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The lambda holds the dialog by reference and runs once before exec and again on each filter
  // change, so the suffix Qt adds to a bare name follows the visible filter.
  const auto followFilter = [&dialog, &defaultExtension](const QString& chosen) {
    const QString extension = FilterExtension(chosen);
    dialog.setDefaultSuffix(extension.isEmpty() ? defaultExtension : extension);
  };
  // A remembered filter that is no longer in the list is ignored, and Qt's first filter stays
  // chosen.
  if (!selectedFilter.isEmpty() && dialog.nameFilters().contains(selectedFilter))
    dialog.selectNameFilter(selectedFilter);
  followFilter(dialog.selectedNameFilter());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
  dialog.selectFile(fileName);
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // The filter is handed back even on cancel, so the caller remembers the one the user last left
  // chosen.
  selectedFilter = dialog.selectedNameFilter();
  if (!accepted) return std::nullopt;
  return dialog.selectedFiles().first();
}

bool RunGuarded(QWidget* parent, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const EAppError& e) {
    Prompts().ShowException(parent, e.Message());
  } catch (const std::bad_alloc&) {
    Prompts().ShowException(parent, QStringLiteral("Out of memory"));
  } catch (const std::exception& e) {
    // The what() bytes are read as local 8-bit text.
    Prompts().ShowException(parent, QString::fromLocal8Bit(e.what()));
  }
  return false;
}
