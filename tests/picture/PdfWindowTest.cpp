// PDF pages through File > Open of the real main window: the question, the take-over, the kept
// resolution, refusals that change nothing, and a chart page traced to a data file.
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "../app/WindowFixture.h"
#include "app/RecentFiles.h"
#include "base/ProfileFile.h"
#include "picture/PdfSamples.h"
#include "plot/Chart.h"

namespace {

// The same blocks and colours as the renderer's tests: block i on page i + 1.
const QRectF kBlocks[] = {{20, 20, 100, 80}, {150, 110, 100, 80}, {280, 200, 100, 80}};
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};

QByteArray ThreePages() {
  return pdfs::Written({pdfs::Block(kBlocks[0], kColours[0]), pdfs::Block(kBlocks[1], kColours[1]),
                        pdfs::Block(kBlocks[2], kColours[2])});
}

// The colour of the source picture at a point of the page (points from the top-left) when the
// page was opened at dotsPerInch.
QColor SourceColourAt(const TMainForm& form, QPointF points, int dotsPerInch) {
  // Points scale to pixels by dpi / 72, rounded by toPoint.
  const QPoint pixel = (points * dotsPerInch / 72.0).toPoint();
  // The row is read as RowCount - 1 - y, so row 0 of the source DIB is the picture's bottom row.
  const TPixelBGR p =
      form.FSourceDIB->PixelAt(form.FSourceDIB->RowCount - 1 - pixel.y(), pixel.x());
  return QColor(p.Red, p.Green, p.Blue);
}

// Each test gets its own temporary folder. Open scripts the file dialog's answer, triggers File >
// Open and then processes events, so work queued by the open is done before the checks.
class PdfWindowTest : public WindowTest {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = FDir.path() + QLatin1Char('/') + name;
    WriteFile(path, bytes);
    return path;
  }
  void Open(TMainForm& form, const QString& path) {
    Scripted->NextPath = path;
    form.miOpenFile->trigger();
    QApplication::processEvents();
  }
  // The trailing slash matches the form in which FCurrentPath records a folder.
  QString Folder() const { return FDir.path() + QLatin1Char('/'); }

 private:
  QTemporaryDir FDir;
};

}  // namespace

// Page 2 at 150 dpi makes 400 x 300 points into 833 x 625 pixels. The question offers 200 dpi
// because no resolution is stored yet.
TEST_F(PdfWindowTest, OpeningAPdfAsksForThePageAndTakesItOver) {
  TMainForm& form = Start();
  Scripted->NextPdfPage = 2;
  Scripted->NextPdfResolution = 150;
  Open(form, Write("report.v2.pdf", ThreePages()));
  ASSERT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(";").toStdString();
  EXPECT_TRUE(Scripted->LastFilter.contains("PDF documents (*.pdf)|*.pdf"));
  EXPECT_EQ(Scripted->PdfQuestions, QStringList({"report.v2.pdf: 3 pages, 200 dpi"}));
  ASSERT_TRUE(form.HasPicture());
  // The title is the file name up to its first dot, then " p" and the page number: "report.v2.pdf"
  // gives "report p2".
  EXPECT_EQ(form.Chart->Title(), "report p2");
  EXPECT_EQ(form.StatusBar->PanelText(0), " report.v2.pdf");
  EXPECT_EQ(form.StatusBar->PanelText(1), "833x625");
  EXPECT_EQ(form.FCurrentPath, Folder());
  EXPECT_EQ(form.FSourceDIB->BitsPerPixel(), 32);
  EXPECT_EQ(form.FWorkDIB->Width(), 833);
  // FColumnRows holds one entry per pixel column of the picture.
  EXPECT_EQ(form.FColumnRows.size(), 833u);
  // The second page's block, not the first's.
  EXPECT_EQ(SourceColourAt(form, kBlocks[1].center(), 150), kColours[1]);
  EXPECT_EQ(SourceColourAt(form, kBlocks[0].center(), 150), QColor(Qt::white));
  for (QToolButton* b : {form.btnStretch, form.btnAxisSet, form.btnDigital, form.btnClear})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  // Nothing has been traced yet, so there is no data to save.
  EXPECT_FALSE(form.btnSaveData->isEnabled());
}

