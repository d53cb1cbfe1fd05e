/*
 * Exercises the hand-editing helpers that turn mouse clicks on the plot into changes to a point
 * series. HandClickSeries handles a click that may land on a point, and HandClickBackground
 * handles one that does not. Both take the series, the selected index by reference, the method and
 * the button, and report an action with the affected index. Selecting a point gives it, and any
 * point with equal X, the highlight colour; a later move, delete or deselect restores the ordinary
 * colour. All helpers read one view: plot area, axis limits, sensitivity and the two colours.
 */
#include "digitize/ManualEdit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// One data unit is ten plot pixels: (x, y) lies at (10 + 10x, 120 - 10y).
THandView View(int sensitivity = 1) {
  THandView v;
  v.Area = {10, 20, 100, 100};
  v.XMin = 0;
  v.XMax = 10;
  v.YMin = 0;
  v.YMax = 10;
  // Sensitivity is the half-width of the square around a point that a click must land in.
  v.Sensitivity = sensitivity;
  // Points not selected keep the first colour; a selected point and its equal-X partners take the
  // second.
  v.Colors = {clBlue, clRed};
  return v;
}
int Px(double x) {
  // Truncation keeps whole pixels: Px(1.5) = 25 and Py(7) = 50.
  return 10 + static_cast<int>(10 * x);
}
int Py(double y) {
  return 120 - static_cast<int>(10 * y);
}

TPointSeries Series(std::initializer_list<std::pair<double, double>> points, bool sorted = true) {
  TPointSeries s;
  // Sorting is off while adding, so points are appended in the order given; the flag is set only
  // afterwards.
  s.SetSortedByX(false);
  for (const auto& [x, y] : points) s.Add(x, y, QString(), clBlue);
  s.SetSortedByX(sorted);
  return s;
}

std::vector<std::pair<double, double>> Points(const TPointSeries& s) {
  std::vector<std::pair<double, double>> v;
  for (const auto& p : s.Points()) v.emplace_back(p.X, p.Y);
  return v;
}
std::vector<TColor> Colors(const TPointSeries& s) {
  std::vector<TColor> v;
  for (const auto& p : s.Points()) v.push_back(p.Color);
  return v;
}

constexpr auto kLeft = Qt::LeftButton;
constexpr auto kRight = Qt::RightButton;
constexpr auto kManual = THandMethod::Manual;
constexpr auto kCorrecting = THandMethod::Correcting;
}  // namespace

TEST(ManualEdit, PlotPixelToDataValueIsUnrounded) {
  const THandView v = View();
  // (35 - 10) / 100 * 10 = 2.5 and (120 - 45) / 100 * 10 = 7.5. Column 11 gives 0.1, with no
  // rounding.
  EXPECT_EQ(HandPlotToX(35, v), 2.5L);
  EXPECT_EQ(HandPlotToY(45, v), 7.5L);
  EXPECT_EQ(HandPlotToX(11, v), 0.1L);
}

TEST(ManualEdit, RightClickSelectsWithinTheSensitivitySquare) {
  struct Case {
    const char* name;
    int sensitivity, dx, dy;
    bool selects;
  };
  // A click selects only when both |dx| and |dy| are within the sensitivity. At sensitivity 1, (1,
  // 0) and (-1, 1) fall inside while (2, 0) and (-2, -1) do not; sensitivity 0 accepts only the
  // exact pixel.
  const Case cases[] = {
      {"exact pixel", 1, 0, 0, true},         {"one right", 1, 1, 0, true},
      {"two right", 1, 2, 0, false},          {"corner", 1, -1, 1, true},
      {"one up, two left", 1, -2, -1, false}, {"zero: exact", 0, 0, 0, true},
      {"zero: one off", 0, 0, 1, false},      {"wide square", 5, 5, -5, true},
  };
  for (const Case& c : cases) {
    TPointSeries s = Series({{2, 2}, {5, 5}});
    int selected = -1;
    const THandOutcome out = HandClickSeries(s, selected, kManual, kRight, Px(5) + c.dx,
                                             Py(5) + c.dy, View(c.sensitivity));
    EXPECT_EQ(selected, c.selects ? 1 : -1) << c.name;
    EXPECT_EQ(out.Action, c.selects ? THandAction::Selected : THandAction::None) << c.name;
    EXPECT_EQ(s[1].Color, c.selects ? clRed : clBlue) << c.name;
    EXPECT_EQ(s.Count(), 2u) << c.name;
  }
}

