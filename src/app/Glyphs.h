#pragma once

#include <QIcon>

// The toolbar's 19 x 19 button glyphs. The first five indexes are stored in the settings
// file as the binding mode (0-2: 2, 3 or 4 points) and the region style (3 region,
// 4 contour), so their order is fixed.
enum TGlyph {
  gl2Points = 0,
  gl3Points = 1,
  gl4Points = 2,
  glRegion = 3,
  glContour = 4,
  glOpen,
  glSave,
  glCopy,
  glPaste,
  glToolbox,
  glTable,
  glFit,
  glDigitize,
  glHidePicture,
  glGraph,
  glRemove,
  glExit,
  glCount
};

constexpr int kGlyphSize = 19;

QIcon Glyph(int index);
