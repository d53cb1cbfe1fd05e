/*
 * Tests the table helpers that connect the grid to a TPointSeries. TableRows formats the rows, and
 * EditTableCell and CommitTableCell turn Y-column text into the point's Y or into a repair text.
 * The selection helpers map a row to the nearest point and recolour it and its equal-X neighbours.
 * The scrolling and Enter helpers compute row positions. Row 0 is the header, so data row r shows
 * point r - 1.
 */
#include "output/PointTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/AppError.h"
#include "base/NumberText.h"

namespace {

std::vector<TColor> Colors(const TPointSeries& s) {
  std::vector<TColor> colors;
  for (const auto& p : s.Points()) colors.push_back(p.Color);
  return colors;
}

// The first colour is for unselected points and the second is the highlight, as the colour checks
// below show.
const TPointColors kColors{clBlue, clRed};
}  // namespace

TEST(PointTable, RowsShowNumberXAndYInThePrecision) {
  struct Case {
    const char* name;
    QChar regional;
    long double precision;
    double x, y;
    const char* wantX;
    const char* wantY;
  };
  // Precision 1 is handled as 2, giving "1.2E0006". 7.4 rounds to 7 significant digits, giving
  // 1234568. Exponents always have four digits, and the regional separator replaces the point.
  const Case cases[] = {
      {"precision 8", '.', 8, 0.5, 1234567.891, "0.5", "1234567.9"},
      {"regional comma", ',', 8, 0.5, 1234567.891, "0,5", "1234567,9"},
      {"precision 1 as 2", '.', 1, 0.5, 1234567.891, "0.5", "1.2E0006"},
      {"exponent of four digits", '.', 8, 0.00001, 123456789, "1E-0005", "1.2345679E0008"},
      {"rounded preference", '.', 7.4, 0.5, 1234567.891, "0.5", "1234568"},
  };
  for (const Case& c : cases) {
    TSeparatorScope scope(c.regional);
    const TPointSeries s = Series({{1, 2}, {c.x, c.y}, {3, 4}});
    const std::vector<TTableRow> rows = TableRows(s, c.precision);
    ASSERT_EQ(rows.size(), 3u) << c.name;
    EXPECT_EQ(rows[0].Number, "1") << c.name;
    EXPECT_EQ(rows[2].Number, "3") << c.name;
    EXPECT_EQ(rows[1].X, c.wantX) << c.name;
    EXPECT_EQ(rows[1].Y, c.wantY) << c.name;
  }
  EXPECT_TRUE(TableRows(TPointSeries{}, 8).empty());
}

TEST(PointTable, EditingAYCell) {
  struct Case {
    const char* name;
    int row, column;
    const char* text;
    double wantY;  // Y of point 1 (row 2) afterwards
    bool changed, repaired;
    const char* repair;
  };
  const double old = 0.1 + 0.2;  // 0.30000000000000004: the repair shows 15 digits
  // Every case edits row 2, which is point 1. Prefixes that could still become a number leave Y
  // alone without a repair. Text that can never become a number, or that overflows a double, is
  // repaired to the old Y. Any cell outside the Y column or outside the data rows is ignored.
  const Case cases[] = {
      {"number", 2, 2, "2.5", 2.5, true, false, ""},
      {"blanks around", 2, 2, " -7 ", -7, true, false, ""},
      {"exponent", 2, 2, "1e-3", 0.001, true, false, ""},
      {"text", 2, 2, "abc", old, false, true, "0.3"},
      {"lone sign waits for digits", 2, 2, "-", old, false, false, ""},
      {"exponent mark waits for digits", 2, 2, "1e", old, false, false, ""},
      {"exponent sign waits for digits", 2, 2, "1e-", old, false, false, ""},
      {"leading separator waits for digits", 2, 2, ".", old, false, false, ""},
      {"sign after digits never becomes a number", 2, 2, "1-", old, false, true, "0.3"},
      {"exponent without a mantissa", 2, 2, "e5", old, false, true, "0.3"},
      {"comma under point", 2, 2, "2,5", old, false, true, "0.3"},
      {"past the double range", 2, 2, "1e400", old, false, true, "0.3"},
      {"empty", 2, 2, "", old, false, false, ""},
      {"X column", 2, 1, "abc", old, false, false, ""},
      {"number column", 2, 0, "9", old, false, false, ""},
      {"row without point", 4, 2, "9", old, false, false, ""},
      {"header row", 0, 2, "9", old, false, false, ""},
  };
  for (const Case& c : cases) {
    TPointSeries s = Series({{1, 1}, {2, old}, {3, 3}});
    const TCellEdit edit = EditTableCell(s, c.row, c.column, c.text);
    EXPECT_EQ(s[1].Y, c.wantY) << c.name;
    EXPECT_EQ(s[1].X, 2) << c.name;
    EXPECT_EQ(s[0].Y, 1) << c.name;
    EXPECT_EQ(s[2].Y, 3) << c.name;
    EXPECT_EQ(edit.PointChanged, c.changed) << c.name;
    EXPECT_EQ(edit.Repaired, c.repaired) << c.name;
    EXPECT_EQ(edit.RepairText, c.repair) << c.name;
  }
}