TEST(ManualEdit, EqualXPointsAreHighlightedAndReleasedTogether) {
  TPointSeries s = Series({{1, 1}, {3, 2}, {3, 6}, {4, 4}});
  int selected = -1;
  // Right-clicking (3, 2) selects index 1 and also highlights index 2, which shares X = 3.
  HandClickSeries(s, selected, kManual, kRight, Px(3), Py(2), View());
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(Colors(s), (std::vector<TColor>{clBlue, clRed, clRed, clBlue}));

  // A left click inside the selected point's own square deselects it and releases every equal-X
  // highlight with it.
  const THandOutcome out = HandClickSeries(s, selected, kManual, kLeft, Px(3), Py(2), View());
  EXPECT_EQ(out.Action, THandAction::Deselected);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(Colors(s), (std::vector<TColor>(4, clBlue)));

  // Selecting another point releases the previous highlight.
  HandClickSeries(s, selected, kManual, kRight, Px(3), Py(6), View());
  HandClickSeries(s, selected, kManual, kRight, Px(1), Py(1), View());
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(Colors(s), (std::vector<TColor>{clRed, clBlue, clBlue, clBlue}));
}

TEST(ManualEdit, ManualAddsInXOrderOrAppends) {
  struct Case {
    const char* name;
    bool sorted;
    double x;
    int wantIndex;
  };
  // On a sorted series a new point goes after any point with the same X, so x = 2 lands at index
  // 2, and x = 0.5 goes before all. An unsorted series appends.
  const Case cases[] = {{"between", true, 1.5, 1},
                        {"after equal X", true, 2, 2},
                        {"before all", true, 0.5, 0},
                        {"unsorted appends", false, 2.5, 3}};
  for (const Case& c : cases) {
    TPointSeries s = Series({{1, 1}, {2, 2}, {3, 3}}, c.sorted);
    int selected = -1;
    // Py(7) makes each new point's Y exactly 7. It is added in the ordinary colour and is not
    // selected.
    const THandOutcome out =
        HandClickBackground(s, selected, kManual, kLeft, Px(c.x), Py(7), View());
    EXPECT_EQ(out.Action, THandAction::Added) << c.name;
    EXPECT_EQ(out.Index, c.wantIndex) << c.name;
    ASSERT_EQ(s.Count(), 4u) << c.name;
    EXPECT_EQ(s[static_cast<size_t>(c.wantIndex)].X, c.x) << c.name;
    EXPECT_EQ(s[static_cast<size_t>(c.wantIndex)].Y, 7) << c.name;
    EXPECT_EQ(s[static_cast<size_t>(c.wantIndex)].Color, clBlue) << c.name;
    EXPECT_EQ(selected, -1) << c.name;
  }
}

TEST(ManualEdit, BackgroundClicks) {
  struct Case {
    const char* name;
    THandMethod method;
    Qt::MouseButton button;
    THandAction want;
    size_t count;
  };
  // Plot pixel (50, 50) is data (4, 7), away from both points. Only a left click in Manual adds;
  // Correcting never adds a point.
  const Case cases[] = {
      {"manual left adds", kManual, kLeft, THandAction::Added, 3},
      {"manual right ignored", kManual, kRight, THandAction::None, 2},
      {"manual middle ignored", kManual, Qt::MiddleButton, THandAction::None, 2},
      {"correcting left, nothing selected", kCorrecting, kLeft, THandAction::None, 2},
  };
  for (const Case& c : cases) {
    TPointSeries s = Series({{1, 1}, {2, 2}});
    int selected = -1;
    const THandOutcome out = HandClickBackground(s, selected, c.method, c.button, 50, 50, View());
    EXPECT_EQ(out.Action, c.want) << c.name;
    EXPECT_EQ(s.Count(), c.count) << c.name;
  }
}

