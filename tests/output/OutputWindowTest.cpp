// Hand editing, the table, Remove All Data, Save Data and Copy through the real window.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "../app/WindowFixture.h"
#include "app/OptionsForm.h"
#include "plot/Chart.h"

namespace {
// Fixture for the hand-editing tests. Each test starts from a pasted picture, and the points are
// then added, moved, selected and deleted by mouse clicks on the chart widget.
class HandTest : public WindowTest {
 protected:
  // Selects the third entry of the method box and runs its change handler directly. After that,
  // left clicks on the chart add points, which every test below depends on.
  TMainForm& StartManual() {
    TMainForm& form = StartWithPicture();
    form.MetodBox->setCurrentIndex(2);
    form.MetodBoxChange();
    return form;
  }
  // Coordinates are in chart-widget pixels. Callers add them to the plot area's L and T so that
  // each click lands inside the plotting rectangle.
  void Click(TMainForm& form, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form.Chart, button, {}, QPoint(x, y));
  }
};
}  // namespace

// Two left clicks add two points. The second click has the smaller X, so the series puts it first.
// Row numbers start at 1, and the X and Y cells show FormatGeneral with 8 and 4.
TEST_F(HandTest, ManualPointsFillTheTableAndEnableTheCommands) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  EXPECT_FALSE(form.btnSaveData->isEnabled());
  Click(form, a.L + 200, a.T + 100);
  Click(form, a.L + 100, a.T + 200);  // inserted before the first by the X order
  ASSERT_EQ(form.Chart->srData.Count(), 2u);
  EXPECT_TRUE(form.btnSaveData->isEnabled());
  EXPECT_TRUE(form.btnCopy->isEnabled());
  EXPECT_TRUE(form.Grid->isEnabled());
  EXPECT_EQ(form.Grid->rowCount(), 2);
  EXPECT_EQ(form.Grid->item(0, 0)->text(), "1");
  EXPECT_LT(form.Chart->srData[0].X, form.Chart->srData[1].X);
  EXPECT_EQ(form.Grid->item(0, 1)->text(), FormatGeneral(form.Chart->srData[0].X, 8, 4));

  // Right click selects, left click elsewhere moves it, right twice deletes.
  Click(form, a.L + 100, a.T + 200, Qt::RightButton);
  // The right click lands on the point added second, which sits at index 0 after ordering by X.
  EXPECT_EQ(form.FSelectedIndex, 0);
  EXPECT_EQ(form.Chart->srData[0].Color, form.OptionsForm->cboxSelectPoint->Selected());
  // With a point selected, a left click elsewhere moves that point rather than adding one. It also
  // clears the selection back to -1 and rewrites the row's Y cell.
  Click(form, a.L + 120, a.T + 150);
  EXPECT_EQ(form.FSelectedIndex, -1);
  EXPECT_EQ(form.Grid->item(0, 2)->text(), FormatGeneral(form.Chart->srData[0].Y, 8, 4));
  // The first right click selects the moved point at its new place. The second right click on the
  // selected point deletes it, which leaves one point and one row.
  Click(form, a.L + 120, a.T + 150, Qt::RightButton);
  Click(form, a.L + 120, a.T + 150, Qt::RightButton);
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
  EXPECT_EQ(form.Grid->rowCount(), 1);
}

// Column 2 edits set the point's Y. Text that is not a number is undone by putting back the last
// good text. Column 1 edits keep whatever text is typed.
TEST_F(HandTest, TypingAYValueMovesThePointAndNonNumbersAreUndone) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  Click(form, a.L + 150, a.T + 150);
  const double oldY = form.Chart->srData[0].Y;
  form.GridSetEditText(0, 2, "2.5");
  EXPECT_EQ(form.Chart->srData[0].Y, 2.5);
  form.GridSetEditText(0, 2, "2.5x");
  EXPECT_EQ(form.Chart->srData[0].Y, 2.5);
  EXPECT_EQ(form.Grid->item(0, 2)->text(), "2.5");
  form.GridSetEditText(0, 1, "anything");
  // oldY was taken before the 2.5 edit, so this shows that the X-column edit did not put the point
  // back.
  EXPECT_NE(form.Chart->srData[0].Y, oldY);
  EXPECT_EQ(form.Grid->item(0, 1)->text(), "anything") << "X cells change only their text";
}