TEST(PointTable, TheYFollowsTheTypingAndABadKeystrokeIsUndone) {
  // With comma as the separator, each keystroke's text is passed in turn, as the cell editor would
  // send it.
  TSeparatorScope scope(',');
  struct Step {
    const char* text;
    double wantY;
    const char* repair;  // nullptr: no repair
  };
  struct Typing {
    const char* name;
    std::vector<Step> steps;
    double committed;  // the Y once the editor closes on the last text
  };
  const Typing typings[] = {
      {"decimals and exponent",
       {{"1", 1, nullptr},
        {"12", 12, nullptr},
        {"12,", 12, nullptr},
        {"12,5", 12.5, nullptr},
        {"12,5e", 12.5, nullptr},
        {"12,5e2", 1250, nullptr}},
       1250},
      {"negative number", {{"-", 4, nullptr}, {"-2", -2, nullptr}}, -2},
      {"negative exponent",
       {{"1", 1, nullptr}, {"1e", 1, nullptr}, {"1e-", 1, nullptr}, {"1e-3", 0.001, nullptr}},
       0.001},
      {"leading separator", {{",", 4, nullptr}, {",5", 0.5, nullptr}}, 0.5},
      {"a keystroke no number can follow", {{"1", 1, nullptr}, {"1x", 1, "1"}}, 1},
      {"the other separator", {{".", 4, "4"}}, 4},
  };
  for (const Typing& t : typings) {
    TPointSeries s = Series({{1, 4}});
    QString text;
    for (const Step& step : t.steps) {
      text = step.text;
      const TCellEdit edit = EditTableCell(s, 1, 2, text);
      EXPECT_EQ(s[0].Y, step.wantY) << t.name << ": " << step.text;
      EXPECT_EQ(edit.Repaired, step.repair != nullptr) << t.name << ": " << step.text;
      EXPECT_EQ(edit.RepairText, step.repair ? step.repair : "") << t.name << ": " << step.text;
      // A repaired text replaces the typed one, as it would in the cell, before the next keystroke
      // is added.
      if (edit.Repaired) text = edit.RepairText;
    }
    EXPECT_EQ(s[0].Y, t.committed) << t.name;
    EXPECT_FALSE(CommitTableCell(s, 1, 2, text).Repaired) << t.name << ": a number stays as typed";
  }
  // Left unfinished, the text is put back to the point's Y when the editor closes.
  const TPointSeries s = Series({{1, 4}});
  // When the editor closes on an unfinished or empty text, the text is repaired to the point's Y,
  // which here is "4".
  for (const char* unfinished : {"-", "1e-", ",", ""}) {
    const TCellEdit commit = CommitTableCell(s, 1, 2, unfinished);
    EXPECT_TRUE(commit.Repaired) << unfinished;
    EXPECT_EQ(commit.RepairText, "4") << unfinished;
  }
  EXPECT_FALSE(CommitTableCell(s, 1, 1, "-").Repaired) << "only the Y column is edited";
}

