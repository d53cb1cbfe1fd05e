// Files reaching the main window from outside its dialogs: the command line's files, files and
// picture data dropped on the window (real drop events), and File > "Recent Pictures".
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/AboutBox.h"
#include "app/RecentFiles.h"
#include "app/WindowFixture.h"
#include "plot/Chart.h"

namespace {
// Both folders come from compile definitions of the test build.
const QString kSamples = QStringLiteral(VANTREL_SAMPLES_DIR);
const QString kCorpus = QStringLiteral(VANTREL_CORPUS_DIR);

// The extent glow-on-dark.cal holds.
constexpr long double kGlowXMin = -6.48148148148148L, kGlowXMax = 52.7777777777778L;
constexpr long double kGlowYMin = -5, kGlowYMax = 43;

// The drop fields keep false and IgnoreAction when the enter is refused, because no drop is then
// sent.
struct TDropOutcome {
  bool EnterAccepted = false;
  bool DropAccepted = false;
  Qt::DropAction Action = Qt::IgnoreAction;
};

// Drags data over the plot and drops it there, as the window system delivers a drop: the enter
// event goes to the widget under the pointer and on to the parent that takes drops; the drop
// goes where the enter was taken. Then the queued opening runs.
TDropOutcome DropOnPlot(TMainForm& form, std::unique_ptr<QMimeData> data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  TDropOutcome outcome;
  // The chart's centre, in the chart's own coordinates, is used for both events.
  const QPoint at = form.Chart->rect().center();
  QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.Chart, &enter);
  outcome.EnterAccepted = enter.isAccepted();
  // The window system sends no drop after a refused enter, so none is sent here.
  if (outcome.EnterAccepted) {
    QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Chart, &drop);
    outcome.DropAccepted = drop.isAccepted();
    outcome.Action = drop.dropAction();
  }
  // Runs the opening the drop queued; without it the form would not yet have changed when the test
  // checks it.
  QApplication::processEvents();
  return outcome;
}

// Local paths become file URLs, the form in which dragged files arrive.
std::unique_ptr<QMimeData> FileUrls(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  return data;
}

// The limits are compared as double within 1e-9, which allows for rounding of the extent as read
// from the calibration file.
void ExpectGlowCalibration(const TMainForm& form, const char* where) {
  EXPECT_NEAR(static_cast<double>(form.FPicXMin), static_cast<double>(kGlowXMin), 1e-9) << where;
  EXPECT_NEAR(static_cast<double>(form.FPicXMax), static_cast<double>(kGlowXMax), 1e-9) << where;
  EXPECT_NEAR(static_cast<double>(form.FPicYMin), static_cast<double>(kGlowYMin), 1e-9) << where;
  EXPECT_NEAR(static_cast<double>(form.FPicYMax), static_cast<double>(kGlowYMax), 1e-9) << where;
}

// Each test gets its own temporary folder for the files it writes, plus helpers that read the
// Recent Pictures submenu.
class FileArrivalTest : public WindowTest {
 protected:
  // The recent pictures as the File menu shows them (the menu reads the settings file when it
  // opens).
  QStringList RecentMenuTexts(TMainForm& form) {
    // Emitting aboutToShow rebuilds the submenu as opening the File menu would. Picture entries
    // are picked out by object name, so "Clear List" and any other items are left out.
    emit form.mnFile->aboutToShow();
    QStringList texts;
    for (QAction* item : form.mnRecent->actions())
      if (item->objectName().startsWith("miRecentPicture")) texts << item->text();
    return texts;
  }
  QAction* RecentItem(TMainForm& form, int number) {
    emit form.mnFile->aboutToShow();
    for (QAction* item : form.mnRecent->actions())
      if (item->objectName() == QStringLiteral("miRecentPicture%1").arg(number)) return item;
    return nullptr;
  }
  // A copy of a small picture under the given name in a folder of the test.
  QString PictureCopy(const QString& name) {
    const QString path = FFiles.path() + "/" + name;
    // Every copy holds the same small picture; only the names differ, so each one is a separate
    // recent entry.
    QFile::copy(kCorpus + "/png/basn2c08.png", path);
    return path;
  }
  QTemporaryDir FFiles;
};
}  // namespace

