/*
 * Turns the series into table texts and typed texts back into Y values, and links plot positions,
 * table rows and series points through nearest-value searches. Table rows count the header as row
 * 0, so each function maps row r to point r - 1 and checks that index against the series count
 * before touching a point. Distances are the sum of the absolute X and Y differences, and ties
 * keep the first index.
 */
#include "output/PointTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/NumberText.h"

namespace {
bool IsSelection(int index, const TPointSeries& series) {
  return index >= 0 && static_cast<size_t>(index) < series.Count();
}

// lastDrawn 2 on 10 points gives 3 candidates (0..2); lastDrawn 20 gives all 10.
size_t CandidateCount(const TPointSeries& series, int lastDrawn) {
  if (lastDrawn < 0) return series.Count();
  return std::min(series.Count(), static_cast<size_t>(lastDrawn) + 1);
}
}  // namespace

int TablePrecision(long double precisionPreference) {
  // Clamped to ±1000 before rounding so the int conversion cannot overflow. Half to even turns 8.5
  // into 8 and 9.5 into 10.
  return static_cast<int>(RoundHalfEven(std::clamp(precisionPreference, -1000.0L, 1000.0L)));
}

QString TableCellText(long double value, long double precisionPreference) {
  return FormatGeneral(value, TablePrecision(precisionPreference), 4);
}

std::vector<TTableRow> TableRows(const TPointSeries& series, long double precisionPreference) {
  std::vector<TTableRow> rows;
  rows.reserve(series.Count());
  for (size_t i = 0; i < series.Count(); ++i)
    rows.push_back({QString::number(i + 1), TableCellText(series[i].X, precisionPreference),
                    TableCellText(series[i].Y, precisionPreference)});
  return rows;
}

TCellEdit EditTableCell(TPointSeries& series, int row, int column, const QString& text) {
  TCellEdit edit;
  const int index = row - 1;
  // An empty text is ignored here, and the X and number columns never change a point.
  if (column != 2 || text.isEmpty() || !IsSelection(index, series)) return edit;
  TSeriesPoint& point = series[static_cast<size_t>(index)];
  long double value = 0;
  // A value past the double range would put an infinite point on the plot: refused like text.
  if (TryReadNumber(text, value) && std::fabs(value) <= std::numeric_limits<double>::max()) {
    point.Y = static_cast<double>(value);
    point.Filled = false;  // typed by the user now
    edit.PointChanged = true;
  } else if (!TryReadNumber(text, value) && IsNumberBeginning(text)) {
    // Half-typed: the point keeps its Y until the text is a number.
  } else {
    edit.Repaired = true;
    // The repair shows the current Y with 15 significant digits, independent of the table's
    // precision.
    edit.RepairText = FormatGeneral(point.Y, 15, 0);
  }
  return edit;
}

// Unlike EditTableCell, an unfinished beginning such as "-" is repaired here. The series is only
// read; the caller writes RepairText into the cell.
TCellEdit CommitTableCell(const TPointSeries& series, int row, int column, const QString& text) {
  TCellEdit edit;
  const int index = row - 1;
  if (column != 2 || !IsSelection(index, series)) return edit;
  long double value = 0;
  if (TryReadNumber(text, value) && std::fabs(value) <= std::numeric_limits<double>::max())
    return edit;
  edit.Repaired = true;
  edit.RepairText = FormatGeneral(series[static_cast<size_t>(index)].Y, 15, 0);
  return edit;
}

int FindNearestValue(const TPointSeries& series, long double x, long double y, int lastDrawn) {
  int nearest = -1;
  long double best = 0;
  const size_t count = CandidateCount(series, lastDrawn);
  for (size_t i = 0; i < count; ++i) {
    const long double d = std::fabs(series[i].X - x) + std::fabs(series[i].Y - y);
    // Strict < keeps the first of equal distances.
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(i);
      best = d;
    }
  }
  return nearest;
}

void SelectTableRow(TPointSeries& series, int& selectedIndex, int row, int rowCount,
                    const QString& xText, const QString& yText, const TPointColors& colors,
                    int lastDrawn) {
  // The old highlight is removed before the row is checked. Selecting the header or an
  // out-of-range row leaves no point highlighted while selectedIndex keeps its old value.
  if (IsSelection(selectedIndex, series))
    ColorPointsAtX(series, series[static_cast<size_t>(selectedIndex)].X, colors.Point);
  if (row <= 0 || row >= rowCount) return;
  // If ReadNumber throws here, selectedIndex has not been touched yet.
  const long double x = ReadNumber(xText);
  const long double y = ReadNumber(yText);
  selectedIndex = FindNearestValue(series, x, y, lastDrawn);
  if (selectedIndex >= 0)
    ColorPointsAtX(series, series[static_cast<size_t>(selectedIndex)].X, colors.Selected);
}

int NearestTableRow(const QStringList& xTexts, const QStringList& yTexts, long double x,
                    long double y) {
  const qsizetype rows = std::min(xTexts.size(), yTexts.size());
  int nearest = -1;
  long double best = 0;
  for (qsizetype i = 0; i < rows; ++i) {
    const long double d =
        std::fabs(ReadNumber(xTexts[i]) - x) + std::fabs(ReadNumber(yTexts[i]) - y);
    if (nearest < 0 || d < best) {
      // i + 1 turns the list index into a table row, with the header counted as row 0.
      nearest = static_cast<int>(i + 1);
      best = d;
    }
  }
  return nearest;
}

// With 10 visible rows, top 1 and row 15, the row is neither shown nor within the first 10 rows,
// so the new top is 15 - 10 + 1 = 6, showing rows 6..15. visibleRows of 0 or less counts as one.
int TopRowShowing(int row, int topRow, int visibleRows) {
  const int visible = std::max(1, visibleRows);
  if (row >= topRow && row < topRow + visible) return topRow;
  if (row < visible) return 1;
  return row - visible + 1;
}

int RowAfterEnter(int row, int rowCount) {
  return row + 1 < rowCount ? row + 1 : 1;
}
