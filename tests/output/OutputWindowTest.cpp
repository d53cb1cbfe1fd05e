// Hand editing, the table, Remove All Data, Save Data and Copy through the real window.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "../app/WindowFixture.h"
#include "app/OptionsForm.h"
#include "plot/Chart.h"

namespace {
class HandTest : public WindowTest {
 protected:
  TMainForm& StartManual() {
    TMainForm& form = StartWithPicture();
    form.MetodBox->setCurrentIndex(2);
    form.MetodBoxChange();
    return form;
  }
  void Click(TMainForm& form, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form.Chart, button, {}, QPoint(x, y));
  }
};
}  // namespace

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
  EXPECT_EQ(form.FSelectedIndex, 0);
  EXPECT_EQ(form.Chart->srData[0].Color, form.OptionsForm->cboxSelectPoint->Selected());
  Click(form, a.L + 120, a.T + 150);
  EXPECT_EQ(form.FSelectedIndex, -1);
  EXPECT_EQ(form.Grid->item(0, 2)->text(), FormatGeneral(form.Chart->srData[0].Y, 8, 4));
  Click(form, a.L + 120, a.T + 150, Qt::RightButton);
  Click(form, a.L + 120, a.T + 150, Qt::RightButton);
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
  EXPECT_EQ(form.Grid->rowCount(), 1);
}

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
  EXPECT_NE(form.Chart->srData[0].Y, oldY);
  EXPECT_EQ(form.Grid->item(0, 1)->text(), "anything") << "X cells change only their text";
}

TEST_F(HandTest, RemoveAllDataAsksFirst) {
  TMainForm& form = StartManual();
  const TPlotArea a = form.Chart->PlotArea();
  Click(form, a.L + 150, a.T + 150);
  Scripted->Answers = {false};
  form.btnClearSeies->click();
  EXPECT_EQ(Scripted->Questions, QStringList({"Remove All Data?"}));
  EXPECT_EQ(form.Chart->srData.Count(), 1u);
  Scripted->Answers = {true};
  form.miClearSeies->trigger();
  EXPECT_TRUE(form.Chart->srData.IsEmpty());
  EXPECT_EQ(form.Grid->rowCount(), 5) << "five empty rows under the header";
  EXPECT_FALSE(form.btnSaveData->isEnabled());
  EXPECT_FALSE(form.btnCopy->isEnabled());
  EXPECT_FALSE(form.btnClearSeies->isEnabled());
  EXPECT_TRUE(form.Grid->isEnabled());
}

TEST_F(HandTest, SaveDataAndCopyWriteThePoints) {
  TMainForm& form = StartManual();
  form.Chart->srData.Add(0.5, -2, "", clBlue);
  form.Chart->srData.Add(1, 0.00001, "", clBlue);
  form.EnableDataCommands(true);
  QTemporaryDir dir;
  Scripted->NextPath = dir.path() + "/out.dat";
  form.btnSaveData->click();
  EXPECT_EQ(Scripted->LastFileName, "Picture from clipboard");
  EXPECT_EQ(ReadFile(dir.path() + "/out.dat"), QByteArray("0.5\t-2\r\n1\t1E-0005\r\n"));
  Scripted->NextPath = dir.path() + "/out.csv";
  form.miSaveData->trigger();
  EXPECT_EQ(ReadFile(dir.path() + "/out.csv"), QByteArray("0.5,-2\r\n1,1E-0005\r\n"));
  Scripted->NextPath = dir.path() + "/missing/out.dat";
  form.btnSaveData->click();
  ASSERT_EQ(Scripted->Exceptions.size(), 1);
  EXPECT_TRUE(form.isVisible()) << "a failed write leaves the program working";
  form.btnCopy->click();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("0.5\t-2"));
}