TEST_F(PdfWindowTest, TheResolutionIsKeptOnceAPdfWasOpened) {
  const QString pdf = Write("chart.pdf", pdfs::Written({pdfs::DrawSineChart}));
  const auto stored = [this]() -> QString {
    return TProfileFile(UserSettingsPath()).ReadString("Options", "PdfResolution", "(none)");
  };

  // Without a PDF opened, the settings file has no such key.
  TMainForm* form = &StartWithPicture();
  Close();
  EXPECT_FALSE(ReadFile(UserSettingsPath()).contains("PdfResolution"));
  // Nor when the question was cancelled.
  form = &Start();
  Scripted->CancelPdf = true;
  Open(*form, pdf);
  EXPECT_EQ(Scripted->PdfQuestions, QStringList({"chart.pdf: 1 pages, 200 dpi"}));
  EXPECT_FALSE(form->HasPicture());
  Close();
  EXPECT_FALSE(ReadFile(UserSettingsPath()).contains("PdfResolution"));

  // The resolution chosen is offered next, in this run and the next one.
  form = &Start();
  Scripted->CancelPdf = false;
  Scripted->NextPdfResolution = 300;
  Open(*form, pdf);
  EXPECT_EQ(form->StatusBar->PanelText(1), "1667x1250");
  Scripted->NextPdfResolution = 72;
  Open(*form, pdf);
  EXPECT_EQ(form->StatusBar->PanelText(1), "400x300");
  Close();
  EXPECT_EQ(stored(), "72");
  form = &Start();
  Scripted->NextPdfResolution.reset();
  Open(*form, pdf);
  EXPECT_EQ(form->StatusBar->PanelText(1), "400x300");
  Close();
  EXPECT_EQ(Scripted->PdfQuestions,
            QStringList({"chart.pdf: 1 pages, 200 dpi", "chart.pdf: 1 pages, 200 dpi",
                         "chart.pdf: 1 pages, 300 dpi", "chart.pdf: 1 pages, 72 dpi"}));

  // A stored value the question cannot offer is brought within its limits.
  struct Case {
    const char* text;
    int offered;
  };
  // A stored value above 1200 offers 1200, one below 36 offers 36, and unreadable text falls back
  // to 200. The question is cancelled, so the text stays stored as written.
  for (const Case c : {Case{"5000", 1200}, Case{"-3", 36}, Case{"fine", 200}}) {
    TProfileFile(UserSettingsPath()).WriteString("Options", "PdfResolution", c.text);
    Scripted->PdfQuestions.clear();
    Scripted->CancelPdf = true;
    Open(Start(), pdf);
    EXPECT_EQ(Scripted->PdfQuestions,
              QStringList({QStringLiteral("chart.pdf: 1 pages, %1 dpi").arg(c.offered)}))
        << c.text;
    Close();
    EXPECT_EQ(stored(), c.text) << "kept as it was: no PDF was opened";
  }
}

// After a good open at 100 dpi, each failed or cancelled open must leave the picture, folder,
// title and recent-file list exactly as they were.
TEST_F(PdfWindowTest, ADamagedEncryptedOrTooLargePdfChangesNothing) {
  TMainForm& form = Start();
  Scripted->NextPdfResolution = 100;
  Open(form, Write("first.pdf", ThreePages()));
  ASSERT_TRUE(form.HasPicture());
  // The pointer is kept to check that the same DIB object stays in place, not merely an equal one.
  const TFastDIB* before = form.FSourceDIB.get();
  const QString folder = form.FCurrentPath;
  const QStringList recent = ReadRecentPictures(*form.FIni);
  ASSERT_EQ(recent.size(), 1);
  const QByteArray three = ThreePages();

  // A second folder makes a wrongly taken-over path show up as a changed FCurrentPath.
  QTemporaryDir other;
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    const QString path = other.path() + "/" + name;
    WriteFile(path, bytes);
    return path;
  };
  QFile encrypted(QStringLiteral(VANTREL_FIXTURES_DIR "/pdf/encrypted.pdf"));
  ASSERT_TRUE(encrypted.open(QIODevice::ReadOnly));
  struct Case {
    const char* name;
    QString path;
    std::optional<int> dotsPerInch;  // the answer to the question, when it is asked
    QString message;                 // empty: cancelled without a message
  };
  const Case cases[] = {
      {"encrypted",
       write("secret.pdf", encrypted.readAll()),
       {},
       "PDF document is encrypted: it cannot be opened without its password"},
      {"damaged",
       write("half.pdf", three.left(three.size() / 2)),
       {},
       "PDF document is not valid (damaged or incomplete)"},
      {"not a PDF",
       write("notes.pdf", "just some notes"),
       {},
       "PDF document is not valid (not a PDF file)"},
      {"too large", write("poster.pdf", pdfs::HandWritten({{"0 0 14400 14400", 0, "0 0 m S"}})),
       200,
       "PDF page 1 is too large at 200 dots per inch (40000 x 40000 pixels; at most 32767 a side "
       "and 128 megapixels are supported). Choose 57 dots per inch or less."},
      {"question cancelled", write("skipped.pdf", three), {}, {}},
  };
  for (const auto& c : cases) {
    Scripted->Exceptions.clear();
    Scripted->PdfQuestions.clear();
    // With no answer given, the question is cancelled. Encrypted, damaged and non-PDF files are
    // refused before the question is asked. A too-large page is refused only after its resolution
    // is chosen.
    Scripted->CancelPdf = !c.dotsPerInch;
    Scripted->NextPdfResolution = c.dotsPerInch;
    Open(form, c.path);
    EXPECT_EQ(Scripted->Exceptions, c.message.isEmpty() ? QStringList() : QStringList({c.message}))
        << c.name;
    const bool asked = c.dotsPerInch || c.message.isEmpty();
    EXPECT_EQ(Scripted->PdfQuestions.size(), asked ? 1 : 0) << c.name;
    EXPECT_EQ(form.FSourceDIB.get(), before) << c.name;
    EXPECT_EQ(form.FCurrentPath, folder) << c.name;
    EXPECT_EQ(form.Chart->Title(), "first p1") << c.name;
    EXPECT_EQ(ReadRecentPictures(*form.FIni), recent) << c.name;
  }
  Close();
  // The 200 dpi chosen for the too-large page is not kept; 100 from the good open stays.
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "PdfResolution", ""), "100")
      << "a resolution that failed is not kept";
}