// Scripted->Answers supplies the replies to the confirmation question. The button and the menu
// item share the same action.
TEST_F(HandTest, RemoveAllDataAsksFirst) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  Click(form, a.L + 150, a.T + 150);
  // Answering no keeps the single point.
  Scripted->Answers = {false};
  form.btnClearSeies->click();
  EXPECT_EQ(Scripted->Questions, QStringList({"Remove All Data?"}));
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
  Scripted->Answers = {true};
  form.miClearSeies->trigger();
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  // After clearing, the table keeps blank rows and stays enabled, while the three data commands
  // are disabled.
  EXPECT_EQ(form.Grid->rowCount(), 5) << "five empty rows under the header";
  EXPECT_FALSE(form.btnSaveData->isEnabled());
  EXPECT_FALSE(form.btnCopy->isEnabled());
  EXPECT_FALSE(form.btnClearSeies->isEnabled());
  EXPECT_TRUE(form.Grid->isEnabled());
}

// Points are added straight to the series here, bypassing the clicks, so EnableDataCommands is
// called by hand to turn on Save Data and Copy.
TEST_F(HandTest, SaveDataAndCopyWriteThePoints) {
  TMainForm& form = StartManual();
  form.Chart->srData.Add(0.5, -2, "", clBlue);
  form.Chart->srData.Add(1, 0.00001, "", clBlue);
  form.EnableDataCommands(true);
  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/out.dat";
  form.btnSaveData->click();
  // The suggested file name comes from where the picture came from.
  EXPECT_EQ(Scripted->LastFileName, "Picture from clipboard");
  // The .dat file gets tab-separated columns with CRLF line ends. 0.00001 is written with a
  // four-digit exponent, as 1E-0005.
  EXPECT_EQ(ReadFile(dir.path() + "/out.dat"), QByteArray("0.5\t-2\r\n1\t1E-0005\r\n"));
  Scripted->NextPath = dir.path() + "/out.csv";
  form.miSaveData->trigger();
  // The same points saved with a .csv name are separated by commas instead.
  EXPECT_EQ(ReadFile(dir.path() + "/out.csv"), QByteArray("0.5,-2\r\n1,1E-0005\r\n"));
  // The directory does not exist, so the write fails. The failure ends up as one entry in
  // Scripted->Exceptions instead of closing the window.
  Scripted->NextPath = dir.path() + "/missing/out.dat";
  form.btnSaveData->click();
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(form.isVisible()) << "a failed write leaves the program working";
  form.btnCopy->click();
  // Copy puts the same tab-separated text on the clipboard.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("0.5\t-2"));
}

// Checking chboxSort through the preferences dialog makes new points append in click order.
// Unchecking it again re-sorts the existing series by X.
TEST_F(HandTest, ReSortingKeepsTheTableAndTheSelectionOnTheSamePoint) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSort->setChecked(true); }, "btnOk");
  // The clicks go to X offsets 200, 100 and 300, each with half its X offset as the Y offset, so
  // the series holds them unsorted.
  for (const int x : {200, 100, 300}) Click(form, a.L + x, a.T + x / 2);
  TPointSeries& series = form.Chart->srData;
  ASSERT_EQ(series.Count(), 3u);
  ASSERT_GT(series[0].X, series[1].X) << "appended in click order";
  // The offsets (100, 50) are those of the second click, which is index 1 before re-sorting.
  Click(form, a.L + 100, a.T + 50, Qt::RightButton);  // selects the point clicked second
  ASSERT_EQ(form.FSelectedIndex, 1);
  const double selectedX = series[1].X;

  // Sorting again: the series, the table and the selection move together.
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSort->setChecked(false); }, "btnOk");
  // After re-sorting, the point with the smallest X, which is the selected one, is first. The
  // selection index follows it from 1 to 0, and every table row is rewritten in the new order.
  ASSERT_LT(series[0].X, series[1].X);
  ASSERT_EQ(form.FSelectedIndex, 0);
  EXPECT_EQ(series[0].X, selectedX);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(form.Grid->item(r, 1)->text(), FormatGeneral(series[static_cast<size_t>(r)].X, 8, 4))
        << "row " << r;
  EXPECT_EQ(form.Grid->currentRow(), 0) << "the selected point's row";
  // The next edit and the next move act on the point the row and the highlight show.
  form.GridSetEditText(0, 2, "7");
  EXPECT_EQ(series[0].Y, 7);
  EXPECT_EQ(series[0].X, selectedX);
}