TEST(ManualEdit, LeftClickAwayMovesTheSelectedPoint) {
  struct Case {
    const char* name;
    THandMethod method;
    std::vector<std::pair<double, double>> want;
    bool xMoved;
  };
  // Manual sets both coordinates and leaves the point at index 1 even though X = 8 now lies past X
  // = 3, so X order is lost. Correcting changes Y only and reports XMoved false.
  const Case cases[] = {
      {"manual: both, index kept past the neighbour", kManual, {{1, 1}, {8, 9}, {3, 3}}, true},
      {"correcting: Y only", kCorrecting, {{1, 1}, {2, 9}, {3, 3}}, false},
  };
  for (const Case& c : cases) {
    TPointSeries s = Series({{1, 1}, {2, 2}, {3, 3}});
    int selected = -1;
    HandClickSeries(s, selected, c.method, kRight, Px(2), Py(2), View());
    ASSERT_EQ(selected, 1) << c.name;
    const THandOutcome out = HandClickSeries(s, selected, c.method, kLeft, Px(8), Py(9), View());
    EXPECT_EQ(out.Action, THandAction::Moved) << c.name;
    EXPECT_EQ(out.Index, 1) << c.name;
    EXPECT_EQ(out.XMoved, c.xMoved) << c.name;
    EXPECT_EQ(Points(s), c.want) << c.name;
    // A move ends the selection and restores the ordinary colour.
    EXPECT_EQ(selected, -1) << c.name;
    EXPECT_EQ(Colors(s), (std::vector<TColor>(3, clBlue))) << c.name;
  }
}

TEST(ManualEdit, MovingAPointAwayFromItsEqualXNeighbourReleasesBoth) {
  // Selecting (2, 2) also highlights (2, 6). The background click then moves index 0 to (7, 1),
  // and both points return to the ordinary colour.
  TPointSeries s = Series({{2, 2}, {2, 6}, {5, 5}});
  int selected = -1;
  HandClickSeries(s, selected, kManual, kRight, Px(2), Py(2), View());
  ASSERT_EQ(Colors(s), (std::vector<TColor>{clRed, clRed, clBlue}));
  HandClickBackground(s, selected, kManual, kLeft, Px(7), Py(1), View());
  EXPECT_EQ(Points(s), (std::vector<std::pair<double, double>>{{7, 1}, {2, 6}, {5, 5}}));
  EXPECT_EQ(Colors(s), (std::vector<TColor>(3, clBlue)));
}

TEST(ManualEdit, LeftClickInsideASquare) {
  TPointSeries s = Series({{2, 2}, {5, 5}});
  int selected = 0;
  // The selection is prepared by hand: index 0 plus the matching highlight colour.
  s[0].Color = clRed;
  // Inside another point's square: nothing.
  THandOutcome out = HandClickSeries(s, selected, kManual, kLeft, Px(5) + 1, Py(5), View());
  EXPECT_EQ(out.Action, THandAction::None);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(Points(s), (std::vector<std::pair<double, double>>{{2, 2}, {5, 5}}));
  // Inside the selected point's square: toggled off.
  out = HandClickSeries(s, selected, kCorrecting, kLeft, Px(2), Py(2) - 1, View());
  EXPECT_EQ(out.Action, THandAction::Deselected);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(s[0].Color, clBlue);
}