// lastDrawn limits the search to the points drawn so far. -1 means no limit, and a value past the
// end is handled like the last index. When distances are equal, the lower index wins.
TEST(PointTable, NearestValueTakesTheFirstOfEqualsAmongDrawnPoints) {
  struct Case {
    const char* name;
    long double x, y;
    int lastDrawn;
    int want;
  };
  const TPointSeries s = Series({{0, 0}, {2, 0}, {1, 1}, {2, 0}, {5, 5}});
  const Case cases[] = {
      {"exact", 1, 1, -1, 2},
      {"first of equals", 2, 0, -1, 1},
      {"tie in distance", 1, 0, -1, 0},
      {"beyond the drawn points", 5, 5, 2, 1},
      {"last drawn past the end", 5, 5, 99, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindNearestValue(s, c.x, c.y, c.lastDrawn), c.want) << c.name;
  EXPECT_EQ(FindNearestValue(TPointSeries{}, 0, 0), -1);
}

// The row's X and Y texts are matched to the nearest point. Every point with the same X is
// highlighted too. Points highlighted earlier return to the first colour.
TEST(PointTable, SelectingARowHighlightsTheNearestPointAndItsEqualXNeighbours) {
  TPointSeries s = Series({{1, 1}, {2, 5}, {2, 7}, {3, 3}});
  int selected = -1;
  SelectTableRow(s, selected, 2, 5, "2", "5", kColors);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(Colors(s), (std::vector<TColor>{clBlue, clRed, clRed, clBlue}));

  SelectTableRow(s, selected, 4, 5, "3", "3.1", kColors);
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(Colors(s), (std::vector<TColor>{clBlue, clBlue, clBlue, clRed}));
}

// A row whose X text cannot be read throws EConvertError. The header row, and a row at or beyond
// the row count passed in, do not throw. Every case clears the old highlight and keeps the
// selection index.
TEST(PointTable, SelectingABadRowRemovesTheHighlightOnly) {
  struct Case {
    const char* name;
    int row;
    const char* x;
    bool throws;
  };
  const Case cases[] = {{"X cell edited to text", 1, "one", true},
                        {"empty row", 1, "", true},
                        {"header row", 0, "1", false},
                        {"past the last row", 3, "1", false}};
  for (const Case& c : cases) {
    TPointSeries s = Series({{1, 1}, {2, 2}});
    int selected = 1;
    s[1].Color = clRed;
    if (c.throws) {
      EXPECT_THROW(SelectTableRow(s, selected, c.row, 3, c.x, "1", kColors), EConvertError)
          << c.name;
    } else {
      SelectTableRow(s, selected, c.row, 3, c.x, "1", kColors);
    }
    EXPECT_EQ(selected, 1) << c.name;
    EXPECT_EQ(s[1].Color, clBlue) << c.name;
  }
}

TEST(PointTable, SelectingWithAStaleSelectionOrNoPoints) {
  TPointSeries s = Series({{1, 1}});
  int selected = 5;  // left over by a trace that produced fewer points
  // A selection index past the end of a one-point series is replaced by 0. In an empty series the
  // index stays at -1.
  SelectTableRow(s, selected, 1, 2, "1", "1", kColors);
  EXPECT_EQ(selected, 0);

  TPointSeries empty;
  selected = -1;
  SelectTableRow(empty, selected, 1, 6, "1", "1", kColors);
  EXPECT_EQ(selected, -1);
}

TEST(PointTable, NearestRowReadsEveryRow) {
  const QStringList xs{"0", "2", "1", "2"};
  const QStringList ys{"0", "0", "1", "0"};
  // Rows are numbered from 1. (1, 1) is nearest the third entry, so 3 is returned. For (2, 0.1),
  // entries 2 and 4 tie and the first, 2, wins.
  EXPECT_EQ(NearestTableRow(xs, ys, 1, 1), 3);
  EXPECT_EQ(NearestTableRow(xs, ys, 2, 0.1), 2) << "the first of equal rows";
  EXPECT_EQ(NearestTableRow({}, {}, 1, 1), -1);
  EXPECT_THROW(NearestTableRow({"0", "x"}, {"0", "1"}, 0, 0), EConvertError)
      << "every row is read, also after the best one";
}

TEST(PointTable, ScrollingBringsTheRowIntoView) {
  struct Case {
    const char* name;
    int row, top, visible, want;
  };
  // The visible rows are top to top + visible - 1. With top 3 and 4 visible, rows 3 to 6 are
  // shown. A row below the view becomes the bottom row: 20 - 4 + 1 = 17. A row above the view also
  // becomes the bottom row, but the top is never below 1: 8 gives 5, while 2 and 4 give 1.
  const Case cases[] = {
      {"visible stays", 5, 3, 4, 3},          {"last visible stays", 6, 3, 4, 3},
      {"below: row at bottom", 20, 3, 4, 17}, {"above, near the top", 2, 10, 4, 1},
      {"above, far down", 8, 10, 4, 5},       {"row equal to visible count", 4, 10, 4, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(TopRowShowing(c.row, c.top, c.visible), c.want) << c.name;
}

TEST(PointTable, EnterMovesDownAndWraps) {
  // Enter moves down through rows 1 to count - 1 and wraps from the last row back to 1. With a
  // count of 2 there is one data row, so Enter stays on row 1.
  EXPECT_EQ(RowAfterEnter(1, 4), 2);
  EXPECT_EQ(RowAfterEnter(2, 4), 3);
  EXPECT_EQ(RowAfterEnter(3, 4), 1) << "last row";
  EXPECT_EQ(RowAfterEnter(1, 2), 1) << "single row";
}
