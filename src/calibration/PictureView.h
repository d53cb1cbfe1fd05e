#pragma once

#include "plot/PlotGeometry.h"

// How the working picture is shown on the plot: stretched over the area (fit mode) or pixel for
// pixel from the area's top-left corner, scrolled to column ScrollX and top-counted line ScrollY
// (1:1 mode; a scroll position counts only while the picture is larger than the area that way).
struct TPictureView {
  TPlotArea Area;
  bool FitMode = true;
  int Width = 0, Height = 0;
  int ScrollX = 0, ScrollY = 0;

  int ColumnOffset() const { return !FitMode && Width > Area.PW ? ScrollX : 0; }
  int LineOffset() const { return !FitMode && Height > Area.PH ? ScrollY : 0; }
};
