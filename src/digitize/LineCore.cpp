/*
 * Finds the core pixel of a drawn line near a click, and places picture pixels on the plot.
 * PickLineCore takes the per-channel median of a wide square as the background and scores a small
 * square around the click by each pixel's difference from it. It then grows an 8-connected group
 * of high scorers from the one nearest the click and returns that group's top scorer with its
 * colour.
 */
#include "digitize/LineCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
// The background is taken over a square this many times the pick radius: wide enough that even a
// thick line covers well under half of it.
constexpr int kBackgroundScale = 5;
// With radius 3, the background square reaches 15 pixels each way (31 by 31 before clipping);
// radii 0 to 2 still reach 12 (25 by 25).
constexpr int kLeastBackgroundRadius = 12;

// Reorders values; with an even count, it takes the upper of the two middle values. The background
// square always holds the clicked pixel, so values is never empty here.
int Median(std::vector<int>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

int Difference(const TPixelBGR& p, int red, int green, int blue) {
  return std::abs(p.Red - red) + std::abs(p.Green - green) + std::abs(p.Blue - blue);
}
}  // namespace

std::optional<TLineCore> PickLineCore(const TFastDIB& picture, int column, int row, int radius) {
  if (picture.IsEmpty()) return std::nullopt;
  const int w = picture.Width(), h = picture.RowCount;
  if (column < 0 || column >= w || row < 0 || row >= h) return std::nullopt;
  radius = std::max(radius, 0);

  const int wide = std::max(kLeastBackgroundRadius, kBackgroundScale * radius);
  std::vector<int> reds, greens, blues;
  for (int r = std::max(0, row - wide); r <= std::min(h - 1, row + wide); ++r)
    for (int c = std::max(0, column - wide); c <= std::min(w - 1, column + wide); ++c) {
      const TPixelBGR p = picture.PixelAt(r, c);
      reds.push_back(p.Red);
      greens.push_back(p.Green);
      blues.push_back(p.Blue);
    }
  const int red = Median(reds), green = Median(greens), blue = Median(blues);

  // The small square around the click, its differences from the background.
  const int c0 = std::max(0, column - radius), c1 = std::min(w - 1, column + radius);
  const int r0 = std::max(0, row - radius), r1 = std::min(h - 1, row + radius);
  // Both are at least 1, since the click lies inside the picture.
  const int sw = c1 - c0 + 1, sh = r1 - r0 + 1;
  std::vector<int> differs(static_cast<size_t>(sw) * static_cast<size_t>(sh));
  int most = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const int d = Difference(picture.PixelAt(r, c), red, green, blue);
      differs[static_cast<size_t>(r - r0) * sw + (c - c0)] = d;
      most = std::max(most, d);
    }
  TLineCore pick{column, row, picture.PixelAt(row, column)};
  // Every pixel matches the background, so the clicked pixel stands.
  if (most == 0) return pick;
  // Rounded up: a most of 200 gives 50, and a most of 1 gives 1.
  const int threshold = std::max(1, (most + 3) / 4);
  const auto at = [&](int r, int c) {
    return differs[static_cast<size_t>(r - r0) * sw + (c - c0)];
  };
  const auto distance2 = [&](int r, int c) {
    return (r - row) * (r - row) + (c - column) * (c - column);
  };

  // The standing-out pixel nearest the click starts the feature.
  int seedR = -1, seedC = -1;
  // Some pixel reaches most, which is at least the threshold, so a seed is always found.
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      if (at(r, c) < threshold) continue;
      if (seedR < 0 || distance2(r, c) < distance2(seedR, seedC) ||
          (distance2(r, c) == distance2(seedR, seedC) && at(r, c) > at(seedR, seedC)))
        seedR = r, seedC = c;
    }
  // Its 8-connected pixels within the square; the one that differs most is the core.
  std::vector<uint8_t> seen(differs.size(), 0);
  std::vector<std::pair<int, int>> stack{{seedR, seedC}};
  seen[static_cast<size_t>(seedR - r0) * sw + (seedC - c0)] = 1;
  int bestR = seedR, bestC = seedC;
  // Only pixels connected to the seed compete, so a stronger separate feature elsewhere in the
  // square cannot win.
  while (!stack.empty()) {
    const auto [r, c] = stack.back();
    stack.pop_back();
    if (at(r, c) > at(bestR, bestC) ||
        (at(r, c) == at(bestR, bestC) && distance2(r, c) < distance2(bestR, bestC)))
      bestR = r, bestC = c;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int nr = r + dr, nc = c + dc;
        if (nr < r0 || nr > r1 || nc < c0 || nc > c1) continue;
        const size_t k = static_cast<size_t>(nr - r0) * sw + (nc - c0);
        if (seen[k] || differs[k] < threshold) continue;
        seen[k] = 1;
        stack.push_back({nr, nc});
      }
  }
  pick = {bestC, bestR, picture.PixelAt(bestR, bestC)};
  return pick;
}

// Fit mode stretches the picture over the plot area, flipping rows because they count from the
// bottom. For example, with Width 100 and PW 200, column 0 gives x = 0.5 * 200 / 100 = 1, which is
// plot pixel L + 1. An empty picture maps to the area's top-left corner.
TPlotPixel PicturePixelToPlot(int column, int row, const TPictureView& view) {
  const TPlotArea& a = view.Area;
  if (view.FitMode) {
    if (view.Width < 1 || view.Height < 1) return {a.L, a.T};
    const long double x = (column + 0.5L) * a.PW / view.Width;
    const long double y = (view.Height - row - 0.5L) * a.PH / view.Height;
    return {a.L + static_cast<int>(std::floor(x)), a.T + static_cast<int>(std::floor(y))};
  }
  // At 1:1, each picture pixel is one plot pixel, shifted back by the scroll offsets; with zero
  // offsets, row Height - 1 lands on the area's top line.
  return {a.L + column - view.ColumnOffset(), a.T + (view.Height - 1 - row) - view.LineOffset()};
}
