#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

// Every modal interaction with the user goes through this seam, so window tests can script
// the answers. The default shows the real Qt dialogs and message boxes.
class TPrompts {
 public:
  virtual ~TPrompts() = default;

  // The general error display: a message box with the failure's text.
  virtual void ShowException(QWidget* parent, const QString& message);
  // Range and input errors: a message box with the caption "Error" and the error icon.
  virtual void ShowError(QWidget* parent, const QString& message);
  // A notice the user should read (an information icon).
  virtual void ShowInfo(QWidget* parent, const QString& message);
  // A warning box with its own caption (the scanner's failures).
  virtual void ShowWarning(QWidget* parent, const QString& caption, const QString& message);
  // A choice from a list (the scanner sources); the chosen index, or nothing when cancelled.
  virtual std::optional<int> ChooseItem(QWidget* parent, const QString& caption,
                                        const QStringList& items, int current);
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& message);
  // Runs a dialog of ours modally (preferences, axis values, about). A script may change
  // the dialog's controls and then close it as the user would.
  virtual void ExecDialog(QDialog& dialog);
  // File dialogs: the chosen path, or nothing when cancelled. filter uses the
  // "Description (*.ext)|*.ext|..." form of the program's string table.
  virtual std::optional<QString> OpenFile(QWidget* parent, const QString& folder,
                                          const QString& filter, bool picturePreview);
  // The save dialog opens with selectedFilter chosen (Qt's "Description (patterns)" form; empty:
  // the first) and hands back the filter the user left chosen. A name typed without an
  // extension takes the chosen filter's (defaultExtension when the filter has none).
  virtual std::optional<QString> SaveFile(QWidget* parent, const QString& folder,
                                          const QString& fileName, const QString& filter,
                                          const QString& defaultExtension, QString& selectedFilter);
};

// The extension a Qt name filter's first pattern gives ("csv" for "CSV file (*.csv)"); empty
// when its pattern names no single extension.
QString FilterExtension(const QString& qtFilter);

// The prompts in force; the default ones unless a test installed others.
TPrompts& Prompts();
// Installs other prompts and returns the previous ones (nullptr restores the default).
std::unique_ptr<TPrompts> SetPrompts(std::unique_ptr<TPrompts> prompts);

// Converts the "Description|pattern|Description|pattern" filter form into Qt's
// "Description (pattern);;..." form.
QString ToQtFilter(const QString& filter);

// Runs a piece of window code and shows any run-time failure it raises through the general
// error display; returns false when it failed.
bool RunGuarded(QWidget* parent, const std::function<void()>& action);