// Text is typed into the table's real QLineEdit editor, and Tab closes it. Each case starts from
// the Y left by the previous one.
TEST_F(HandTest, TheCellEditorTakesSignsExponentsAndALeadingSeparator) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  Click(form, a.L + 150, a.T + 150);
  struct Case {
    const char* typed;
    double want;
    const char* shown;  // the cell once the editor closes
  };
  // A lone "-" is unfinished. When the editor closes, the cell is put back to the current Y, which
  // is 0.5 after the ".5" case. A finished number stays exactly as typed, for example "1e-3".
  const Case cases[] = {
      {"-2", -2, "-2"}, {"1e-3", 0.001, "1e-3"}, {".5", 0.5, ".5"}, {"-", 0.5, "0.5"}};
  for (const Case& c : cases) {
    form.Grid->setCurrentCell(0, 2);
    form.Grid->editItem(form.Grid->item(0, 2));
    auto* editor = form.Grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << c.typed;
    editor->clear();
    QTest::keyClicks(editor, c.typed);
    QTest::keyClick(editor, Qt::Key_Tab);  // closes the editor
    // Runs the event queue so the commit that follows the editor closing has happened before the
    // checks.
    QApplication::processEvents();
    EXPECT_EQ(form.Chart->srData[0].Y, c.want) << c.typed;
    EXPECT_EQ(form.Grid->item(0, 2)->text(), c.shown) << c.typed;
    EXPECT_TRUE(Scripted->Exceptions.isEmpty()) << c.typed;
  }
}

// The second press of a quick pair reaches the chart as a double-click event. The test checks that
// such a press acts like a normal one.
TEST_F(HandTest, EveryQuickPressCounts) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  // Two presses 100 ms apart make a double click: both add a point.
  const auto doubleClick = [&](QPoint first, QPoint second, Qt::MouseButton button) {
    QTest::mouseClick(form.Chart, button, {}, first);
    const QPointF local(second);
    QMouseEvent press(QEvent::MouseButtonDblClick, local, form.Chart->mapToGlobal(local), button,
                      button, Qt::NoModifier);
    QApplication::sendEvent(form.Chart, &press);
    QTest::mouseRelease(form.Chart, button, {}, second);
  };
  doubleClick(QPoint(a.L + 100, a.T + 100), QPoint(a.L + 160, a.T + 120), Qt::LeftButton);
  ASSERT_EQ(form.Chart->srData.Count(), 2u);
  // A quick second right click on the selected point deletes it.
  doubleClick(QPoint(a.L + 100, a.T + 100), QPoint(a.L + 100, a.T + 100), Qt::RightButton);
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
}

// btnRegSet starts a region drag. The press and release draw the region and must not add a point
// at the press position.
TEST_F(HandTest, ARegionDragOnlyDrawsTheRegion) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  form.btnRegSet->click();
  QTest::mousePress(form.Chart, Qt::LeftButton, {}, QPoint(a.L + 20, a.T + 20));
  QTest::mouseRelease(form.Chart, Qt::LeftButton, {}, QPoint(a.L + 120, a.T + 90));
  EXPECT_TRUE(form.Chart->srData.IsEmpty()) << "no stray point at the press";
  // The drag ends with chRegion checked, and the next plain click adds a point again.
  EXPECT_TRUE(form.chRegion->isChecked());
  Click(form, a.L + 50, a.T + 50);
  EXPECT_EQ(form.Chart->srData.Count(), 1u) << "clicks add points again afterwards";
}

TEST_F(HandTest, TheSaveDialogKeepsItsLastFilter) {
  TMainForm& form = StartManual();
  form.Chart->srData.Add(1, 2, "", clBlue);
  // Brings the data commands in line with the new point count, so that Save Data is enabled.
  form.FollowPointCount();
  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/a.csv";
  // NextSaveFilter stands for the filter the user picks. OfferedSaveFilter records the filter the
  // dialog opened with.
  Scripted->NextSaveFilter = QStringLiteral("CSV file(*.csv)");
  form.btnSaveData->click();
  EXPECT_EQ(Scripted->OfferedSaveFilter, "") << "the first save offers the first filter";
  Scripted->NextSaveFilter = QString();
  Scripted->NextPath = dir.path() + "/b.csv";
  form.btnSaveData->click();
  EXPECT_EQ(Scripted->OfferedSaveFilter, "CSV file(*.csv)") << "the next save opens with it";
}

