#include "app/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "app/AppError.h"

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

bool TPrompts::Confirm(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message,
                  QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}

void TPrompts::ExecDialog(QDialog& dialog) {
  dialog.exec();
}

QString ToQtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt takes the patterns from the parentheses of the description; keep the description
    // as it reads and put the patterns behind it only when it has none.
    const QString& description = parts[i];
    filters << (description.contains(QLatin1Char('('))
                    ? description.left(description.indexOf(QLatin1Char('('))) + "(" + patterns + ")"
                    : description + " (" + patterns + ")");
  }
  return filters.join(QStringLiteral(";;"));
}

std::optional<QString> TPrompts::OpenFile(QWidget* parent, const QString& folder,
                                          const QString& filter, bool /*picturePreview*/) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, ToQtFilter(filter));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> TPrompts::SaveFile(QWidget* parent, const QString& folder,
                                          const QString& fileName, const QString& filter,
                                          const QString& defaultExtension) {
  QFileDialog dialog(parent, QString(), folder, ToQtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultExtension);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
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
    Prompts().ShowException(parent, QString::fromLocal8Bit(e.what()));
  }
  return false;
}
