/*
 * Checks the digitizer's row picking against slower references: brightness and colour-distance
 * values for every 24-bit colour, whole traces against tracereference::Trace at every stored
 * depth, single-column decisions, gap filling, scan ranges and outcomes, and interpolation and
 * resampling. Draw builds each picture from a colour function at a chosen depth, so one drawing
 * can be traced as 1-bit through 32-bit data. Tests that change SetTracePath or SetThreadCount
 * reset them in a guard's destructor, so later tests run with the defaults.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ThreadPool.h"
#include "digitize/TraceReference.h"
#include "digitize/Tracer.h"

namespace {

// Channel values 0 to 255 as the drawing functions return them; Draw narrows them to bytes when it
// stores them.
struct TRgb {
  int R, G, B;
};

// Every depth PixelAt reads, with the 16- and 32-bit masked layouts.
struct TDepth {
  const char* Name;
  int Bits;
  int BlueBits, GreenBits, RedBits;  // 0: the depth's plain layout
};
// Index 5 must stay the 24-bit entry, because Depth24 returns kDepths[5].
const TDepth kDepths[] = {
    {"1-bit", 1, 0, 0, 0},
    {"4-bit", 4, 0, 0, 0},
    {"8-bit", 8, 0, 0, 0},
    {"16-bit 5-5-5", 16, 0, 0, 0},
    {"16-bit 5-6-5", 16, 5, 6, 5},
    {"24-bit", 24, 0, 0, 0},
    {"32-bit", 32, 0, 0, 0},
    {"32-bit 8-8-8 masks", 32, 8, 8, 8},
    {"32-bit 10-10-10 masks", 32, 10, 10, 10},
};

// A picture drawn by a colour function, stored at a depth. Paletted depths get the distinct
// colours of the drawing as their palette, as far as it holds them.
std::unique_ptr<TFastDIB> Draw(int w, int h, const TDepth& d,
                               const std::function<TRgb(int row, int col)>& color) {
  auto p = std::make_unique<TFastDIB>();
  p->AllocateMasked(w, h, d.Bits, d.BlueBits, d.GreenBits, d.RedBits);
  // Colours in order of first appearance. A colour's position is the index written into its
  // pixels, and the list becomes the DIB palette at the end.
  std::vector<TRgb> palette;
  for (int r = 0; r < h; ++r) {
    uint8_t* line = p->Rows[r];
    for (int c = 0; c < w; ++c) {
      const TRgb k = color(r, c);
      if (d.Bits <= 8) {
        size_t i = 0;
        // Linear search for the colour; i ends at palette.size() when the colour is new.
        while (i < palette.size() &&
               (palette[i].R != k.R || palette[i].G != k.G || palette[i].B != k.B))
          ++i;
        // Past the palette's size colours share entries: the picture differs from the
        // drawing, but the trace and the reference still read the same picture.
        if (i == palette.size() && palette.size() < (size_t{1} << d.Bits)) palette.push_back(k);
        // When the palette is full, a new colour's i equals 2^Bits and the mask wraps it to 0. At
        // 1 bit, a third colour gets i = 2 and shares entry 0 with the first colour.
        const unsigned index = static_cast<unsigned>(i) & ((1u << d.Bits) - 1);
        if (d.Bits == 8) line[c] = static_cast<uint8_t>(index);
        // Two pixels per byte, with even columns in the high nibble: column 3 ORs its index into
        // the low four bits of byte 1.
        if (d.Bits == 4) line[c / 2] |= static_cast<uint8_t>(c % 2 ? index : index << 4);
        // Eight pixels per byte, leftmost in the top bit: column 10 with index 1 sets bit 7 - 2 =
        // 5 of byte 1.
        if (d.Bits == 1) line[c / 8] |= static_cast<uint8_t>(index << (7 - c % 8));
      } else if (d.Bits == 24) {
        // A 24-bit pixel is stored as blue, green, red.
        line[3 * c] = static_cast<uint8_t>(k.B);
        line[3 * c + 1] = static_cast<uint8_t>(k.G);
        line[3 * c + 2] = static_cast<uint8_t>(k.R);
      } else {
        // Each channel is cut to its mask width by dropping low bits, then shifted into its field;
        // blue sits at bit 0 with no shift. For 5-6-5, red 240 becomes 240 >> 3 = 30 and green 224
        // becomes 224 >> 2 = 56. For widths above 8, the min keeps the whole byte.
        const uint32_t word =
            (static_cast<uint32_t>(k.R) >> (8 - std::min<int>(8, p->RedBits)) << p->RedShift) |
            (static_cast<uint32_t>(k.G) >> (8 - std::min<int>(8, p->GreenBits)) << p->GreenShift) |
            (static_cast<uint32_t>(k.B) >> (8 - std::min<int>(8, p->BlueBits)));
        // Copies the first Bits / 8 bytes of the packed word, as it lies in memory, into the
        // pixel's place: two bytes for 16-bit and four for 32-bit.
        std::memcpy(line + c * (d.Bits / 8), &word, d.Bits / 8);
      }
    }
  }
  // Palette entries are written as blue, green, red and a zero fourth byte, the same order as the
  // 24-bit pixels.
  for (size_t i = 0; i < palette.size(); ++i)
    p->Palette[i] = {static_cast<uint8_t>(palette[i].B), static_cast<uint8_t>(palette[i].G),
                     static_cast<uint8_t>(palette[i].R), 0};
  return p;
}

// The 24-bit entry of kDepths, for tests that need exact colours rather than a sweep over depths.
const TDepth& Depth24() {
  return kDepths[5];
}

// Default options with the given column step and an extent from X 0 to 10 and Y -3 to 3; RowsOf
// and the expected X and Y values in these tests rely on this extent.
TTraceOptions Brightest(long double step = 1) {
  TTraceOptions o;
  o.Step = step;
  o.Extent = {0, 10, -3, 3};
  return o;
}

// Builds on Brightest, so colour traces share its step and extent and differ only in method,
// reference colour and sensitivity.
TTraceOptions Nearest(TColor color, int sensitivity) {
  TTraceOptions o = Brightest();
  o.Method = TTraceMethod::ByColor;
  o.LineColor = color;
  o.ColorSensitivity = sensitivity;
  return o;
}

// The rows a trace picked, read back from the points' Y.
std::vector<int> RowsOf(const TTraceResult& r, int height, const TExtent& e) {
  std::vector<int> rows;
  // Inverts the Y of a point. With height 20 and extent -3 to 3, sy = 0.3, and Y = -1.5 gives 20 -
  // 4.5 / 0.3 = row 5; nearbyintl absorbs any rounding left by the division.
  const long double sy = (e.YMax - e.YMin) / height;
  for (const TTracePoint& p : r.Points)
    rows.push_back(static_cast<int>(std::nearbyintl(height - (e.YMax - p.Y) / sy)));
  return rows;
}

}  // namespace

// Compares BrightnessFast with Brightness over all 2^24 colours, and pins how Brightness rounds
// the sums that fall exactly on a half.
TEST(Tracer, BrightnessFastPathAgreesOnEveryColour) {
  int halves = 0, unlikeDecimal = 0, mismatches = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const int exact = Brightness(r, g, b);
        if (BrightnessFast(r, g, b) != exact) ++mismatches;
        // The weighted sum in ten-thousandths; a remainder of exactly 5000 marks a colour whose
        // decimal value ends in .5.
        const int n = 2290 * r + 5876 * g + 1140 * b;
        if (n % 10000 == 5000) {
          ++halves;
          const int q = n / 10000;
          if (exact != q + (q % 2)) ++unlikeDecimal;  // decimal half to even
        }
      }
  EXPECT_EQ(mismatches, 0);
  // Fixed counts of these half cases, and of those where Brightness does not round to even, so any
  // change in its rounding shows here.
  EXPECT_EQ(halves, 3413);
  EXPECT_EQ(unlikeDecimal, 418);
  // Half to even would give 42 here, so this colour is one of the counted differing cases.
  EXPECT_EQ(Brightness(0, 70, 12), 43);  // 42.5 in decimals
  // White weighs 9306 * 255 = 2373030 ten-thousandths, which is 237.303, so the result is 237.
  EXPECT_EQ(Brightness(255, 255, 255), 237);
}

TEST(Tracer, WalkValuesAgreeOnEveryColour) {
  // All 2^24 colours in a 4096 x 4096 picture: red = row / 16, green = (row % 16) * 16 +
  // column / 256, blue = column % 256. The walk's vector paths, for a step of one and for
  // spaced columns, against the extended formula and the plain distance.
  TFastDIB p;
  p.Allocate(4096, 4096, 24);
  const auto red = [](int row) { return row >> 4; };
  const auto green = [](int row, int col) { return (row & 15) * 16 + (col >> 8); };
  for (int r = 0; r < 4096; ++r)
    for (int c = 0; c < 4096; ++c) {
      uint8_t* px = p.Rows[r] + 3 * c;
      // Bytes are blue, green, red, so px[0] holds column % 256 and px[2] holds red.
      px[0] = static_cast<uint8_t>(c & 255);
      px[1] = static_cast<uint8_t>(green(r, c));
      px[2] = static_cast<uint8_t>(red(r));
    }
  std::vector<int> all(4096), spaced;
  for (int c = 0; c < 4096; ++c) all[c] = c;
  // Columns 1, 4, 7 and onward, so the spaced path never reads two neighbouring columns.
  for (int c = 1; c < 4096; c += 3) spaced.push_back(c);
  const TTraceOptions bright = Brightest();
  const TTraceOptions near = Nearest(0x40C020, 50);  // RGB (32, 192, 64)
  int wrong = 0;
  for (int r = 0; r < 4096; ++r) {
    // Step-of-one path: every column of the row, checked against Brightness of that pixel's own
    // channels.
    const std::vector<int> v = PixelValues(p, r, all, bright);
    for (int c = 0; c < 4096; ++c) wrong += v[c] != Brightness(red(r), green(r, c), c & 255);
    // Spaced columns are checked on every third row only. Since 3 and 16 share no factor, each red
    // value and each row % 16 still appears.
    if (r % 3 != 0) continue;
    const std::vector<int> s = PixelValues(p, r, spaced, bright);
    const std::vector<int> d = PixelValues(p, r, spaced, near);
    for (size_t i = 0; i < spaced.size(); ++i) {
      const int c = spaced[i];
      wrong += s[i] != Brightness(red(r), green(r, c), c & 255);
      // The colour walk's value is the sum of the absolute channel differences from the reference
      // colour (32, 192, 64).
      wrong +=
          d[i] != std::abs(red(r) - 32) + std::abs(green(r, c) - 192) + std::abs((c & 255) - 64);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Traces seven drawings at every depth and over two scan ranges. RunTrace's outcome and every
// point's X and Y must equal tracereference::Trace exactly.
TEST(Tracer, PicksAsTheColumnScanDoes) {
  const TColor lineColor = 0x50E0F0;  // RGB (240, 224, 80)
  const TRgb line{240, 224, 80};
  // Row of the drawn curve at column c, from 8 to 32 in the 48-row picture.
  const auto curve = [](int c) { return 20 + static_cast<int>(12 * std::sin(c / 7.0)); };
  // Background levels of 0 to 40 in steps of 10. Together with the line colour, these give more
  // than 16 colours, which overflows the 1- and 4-bit palettes.
  const auto noise = [](int r, int c) { return ((r * 131 + c * 71) ^ (r * c)) % 5 * 10; };
  struct Case {
    const char* name;
    std::function<TRgb(int, int)> color;
    TTraceOptions options;
  };
  const Case cases[] = {
      {"thin bright line on black",
       [&](int r, int c) {
         return r == curve(c) ? line : TRgb{0, 0, 0};
       },
       Brightest()},
      {"thin line over noise, step 3",
       [&](int r, int c) {
         return r == curve(c) ? line : TRgb{noise(r, c), noise(c, r), 0};
       },
       Brightest(3)},
      {"thick line, some columns thicker than the sensitivity",
       [&](int r, int c) {
         // Thickness c % 9 runs from 0 to 8 rows, so some columns are black and the thickest
         // exceed LineSensitivity 5.
         return r >= curve(c) && r < curve(c) + c % 9 ? line : TRgb{0, 0, 0};
       },
       [] {
         TTraceOptions o = Brightest(2.5L);
         o.LineSensitivity = 5;
         return o;
       }()},
      {"two features of equal brightness",
       [&](int r, int c) {
         // Every fourth column adds a second line-coloured row 12 rows from the curve, more than
         // the sensitivity of 10.
         return r == curve(c) || (c % 4 == 0 && r == curve(c) + 12) ? line : TRgb{0, 0, 0};
       },
       [] {
         TTraceOptions o = Brightest();
         o.LineSensitivity = 10;
         return o;
       }()},
      {"by colour around the sensitivity",
       [&](int r, int c) {
         // Red is lowered by 51 on every seventh column and by 50 on the other fifth columns,
         // straddling the sensitivity of 50.
         const int off = c % 7 == 0 ? 51 : c % 5 == 0 ? 50 : 0;
         return r == curve(c) ? TRgb{line.R - off, line.G, line.B} : TRgb{90, 90, 90};
       },
       Nearest(lineColor, 50)},
      {"by colour, several nearest rows",
       [&](int r, int c) {
         // A second line row c % 13 rows from the curve gives some columns several equally near
         // rows.
         return r == curve(c) || r == curve(c) + c % 13 ? line : TRgb{noise(r, c), 30, 60};
       },
       Nearest(lineColor, 20)},
      {"Scale Units, resampled",
       [&](int r, int c) {
         return r == curve(c) ? line : TRgb{0, 0, 0};
       },
       [] {
         TTraceOptions o = Brightest();
         o.StepType = TStepType::ScaleUnits;
         // Steps in axis units rather than columns: an axis of 0 to 10 over 150 picture columns,
         // resampled to 37 points.
         o.Step = 0.37L;
         o.ScaleWidth = 150;
         o.AxisXMin = 0, o.AxisXMax = 10;
         o.NumberPoints = 37;
         o.ResampleStart = 0.5L, o.ResampleEnd = 11;  // past the last traced X
         return o;
       }()},
  };
  // w = 150 matches the ScaleWidth of the Scale Units case; h = 48 holds rows up to 40, the
  // deepest in the thick-line case.
  const int w = 150, h = 48;
  for (const auto& c : cases)
    for (const TDepth& d : kDepths) {
      const auto picture = Draw(w, h, d, c.color);
      TTraceOptions o = c.options;
      if (o.Method == TTraceMethod::ByColor) {
        // The reference colour as the depth stores the line's colour.
        const TPixelBGR k = picture->PixelAt(curve(0), 0);
        // Red goes in the low byte and blue in the third, as in the hex constants. A palette or
        // mask that alters the line colour therefore alters the reference colour in the same way.
        o.LineColor = k.Red | k.Green << 8 | k.Blue << 16;
      }
      // The full picture and a sub-range given as TScanRange{13, 120, 9, 40}, so the edges of a
      // range are compared too.
      for (const TScanRange range : {FullScanRange(w, h), TScanRange{13, 120, 9, 40}}) {
        const TTraceResult got = RunTrace(*picture, range, o);
        const std::vector<TTracePoint> want = tracereference::Trace(*picture, range, o);
        // An empty reference means NoHit; any points mean Traced.
        EXPECT_EQ(got.Outcome, want.empty() ? TTraceOutcome::NoHit : TTraceOutcome::Traced)
            << c.name << ", " << d.Name;
        // ASSERT stops this case before the loop indexes past a shorter result.
        ASSERT_EQ(got.Points.size(), want.size()) << c.name << ", " << d.Name;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(got.Points[i].X, want[i].X) << c.name << ", " << d.Name << ", point " << i;
          EXPECT_EQ(got.Points[i].Y, want[i].Y) << c.name << ", " << d.Name << ", point " << i;
        }
      }
    }
}

TEST(Tracer, ColumnDecisions) {
  // One column per case, rows 0 .. 99 on black; the columns' picked rows (-1 a gap).
  struct Case {
    const char* name;
    std::vector<int> rows;  // bright rows
    TTraceOptions options;
    int want;
  };
  const TTraceOptions bright = Brightest();
  // Sensitivity 50 decides the middle cases. Rows 20 and 70 are 50 apart and give their middle,
  // 45, while rows 51 apart give a gap; a run spanning 51 rows and a fully white column are gaps
  // too.
  const Case cases[] = {
      {"one bright pixel", {37}, bright, 37},
      {"two rows 50 apart, sensitivity 50", {20, 70}, bright, 45},
      {"two rows 51 apart", {20, 71}, bright, -1},
      {"a line 51 rows thick",
       [] {
         std::vector<int> v;
         for (int r = 10; r <= 61; ++r) v.push_back(r);
         return v;
       }(),
       bright, -1},
      {"white column",
       [] {
         std::vector<int> v;
         for (int r = 0; r < 100; ++r) v.push_back(r);
         return v;
       }(),
       bright, -1},
      {"nearest differs by 50", {40}, Nearest(0x0000CD, 50), 40},  // line (255, 0, 0)
      {"nearest differs by 51", {40}, Nearest(0x0000CC, 50), -1},
  };
  for (const auto& c : cases) {
    // Each case gets a 1 x 100 24-bit picture, red (255, 0, 0) on the listed rows and black
    // elsewhere.
    const auto picture = Draw(1, 100, Depth24(), [&](int r, int) {
      for (int b : c.rows)
        if (r == b) return TRgb{255, 0, 0};
      return TRgb{0, 0, 0};
    });
    // PickRows on column 0 alone. In the colour cases, 0x0000CD is red 205, 50 from 255 and a hit,
    // while 0x0000CC is 51 away and a gap.
    const std::optional<std::vector<int>> rows =
        PickRows(*picture, TScanRange{0, 1, 0, 99}, {0}, c.options);
    ASSERT_TRUE(rows.has_value()) << c.name;
    EXPECT_EQ((*rows)[0], c.want) << c.name;
  }
}

// FillGaps replaces -1 entries in place. Inner runs take values on the straight line between the
// neighbouring hits, rounded half to even, and end runs take the nearest hit.
TEST(Tracer, FillsGaps) {
  struct Case {
    const char* name;
    std::vector<int> rows, want;
  };
  // In the falling line, 20 to 11 over three steps is -3 per column, giving 17 and 14.
  const Case cases[] = {
      {"inner run along the line", {10, -1, -1, -1, 14}, {10, 11, 12, 13, 14}},
      {"half to even", {0, -1, 1}, {0, 0, 1}},
      {"each value rounded in turn", {0, -1, -1, 2}, {0, 1, 2, 2}},  // 0.67, then 1.5
      {"leading run takes the first hit", {-1, -1, 7, 9}, {7, 7, 7, 9}},
      {"trailing run repeats the last hit", {4, 6, -1, -1}, {4, 6, 6, 6}},
      {"falling line", {20, -1, -1, 11}, {20, 17, 14, 11}},
      {"single hit", {-1, 5, -1}, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    std::vector<int> rows = c.rows;
    EXPECT_TRUE(FillGaps(rows)) << c.name;
    EXPECT_EQ(rows, c.want) << c.name;
  }
  // Without any hit, FillGaps returns false and leaves the rows untouched.
  std::vector<int> none{-1, -1};
  EXPECT_FALSE(FillGaps(none));
  EXPECT_EQ(none, (std::vector<int>{-1, -1}));
}

TEST(Tracer, ScanRangeAndOutcomes) {
  const int w = 100, h = 20;
  // The line sits at row 5, 6 or 7 by column % 3, white on black. Expected X and Y follow from
  // Brightest's extent of 0 to 10 by -3 to 3.
  const auto picture = Draw(w, h, Depth24(), [](int r, int c) {
    return r == 5 + c % 3 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
  });
  const TTraceOptions o = Brightest();
  // X per column: 10 / 100 = 0.1.
  const long double sx = 10.0L / w;

  // Without a region the last column is never scanned: 99 points from XMin to XMin + 98 sx.
  const TTraceResult full = RunTrace(*picture, FullScanRange(w, h), o);
  EXPECT_EQ(full.Outcome, TTraceOutcome::Traced);
  ASSERT_EQ(full.Points.size(), 99u);
  EXPECT_EQ(full.Points.front().X, 0);
  EXPECT_EQ(full.Points.back().X, static_cast<double>(98 * sx));
  // Column 4 has 4 % 3 = 1, so its line row is 6.
  EXPECT_EQ(RowsOf(full, h, o.Extent)[4], 6);
  // Row r is reported at its lower edge: YMax - (H - r) sy.
  EXPECT_EQ(full.Points[0].Y, static_cast<double>(3 - (h - 5) * (6.0L / h)));

  // A region reaching past the right edge stops at column W - 2.
  TPictureView view;
  // A 200 x 40 view area showing the 100 x 20 picture, two view units per pixel, so region X 150
  // maps to column 75.
  view.Area = {0, 0, 200, 40};
  view.Width = w, view.Height = h;
  const TScanRange beyond = RegionScanRange({150, 0, 260, 40}, view);
  const TTraceResult right = RunTrace(*picture, beyond, o);
  ASSERT_FALSE(right.Points.empty());
  EXPECT_EQ(right.Points.front().X, static_cast<double>(75 * sx));
  EXPECT_EQ(right.Points.back().X, static_cast<double>((w - 2) * sx));

  struct Case {
    const char* name;
    TScanRange range;
    TTraceOptions options;
    TTraceOutcome want;
  };
  // Each of narrow and unbounded changes one setting of o, so each case fails for one reason.
  TTraceOptions narrow = o;
  narrow.LineSensitivity = 5;
  TTraceOptions unbounded = o;
  unbounded.StepType = TStepType::ScaleUnits;
  unbounded.ScaleWidth = w;
  // An infinite ResampleEnd yields EmptyRange rather than a trace.
  unbounded.ResampleStart = 5, unbounded.ResampleEnd = std::numeric_limits<long double>::infinity();
  const Case cases[] = {
      {"region left of the picture", RegionScanRange({-90, 0, -10, 40}, view), o,
       TTraceOutcome::EmptyRange},
      {"region below the picture", RegionScanRange({0, 50, 200, 90}, view), o,
       TTraceOutcome::EmptyRange},
      // Black rows keep the starting spread (0 to Y1 - 1), a gap above this sensitivity.
      {"no line in the rows", {0, w - 1, 10, 19}, narrow, TTraceOutcome::NoHit},
      {"single column that is a gap", {50, 51, 10, 19}, narrow, TTraceOutcome::NoHit},
      {"resampling range not finite", FullScanRange(w, h), unbounded, TTraceOutcome::EmptyRange},
  };
  for (const auto& c : cases) {
    const TTraceResult r = RunTrace(*picture, c.range, c.options);
    EXPECT_EQ(r.Outcome, c.want) << c.name;
    EXPECT_TRUE(r.Points.empty()) << c.name;
  }
  // A default TFastDIB has no rows; tracing it gives EmptyRange even with a 100 x 20 range.
  TFastDIB empty;
  EXPECT_EQ(RunTrace(empty, FullScanRange(w, h), o).Outcome, TTraceOutcome::EmptyRange);
}

TEST(Tracer, ProgressCallsDoNotChangeTheResult) {
  const int w = 1200, h = 700;  // several bands of rows
  auto picture = Draw(w, h, Depth24(), [](int r, int c) {
    return r == (c * 7) % 600 ? TRgb{255, 255, 255} : TRgb{c % 50, r % 60, 20};
  });
  TScanRange range = FullScanRange(w, h);
  TTraceOptions o = Brightest();
  const TTraceResult quiet = RunTrace(*picture, range, o);
  ASSERT_EQ(quiet.Outcome, TTraceOutcome::Traced);

  // The window's settings change under the trace: the trace keeps what it was given.
  int calls = 0;
  // The callback changes o and range, both of which were passed to this call; equal points require
  // RunTrace to keep working from what it was given at the start.
  const TTraceResult busy = RunTrace(*picture, range, o, [&] {
    ++calls;
    o.Method = TTraceMethod::ByColor;
    o.Step = 5;
    o.Extent = {};
    range = {0, 3, 0, 3};
  });
  EXPECT_GE(calls, 4);
  EXPECT_EQ(busy.Outcome, TTraceOutcome::Traced);
  EXPECT_EQ(busy.Points, quiet.Points);

  // A picture replaced under the trace stops it rather than reading freed rows.
  const TTraceResult replaced =
      RunTrace(*picture, FullScanRange(w, h), Brightest(), [&] { picture->Allocate(20, 20, 8); });
  // An abandoned trace returns no partial points.
  EXPECT_EQ(replaced.Outcome, TTraceOutcome::Abandoned);
  EXPECT_TRUE(replaced.Points.empty());
}

TEST(Tracer, InterpolatesAndResamples) {
  // X 0.25 lies a quarter of the way from (0, 0) to (1, 10), giving 2.5; X 2 lies halfway from (1,
  // 10) to (3, 30), giving 20.
  const TXYArray table{{0, 0}, {1, 10}, {3, 30}, {4, 5}};
  struct Case {
    const char* name;
    long double x, want;
  };
  const Case cases[] = {
      {"before the table: the first Y", -0.5L, 0},
      {"first entry", 0, 0},
      {"inside", 0.25L, 2.5L},
      {"on an entry", 3, 30},
      {"second segment", 2, 20},
      {"last entry", 4, 5},
      {"after the table: the last Y", 4.5L, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(InterpolateY(table, c.x), c.want) << c.name;
  // An empty table gives 0.
  EXPECT_EQ(InterpolateY({}, 1), 0);

  const std::vector<TTracePoint> trace{{0, 0}, {1, 10}, {3, 30}, {4, 5}};
  struct Resample {
    const char* name;
    long double start, end;
    int count;
    std::vector<TTracePoint> want;
  };
  // Count points are spaced evenly from start to end inclusive. For example, start 2, end 6 and
  // count 3 give X 2, 4 and 6, and X 6, past the table, keeps the last Y of 5. A start above the
  // end is swapped, and a count of 1 returns nothing.
  const Resample resamples[] = {
      {"inside", 0, 4, 5, {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 5}}},
      {"beyond the last X keeps the last Y", 2, 6, 3, {{2, 20}, {4, 5}, {6, 5}}},
      {"before the first X keeps the first Y", -2, 0, 3, {{-2, 0}, {-1, 0}, {0, 0}}},
      {"a single X once per wanted point", 1, 1, 3, {{1, 10}, {1, 10}, {1, 10}}},
      {"backwards is the same range", 3, 1, 3, {{1, 10}, {2, 20}, {3, 30}}},
      {"one point is no resampling", 0, 4, 1, {}},
  };
  for (const auto& r : resamples)
    EXPECT_EQ(ResampleTrace(trace, r.start, r.end, r.count), r.want) << r.name;
}

TEST(Tracer, ResamplingGivesExactlyTheWantedCount) {
  // Counts whose summed positions used to drift past the end and lose the last point.
  const std::vector<TTracePoint> trace{{0, 1}, {10, 2}};
  // Steps such as 10 / 99 for 100 points are not exact in binary, so summed positions can miss the
  // end.
  for (const int count : {2, 3, 7, 11, 100, 101, 128, 256, 512, 1000, 4096, 10000}) {
    for (const auto& [start, end] : {std::pair{0.0L, 10.0L}, {0.1L, 9.7L}, {-3.3L, 7.1L}}) {
      const std::vector<TTracePoint> points = ResampleTrace(trace, start, end, count);
      ASSERT_EQ(points.size(), static_cast<size_t>(count)) << count << " over " << start;
      // The ends must equal start and end exactly after the cast to double, not merely come close.
      EXPECT_EQ(points.front().X, static_cast<double>(start)) << count;
      EXPECT_EQ(points.back().X, static_cast<double>(end)) << count;
      // X must rise strictly, so no two points collapse onto one.
      for (int i = 1; i < count; ++i)
        ASSERT_GT(points[static_cast<size_t>(i)].X, points[static_cast<size_t>(i) - 1].X)
            << count << ", point " << i;
    }
  }
}

TEST(Tracer, ResampledEndsLieOnTheCurveBeyondTheTracedColumns) {
  // A rising line on a picture whose scanned columns end short of the range's ends (the last
  // column is never scanned): the points resampled past them take the nearest traced value.
  const int w = 100, h = 60;
  auto picture = Draw(w, h, Depth24(), [](int r, int c) {
    return r == 10 + c / 3 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
  });
  TTraceOptions o = Brightest();
  // An extent of 0 to 60 over 60 rows makes one Y unit per row, so rowY(row) is the row number;
  // one X unit covers two columns.
  o.Extent = {0, 50, 0, 60};
  o.StepType = TStepType::ScaleUnits;
  o.Step = 1;
  o.ScaleWidth = w;
  o.AxisXMin = 0, o.AxisXMax = 50;
  // 51 points from 0 to 50 inclusive, one per axis unit.
  o.NumberPoints = 51;
  o.ResampleStart = 0, o.ResampleEnd = 50;
  const TTraceResult r = RunTrace(*picture, FullScanRange(w, h), o);
  ASSERT_EQ(r.Outcome, TTraceOutcome::Traced);
  ASSERT_EQ(r.Points.size(), 51u);
  const auto rowY = [&](int row) { return static_cast<double>(60 - (h - row) * 1.0L); };
  EXPECT_EQ(r.Points.front().Y, rowY(10));
  EXPECT_EQ(r.Points.back().X, 50);
  // The last scanned column is w - 2 = 98, on line row 10 + 98 / 3 = 42; the resampled point at X
  // 50 repeats that value.
  EXPECT_EQ(r.Points.back().Y, rowY(10 + (w - 2) / 3));
  // The curve's rows run from 10 to 42, so Y 0, which is row 0, is never a value the trace should
  // give.
  for (const TTracePoint& p : r.Points) EXPECT_NE(p.Y, 0) << "at X " << p.X;
}

// Every walk path and thread count picks the rows of the plain column scan, on a picture tall
// enough for several bands of rows, with a step of one and with spaced columns, and with the
// window's progress calls between chunks of rows.
TEST(Tracer, PathsAndThreadCountsPickAsTheColumnScanDoes) {
  const int w = 3001, h = 180;
  // Curve rows run from 90 - 60 to 90 + 60, inside the 180 rows.
  const auto curve = [](int c) { return 90 + static_cast<int>(60 * std::sin(c / 90.0)); };
  // Some columns black throughout (nothing beats the starting value), some with a second
  // feature as bright as the curve 30 rows above it (the best reached in two bands of rows).
  const auto picture = Draw(w, h, Depth24(), [&](int r, int c) {
    // Columns 0, 1, 50, 51 and so on are black throughout.
    if (c % 50 < 2) return TRgb{0, 0, 0};
    if (r == curve(c) || (c % 7 == 0 && r == curve(c) + 30)) return TRgb{250, 240, 100};
    return TRgb{(r * 13 + c * 7) % 90, (r * c) % 80, 40};
  });
  struct Case {
    const char* name;
    TTraceOptions options;
  };
  TTraceOptions spaced = Brightest(2.5L);
  spaced.LineSensitivity = 20;
  TTraceOptions wide = Brightest();
  wide.LineSensitivity = 40;  // the two features 30 rows apart make a hit at their middle
  const Case cases[] = {
      {"brightest, step 1", Brightest()},
      {"brightest, step 2.5", spaced},
      {"brightest, two features within the sensitivity", wide},
      {"nearest colour", Nearest(0x64F0FA, 60)},
  };
  // Restores the automatic path and a thread count of 0 when the test leaves, including through a
  // failed ASSERT.
  struct TPathGuard {
    ~TPathGuard() {
      SetTracePath(TTracePath::Auto);
      SetThreadCount(0);
    }
  } guard;
  for (const auto& c : cases) {
    // The reference is computed once per case and compared with every path, thread count and
    // progress setting.
    const std::vector<TTracePoint> want =
        tracereference::Trace(*picture, FullScanRange(w, h), c.options);
    ASSERT_FALSE(want.empty()) << c.name;
    for (const TTracePath path : {TTracePath::Portable, TTracePath::Avx2, TTracePath::Avx512}) {
      // Unsupported paths are skipped, so the test runs where only the portable path exists.
      if (!TracePathSupported(path)) continue;
      SetTracePath(path);
      EXPECT_EQ(TracePath(), path);
      for (const int threads : {1, 2, 3, 7}) {
        SetThreadCount(threads);
        for (const bool withProgress : {false, true}) {
          int calls = 0;
          const TTraceResult got =
              withProgress ? RunTrace(*picture, FullScanRange(w, h), c.options, [&] { ++calls; })
                           : RunTrace(*picture, FullScanRange(w, h), c.options);
          EXPECT_EQ(got.Points, want) << c.name << ", " << TracePathName(path) << ", " << threads
                                      << " threads" << (withProgress ? ", progress" : "");
          if (withProgress) {
            // At least two progress calls are required on this picture.
            EXPECT_GE(calls, 2) << c.name;
          }
        }
      }
    }
  }
}

// A batch of pictures traced on plain threads at once, each trace taking the pool's threads
// for its bands: every trace picks the rows it picks alone.
TEST(Tracer, TracesFromSeveralPlainThreadsAtOnceMatchOneAtATime) {
  // Four pictures with curves of different periods, each traced by its own thread for six rounds.
  const int w = 1201, h = 400, pictures = 4, rounds = 6;
  std::vector<std::unique_ptr<TFastDIB>> batch;
  for (int k = 0; k < pictures; ++k)
    batch.push_back(Draw(w, h, Depth24(), [&](int r, int c) {
      const int curve = 200 + static_cast<int>(150 * std::sin(c / (40.0 + 25 * k)));
      if (r == curve) return TRgb{250, 240, 100};
      return TRgb{(r * 13 + c * 7 + k * 11) % 90, (r * c) % 80, 40};
    }));
  struct TGuard {
    ~TGuard() { SetThreadCount(0); }
  } guard;
  // The expected points come from single-threaded traces, one picture at a time.
  SetThreadCount(1);
  std::vector<std::vector<TTracePoint>> want;
  for (const auto& p : batch) {
    want.push_back(RunTrace(*p, FullScanRange(w, h), Brightest()).Points);
    ASSERT_FALSE(want.back().empty());
  }
  for (const int threads : {2, 3}) {
    SetThreadCount(threads);
    // One counter per picture, written only by that picture's thread and read after all the joins.
    std::vector<int> wrong(pictures, 0);
    std::vector<std::thread> tracers;
    for (int k = 0; k < pictures; ++k)
      tracers.emplace_back([&, k] {
        for (int round = 0; round < rounds; ++round) {
          // Every other round with progress calls, so the chunks of rows differ too.
          int calls = 0;
          const TTraceResult got =
              round % 2 ? RunTrace(*batch[k], FullScanRange(w, h), Brightest(), [&] { ++calls; })
                        : RunTrace(*batch[k], FullScanRange(w, h), Brightest());
          if (got.Points != want[static_cast<size_t>(k)]) ++wrong[static_cast<size_t>(k)];
        }
      });
    // Joined before wrong is read and before the next thread count is set.
    for (std::thread& t : tracers) t.join();
    for (int k = 0; k < pictures; ++k)
      EXPECT_EQ(wrong[static_cast<size_t>(k)], 0)
          << "picture " << k << ", " << threads << " threads: traces that differ";
  }
}