// Each history step names itself in the Undo text. Selecting a point records nothing. Repeated
// edits of one cell, and repeated Shift+Left presses, each merge into a single step.
TEST_F(HandTest, EveryChangeToThePointsAndTheCalibrationCanBeUndoneAndRedone) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  TPointSeries& series = form.Chart->srData;
  EXPECT_FALSE(form.miUndo->isEnabled());
  EXPECT_EQ(form.miUndo->text(), "Undo");

  Click(form, a.L + 100, a.T + 100);
  Click(form, a.L + 200, a.T + 150);
  ASSERT_EQ(series.Count(), 2u);
  // Both clicks so far were additions, so the last recorded step is an Add Point.
  EXPECT_EQ(form.miUndo->text(), "Undo Add Point");
  Click(form, a.L + 200, a.T + 150, Qt::RightButton);  // select: nothing to undo
  Click(form, a.L + 220, a.T + 60);                    // move it
  EXPECT_EQ(form.miUndo->text(), "Undo Move Point");
  const double movedY = series[1].Y;
  // Three texts typed into row 0's Y cell, which belongs to the point with X offset 100, become
  // one Table Edit step.
  form.GridSetEditText(0, 2, "-");
  form.GridSetEditText(0, 2, "-4");
  form.GridSetEditText(0, 2, "-42");
  EXPECT_EQ(form.miUndo->text(), "Undo Table Edit");
  form.spXMax->Editor()->setText("20");
  EXPECT_EQ(form.miUndo->text(), "Undo Limit Change");
  // Taken after the limit change, so undoing the two range steps must bring the extent back to
  // this value.
  const TExtent calibrated = form.Extent();
  QTest::keyClick(&form, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&form, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(form.miUndo->text(), "Undo Shift Range");
  QTest::keyClick(&form, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(form.miUndo->text(), "Undo Scale Range");
  Scripted->Answers = {true};
  form.btnClearSeies->click();
  EXPECT_TRUE(series.IsEmpty());

  // Back, step by step.
  QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(series.Count(), 2u) << "Remove All Data undone";
  EXPECT_TRUE(form.btnSaveData->isEnabled());
  EXPECT_EQ(form.miRedo->text(), "Redo Remove All Data");
  form.miUndo->trigger();  // the Ctrl+Up
  form.miUndo->trigger();  // both Shift+Left presses at once
  EXPECT_EQ(form.Extent().XMin, calibrated.XMin);
  EXPECT_EQ(form.Extent().XMax, calibrated.XMax);
  form.miUndo->trigger();  // the typed maximum
  EXPECT_NE(form.Extent().XMax, calibrated.XMax);
  EXPECT_EQ(series[0].Y, -42);
  form.miUndo->trigger();  // the whole cell edit
  EXPECT_NE(series[0].Y, -42);
  EXPECT_EQ(form.Grid->item(0, 2)->text(), FormatGeneral(series[0].Y, 8, 4));
  EXPECT_EQ(series[1].Y, movedY);
  form.miUndo->trigger();  // the move
  EXPECT_NE(series[1].Y, movedY);
  form.miUndo->trigger();
  form.miUndo->trigger();
  EXPECT_TRUE(series.IsEmpty());
  EXPECT_FALSE(form.miUndo->isEnabled());

  // And forward again: nothing is lost.
  for (int i = 0; i < 8; ++i) QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+Y")));
  EXPECT_TRUE(series.IsEmpty()) << "all redone, down to Remove All Data";
  EXPECT_FALSE(form.miRedo->isEnabled());
  // Undoing Remove All Data once brings back the points with the moved Y and the typed -42.
  form.miUndo->trigger();
  EXPECT_EQ(series[1].Y, movedY);
  EXPECT_EQ(series[0].Y, -42);

  // A new picture starts a new history.
  PastePicture(form, 300, 200);
  EXPECT_FALSE(form.miUndo->isEnabled());
  EXPECT_FALSE(form.miRedo->isEnabled());
}
