#pragma once

#include <functional>
#include <memory>

#include "picture/FastDIB.h"

struct TRgb {
  int R, G, B;
};

inline TRgb Grey(int v) {
  return {v, v, v};
}

// A 24-bit picture drawn by a colour function of (row from the bottom, column).
inline std::unique_ptr<TFastDIB> Draw(int w, int h,
                                      const std::function<TRgb(int row, int col)>& colour) {
  auto p = std::make_unique<TFastDIB>();
  p->Allocate(w, h, 24);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const TRgb k = colour(r, c);
      p->Rows[r][3 * c] = static_cast<uint8_t>(k.B);
      p->Rows[r][3 * c + 1] = static_cast<uint8_t>(k.G);
      p->Rows[r][3 * c + 2] = static_cast<uint8_t>(k.R);
    }
  return p;
}