TEST_F(FileArrivalTest, CommandLineFilesOpenReadyToDigitize) {
  TMainForm& form = Start();
  form.resize(900, 700);
  // Picture first, then calibration. Afterwards the current path must be the samples folder with a
  // trailing slash, the fields must follow the loaded extent, and only the picture must go on the
  // recent list.
  form.OpenGivenFiles({kSamples + "/glow-on-dark.png", kSamples + "/glow-on-dark.cal"});
  ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(";").toStdString();
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "glow-on-dark");
  EXPECT_EQ(form.FCurrentPath, QFileInfo(kSamples).absoluteFilePath() + "/");
  ExpectGlowCalibration(form, "after opening");
  EXPECT_NEAR(form.spXMax->Value(), static_cast<double>(kGlowXMax), 1e-6) << "fields follow";
  EXPECT_EQ(form.spXIncrement->Value(), 10);
  EXPECT_EQ(RecentMenuTexts(form), QStringList{"&1 " + kSamples + "/glow-on-dark.png"});

  ASSERT_TRUE(form.btnDigital->isEnabled());
  // With a picture and a calibration loaded, digitizing is enabled and traces at once, giving more
  // than 100 points.
  form.btnDigital->click();
  EXPECT_GT(form.Chart->srData.Count(), 100u) << "the curve is traced at once";
}

TEST_F(FileArrivalTest, AFileThatFailsIsShownAndTheOtherStillOpens) {
  TMainForm& form = Start();
  // The files open independently: the missing picture gives exactly one error, and the calibration
  // still loads its extent and fields.
  form.OpenGivenFiles({kSamples + "/no-such-picture.png", kSamples + "/glow-on-dark.cal"});
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].startsWith("Cannot open file"))
      << Scripted->Exceptions[0].toStdString();
  EXPECT_FALSE(form.HasPicture());
  ExpectGlowCalibration(form, "the calibration still loads");
  EXPECT_NEAR(form.spYMax->Value(), 43, 1e-9);
  EXPECT_TRUE(RecentMenuTexts(form).isEmpty());

  // A picture with something that is not a calibration file: the picture opens and the other
  // is named.
  Scripted->Exceptions.clear();
  // A .cal file whose content is not a calibration. It is named in the error, while the picture
  // opens and the extent already loaded stays.
  WriteFile(FFiles.path() + "/notes.cal", "not a calibration\r\n");
  form.OpenGivenFiles({kSamples + "/ink-on-white.png", FFiles.path() + "/notes.cal"});
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "ink-on-white");
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_EQ(Scripted->Exceptions[0],
            "\"" + FFiles.path() + "/notes.cal\" is not a calibration file");
  ExpectGlowCalibration(form, "the earlier calibration stays");

  Scripted->Exceptions.clear();
  // An empty calibration path adds no error, so the single error is the unknown picture extension,
  // and the picture shown before stays.
  form.OpenGivenFiles({FFiles.path() + "/notes.txt", QString()});
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].startsWith("Unknown picture file extension (.txt)"));
  EXPECT_EQ(form.Chart->Title(), "ink-on-white") << "the picture stays";
}

TEST_F(FileArrivalTest, DroppedFilesOpenTheFirstPictureAndTheFirstCalibration) {
  TMainForm& form = Start();
  WriteFile(FFiles.path() + "/notes.txt", "text");
  // A text file comes first and is passed over without an error. Of the two pictures and two
  // calibrations, only the glow-on-dark pair is used.
  const TDropOutcome outcome =
      DropOnPlot(form, FileUrls({FFiles.path() + "/notes.txt", kSamples + "/glow-on-dark.png",
                                 kSamples + "/glow-on-dark.cal", kSamples + "/ink-on-white.png",
                                 kSamples + "/ink-on-white.cal"}));
  EXPECT_TRUE(outcome.EnterAccepted);
  EXPECT_TRUE(outcome.DropAccepted);
  // The drag offers copy or move, and the window must settle on copy.
  EXPECT_EQ(outcome.Action, Qt::CopyAction) << "a drop never moves the user's files";
  ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(";").toStdString();
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "glow-on-dark");
  EXPECT_EQ(form.StatusBar->PanelText(0), " glow-on-dark.png");
  EXPECT_EQ(form.FCurrentPath, QFileInfo(kSamples).absoluteFilePath() + "/") << "as File > Open";
  ExpectGlowCalibration(form, "dropped calibration");
  EXPECT_EQ(RecentMenuTexts(form).size(), 1);

  // A calibration alone, on a picture already there.
  form.spXMax->SetValue(99);
  DropOnPlot(form, FileUrls({kSamples + "/glow-on-dark.cal"}));
  ExpectGlowCalibration(form, "calibration alone");
  EXPECT_EQ(form.Chart->Title(), "glow-on-dark");
}

