// The preferences dialog: its 17 keys, its closing, and what the main window does after it.
#include <QTest>

#include "app/OptionsForm.h"
#include "app/WindowFixture.h"
#include "base/ProfileFile.h"
#include "plot/Chart.h"

// Starts with no settings file, so every control shows the value it has before any key is read.
// The checks cover both tab titles, the three check boxes, the five spin edits with their bounds,
// and the colour and text choices.
TEST_F(WindowTest, PreferencesDefaultsWithoutSettings) {
  const TOptionsForm& o = *Start().OptionsForm;
  EXPECT_EQ(o.windowTitle(), "Options");
  EXPECT_EQ(o.PageControl->tabText(0), "General");
  EXPECT_EQ(o.PageControl->tabText(1), ".dat file format");
  EXPECT_FALSE(o.chboxScaling->isChecked());
  EXPECT_TRUE(o.chboxRotate->isChecked());
  EXPECT_FALSE(o.chboxSort->isChecked());
  EXPECT_EQ(o.spLineSens->Value(), 50);
  EXPECT_EQ(o.spColorSens->Value(), 50);
  EXPECT_EQ(o.spLineWeight->Value(), 2);
  EXPECT_EQ(o.cboxLine->currentText(), "Blue");
  // cboxGrid and cboxPoint are compared by colour value through Selected(), the other boxes by the
  // text they show.
  EXPECT_EQ(o.cboxGrid->Selected(), clBlue);
  EXPECT_EQ(o.spSensitivity->Value(), 1);
  EXPECT_EQ(o.cboxPoint->Selected(), clBlue);
  EXPECT_EQ(o.cboxSelectPoint->currentText(), "Red");
  EXPECT_EQ(o.cbDecSep->currentText(), ".");
  EXPECT_EQ(o.spDigits->Value(), 8);
  EXPECT_EQ(o.cbExponenta->currentText(), "E");
  EXPECT_EQ(o.cbDelimiter->currentText(), "Tabulation");
  // The colour list holds twenty named colours. A stored colour outside them adds a twenty-first
  // "Custom" item, as CustomColourAppearsAsCustom shows.
  EXPECT_EQ(o.cboxLine->count(), 20);
  EXPECT_EQ(o.cboxLine->itemText(3), "Olive green");
  EXPECT_EQ(o.cboxLine->itemText(19), "Medium gray");
  // Each spin edit is checked for its lower bound, its upper bound and no decimals. The edit's
  // objectName is streamed with the check, so a failure names the field.
  struct Range {
    const TSpinEdit* edit;
    int min, max;
  };
  for (const Range& r :
       {Range{o.spLineSens, 0, 500}, Range{o.spColorSens, 0, 500}, Range{o.spLineWeight, 0, 10},
        Range{o.spSensitivity, 0, 50}, Range{o.spDigits, 1, 18}}) {
    EXPECT_EQ(r.edit->MinValue(), r.min) << r.edit->objectName().toStdString();
    EXPECT_EQ(r.edit->MaxValue(), r.max) << r.edit->objectName().toStdString();
    EXPECT_EQ(r.edit->Decimals(), 0);
  }
}

// Cancel still applies and saves what was changed. The test adds one point, changes the line
// colour, the grid colour and the line weight, then presses Cancel.
TEST_F(WindowTest, CancelKeepsAndStoresChanges) {
  TMainForm& form = Start();
  form.Chart->srData.Add(1, 2, "1", clBlue);
  RunPreferences(
      form, *Scripted,
      [](TOptionsForm& o) {
        o.cboxLine->SetSelected(clRed);
        o.cboxGrid->SetSelected(clGreen);
        o.spLineWeight->SetValue(4);
      },
      "btnCancel");
  // Both the series colour and the colour of the point added before the dialog follow the chosen
  // line colour, so the change reaches points that already exist.
  EXPECT_EQ(form.Chart->srData.SeriesColor, clRed);
  EXPECT_EQ(form.Chart->srData[0].Color, clRed);
  EXPECT_EQ(form.Chart->srData.LineWidth, 4);
  // The one grid colour setting drives both the left and the bottom axis.
  EXPECT_EQ(form.Chart->LeftAxis.GridColor, clGreen);
  EXPECT_EQ(form.Chart->BottomAxis.GridColor, clGreen);
  // The file stores a colour by its name ("clRed") and the weight as decimal text.
  const TProfileFile ini(UserSettingsPath());
  EXPECT_EQ(ini.ReadString("Options", "LineColor", ""), "clRed");
  EXPECT_EQ(ini.ReadString("Options", "GridColor", ""), "clGreen");
  EXPECT_EQ(ini.ReadString("Options", "LineWeight", ""), "4");
}

