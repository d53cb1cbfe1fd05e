#pragma once

#include <vector>

#include "output/PointList.h"
#include "plot/PlotGeometry.h"

// What an undo takes back: the digitized points and the calibration (the picture extent, the
// tick increments and the picture's rotation, which a binding may have changed). The view (axis
// limits in 1:1 mode, scroll positions) follows from these.
struct TWorkspaceState {
  std::vector<TSeriesPoint> Points;
  TExtent Extent;
  long double XIncrement = 0, YIncrement = 0;
  long double Rotation = 0;
  bool LogX = false, LogY = false;

  // Points compare by position only: the selection's highlight colour is no change to undo.
  friend bool operator==(const TWorkspaceState& a, const TWorkspaceState& b) {
    if (a.Points.size() != b.Points.size()) return false;
    for (size_t i = 0; i < a.Points.size(); ++i)
      if (a.Points[i].X != b.Points[i].X || a.Points[i].Y != b.Points[i].Y) return false;
    return a.Extent.XMin == b.Extent.XMin && a.Extent.XMax == b.Extent.XMax &&
           a.Extent.YMin == b.Extent.YMin && a.Extent.YMax == b.Extent.YMax &&
           a.XIncrement == b.XIncrement && a.YIncrement == b.YIncrement && a.Rotation == b.Rotation;
  }
};

// The name of a change made by a click on the plot, from the states around it: a binding, or a
// point added, deleted or moved.
inline const char* PlotClickChangeName(const TWorkspaceState& before,
                                       const TWorkspaceState& after) {
  const bool calibration =
      !(before.Extent.XMin == after.Extent.XMin && before.Extent.XMax == after.Extent.XMax &&
        before.Extent.YMin == after.Extent.YMin && before.Extent.YMax == after.Extent.YMax) ||
      before.Rotation != after.Rotation;
  if (calibration) return "Binding";
  if (after.Points.size() > before.Points.size()) return "Add Point";
  if (after.Points.size() < before.Points.size()) return "Delete Point";
  return "Move Point";
}
