/*
 * Checks the magnifier's helpers against worked numbers. The zoom index picks a factor and a
 * source rectangle centred on the pointer. StretchScene copies that rectangle into the view by
 * nearest source pixel, and DrawCrossHair, DrawPickMark and the readout box are painted over the
 * copy. Scenes are built from images whose pixels encode their own coordinates, so an output
 * colour names the plot pixel it came from. RenderMagnifier combines these steps for one tick,
 * while MagnifierDraws and MagnifierReadout decide whether the magnifier shows and what it says
 * for a pointer position.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QImage>
#include <cmath>
#include <set>
#include <utility>

#include "base/NumberText.h"
#include "digitize/Magnifier.h"

namespace {
// The panel size that the cross-hair numbers below depend on: its centre falls on column 78, row
// 67.
const QSize kView(kMagnifierWidth, kMagnifierHeight);
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGrey = 0xFF808080;

// Each pixel tells where it came from: red = column, green = row (both below 256).
QImage CoordinateImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 0));
  return image;
}

QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}
}  // namespace

TEST(Magnifier, ZoomIndexGivesFactorAndSourceRectangle) {
  struct Case {
    const char* name;
    int index, factor;
    QRect want;
  };
  const QPoint p(200, 150);
  // The rectangle is placed so that the pointer sits at left plus half the width: 161 + 78 / 2 =
  // 200 and 117 + 66 / 2 = 150, and at factor 5, 185 + 15 and 137 + 13. Indices below 0 or past 3
  // clamp to the first or the last factor.
  const Case cases[] = {
      {"item 2", 0, 2, QRect(161, 117, 78, 66)},
      {"item 4", 1, 3, QRect(174, 128, 52, 44)},
      {"item 8", 2, 4, QRect(181, 134, 38, 32)},
      {"item 16", 3, 5, QRect(185, 137, 30, 26)},
      {"below the list", -1, 2, QRect(161, 117, 78, 66)},
      {"past the list", 9, 5, QRect(185, 137, 30, 26)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MagnifierFactor(c.index), c.factor) << c.name;
    EXPECT_EQ(MagnifierSourceRect(p, kView, c.index), c.want) << c.name;
  }
  // A 3 by 9 view at factor 2 gives a 1 by 4 source: left 200 - 1 / 2 = 200, top 150 - 4 / 2 =
  // 148.
  EXPECT_EQ(MagnifierSourceRect(p, QSize(3, 9), 0), QRect(200, 148, 1, 4)) << "too narrow";
}

TEST(Magnifier, DrawsOnlyInsideTheAreaWhileActive) {
  const TPlotArea area{40, 20, 500, 300};
  struct Case {
    const char* name;
    QPoint p;
    bool active, want;
  };
  // The area is half-open. Column 40 and row 20 belong to it; column 540 = 40 + 500 and row 320 =
  // 20 + 300 do not.
  const Case cases[] = {
      {"inside", {100, 100}, true, true},
      {"left edge", {40, 100}, true, true},
      {"top edge", {100, 20}, true, true},
      {"last column", {539, 319}, true, true},
      {"right edge", {540, 100}, true, false},
      {"bottom edge", {100, 320}, true, false},
      {"left of the area", {39, 100}, true, false},
      {"above the area", {100, 19}, true, false},
      {"another window active", {100, 100}, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MagnifierDraws(c.p, area, c.active), c.want) << c.name;
  // A zero-sized area contains no pixel, not even its own corner.
  EXPECT_FALSE(MagnifierDraws({0, 0}, TPlotArea{0, 0, 0, 0}, true)) << "empty area";
}

TEST(Magnifier, ReadoutTexts) {
  struct Case {
    const char* name;
    TPlotArea area;
    TViewRange axes;
    QPoint p;
    const char *x, *y;
  };
  // X runs from XMin at the area's left edge: (140 - 40) / 500 * 10 = 2. Y is YMax on row 20 and
  // YMin on row 320. Each text ends with a space, values keep four significant digits, and
  // scientific form has a four-digit exponent, e.g. 2 / 100 of 1e-5 reads 2E-0007.
  const Case cases[] = {
      {"100 px into 0..10 over 500", {40, 20, 500, 300}, {0, 10, -3, 3}, {140, 20}, "X=2 ", "Y=3 "},
      {"area's left and bottom edges",
       {40, 20, 500, 300},
       {0, 10, -3, 3},
       {40, 320},
       "X=0 ",
       "Y=-3 "},
      {"four digits", {0, 0, 3, 3}, {0, 1, 0, 1}, {1, 1}, "X=0.3333 ", "Y=0.6667 "},
      {"scientific", {0, 0, 100, 100}, {0, 1e-5L, 0, 1e9L}, {2, 50}, "X=2E-0007 ", "Y=5E0008 "},
      // Limits whose binary values do not cancel exactly at zero: zero reads as zero.
      {"zero between limits that do not cancel exactly",
       {0, 0, 300, 300},
       {-1.3L, 1.7L, -1.3L, 1.7L},
       {130, 170},
       "X=0 ",
       "Y=0 "},
      {"near zero but a pixel's worth away",
       {0, 0, 300, 300},
       {-1, 1, -1, 1},
       {149, 150},
       "X=-0.006667 ",
       "Y=0 "},
  };
  for (const auto& c : cases) {
    const TMagnifierReadout r = MagnifierReadout(c.p, c.area, c.axes);
    EXPECT_EQ(r.X, QString::fromLatin1(c.x)) << c.name;
    EXPECT_EQ(r.Y, QString::fromLatin1(c.y)) << c.name;
  }
  // The decimal separator follows the active scope, so a quarter of 0..1 reads 0,25 under a comma.
  const TSeparatorScope comma(',');
  EXPECT_EQ(MagnifierReadout({1, 1}, {0, 0, 4, 4}, {0, 1, 0, 1}).X, QStringLiteral("X=0,25 "));
}

// View pixel (x, y) must show source pixel (left + x / factor, top + y / factor), so each source
// pixel becomes a factor-by-factor block.
TEST(Magnifier, IntegerFactorsRepeatEachPixelInBlocks) {
  const TMagnifierScene scene{CoordinateImage(20, 20), {0, 0}, kGrey};
  struct Case {
    const char* name;
    QRect source;
    QSize view;
    int factor;
  };
  const Case cases[] = {
      {"twice", QRect(3, 5, 4, 3), QSize(8, 6), 2},
      {"three times", QRect(10, 2, 5, 5), QSize(15, 15), 3},
      {"one to one", QRect(0, 0, 20, 20), QSize(20, 20), 1},
  };
  for (const auto& c : cases) {
    const QImage out = StretchScene(scene, c.source, c.view);
    ASSERT_EQ(out.size(), c.view) << c.name;
    for (int y = 0; y < c.view.height(); ++y)
      for (int x = 0; x < c.view.width(); ++x)
        ASSERT_EQ(out.pixel(x, y),
                  qRgb(c.source.x() + x / c.factor, c.source.y() + y / c.factor, 0))
            << c.name << " at " << x << "," << y;
  }
}

TEST(Magnifier, StretchTakesThePixelNearestEachViewPixelsCentre) {
  const TMagnifierScene scene{CoordinateImage(200, 200), {0, 0}, kGrey};
  const QPoint p(100, 90);
  for (int index = 0; index <= 3; ++index) {
    const QRect source = MagnifierSourceRect(p, kView, index);
    const QImage out = StretchScene(scene, source, kView);
    for (int y = 0; y < kView.height(); ++y)
      for (int x = 0; x < kView.width(); ++x) {
        // Nearest by centre: view column x reads source column floor((x + 0.5) * source width /
        // view width), and likewise for rows.
        const int wantX =
            source.x() + static_cast<int>(std::floor((x + 0.5) * source.width() / kView.width()));
        const int wantY =
            source.y() + static_cast<int>(std::floor((y + 0.5) * source.height() / kView.height()));
        ASSERT_EQ(out.pixel(x, y), qRgb(wantX, wantY, 0))
            << "index " << index << " at " << x << "," << y;
      }
    // The cross-hair's centre sits on the pointer's own pixel, for every magnification.
    EXPECT_EQ(out.pixel(kView.width() / 2, kView.height() / 2), qRgb(p.x(), p.y(), 0))
        << "index " << index;
  }
}

TEST(Magnifier, PixelsBeyondThePlotAreaAndTheGrab) {
  // The grab covers plot pixels 30..69 x 40..79; the plot area starts at (50, 60). Pixels left
  // of the area (axis labels) are copied like any other; pixels past the grab read as Outside.
  const TMagnifierScene scene{CoordinateImage(40, 40), {30, 40}, 0xFF123456};
  struct Case {
    const char* name;
    QPoint viewPixel;
    QRgb want;
  };
  const QPoint pointer(50, 60);  // the area's top-left corner
  // At factor 2 the source rectangle is 78 by 66, with left 50 - 39 = 11 and top 60 - 33 = 27. It
  // overlaps the grab only from plot column 30 and row 40 onward.
  const QImage out = StretchScene(scene, MagnifierSourceRect(pointer, kView, 0), kView);
  // Source columns 11..88, rows 27..92 (plot pixels); the view magnifies about twice.
  const Case cases[] = {
      {"left of the grab", {0, 67}, 0xFF123456},
      {"above the grab", {78, 0}, 0xFF123456},
      {"left of the area, inside the grab", {60, 67}, qRgb(41 - 30, 60 - 40, 0)},
      {"pointer", {78, 67}, qRgb(20, 20, 0)},
  };
  // View pixel (60, 67) reads plot pixel (11 + 30, 27 + 33) = (41, 60), which is image pixel (11,
  // 20) of the grab. View pixel (0, 67) reads plot column 11, left of the grab, so it takes the
  // scene's outside colour.
  for (const auto& c : cases) EXPECT_EQ(out.pixel(c.viewPixel), c.want) << c.name;

  const TMagnifierScene missed{CoordinateImage(10, 10), {500, 500}, kGrey};
  const QImage blank = StretchScene(missed, QRect(0, 0, 30, 26), kView);
  // When the source rectangle misses the grab entirely, every view pixel gets the outside colour.
  EXPECT_EQ(blank, Filled(kView.width(), kView.height(), kGrey)) << "grab nowhere near";
  // A view with a zero dimension yields a null image rather than a filled one.
  EXPECT_TRUE(StretchScene(scene, QRect(0, 0, 30, 26), QSize(0, 10)).isNull()) << "empty view";
}

TEST(Magnifier, CrossHairPixels) {
  struct Case {
    const char* name;
    QSize size;
  };
  // The odd and tiny sizes exercise the integer halving and quartering. On a 2 by 1 view the black
  // arms are empty, and only the in-bounds pixels of the white plus are checked.
  const Case cases[] = {{"panel", kView}, {"odd small", QSize(11, 9)}, {"tiny", QSize(2, 1)}};
  for (const auto& c : cases) {
    QImage view = Filled(c.size.width(), c.size.height(), kGrey);
    DrawCrossHair(view);
    const int w = c.size.width(), h = c.size.height();
    std::set<std::pair<int, int>> black, white;
    // Black arms run from a quarter to three quarters (end exclusive) of each dimension through
    // the centre. The white plus reaches two pixels each way and covers them.
    for (int x = w / 4; x < 3 * (w / 4); ++x) black.insert({x, h / 2});
    for (int y = h / 4; y < 3 * (h / 4); ++y) black.insert({w / 2, y});
    for (int d = -2; d < 3; ++d) {
      white.insert({w / 2 + d, h / 2});
      white.insert({w / 2, h / 2 + d});
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // White wins where it overlaps black, and every other pixel keeps the background.
        const QRgb want = white.count({x, y}) ? kWhite : black.count({x, y}) ? kBlack : kGrey;
        ASSERT_EQ(view.pixel(x, y), want) << c.name << " at " << x << "," << y;
      }
  }
  // The panel's lines by their numbers: black 39..116 on row 67 and 33..98 in column 78.
  QImage view = Filled(kView.width(), kView.height(), kGrey);
  DrawCrossHair(view);
  EXPECT_EQ(view.pixel(39, 67), kBlack);
  EXPECT_EQ(view.pixel(116, 67), kBlack);
  EXPECT_EQ(view.pixel(117, 67), kGrey);
  EXPECT_EQ(view.pixel(78, 33), kBlack);
  EXPECT_EQ(view.pixel(78, 98), kBlack);
  EXPECT_EQ(view.pixel(78, 99), kGrey);
  EXPECT_EQ(view.pixel(76, 67), kWhite);
  EXPECT_EQ(view.pixel(80, 67), kWhite);
  EXPECT_EQ(view.pixel(81, 67), kBlack);
  EXPECT_EQ(view.pixel(78, 69), kWhite);
  EXPECT_EQ(view.pixel(78, 70), kBlack);
}

TEST(Magnifier, TickDrawsReadoutBoxAndCrossHairOverTheCopy) {
  const TMagnifierScene scene{Filled(600, 400, kGrey), {0, 0}, kGrey};
  const TPlotArea area{40, 20, 500, 300};
  // With index 0 and the pointer inside the area, the readout box fills the top-left 50 by 25
  // pixels. X is on rows 0..11 and Y on rows 12..24, black text on white.
  const QImage out = RenderMagnifier(scene, {140, 170}, area, {0, 10, -3, 3}, 0);
  ASSERT_EQ(out.size(), kView);
  int blackInX = 0, blackInY = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 50; ++x) {
      const QRgb p = out.pixel(x, y);
      ASSERT_TRUE(p == kWhite || p == kBlack) << "box at " << x << "," << y;
      if (p == kBlack) (y < 12 ? blackInX : blackInY)++;
    }
  EXPECT_GT(blackInX, 0) << "X line written";
  EXPECT_GT(blackInY, 0) << "Y line written";
  for (int y = 0; y < 25; ++y) EXPECT_EQ(out.pixel(0, y), kWhite) << "text starts at column 1";
  EXPECT_EQ(out.pixel(60, 40), kGrey) << "copy beyond the box";
  EXPECT_EQ(out.pixel(78, 67), kWhite) << "cross-hair centre";
  EXPECT_EQ(out.pixel(50, 67), kBlack) << "cross-hair arm";
}

TEST(Magnifier, APickMarkInvertsASquareAroundThePickedPixel) {
  // Factor 2 over a 20 x 20 view of a grey scene: the plot pixel (13, 7) of the source rectangle
  // from (10, 5) shows on view pixels 6..7 x 4..5; the mark is the outline two pixels outside.
  QImage view(20, 20, QImage::Format_RGB32);
  view.fill(qRgb(100, 100, 100));
  const QRect source(10, 5, 10, 10);
  DrawPickMark(view, source, QPoint(13, 7));
  int inverted = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool onOutline =
          (x >= 4 && x <= 9 && (y == 2 || y == 7)) || (y >= 2 && y <= 7 && (x == 4 || x == 9));
      // Inverting each channel turns 100 into 255 - 100 = 155.
      const QRgb want = onOutline ? qRgb(155, 155, 155) : qRgb(100, 100, 100);
      EXPECT_EQ(view.pixel(x, y), want) << x << ", " << y;
      inverted += onOutline ? 1 : 0;
    }
  // The outline is 6 by 6 pixels, so 6 + 6 + 4 + 4 = 20 pixels change.
  EXPECT_EQ(inverted, 20);
  QImage untouched = view;
  // Plot column 30 lies past the source's last column, 19.
  DrawPickMark(untouched, source, QPoint(30, 7));  // outside the source: nothing
  EXPECT_EQ(untouched, view);
}