TEST(ManualEdit, SecondRightClickDeletesInManualOnly) {
  TPointSeries s = Series({{1, 1}, {3, 3}, {3, 7}, {5, 5}});
  int selected = -1;
  // In Manual, a second right click on the selected point deletes it. Index 1 goes, and its
  // equal-X partner is released and shifts down to index 1.
  HandClickSeries(s, selected, kManual, kRight, Px(3), Py(3), View());
  const THandOutcome out = HandClickSeries(s, selected, kManual, kRight, Px(3), Py(3), View());
  EXPECT_EQ(out.Action, THandAction::Deleted);
  EXPECT_EQ(out.Index, 1);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(Points(s), (std::vector<std::pair<double, double>>{{1, 1}, {3, 7}, {5, 5}}));
  EXPECT_EQ(Colors(s), (std::vector<TColor>(3, clBlue))) << "the equal-X neighbour is released";

  TPointSeries c = Series({{1, 1}, {3, 3}});
  selected = -1;
  // In Correcting, a repeated right click only reselects, and no point is removed.
  HandClickSeries(c, selected, kCorrecting, kRight, Px(3), Py(3), View());
  const THandOutcome again =
      HandClickSeries(c, selected, kCorrecting, kRight, Px(3), Py(3), View());
  EXPECT_EQ(again.Action, THandAction::Selected);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(c.Count(), 2u);
  EXPECT_EQ(c[1].Color, clRed);
}

TEST(ManualEdit, RightClickOutsideEverySquareDoesNothing) {
  TPointSeries s = Series({{2, 2}});
  int selected = 0;
  // (6, 6) is 40 pixels from (2, 2) in both directions, and the existing selection is left as it
  // was.
  const THandOutcome out = HandClickSeries(s, selected, kManual, kRight, Px(6), Py(6), View());
  EXPECT_EQ(out.Action, THandAction::None);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(s.Count(), 1u);
}

TEST(ManualEdit, SeriesClickWithoutPointsIsABackgroundClick) {
  TPointSeries s;
  int selected = -1;
  // An empty series has nothing to hit: a left click comes back as Background and a right click
  // does nothing.
  EXPECT_EQ(HandClickSeries(s, selected, kManual, kLeft, 50, 50, View()).Action,
            THandAction::Background);
  EXPECT_EQ(HandClickSeries(s, selected, kManual, kRight, 50, 50, View()).Action,
            THandAction::None);
  EXPECT_EQ(s.Count(), 0u);
}

TEST(ManualEdit, StaleSelectionNeverReachesAMissingPoint) {
  TPointSeries s = Series({{1, 1}, {2, 2}});
  int selected = 7;  // left over by a trace that produced fewer points
  // A selection index past the series' end becomes -1, and the add still happens.
  THandOutcome out = HandClickBackground(s, selected, kManual, kLeft, Px(4), Py(4), View());
  EXPECT_EQ(out.Action, THandAction::Added);
  EXPECT_EQ(selected, -1);

  selected = 9;
  // A Correcting left click with a stale index moves nothing and clears the index.
  out = HandClickSeries(s, selected, kCorrecting, kLeft, Px(1), Py(1), View());
  EXPECT_EQ(out.Action, THandAction::None);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(ValidSelection(2, s), 2);
  EXPECT_EQ(ValidSelection(3, s), -1);
  EXPECT_EQ(ValidSelection(-1, s), -1);
}

TEST(ManualEdit, NearestPointByPlotPixels) {
  struct Case {
    const char* name;
    int x, y, lastDrawn, want;
  };
  // Points 1 and 3 share a pixel; point 4 lies past the drawn ones when lastDrawn is 3.
  const TPointSeries s = Series({{1, 1}, {4, 4}, {2, 2}, {4, 4}, {9, 9}}, false);
  // Distance is |dx| + |dy| in plot pixels. From (40, 91), point 2 at (30, 100) is 10 + 9 = 19
  // away and point 1 at (50, 80) is 10 + 11 = 21. Ties go to the lower index, and LastDrawn keeps
  // (9, 9) out of the search.
  const Case cases[] = {
      {"exact", Px(2), Py(2), -1, 2},
      {"first of equals", Px(4), Py(4), -1, 1},
      {"nearer by sum", Px(3), Py(3) + 1, -1, 2},
      {"only drawn points", Px(9), Py(9), 3, 1},
  };
  for (const Case& c : cases) {
    THandView v = View();
    v.LastDrawn = c.lastDrawn;
    EXPECT_EQ(FindNearestPoint(s, c.x, c.y, v), c.want) << c.name;
  }
  // A series with no points gives -1.
  EXPECT_EQ(FindNearestPoint(TPointSeries{}, 0, 0, View()), -1);
}
