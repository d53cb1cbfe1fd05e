// The point table, Remove All Data, saving the points to a data file and copying them.
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "app/Prompts.h"
#include "app/Strings.h"
#include "output/ClipboardText.h"
#include "output/PointTable.h"

namespace {
// Table rows as the table rules count them: the header is row 0, point i is on row i + 1.
int TableRow(int gridRow) {
  // Grid row 0 holds point 0 because Qt's header is not a row. So grid row 3 becomes table row 4,
  // which the PointTable functions map back to point 3 through row - 1.
  return gridRow + 1;
}

// Creates and installs an item where the grid has none yet, so text can be set on any cell within
// the row count. setItem gives the grid ownership of the new item.
QTableWidgetItem* CellItem(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  return item;
}
}  // namespace

// The cell editor reports every change of its text, keystrokes included.
class TGridEditDelegate : public QStyledItemDelegate {
 public:
  TGridEditDelegate(TMainForm* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    const int row = index.row(), column = index.column();
    // textEdited fires only for typing, not for setText, so the editor->setText below does not run
    // this handler again.
    QObject::connect(
        editor, &QLineEdit::textEdited, editor, [this, editor, row, column](const QString& text) {
          // Each keystroke goes to GridSetEditText, which may replace the item's text with a
          // repair.
          RunGuarded(FForm, [&] { FForm->GridSetEditText(row, column, text); });
          // A repaired cell shows the repair in the editor too.
          const QString shown =
              FForm->Grid->item(row, column) ? FForm->Grid->item(row, column)->text() : text;
          if (shown != text) editor->setText(shown);
        });
    return editor;
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The base class first copies the editor's text into the item, so GridCommitEditText reads the
    // final text; the commit may then put the point's Y back.
    QStyledItemDelegate::setModelData(editor, model, index);
    RunGuarded(FForm, [&] { FForm->GridCommitEditText(index.row(), index.column()); });
  }

 private:
  TMainForm* FForm;
};

// Enter in the table moves down a row, from the last back to the first.
class TGridKeyFilter : public QObject {
 public:
  TGridKeyFilter(TMainForm* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Every other event goes on to the grid. Returning true below consumes Enter, so the grid's
    // own Enter handling never runs.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    RunGuarded(FForm, [&] { FForm->GridKeyDown(key); });
    return true;
  }

 private:
  TMainForm* FForm;
};

void TMainForm::ConnectTableHandlers() {
  // The delegate and the filter are both parented to Grid, so Qt deletes them together with it.
  Grid->setItemDelegate(new TGridEditDelegate(this, Grid));
  Grid->installEventFilter(new TGridKeyFilter(this, Grid));
  // Qt lets the lambda take just the new row and column; the previous cell's arguments are
  // dropped.
  connect(Grid, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { RunGuarded(this, [&] { GridSelectCell(row, column); }); });
}

// Rebuilds every row from srData at the precision preference. setRowCount also removes rows beyond
// the point count, down to none for an empty series. Signals are blocked so that refilling does
// not send currentCellChanged into GridSelectCell.
void TMainForm::RefillTable() {
  const std::vector<TTableRow> rows = TableRows(Chart->srData, OptionsForm->spDigits->Value());
  const QSignalBlocker block(Grid);
  Grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    CellItem(Grid, r, 0)->setText(rows[static_cast<size_t>(r)].Number);
    CellItem(Grid, r, 1)->setText(rows[static_cast<size_t>(r)].X);
    CellItem(Grid, r, 2)->setText(rows[static_cast<size_t>(r)].Y);
  }
}

// Finds the row from the cell texts as shown (at table precision), not from srData. A cell that is
// not a number makes NearestTableRow throw EConvertError.
void TMainForm::SelectGridRow(long double x, long double y) {
  if (Grid->rowCount() == 0) return;
  QStringList xTexts, yTexts;
  for (int r = 0; r < Grid->rowCount(); ++r) {
    xTexts << (Grid->item(r, 1) ? Grid->item(r, 1)->text() : QString());
    yTexts << (Grid->item(r, 2) ? Grid->item(r, 2)->text() : QString());
  }
  // Data rows count from 1 there; the grid's rows from 0.
  const int row = NearestTableRow(xTexts, yTexts, x, y) - 1;
  // NearestTableRow's -1 for no rows becomes -2 here, which this check catches.
  if (row < 0) return;
  // Blocked so that moving the current cell does not run GridSelectCell and select a point again
  // from its texts.
  const QSignalBlocker block(Grid);
  Grid->setCurrentCell(row, 1);
  // Clears any earlier selection, then selects only the row's X and Y cells, leaving the number
  // column out.
  Grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, Grid->rowCount() - 1, 2), false);
  Grid->setRangeSelected(QTableWidgetSelectionRange(row, 1, row, 2), true);
  Grid->scrollToItem(Grid->item(row, 1));
}

