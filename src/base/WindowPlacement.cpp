/*
 * Shrinks the stored size to the available area, never below the minimum unless the area itself is
 * smaller, then clamps the corner so that the whole window lies inside it.
 */
#include "base/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

QRect FitWindowToScreen(const QRect& stored, const QRect& available, const QSize& minimum) {
  if (available.isEmpty()) return stored;
  const int width =
      std::clamp(stored.width(), std::min(minimum.width(), available.width()), available.width());
  const int height = std::clamp(stored.height(), std::min(minimum.height(), available.height()),
                                available.height());
  // In 64 bits: a stored position near the int limits must not overflow on the way.
  const auto place = [](int64_t at, int64_t first, int64_t size, int64_t room) {
    // The width and height were clamped to the room, so the range never inverts: x 2000 with width
    // 800 in an area from 0, 1920 wide, becomes 1120.
    return static_cast<int>(std::clamp<int64_t>(at, first, first + room - size));
  };
  return QRect(place(stored.x(), available.x(), width, available.width()),
               place(stored.y(), available.y(), height, available.height()), width, height);
}