TEST_F(PdfWindowTest, ALongDrawingCanBeCancelled) {
  TMainForm& form = Start();
  // Hours of drawing from a few kilobytes.
  const QString bomb = Write("forms.pdf", pdfs::NestedForms(4, 30));
  bool windowTookInput = true, cancelled = false, closed = true;
  // The timer can fire only because the event loop runs while the page is drawn. It checks that
  // the window is disabled and refuses to close, then cancels the progress window.
  QTimer::singleShot(300, [&] {
    windowTookInput = form.isEnabled();
    closed = form.close();  // as the window manager's close box asks
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
        progress->cancel();
        cancelled = true;
      }
  });
  QElapsedTimer clock;
  clock.start();
  Open(form, bomb);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(cancelled) << "no progress window to cancel";
  EXPECT_FALSE(windowTookInput) << "the window took input while the page was drawn";
  EXPECT_FALSE(closed) << "the window closed while the page was drawn";
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isEnabled());
  EXPECT_TRUE(Scripted->Exceptions.isEmpty()) << Scripted->Exceptions.join(";").toStdString();
  EXPECT_FALSE(form.HasPicture());
  // The folder is not taken over when the drawing is cancelled.
  EXPECT_NE(form.FCurrentPath, Folder());
}

TEST_F(PdfWindowTest, AChartPageIsTracedAndSaved) {
  TMainForm& form = Start();
  form.resize(900, 700);
  QApplication::processEvents();
  Open(form, Write("sine.pdf", pdfs::Written({pdfs::DrawSineChart})));
  ASSERT_TRUE(form.HasPicture());
  EXPECT_EQ(form.Chart->Title(), "sine p1");
  ASSERT_EQ(form.StatusBar->PanelText(1), "1111x833");

  // The picture's edges in chart values: 1111 x 833 pixels at 200 dpi are 399.96 x 299.88
  // points.
  form.spXMin->SetValue(pdfs::ChartX(0));
  form.spXMax->SetValue(pdfs::ChartX(1111 * 72 / 200.0));
  form.spYMin->SetValue(pdfs::ChartY(833 * 72 / 200.0));
  form.spYMax->SetValue(pdfs::ChartY(0));
  QTest::keyClick(&form, Qt::Key_F6);  // By Color
  QPalette palette = form.ColorPanel1->palette();
  // The colour panel gets the curve's own blue for By Color tracing.
  palette.setColor(QPalette::Window, QColor(0x10, 0x40, 0xC0));
  form.ColorPanel1->setPalette(palette);
  form.btnDigital->click();

  TPointSeries& series = form.Chart->srData;
  ASSERT_GT(series.Count(), 1000u);
  int checked = 0;
  for (size_t i = 0; i < series.Count(); ++i) {
    const double x = series[i].X;
    // Points near the ends of the curve are skipped.
    if (x < 0.2 || x > 9.8) continue;
    EXPECT_NEAR(series[i].Y, std::sin(x), 0.01) << "x = " << x;
    ++checked;
  }
  EXPECT_GT(checked, 700);

  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/sine.dat";
  QTest::keyClick(&form, Qt::Key_F2);
  // The title, "sine p1", is offered as the data file's name.
  EXPECT_EQ(Scripted->LastFileName, "sine p1") << "the title names the data file";
  const QList<QByteArray> lines = ReadFile(dir.path() + "/sine.dat").split('\n');
  // Splitting on newlines yields one more piece than there are points.
  EXPECT_EQ(lines.size(), static_cast<qsizetype>(series.Count()) + 1);
}