// Only the hand methods select points from the table. The row's X and Y texts, not its position,
// choose the point: SelectTableRow picks the series point nearest those values.
void TMainForm::GridSelectCell(int row, int) {
  if (!IsHandMethod()) return;
  const QString x = Grid->item(row, 1) ? Grid->item(row, 1)->text() : QString();
  const QString y = Grid->item(row, 2) ? Grid->item(row, 2)->text() : QString();
  if (x.isEmpty() && y.isEmpty()) return;  // an empty row (after Remove All Data) shows no point
  const TPointColors colors{OptionsForm->cboxPoint->Selected(),
                            OptionsForm->cboxSelectPoint->Selected()};
  // rowCount + 1 counts the header, so SelectTableRow accepts table rows 1..rowCount, which covers
  // every grid row.
  SelectTableRow(Chart->srData, FSelectedIndex, TableRow(row), Grid->rowCount() + 1, x, y, colors);
  Chart->update();
}

// The typed text goes into the item first; EditTableCell then applies it to the point inside an
// undo step.
void TMainForm::GridSetEditText(int row, int column, const QString& text) {
  CellItem(Grid, row, column)->setText(text);
  // The keystrokes typed into one cell undo together.
  Undoable(
      QStringLiteral("Table Edit"),
      [&] {
        // Only column 2 (Y) on a row with a point acts; anything else returns both flags false, so
        // nothing is redrawn.
        const TCellEdit edit = EditTableCell(Chart->srData, TableRow(row), column, text);
        if (edit.Repaired) CellItem(Grid, row, column)->setText(edit.RepairText);
        if (edit.PointChanged || edit.Repaired) Chart->update();
      },
      QStringLiteral("cell %1 %2").arg(row).arg(column));
}

// Runs when the editor closes. The repair only restores the text to the point's unchanged Y, so it
// needs no undo step, and it is written with the grid's signals blocked.
void TMainForm::GridCommitEditText(int row, int column) {
  QTableWidgetItem* item = Grid->item(row, column);
  if (item == nullptr) return;
  const TCellEdit edit = CommitTableCell(Chart->srData, TableRow(row), column, item->text());
  if (edit.Repaired) {
    const QSignalBlocker block(Grid);
    item->setText(edit.RepairText);
  }
}

void TMainForm::GridKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // With 3 points, rowCount + 1 is 4. Enter on grid row 2 is table row 3, RowAfterEnter(3, 4)
  // returns 1, and the cursor goes back to grid row 0.
  const int next = RowAfterEnter(TableRow(Grid->currentRow()), Grid->rowCount() + 1) - 1;
  // With no current column (-1), max keeps the cursor in column 0.
  Grid->setCurrentCell(next, std::max(0, Grid->currentColumn()));
}

void TMainForm::EnableDataCommands(bool enabled) {
  for (QToolButton* b : {btnSaveData, btnCopy, btnSeries, btnClearSeies})
    SetButtonEnabled(b, enabled);
  for (QAction* a : {miSaveData, miCopy, miHideSeies, miClearSeies}) a->setEnabled(enabled);
}

void TMainForm::FollowPointCount() {
  // Save, Copy, Remove All Data and Hide Graph have something to act on only while points exist.
  const bool points = !Chart->srData.IsEmpty();
  EnableDataCommands(points);
  Grid->setEnabled(points);
}

// A refusal leaves everything as it was. Otherwise the grid is emptied with signals blocked and
// left with kClearedTableRowCount - 1 = 5 blank rows, since the constant counts the header.
void TMainForm::btnClearSeiesClick() {
  if (!Prompts().Confirm(this, kRemoveAllDataQuestion)) return;
  Chart->srData.Clear();
  {
    const QSignalBlocker block(Grid);
    Grid->clearContents();
    Grid->setRowCount(kClearedTableRowCount - 1);
  }
  // The selected index no longer names a point, so the selection is dropped.
  FSelectedIndex = -1;
  StatusBar->SetPanelText(3, {});  // the last trace's count no longer applies
  EnableDataCommands(false);
  Chart->update();
}

// Reads the options dialog's widgets as they are now; a combo box index is -1 when nothing is
// selected, which TDataFilePreferences allows.
TDataFilePreferences TMainForm::ReadDataFilePreferences() const {
  TDataFilePreferences p;
  p.DecimalSeparator = OptionsForm->cbDecSep->currentText();
  p.ExponentIndex = OptionsForm->cbExponenta->currentIndex();
  p.CustomExponent = OptionsForm->edExponenta->text();
  p.DelimiterIndex = OptionsForm->cbDelimiter->currentIndex();
  p.CustomDelimiter = OptionsForm->edDelimiter->text();
  p.Precision = OptionsForm->spDigits->Value();
  return p;
}

void TMainForm::btnSaveDataClick() {
  const auto path =
      Prompts().SaveFile(this, FCurrentPath, ProposedDataFileName(Chart->Title().split('\n')),
                         kDataFileFilter, kDataFileDefaultExtension, FSaveFilter);
  // Cancelling the dialog gives no path, and nothing is written.
  if (!path) return;
  WriteDataFile(*path, Chart->srData, ReadDataFilePreferences());
}

void TMainForm::btnCopyClick() {
  Platform().SetClipboardText(ClipboardText(Chart->srData));
}
