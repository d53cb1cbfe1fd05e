#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "output/PointList.h"

// The point table: a header row, then row r showing point r - 1 as "r", X, Y.
inline const QString kXColumnHeader = QStringLiteral("      X");
inline const QString kYColumnHeader = QStringLiteral("      Y");
constexpr int kNumberColumnWidth = 30;
constexpr int kTableRowHeight = 18;
constexpr int kInitialTableRowCount = 5;  // the header and four empty rows before any points
constexpr int kClearedTableRowCount = 6;  // the header and five empty rows after Remove All Data

// The precision preference as the significant digits of the table, the data file and the
// cells rewritten by hand editing: rounded half to even.
int TablePrecision(long double precisionPreference);

// A number cell: FormatGeneral(value, P, 4) with the regional separator and "E".
QString TableCellText(long double value, long double precisionPreference);

struct TTableRow {
  QString Number, X, Y;
};

// Rows 1..N for the series' N points (the table then has N + 1 rows with the header).
std::vector<TTableRow> TableRows(const TPointSeries& series, long double precisionPreference);

// What an edit of a cell's text did to the point of its row.
struct TCellEdit {
  bool PointChanged = false;  // the row's point took the typed Y: redraw the plot
  bool Repaired = false;      // the text was not a number: the cell must show RepairText
  QString RepairText;         // the unchanged Y with up to 15 significant digits
};

// Runs on every change of a cell's text. Only a non-empty Y cell of a row with a point acts:
// a number becomes that point's Y; the beginning of a number being typed ("-", "1e-", the
// separator) waits for more; anything else, or a number a double cannot hold, leaves the Y as
// it was and asks for the cell's text to be put back.
TCellEdit EditTableCell(TPointSeries& series, int row, int column, const QString& text);

// Runs when the cell's editor closes: a Y cell whose text is not a number (the beginning of one
// left unfinished) is put back to the point's Y; a number stays as typed, the point's Y.
TCellEdit CommitTableCell(const TPointSeries& series, int row, int column, const QString& text);

// The point nearest the data position (x, y) by |X - x| + |Y - y|, the first of equals, among
// points 0..lastDrawn (all points when lastDrawn is negative or past the end); -1 when there
// is no candidate.
int FindNearestValue(const TPointSeries& series, long double x, long double y, int lastDrawn = -1);

// Selecting a table row in a hand method, given the row's X and Y cell texts: the highlight of
// the selected point (if any) is removed; for a data row (1..rowCount - 1) the texts are read
// and the nearest point becomes the selected, highlighted one. A cell that is not a number
// throws EConvertError after the highlight was removed, selectedIndex unchanged.
void SelectTableRow(TPointSeries& series, int& selectedIndex, int row, int rowCount,
                    const QString& xText, const QString& yText, const TPointColors& colors,
                    int lastDrawn = -1);

// The data row (1-based) whose cell values lie nearest (x, y), the first of equals; xTexts[i]
// and yTexts[i] are the cells of row i + 1. -1 when there are no data rows. A cell that is not
// a number throws EConvertError.
int NearestTableRow(const QStringList& xTexts, const QStringList& yTexts, long double x,
                    long double y);

// The first visible data row after bringing row into view: unchanged while it is visible, the
// table's top when row is above the visibleRows-th row, else the one that makes row the last
// visible row.
int TopRowShowing(int row, int topRow, int visibleRows);

// Enter moves one row down, and from the last row back to row 1.
int RowAfterEnter(int row, int rowCount);