// Runs the dialog three times, closing it by OK, by Cancel and by the window's close. Each round
// sets Sensitivity to round*3 (3, 6, 9), so a value left from the round before cannot pass.
TEST_F(WindowTest, EveryClosingWritesTheOptions) {
  TMainForm& form = Start();
  int round = 0;
  for (const char* way : {"btnOk", "btnCancel", "close"}) {
    ++round;
    RunPreferences(
        form, *Scripted, [&](TOptionsForm& o) { o.spSensitivity->SetValue(round * 3); }, way);
    EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadInteger("Options", "Sensitivity", 0), round * 3)
        << way;
    EXPECT_FALSE(form.OptionsForm->isVisible()) << way;
  }
}

TEST_F(WindowTest, OtherSeparatorsAndCustomTexts) {
  TMainForm& form = Start();
  RunPreferences(
      form, *Scripted,
      [](TOptionsForm& o) {
        o.cbDelimiter->setCurrentIndex(2);
        o.edDelimiter->clear();
        o.cbExponenta->setCurrentIndex(2);
        o.edExponenta->setText("*10^");
        o.cbDecSep->setCurrentIndex(1);
      },
      "btnOk");
  {
    const TProfileFile ini(UserSettingsPath());
    // List choices are stored by index, not by text: Delimiter=2, DecimalSeparator=1. The cleared
    // custom delimiter is written as an empty key, and the "missing" default tells that apart from
    // an absent key.
    EXPECT_EQ(ini.ReadString("Options", "Delimiter", ""), "2");
    EXPECT_EQ(ini.ReadString("Options", "CustDelimiter", "missing"), "");
    EXPECT_EQ(ini.ReadString("Options", "CustExponenta", ""), "*10^");
    EXPECT_EQ(ini.ReadString("Options", "DecimalSeparator", ""), "1");
  }
  // Another separator leaves the stored custom texts as they were.
  RunPreferences(
      *Form, *Scripted,
      [](TOptionsForm& o) {
        o.cbExponenta->setCurrentIndex(0);
        o.edExponenta->setText("changed");
      },
      "btnOk");
  // The file still holds the first run's "*10^", although the edit now shows "changed".
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "CustExponenta", ""), "*10^");

  // Restart builds a new window from the saved file, so the checks below show what a later run
  // sees.
  const TOptionsForm& o = *Restart().OptionsForm;
  EXPECT_EQ(o.cbDelimiter->currentText(), "Other");
  EXPECT_EQ(o.edDelimiter->text(), "");
  EXPECT_EQ(o.cbExponenta->currentText(), "E");
  // The stored CustExponenta "*10^" is not loaded into the edit, because the stored exponent
  // choice is index 0, shown as "E".
  EXPECT_EQ(o.edExponenta->text(), "") << "read only while Other is stored";
  EXPECT_EQ(o.cbDecSep->currentText(), ",");
}

