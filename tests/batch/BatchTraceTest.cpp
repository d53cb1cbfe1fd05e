// vantrel-trace: its command line, its files against the window's, failures per picture, and the
// same files whatever the number of threads.
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "../app/WindowFixture.h"
#include "batch/BatchCommandLine.h"
#include "batch/BatchTrace.h"
#include "plot/Chart.h"

namespace {
// Folder of sample pictures and their calibration files, given to the build as the preprocessor
// name VANTREL_SAMPLES_DIR.
const QString kSamples = QStringLiteral(VANTREL_SAMPLES_DIR);

// Builds the list the parser receives: the program's name first, as in argv, then each argument
// decoded from UTF-8.
QStringList Arguments(std::initializer_list<const char*> list) {
  QStringList arguments{QStringLiteral("vantrel-trace")};
  for (const char* a : list) arguments << QString::fromUtf8(a);
  return arguments;
}

// Parses with "9.9" as the version text and expects a run. The EXPECT is not fatal, so on any
// other action the parser's text is printed and the request is still returned for the test to go
// on.
TBatchRequest Parse(const QStringList& arguments) {
  const TBatchCommandLine command = ParseBatchCommandLine(arguments, QStringLiteral("9.9"));
  EXPECT_EQ(command.Action, TBatchCommandLine::TAction::Run) << command.Text.toStdString();
  return command.Request;
}

// A missing or unreadable file gives an empty array, so the isEmpty checks below also catch a file
// that was never written.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper only leaves the helper, so the test goes on after a failed open
// and the later comparisons report it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A dark, smoothed damped sine on white paper with a legend-like block of the same ink.
QImage DarkCurve(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Antialiasing leaves grey pixels along the curve's edges, so the trace meets shades between ink
  // and paper.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(20, 20, 60), 2.2));
  QPainterPath path;
  for (int c = 0; c < width; ++c) {
    // t runs from 0 at the left edge toward 12 at the right. The swing about the middle is at most
    // 0.35 of the height and shrinks by the factor e^(-t/6), to about 0.135 of it at the right
    // edge.
    const double t = 12.0 * c / width;
    const QPointF p(c, height / 2.0 - height * 0.35 * std::exp(-t / 6) * std::sin(t * 1.7));
    // The first column starts the path, so the curve is not joined to the painter path's starting
    // point at the origin.
    if (c == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  painter.drawPath(path);
  // A 60 by 10 block ends 30 pixels in from the right and 12 down. It is in the curve's own ink,
  // so colour cannot tell it from the curve.
  painter.fillRect(QRect(width - 90, 12, 60, 10), QColor(20, 20, 60));
  return image;
}

// Text of a calibration file: the header, the caller's Xmin to Ymax lines (which must carry their
// own CR LF), zero increments, and Xlog=1 only for a logarithmic X axis.
QByteArray CalibrationText(const char* extent, bool logX = false) {
  return QByteArray("Digitizer v0.4\r\n") + extent + "Xincr=0\r\nYincr=0\r\n" +
         (logX ? "Xlog=1\r\n" : "");
}
}  // namespace

TEST(BatchCommandLine, ReadsWhatToDoAndRefusesWhatCannotBeDone) {
  const TBatchRequest r = Parse(Arguments({"--calibration",
                                           "c.cal",
                                           "--method",
                                           "color",
                                           "--color",
                                           "1040C0",
                                           "--points",
                                           "51",
                                           "--region",
                                           "1.5,-2,8,2.25",
                                           "--negative",
                                           "--brightness",
                                           "-10",
                                           "--blur",
                                           "2",
                                           "--rotate",
                                           "-1.25",
                                           "--subpixel",
                                           "--format",
                                           "csv",
                                           "--threads",
                                           "3",
                                           "-o",
                                           "out",
                                           "a.png",
                                           "b.jpg"}));
  EXPECT_EQ(r.Calibration, "c.cal");
  EXPECT_TRUE(r.ByColor);
  // The text 1040C0 reads as red 0x10, green 0x40 and blue 0xC0; with red in the lowest byte that
  // packs to 0xC04010.
  EXPECT_EQ(r.LineColor, static_cast<TColor>(0xC04010)) << "red in the lowest byte";
  EXPECT_EQ(r.Points, 51);
  EXPECT_TRUE(r.HasRegion);
  EXPECT_EQ(r.RegionXMin, 1.5L);
  EXPECT_EQ(r.RegionYMax, 2.25L);
  EXPECT_TRUE(r.Adjustments.Invert);
  EXPECT_EQ(r.Adjustments.Lightness, 245);
  EXPECT_EQ(r.Adjustments.Blur, 2);
  EXPECT_EQ(r.Adjustments.Rotate, -1.25L);
  EXPECT_TRUE(r.SubPixel);
  EXPECT_EQ(r.Format, "csv");
  EXPECT_EQ(r.Threads, 3);
  EXPECT_EQ(r.OutputFolder, "out");
  EXPECT_EQ(r.Pictures, (QStringList{"a.png", "b.jpg"}));

  struct Case {
    const char* name;
    QStringList arguments;
    const char* says;
  };
  // Each case must end in Fail with a message holding the given fragment, mostly the option or
  // value at fault. The wording may change as long as that fragment stays.
  const Case refused[] = {
      {"no calibration", Arguments({"-o", "out", "a.png"}), "--calibration"},
      {"no output", Arguments({"--calibration", "c.cal", "a.png"}), "-o OUTDIR"},
      {"no picture", Arguments({"--calibration", "c.cal", "-o", "out"}), "No picture"},
      {"colour without a colour",
       Arguments({"--calibration", "c.cal", "--method", "color", "-o", "o", "a.png"}), "RRGGBB"},
      {"unknown method",
       Arguments({"--calibration", "c.cal", "--method", "hue", "-o", "o", "a.png"}), "hue"},
      {"step and points",
       Arguments({"--calibration", "c.cal", "--step", "2", "--points", "9", "-o", "o", "a.png"}),
       "not both"},
      {"one point", Arguments({"--calibration", "c.cal", "--points", "1", "-o", "o", "a.png"}),
       "--points"},
      {"three region numbers",
       Arguments({"--calibration", "c.cal", "--region", "1,2,3", "-o", "o", "a.png"}), "--region"},
      {"saturation past its slider",
       Arguments({"--calibration", "c.cal", "--saturation", "600", "-o", "o", "a.png"}),
       "--saturation"},
      {"unknown format",
       Arguments({"--calibration", "c.cal", "--format", "xlsx", "-o", "o", "a.png"}), "--format"},
      {"unknown option", Arguments({"--calibration", "c.cal", "--fast", "-o", "o", "a.png"}),
       "fast"},
  };
  for (const Case& c : refused) {
    const TBatchCommandLine command = ParseBatchCommandLine(c.arguments, QStringLiteral("9.9"));
    EXPECT_EQ(command.Action, TBatchCommandLine::TAction::Fail) << c.name;
    EXPECT_TRUE(command.Text.contains(QLatin1String(c.says)))
        << c.name << ": " << command.Text.toStdString();
  }
}

// The files vantrel-trace writes are byte for byte those the window saves for the same picture,
// calibration, Picture tab and preferences.
TEST_F(WindowTest, BatchFilesAreTheWindowsFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/batch"));
  // With Xlog=1, the X extent 0.1 to 1000 spans four decades.
  const QString logCal = dir.path() + "/log.cal";
  WriteBytes(logCal, CalibrationText("Xmin=0.1\r\nXmax=1000\r\nYmin=-5\r\nYmax=60\r\n", true));
  const QString wideCal = dir.path() + "/wide.cal";
  WriteBytes(wideCal, CalibrationText("Xmin=0\r\nXmax=12\r\nYmin=-1\r\nYmax=1\r\n"));
  struct Case {
    const char* name;
    QString picture, calibration;
    QByteArray settings;
    QStringList options;  // vantrel-trace's, besides the calibration, output and picture
    std::function<void(TMainForm&)> window;  // the same in the window
    bool fitPictureToPlot = false;           // the picture as large as the plot area
  };
  const Case cases[] = {
      {"brightness, every column, .dat",
       kSamples + "/glow-on-dark.png",
       kSamples + "/glow-on-dark.cal",
       "",
       {},
       [](TMainForm&) {}},
      {"negative, 51 points, .csv",
       kSamples + "/ink-on-white.png",
       kSamples + "/ink-on-white.cal",
       "",
       {"--negative", "--points", "51", "--format", "csv"},
       [](TMainForm& form) {
         form.chInvert->click();
         form.spNumberPoints->SetValue(51);
       }},
      {"colour, every third column, preferences' number format",
       kSamples + "/damped-sine.png",
       wideCal,
       "[Options]\nPrecision=5\nDecimalSeparator=1\nDelimiter=2\nCustDelimiter=;\nColorSens=80\n",
       {"--method", "color", "--color", "1040C0", "--step", "3"},
       [](TMainForm& form) {
         // The window's side of --method color is the F6 key followed by picking the line colour.
         QTest::keyClick(&form, Qt::Key_F6);
         SetLineColour(form, QColor(0x10, 0x40, 0xC0));
         form.spStep->SetValue(3);
       }},
      {"tilted scan turned back, sub-pixel, 40 points",
       kSamples + "/tilted-scan.png",
       kSamples + "/tilted-scan.cal",
       "[Options]\nSubPixel=1\n",
       {"--negative", "--rotate", "1.5", "--points", "40"},
       [](TMainForm& form) {
         form.chInvert->click();
         form.spRotate->SetValue(1.5L);
         form.spNumberPoints->SetValue(40);
       }},
      {"logarithmic X, 25 points",
       kSamples + "/glow-on-dark.png",
       logCal,
       "",
       {"--points", "25"},
       [](TMainForm& form) { form.spNumberPoints->SetValue(25); }},
      {"region, negative, 30 points",
       dir.path() + "/fitted.png",
       wideCal,
       "",
       {"--negative", "--region", "2.5,-0.6,9.75,0.8", "--points", "30"},
       [](TMainForm& form) {
         form.chInvert->click();
         // The drag switches the region on and enables its fields. The values typed after it
         // replace the dragged corners with --region's numbers.
         const TPlotArea a = form.Chart->PlotArea();
         DragRegion(form, QPoint(a.L + 20, a.T + 20), QPoint(a.L + 200, a.T + 150));
         form.spXMinReg->SetValue(2.5L);
         form.spYMinReg->SetValue(-0.6L);
         form.spXMaxReg->SetValue(9.75L);
         form.spYMaxReg->SetValue(0.8L);
         form.spNumberPoints->SetValue(30);
       },
       true},
  };
  for (const Case& c : cases) {
    // Settings are written before Start so the window begins with these preferences. The batch
    // side reads the same file through --settings and ReadTracePreferences.
    WriteFile(UserSettingsPath(), c.settings);
    TMainForm& form = Start();
    form.resize(900, 700);
    QApplication::processEvents();
    // The picture is drawn only now, at the size of the resized window's plot area, so the loaded
    // picture fills that area exactly, as the check after loading confirms.
    if (c.fitPictureToPlot) {
      const TPlotArea a = form.Chart->PlotArea();
      ASSERT_TRUE(DarkCurve(a.PW, a.PH).save(c.picture));
    }
    // NextPath is the answer the scripted file dialog gives to the following action: first the
    // picture, then the calibration, then the data file's name.
    Scripted->NextPath = c.picture;
    form.miOpenFile->trigger();
    ASSERT_TRUE(form.HasPicture()) << c.name;
    Scripted->NextPath = c.calibration;
    form.btnLoad->click();
    if (c.fitPictureToPlot) {
      const TPlotArea a = form.Chart->PlotArea();
      ASSERT_EQ(QSize(a.PW, a.PH), QImage(c.picture).size()) << c.name;
    }
    // The tab's settings go in after the calibration is loaded and before btnDigital traces.
    c.window(form);
    form.btnDigital->click();
    ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << c.name;
    // More than ten points shows that a curve was traced, so an empty result cannot pass.
    ASSERT_GT(form.Chart->srData.Count(), 10u) << c.name;
    // The window file's name carries the extension that matches --format, so both sides write the
    // same format.
    const QString extension = c.options.contains("csv") ? "csv" : "dat";
    const QString windowFile = dir.path() + "/window." + extension;
    Scripted->NextPath = windowFile;
    form.btnSaveData->click();
    // The window is closed before the batch runs, so each case starts a fresh window with its own
    // settings.
    Close();

    QStringList arguments{"vantrel-trace",      "--calibration",    c.calibration,
                          "--settings",         UserSettingsPath(), "-o",
                          dir.path() + "/batch"};
    arguments << c.options << c.picture;
    // The request is parsed from the same arguments the program would get. TraceOnePicture is then
    // called directly with the calibration and preferences read from their files.
    const TBatchRequest request = Parse(arguments);
    const auto calibration = ReadCalibrationFile(request.Calibration);
    ASSERT_TRUE(calibration) << c.name;
    const QString failure = TraceOnePicture(
        request, *calibration, ReadTracePreferences(TProfileFile(UserSettingsPath())), c.picture);
    ASSERT_TRUE(failure.isEmpty()) << c.name << ": " << failure.toStdString();
    const QByteArray batch = ReadBytes(BatchOutputPath(request, c.picture));
    EXPECT_FALSE(batch.isEmpty()) << c.name;
    // The files must be identical byte for byte, including the number format and delimiter that
    // come from the third case's preferences.
    EXPECT_EQ(batch, ReadBytes(windowFile)) << c.name;
  }
}

// Every picture is tried; those that fail are reported with their reason and write nothing, and
// the files of the others are the same on one thread and on several.
TEST(BatchTrace, FailuresArePerPictureAndThreadsChangeNothing) {
  QTemporaryDir dir;
  // The first 300 bytes of a real picture give a file that starts like a PNG but cannot be
  // decoded.
  WriteBytes(dir.path() + "/truncated.png", ReadBytes(kSamples + "/glow-on-dark.png").left(300));
  WriteBytes(dir.path() + "/blank.png", QByteArray());
  // An all-black picture decodes but holds no curve to follow; below it is reported as "no curve".
  QImage black(200, 100, QImage::Format_RGB888);
  black.fill(Qt::black);
  ASSERT_TRUE(black.save(dir.path() + "/black.png"));
  QStringList pictures;
  for (int i = 0; i < 6; ++i) {
    const QString copy = dir.path() + QStringLiteral("/copy%1.png").arg(i);
    ASSERT_TRUE(QFile::copy(kSamples + "/glow-on-dark.png", copy));
    pictures << copy;
  }
  // After both insertions the ten pictures run copy0, copy1, truncated, copy2, missing, copy3,
  // copy4, copy5, black, blank. The four failures are expected in that order.
  pictures.insert(2, dir.path() + "/truncated.png");
  pictures.insert(4, dir.path() + "/missing.png");
  pictures << dir.path() + "/black.png" << dir.path() + "/blank.png";
  const auto calibration = ReadCalibrationFile(kSamples + "/glow-on-dark.cal");
  ASSERT_TRUE(calibration);

  // Filled from the first copy on one thread; every copy on both thread counts must equal it.
  QByteArray reference;
  for (const int threads : {1, 4}) {
    TBatchRequest request;
    request.Calibration = kSamples + "/glow-on-dark.cal";
    request.OutputFolder = dir.path() + QStringLiteral("/out%1").arg(threads);
    ASSERT_TRUE(QDir().mkpath(request.OutputFolder));
    request.Pictures = pictures;
    int calls = 0, lastFinished = 0;
    const std::vector<TBatchFailure> failures =
        RunBatch(request, *calibration, TTracePreferences{}, threads,
                 [&](int finished, const QString&, const QString&) {
                   ++calls;
                   // Even on four threads the callback's count rises by exactly one each call, so
                   // the progress it reports never skips or repeats.
                   EXPECT_EQ(finished, lastFinished + 1) << "finished pictures count up one by one";
                   lastFinished = finished;
                 });
    // Each of the ten pictures, failed or not, gives one callback.
    EXPECT_EQ(calls, pictures.size());
    ASSERT_EQ(failures.size(), 4u) << threads;
    // Failures come in the pictures' order, not in the order the threads finish them.
    EXPECT_TRUE(failures[0].Picture.endsWith("truncated.png"));
    EXPECT_TRUE(failures[1].Picture.endsWith("missing.png"));
    EXPECT_TRUE(failures[2].Reason.contains("no curve")) << failures[2].Reason.toStdString();
    EXPECT_TRUE(failures[3].Picture.endsWith("blank.png"));
    for (const TBatchFailure& f : failures) {
      EXPECT_FALSE(f.Reason.isEmpty()) << f.Picture.toStdString();
      // A failed picture leaves no output file, not even a partial one.
      EXPECT_FALSE(QFileInfo::exists(BatchOutputPath(request, f.Picture)))
          << f.Picture.toStdString();
    }
    for (int i = 0; i < 6; ++i) {
      const QByteArray bytes =
          ReadBytes(request.OutputFolder + QStringLiteral("/copy%1.dat").arg(i));
      // All six copies are the same picture, so their files must be identical whichever thread
      // traced them.
      if (reference.isEmpty()) reference = bytes;
      ASSERT_FALSE(bytes.isEmpty());
      EXPECT_EQ(bytes, reference) << "copy " << i << " on " << threads << " threads";
    }
  }
}

// The program itself: exit status, the failure's line, the summary, the file.
TEST(BatchTrace, TheProgramReportsEachFailureAndEndsWithAStatus) {
  QTemporaryDir dir;
  QProcess program;
  // VANTREL_TRACE_PROGRAM names the built executable. It is given one good picture and one that
  // does not exist.
  program.start(QStringLiteral(VANTREL_TRACE_PROGRAM),
                {"--calibration", kSamples + "/glow-on-dark.cal", "-o", dir.path() + "/out",
                 kSamples + "/glow-on-dark.png", dir.path() + "/missing.png"});
  ASSERT_TRUE(program.waitForFinished(60000));
  // Status 1 means one picture failed while another was traced. Status 2, below, means the whole
  // request was refused.
  EXPECT_EQ(program.exitCode(), 1);
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(errors.contains("missing.png: ")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("1 of 2 pictures traced")) << errors.toStdString();
  EXPECT_EQ(ReadBytes(dir.path() + "/out/glow-on-dark.dat").isEmpty(), false);

  // QProcess can be started again once the previous run has finished.
  program.start(QStringLiteral(VANTREL_TRACE_PROGRAM),
                {"--calibration", kSamples + "/glow-on-dark.png", "-o", dir.path() + "/out",
                 kSamples + "/glow-on-dark.png"});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 2) << "a picture given as the calibration";
  EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains("calibration"));

  // Two pictures with the same base name in different folders would both map to
  // same/glow-on-dark.dat. The whole run is refused, so that file never appears.
  program.start(QStringLiteral(VANTREL_TRACE_PROGRAM),
                {"--calibration", kSamples + "/glow-on-dark.cal", "-o", dir.path() + "/same",
                 kSamples + "/glow-on-dark.png", dir.path() + "/glow-on-dark.png"});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 2) << "two pictures for one data file";
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/same/glow-on-dark.dat"));
}