TEST_F(FileArrivalTest, DropsOfOtherThingsAreRefused) {
  TMainForm& form = Start();
  WriteFile(FFiles.path() + "/notes.txt", "text");
  struct Case {
    const char* name;
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions;
  };
  auto text = std::make_unique<QMimeData>();
  text->setText("/tmp/a.png");
  auto web = std::make_unique<QMimeData>();
  web->setUrls({QUrl("https://example.org/chart.png")});
  // The enter must be refused for each case: a file of an unknown kind, plain text that looks like
  // a path, an address that is not a local file, and a picture offered only to move.
  Case cases[] = {
      {"a file of another kind", FileUrls({FFiles.path() + "/notes.txt"}),
       Qt::CopyAction | Qt::MoveAction},
      {"plain text", std::move(text), Qt::CopyAction},
      {"an address elsewhere", std::move(web), Qt::CopyAction | Qt::LinkAction},
      {"a picture offered only to move", FileUrls({kSamples + "/glow-on-dark.png"}),
       Qt::MoveAction},
  };
  // Each case's data is moved out, so the loop can run only once.
  for (Case& c : cases)
    EXPECT_FALSE(DropOnPlot(form, std::move(c.data), c.actions).EnterAccepted) << c.name;
  EXPECT_FALSE(form.HasPicture());
  EXPECT_TRUE(Scripted->Exceptions.isEmpty());
}

TEST_F(FileArrivalTest, DroppedPictureDataIsTakenOverAsAPastedPicture) {
  TMainForm& form = Start();
  QImage image(120, 80, QImage::Format_RGB32);
  // Filling with (10, 200, 30) lets pixel (0, 0)'s green value show that the dropped pixels were
  // taken over.
  image.fill(QColor(10, 200, 30));
  auto data = std::make_unique<QMimeData>();
  data->setImageData(image);
  const TDropOutcome outcome = DropOnPlot(form, std::move(data));
  EXPECT_TRUE(outcome.DropAccepted);
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "Picture from clipboard");
  EXPECT_EQ(form.StatusBar->PanelText(0), " Clipboard");
  EXPECT_EQ(form.StatusBar->PanelText(1), "120x80");
  EXPECT_EQ(form.FSourceDIB->PixelAt(0, 0).Green, 200);
  EXPECT_TRUE(RecentMenuTexts(form).isEmpty()) << "not a file";
}