// LineColor cannot be parsed and sits between readable keys. This shows one bad key is reported
// and skipped while the keys before and after it are still read.
TEST_F(WindowTest, UnparsableColourLeavesTheRestOfTheReading) {
  WriteFile(
      UserSettingsPath(),
      "[Options]\nRotate=0\nLineWeight=5\nLineColor=notacolour\nSensitivity=9\nPrecision=3\n");
  const TOptionsForm& o = *Start().OptionsForm;
  // Exactly one exception is reported, and its text holds both the key name and the bad value in
  // quotes.
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(Scripted->Exceptions.first().contains("LineColor")) << "names the key";
  EXPECT_TRUE(Scripted->Exceptions.first().contains("'notacolour'"));
  EXPECT_FALSE(o.chboxRotate->isChecked());
  EXPECT_EQ(o.spLineWeight->Value(), 5);
  EXPECT_EQ(o.cboxLine->Selected(), clBlue) << "design value";
  EXPECT_EQ(o.spSensitivity->Value(), 9) << "read after the bad key";
  EXPECT_EQ(o.spDigits->Value(), 3);
  // Closing the dialog writes its keys, but not the design colour over the stored text.
  RunPreferences(
      *Form, *Scripted, [](TOptionsForm&) {}, "btnOk");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "LineColor", ""), "notacolour");
  RunPreferences(
      *Form, *Scripted, [](TOptionsForm& f) { f.cboxLine->SetSelected(clRed); }, "btnOk");
  EXPECT_EQ(TProfileFile(UserSettingsPath()).ReadString("Options", "LineColor", ""), "clRed")
      << "a colour the user chose is written";
}

// $000080FF is none of the twenty listed colours, so the box appends a "Custom" item holding that
// exact value and the count goes from 20 to 21.
TEST_F(WindowTest, CustomColourAppearsAsCustom) {
  WriteFile(UserSettingsPath(), "[Options]\nPointColor=$000080FF\n");
  const TOptionsForm& o = *Start().OptionsForm;
  EXPECT_EQ(o.cboxPoint->currentText(), "Custom");
  EXPECT_EQ(o.cboxPoint->Selected(), 0x000080FF);
  EXPECT_EQ(o.cboxPoint->count(), 21);
}

// While the box is unchecked (the default), points added as 3 then 1 land sorted as 1,3. Checking
// chboxSort stops sorting, so 2 is appended at the end. Unchecking it sorts the whole series again
// when the style is applied.
TEST_F(WindowTest, NotSortedByXGovernsLaterPoints) {
  TMainForm& form = Start();
  TPointSeries& series = form.Chart->srData;
  series.Add(3, 0, "3", clBlue);
  series.Add(1, 0, "1", clBlue);
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSort->setChecked(true); }, "btnOk");
  EXPECT_EQ(series[0].X, 1);
  EXPECT_EQ(series[1].X, 3);
  series.Add(2, 0, "2", clBlue);
  EXPECT_EQ(series[2].X, 2) << "appended while unsorted";
  RunPreferences(
      form, *Scripted, [](TOptionsForm& o) { o.chboxSort->setChecked(false); }, "btnOk");
  EXPECT_EQ(series[1].X, 2) << "sorted again when the style is applied";
  EXPECT_EQ(series[2].X, 3);
}

// A stored Sort=1 stands for the checked box, so the series starts not sorted by X.
TEST_F(WindowTest, StoredNotSortedStartsUnsorted) {
  WriteFile(UserSettingsPath(), "[Options]\nSort=1\n");
  EXPECT_FALSE(Start().Chart->srData.SortedByX());
}

// Four points with X 1, 2, 2, 3; MetodBox is set to index 2 and FSelectedIndex to 1. After OK,
// each point sharing the selected point's X takes the selected-point colour, and the rest take the
// point colour.
TEST_F(WindowTest, HandMethodColoursTheSelectedX) {
  TMainForm& form = Start();
  TPointSeries& series = form.Chart->srData;
  for (double x : {1.0, 2.0, 2.0, 3.0}) series.Add(x, x, "", clBlue);
  form.MetodBox->setCurrentIndex(2);
  form.FSelectedIndex = 1;
  RunPreferences(
      form, *Scripted,
      [](TOptionsForm& o) {
        o.cboxPoint->SetSelected(clGreen);
        o.cboxSelectPoint->SetSelected(clRed);
      },
      "btnOk");
  // Indices 1 and 2 both have X=2, the X of the selected point, so both are expected red.
  const TColor want[] = {clGreen, clRed, clRed, clGreen};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(series[i].Color, want[i]) << i;
}
