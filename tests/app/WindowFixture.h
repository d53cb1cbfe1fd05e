#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"

// A desktop whose per-user folder and executable live in a temporary folder, and whose
// pointer the test places.
class TTestPlatform : public TPlatform {
 public:
  explicit TTestPlatform(QString root) : FRoot(std::move(root)) {}
  QString ConfigFolder() const override { return FRoot + "/config"; }
  QString ExecutablePath() const override { return FRoot + "/bin/vantrel"; }
  QPoint CursorPos() const override { return Cursor; }
  void SetCursorPos(const QPoint& p) override { Cursor = p; }
  void OpenWithDefaultHandler(const QString& pathOrUrl) override { Opened << pathOrUrl; }
  QPoint Cursor{300, 200};
  QStringList Opened;

 private:
  QString FRoot;
};

// Modal answers given by the test; every message shown is recorded.
class TScriptedPrompts : public TPrompts {
 public:
  void ShowException(QWidget*, const QString& message) override { Exceptions << message; }
  void ShowError(QWidget*, const QString& message) override { Errors << message; }
  void ShowInfo(QWidget*, const QString& message) override { Notices << message; }
  void ShowWarning(QWidget*, const QString& caption, const QString& message) override {
    Warnings << caption + ": " + message;
  }
  std::optional<int> ChooseItem(QWidget*, const QString&, const QStringList& items, int) override {
    Choices = items;
    return NextChoice;
  }
  bool Confirm(QWidget*, const QString& message) override {
    Questions << message;
    if (Answers.empty()) return false;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ExecDialog(QDialog& dialog) override {
    dialog.show();
    if (OnDialog) OnDialog(dialog);
    if (dialog.isVisible()) dialog.accept();
  }
  // The PDF question: records what was offered and answers with the scripted page and
  // resolution (the offered ones when not set), or cancels. With OnPdfDialog set, the real
  // dialog runs instead and OnPdfDialog works it once it is shown.
  std::optional<TPdfPageChoice> AskPdfPage(QWidget* parent, const QString& fileName, int pageCount,
                                           int dotsPerInch) override {
    PdfQuestions
        << QStringLiteral("%1: %2 pages, %3 dpi").arg(fileName).arg(pageCount).arg(dotsPerInch);
    if (OnPdfDialog) {
      QTimer::singleShot(0, [this] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QLatin1String("PdfPageForm") && w->isVisible())
            return OnPdfDialog(*qobject_cast<QDialog*>(w));
        ADD_FAILURE() << "no PDF dialog shown";
      });
      return TPrompts::AskPdfPage(parent, fileName, pageCount, dotsPerInch);
    }
    if (CancelPdf) return std::nullopt;
    return TPdfPageChoice{NextPdfPage.value_or(1), NextPdfResolution.value_or(dotsPerInch)};
  }
  std::optional<QString> OpenFile(QWidget*, const QString& folder, const QString& filter,
                                  bool) override {
    LastFolder = folder;
    LastFilter = filter;
    return NextPath;
  }
  std::optional<QString> SaveFile(QWidget*, const QString& folder, const QString& fileName,
                                  const QString& filter, const QString&,
                                  QString& selectedFilter) override {
    LastFolder = folder;
    LastFileName = fileName;
    LastFilter = filter;
    OfferedSaveFilter = selectedFilter;
    if (!NextSaveFilter.isNull()) selectedFilter = NextSaveFilter;
    return NextPath;
  }
  QString OfferedSaveFilter;  // the filter the save dialog opened with
  QString NextSaveFilter;     // the filter the user leaves chosen (null: the offered one)

  QStringList Exceptions;
  QStringList Errors;
  QStringList Notices;
  QStringList Warnings;
  QStringList Choices;
  std::optional<int> NextChoice;
  QStringList Questions;
  std::deque<bool> Answers;
  std::function<void(QDialog&)> OnDialog;
  std::optional<QString> NextPath;
  QStringList PdfQuestions;  // "file: N pages, D dpi" per question asked
  std::optional<int> NextPdfPage, NextPdfResolution;
  bool CancelPdf = false;
  std::function<void(QDialog&)> OnPdfDialog;
  QString LastFolder, LastFileName, LastFilter;
};

