#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "plot/PlotGeometry.h"

// The magnifier: an enlarged copy of the plot around the pointer with a cross-hair and the data
// position under it, redrawn by the main window's timer.

// The view's size as the Digitization page lays it out.
inline constexpr int kMagnifierWidth = 157;
inline constexpr int kMagnifierHeight = 134;

// Magnification of the zoom list's index: index + 2, so the items "2", "4", "8", "16" magnify
// 2, 3, 4 and 5 times. An index outside the list (a hand-edited setting) counts as the nearest
// item.
int MagnifierFactor(int zoomIndex);

// Whether a tick draws: the pointer lies inside the plot area (left and top edges in, right and
// bottom edges out) and the main window is the active window. Otherwise the view keeps its
// last content.
bool MagnifierDraws(QPoint pointer, const TPlotArea& area, bool windowActive);

// The plot pixels a tick magnifies: with dx = W div (2f) and dy = H div (2f), f the factor,
// columns X - dx .. X + dx - 1 and rows Y - dy .. Y + dy - 1 around the pointer (X, Y). A view
// too small for one pixel each side takes the pointer's column (row) alone.
QRect MagnifierSourceRect(QPoint pointer, QSize view, int zoomIndex);

// The read-out lines: "X=" and "Y=" + FormatGeneral(value, 4, 4) + " " for the data position
// under the pointer, mapped through the axes' current bounds.
struct TMagnifierReadout {
  QString X, Y;
};
TMagnifierReadout MagnifierReadout(QPoint pointer, const TPlotArea& area, const TViewRange& axes);

// The screen as a tick sees it: pixels grabbed around the plot (one pixel per plot pixel),
// placed by the plot coordinates of their top-left pixel. Screen pixels the grab does not cover
// read as Outside, so the caller may grab the whole window, the chart alone or just the source
// rectangle.
struct TMagnifierScene {
  QImage Pixels;
  QPoint Origin;
  QRgb Outside = 0xFFF0F0F0;
};

// The stretch copy: source (plot pixels) spread over a view of the given size, each view pixel
// taking the scene pixel nearest its centre's preimage. RGB32; null for an empty view.
QImage StretchScene(const TMagnifierScene& scene, const QRect& source, QSize view);

// The white box (0, 0)-(50, 25) and the two read-out lines written in black on white at (1, 0)
// and (1, 12), their top-left corners, with the font "Aral" at 7 points.
void DrawMagnifierReadout(QImage& view, const TMagnifierReadout& readout);

// The cross-hair in overwriting 1-pixel lines, each from its start up to its end excluded:
// black (W div 4 .. 3 (W div 4), H div 2) and (W div 2, H div 4 .. 3 (H div 4)); white over the
// centre, W div 2 - 2 .. W div 2 + 3 and H div 2 - 2 .. H div 2 + 3.
void DrawCrossHair(QImage& view);

// The mark of a colour pick: a square outline two view pixels outside the view pixels that show
// the plot pixel mark, drawn by inverting what is under it so that it shows on any colour.
// Nothing when the mark lies outside the source rectangle.
void DrawPickMark(QImage& view, const QRect& source, QPoint mark);

// One tick's picture: the stretch copy of the source rectangle, the read-out, the cross-hair
// and the pick mark, if any.
QImage RenderMagnifier(const TMagnifierScene& scene, QPoint pointer, const TPlotArea& area,
                       const TViewRange& axes, int zoomIndex,
                       QSize view = QSize(kMagnifierWidth, kMagnifierHeight),
                       std::optional<QPoint> pickMark = std::nullopt);