TEST_F(FileArrivalTest, RecentPicturesKeepTheLastEightAcrossRuns) {
  TMainForm& form = Start();
  // With nothing listed, the submenu is disabled both before and after the File menu is opened.
  EXPECT_FALSE(form.mnRecent->menuAction()->isEnabled());
  EXPECT_TRUE(RecentMenuTexts(form).isEmpty());
  EXPECT_FALSE(form.mnRecent->menuAction()->isEnabled()) << "nothing to offer";
  QStringList opened;
  // Nine pictures are opened through File > Open, with the scripted dialog answering each path.
  // opened is kept newest first, so afterwards it runs chart9 to chart1.
  for (int i = 1; i <= 9; ++i) {
    opened.prepend(PictureCopy(QStringLiteral("chart%1.png").arg(i)));
    Scripted->NextPath = opened.first();
    form.miOpenFile->trigger();
  }
  // Opening one already listed moves it to the top.
  Scripted->NextPath = opened[4];
  // opened[4] is chart5. Reopening it moves it to the front, giving chart5, chart9, chart8,
  // chart7, chart6, chart4, chart3, chart2, and the list keeps the first eight, so chart1 drops
  // off.
  form.miOpenFile->trigger();
  opened.move(4, 0);
  QStringList want;
  for (int i = 0; i < 8; ++i) want << RecentPictureMenuText(i, opened[i]);
  EXPECT_EQ(RecentMenuTexts(form), want);
  EXPECT_TRUE(form.mnRecent->menuAction()->isEnabled());

  // A fresh window must read the same list back from the settings file.
  TMainForm& again = Restart();
  EXPECT_EQ(RecentMenuTexts(again), want) << "kept in the settings file";
  EXPECT_TRUE(ReadFile(UserSettingsPath()).contains("[RecentPictures]"));

  // An entry opens its picture as File > Open does, and goes to the top.
  RecentItem(again, 3)->trigger();
  ASSERT_TRUE(again.HasPicture());
  EXPECT_EQ(again.Chart->Title(), QFileInfo(opened[2]).completeBaseName());
  EXPECT_EQ(again.FCurrentPath, FFiles.path() + "/");
  opened.move(2, 0);
  EXPECT_EQ(RecentMenuTexts(again).first(), RecentPictureMenuText(0, opened[0]));

  // A file gone since: reported, taken off the list, and the current picture stays.
  const TFastDIB* before = again.FSourceDIB.get();
  ASSERT_TRUE(QFile::remove(opened[1]));
  // After the move, entry 2 is opened[1] (chart5), the file just removed; its entry is dropped,
  // leaving seven.
  RecentItem(again, 2)->trigger();
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].contains(opened[1])) << Scripted->Exceptions[0].toStdString();
  EXPECT_EQ(again.FSourceDIB.get(), before);
  const QStringList left = RecentMenuTexts(again);
  EXPECT_EQ(left.size(), 7);
  EXPECT_FALSE(left.join('\n').contains(opened[1]));

  // "Clear List" empties it.
  emit again.mnFile->aboutToShow();
  // "Clear List" is the submenu's last action; after it the submenu is empty and disabled again.
  QAction* clear = again.mnRecent->actions().last();
  ASSERT_EQ(clear->text(), "Clear List");
  clear->trigger();
  EXPECT_TRUE(RecentMenuTexts(again).isEmpty());
  EXPECT_FALSE(again.mnRecent->menuAction()->isEnabled());
}

TEST_F(FileArrivalTest, UnusedTheSettingsFileHasNoRecentPictures) {
  TMainForm& form = Start();
  // A pasted picture is not a file, and merely opening the File menu lists nothing, so closing
  // must write the settings file without any RecentPictures section.
  PastePicture(form, 50, 40);
  emit form.mnFile->aboutToShow();
  Close();
  const QByteArray settings = ReadFile(UserSettingsPath());
  ASSERT_FALSE(settings.isEmpty());
  EXPECT_FALSE(settings.contains("RecentPictures")) << settings.toStdString();
}

TEST_F(FileArrivalTest, ASettingsFileThatCannotBeWrittenDoesNotSpoilAnOpen) {
  // A folder where the settings file should be: every write to it fails.
  ASSERT_TRUE(QDir().mkpath(UserSettingsPath()));
  TMainForm& form = Start();
  Scripted->NextPath = kSamples + "/glow-on-dark.png";
  form.miOpenFile->trigger();
  EXPECT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "glow-on-dark");
  EXPECT_TRUE(Scripted->Exceptions.isEmpty())
      << "the picture opened; the settings file is reported when the settings are saved: "
      << Scripted->Exceptions.join(";").toStdString();
  // Closing saves the settings, and that save's failure must be the single error reported.
  Close();
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions[0].startsWith("Unable to write to"));
}

TEST_F(FileArrivalTest, HelpFindsTheInstalledGuide) {
  TMainForm& form = Start();
  // F1 must open the guide found under the fixture's root at share/doc/vantrel; the test platform
  // records each path it is asked to open.
  WriteFile(Root() + "/share/doc/vantrel/user-guide.html", "<html></html>");
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_EQ(TestPlatform->Opened, QStringList({Root() + "/share/doc/vantrel/user-guide.html"}));
}

TEST_F(FileArrivalTest, AboutBoxShowsTheApplicationIcon) {
  TMainForm& form = Start();
  // The about box's imgIcon label must carry a pixmap.
  const auto* icon = form.AboutBox->findChild<QLabel*>("imgIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
}