// Sets the "Line Color" swatch, as a colour pick or the colour dialog would.
inline void SetLineColour(TMainForm& form, QColor colour) {
  QPalette palette = form.ColorPanel1->palette();
  palette.setColor(QPalette::Window, colour);
  form.ColorPanel1->setPalette(palette);
}

// Drags a region on the plot from one plot pixel to another with "Set Region" down.
inline void DragRegion(TMainForm& form, QPoint from, QPoint to) {
  form.btnRegSet->click();
  QTest::mousePress(form.Chart, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), form.Chart->mapToGlobal(QPointF(to)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.Chart, &move);
  QTest::mouseRelease(form.Chart, Qt::LeftButton, {}, to);
}

// Opens Options > "Preferences", lets the script set controls, then presses the button ("close":
// the dialog's close box).
inline void RunPreferences(TMainForm& form, TScriptedPrompts& prompts,
                           const std::function<void(TOptionsForm&)>& change, const char* button) {
  prompts.OnDialog = [&](QDialog& dialog) {
    auto& options = dynamic_cast<TOptionsForm&>(dialog);
    change(options);
    if (QString(button) == "close")
      dialog.close();
    else
      dialog.findChild<QPushButton*>(button)->click();
  };
  form.miOptions->trigger();
  prompts.OnDialog = nullptr;
}

// Drives the real main window on the offscreen platform with a private settings folder.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FRoot.isValid());
    QDir().mkpath(FRoot.path() + "/bin");
    QDir().mkpath(FRoot.path() + "/config");
    auto platform = std::make_unique<TTestPlatform>(FRoot.path());
    TestPlatform = platform.get();
    FOldPlatform = SetPlatform(std::move(platform));
    auto prompts = std::make_unique<TScriptedPrompts>();
    Scripted = prompts.get();
    FOldPrompts = SetPrompts(std::move(prompts));
    QGuiApplication::clipboard()->clear();  // every test starts with an empty clipboard
  }

  void TearDown() override {
    Form.reset();
    SetPrompts(std::move(FOldPrompts));
    SetPlatform(std::move(FOldPlatform));
  }

  QString Root() const { return FRoot.path(); }
  QString UserSettingsPath() const { return FRoot.path() + "/config/Telvara Vantrel/vantrel.ini"; }
  QString SeedSettingsPath() const { return FRoot.path() + "/bin/vantrel.ini"; }

  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // Starts the program as main() does: construct, create the dialogs, show.
  TMainForm& Start() {
    Form = std::make_unique<TMainForm>();
    Form->CreateDialogs();
    Form->show();
    QApplication::processEvents();
    return *Form;
  }
  // Closes the window as its close box does and forgets it.
  void Close() {
    Form->close();
    QApplication::processEvents();
    Form.reset();
  }
  // Pastes a picture of one colour, as if copied in another program.
  static void PastePicture(TMainForm& form, int width, int height, QColor colour = Qt::white) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    PastePicture(form, image);
  }
  static void PastePicture(TMainForm& form, const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
    form.miPaste->trigger();
    form.WaitForPicture();
  }
  // Starts the window at 900 x 700 with a white 300 x 200 picture pasted.
  TMainForm& StartWithPicture() {
    TMainForm& form = Start();
    form.resize(900, 700);
    QApplication::processEvents();
    PastePicture(form, 300, 200);
    return form;
  }
  TMainForm& Restart() {
    Close();
    return Start();
  }

  std::unique_ptr<TMainForm> Form;
  TTestPlatform* TestPlatform = nullptr;
  TScriptedPrompts* Scripted = nullptr;

 private:
  QTemporaryDir FRoot;
  std::unique_ptr<TPlatform> FOldPlatform;
  std::unique_ptr<TPrompts> FOldPrompts;
};
