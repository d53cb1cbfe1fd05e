/*
 * Tests ApplyAdjustments, which writes an adjusted copy of a source picture into a working
 * picture. StepByStep builds the expected bytes by running each effect on its own, in pipeline
 * order. The tests check all effect paths, picture formats, sizes and thread counts against it.
 * They also cover memory reuse, range checks, empty sources, and palette pictures compared colour
 * by colour with their 24-bit twins, including what the tracer finds in them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

#include "digitize/Tracer.h"
#include "picture/Adjustments.h"
#include "picture/FastFX.h"
#include "picture/PictureSamples.h"

using namespace samples;

namespace {

// The pipeline written out step by step with the single effects, on a fresh copy.
void StepByStep(const TFastDIB& source, TFastDIB& work, const TAdjustments& s,
                const std::vector<int>& blurRadii) {
  work.CloneFrom(source, true);
  // Rotation reads from the source, not the clone, and replaces work. This is the reason the clone
  // is made first.
  if (s.Rotate != 0) RotatePicture(source, work, s.Rotate);
  if (s.Invert) InvertPicture(work);
  // 255 is the neutral value for the three tables, so the offset passed in ranges over both signs.
  if (s.Contrast != 255) ApplyChannelTable(work, MakeContrastTable(s.Contrast - 255));
  if (s.Lightness != 255) ApplyChannelTable(work, MakeBrightnessTable(s.Lightness - 255));
  if (s.Saturation != 255) SaturatePicture(work, s.Saturation);
  if (s.CuttingOff != 0) CutOffPicture(work, s.CuttingOff);
  // Each case lists its blur passes, for example Blur 3.5 gives radii 4, 3, 2, 1. This loop
  // applies them one by one.
  for (const int r : blurRadii) BlurPicture(work, r);
}

// Builds a TAdjustments from the defaults and changes only the fields the lambda sets.
TAdjustments Settings(std::function<void(TAdjustments&)> set) {
  TAdjustments s;
  set(s);
  return s;
}

// A chart as a palette picture: white paper, grey grid lines, a dark wavy curve seven rows
// thick (so that blurred it is still nearest the ink at its middle).
// With one bit the grid is left out. Entries past the chart's colours are black, as decoders
// leave them.
constexpr TRGBQuad kPaper{255, 255, 255, 0}, kGrid{190, 200, 195, 0}, kInk{90, 10, 40, 0};

// Every palette entry is cleared to black before the chart's two or three colours are set. Pixels
// are ORed into rows that start cleared. At 4 bits, even columns go in the high nibble. At 1 bit,
// column 0 is the top bit of its byte.
std::unique_ptr<TFastDIB> PaletteChart(int depth, int width, int height) {
  auto p = std::make_unique<TFastDIB>();
  p->Allocate(width, height, depth);
  for (int i = 0; i < 256; ++i) p->Palette[i] = {0, 0, 0, 0};
  p->Palette[0] = kPaper;
  p->Palette[1] = depth == 1 ? kInk : kGrid;
  if (depth > 1) p->Palette[2] = kInk;
  p->PushPalette();
  const int ink = depth == 1 ? 1 : 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // For a height of 120, the curve swings 20 rows above and below row 60. Ink covers curve - 3
      // to curve + 3, which makes a band seven rows thick.
      const int curve = height / 2 + static_cast<int>(height / 6 * std::sin(x / 23.0));
      const int index = (y >= curve - 3 && y <= curve + 3)              ? ink
                        : (depth > 1 && (x % 40 == 20 || y % 30 == 15)) ? 1
                                                                        : 0;
      uint8_t* row = p->Rows[y];
      if (depth == 8) row[x] = static_cast<uint8_t>(index);
      if (depth == 4) row[x / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
      if (depth == 1) row[x / 8] |= static_cast<uint8_t>(index << (7 - x % 8));
    }
  return p;
}

// The same picture in 24 bits.
std::unique_ptr<TFastDIB> Twin24(const TFastDIB& p) {
  // Each pixel's colour is read through the palette with PixelAt and written as blue, green, red
  // bytes. The twin therefore shows the same colours with different bytes.
  auto twin = std::make_unique<TFastDIB>();
  twin->Allocate(p.Width(), p.RowCount, 24);
  for (int y = 0; y < p.RowCount; ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const TPixelBGR c = p.PixelAt(y, x);
      uint8_t* out = twin->Rows[y] + 3 * x;
      out[0] = c.Blue, out[1] = c.Green, out[2] = c.Red;
    }
  return twin;
}

// The first pixel whose colour differs, or success.
::testing::AssertionResult SameColours(const TFastDIB& a, const TFastDIB& b) {
  // Colours are compared rather than bytes, so a palette picture can match a 24-bit one.
  if (a.Width() != b.Width() || a.RowCount != b.RowCount)
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.RowCount; ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TPixelBGR p = a.PixelAt(y, x), q = b.PixelAt(y, x);
      if (!(p == q))
        return ::testing::AssertionFailure()
               << "row " << y << ", column " << x << ": (" << int{p.Blue} << ", " << int{p.Green}
               << ", " << int{p.Red} << ") against (" << int{q.Blue} << ", " << int{q.Green} << ", "
               << int{q.Red} << ")";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

// The working picture starts with other random content and must end with the source's exact bytes
// and drawing colours.
TEST(Adjustments, DefaultsCopyTheSourceExactly) {
  for (const auto& format : Formats()) {
    const auto source = RandomPicture(format, 67, 9, 1);
    const auto work = RandomPicture(format, 67, 9, 2);  // stale content to be replaced
    ApplyAdjustments(*source, *work, TAdjustments{});
    EXPECT_TRUE(SameBytes(*work, *source)) << format.Name;
    EXPECT_EQ(work->DrawingColors(), source->DrawingColors()) << format.Name;
  }
}

// The pipeline joins consecutive steps into fewer passes; the bytes must not change.
TEST(Adjustments, PipelineMatchesTheStepsInOrder) {
  struct Case {
    const char* name;
    TAdjustments settings;
    std::vector<int> radii;
  };
  const Case cases[] = {
      {"every effect but blur and rotation",
       Settings([](TAdjustments& s) {
         s.Lightness = 300, s.Contrast = 200, s.Saturation = 100, s.CuttingOff = 40;
         s.Invert = true;
       }),
       {}},
      {"contrast and brightness",
       Settings([](TAdjustments& s) { s.Contrast = 350, s.Lightness = 150; }),
       {}},
      {"cut-off without saturation",
       Settings([](TAdjustments& s) { s.CuttingOff = 77, s.Lightness = 400; }),
       {}},
      {"saturation alone", Settings([](TAdjustments& s) { s.Saturation = 0; }), {}},
      {"negative alone", Settings([](TAdjustments& s) { s.Invert = true; }), {}},
      {"rotation with every table",
       Settings([](TAdjustments& s) {
         s.Rotate = 12.5L, s.Invert = true, s.Contrast = 280, s.Lightness = 200;
         s.Saturation = 350, s.CuttingOff = 20;
       }),
       {}},
      {"rotation and cut-off",
       Settings([](TAdjustments& s) { s.Rotate = -3, s.CuttingOff = 200; }),
       {}},
      {"blur 2 after contrast",
       Settings([](TAdjustments& s) { s.Blur = 2, s.Contrast = 300; }),
       {2, 1}},
      {"blur 2.5 rounds to 2", Settings([](TAdjustments& s) { s.Blur = 2.5L; }), {2, 1}},
      {"blur 3.5 rounds to 4", Settings([](TAdjustments& s) { s.Blur = 3.5L; }), {4, 3, 2, 1}},
      {"blur 0.5 rounds to none", Settings([](TAdjustments& s) { s.Blur = 0.5L; }), {}},
      {"blur below 0 does nothing", Settings([](TAdjustments& s) { s.Blur = -3; }), {}},
      {"blur not a number does nothing", Settings([](TAdjustments& s) { s.Blur = NAN; }), {}},
  };
  // Every effect path, every format, a normal size and a tiny 3 by 2 size are tried for every
  // case.
  TPathGuard guard;
  for (const TEffectsPath path : Paths()) {
    SetEffectsPath(path);
    for (const auto& format : Formats())
      for (const TSize size : {TSize{67, 9}, TSize{3, 2}})
        for (const auto& c : cases) {
          const auto source = RandomPicture(format, size.Width, size.Height, 11);
          TFastDIB work, want;
          ApplyAdjustments(*source, work, c.settings);
          StepByStep(*source, want, c.settings, c.radii);
          ASSERT_TRUE(SameBytes(work, want))
              << Describe(format, size, c.name) << ", " << PathName(path);
        }
  }
}

TEST(Adjustments, WorkingPictureKeepsItsMemory) {
  const auto source = RandomPicture({"", 24, 0, 0, 0}, 31, 7, 1);
  TFastDIB work;
  ApplyAdjustments(*source, work, TAdjustments{});
  // Reapplying with the same format must keep this buffer. The 8-bit source below forces a new
  // format and size.
  const uint8_t* memory = work.Pixels;
  ApplyAdjustments(*source, work, Settings([](TAdjustments& s) { s.Contrast = 400; }));
  EXPECT_EQ(work.Pixels, memory) << "same format: reused";

  const auto other = RandomPicture({"", 8, 0, 0, 0}, 12, 40, 2);
  ApplyAdjustments(*other, work, TAdjustments{});
  EXPECT_EQ(work.Width(), 12);
  EXPECT_EQ(work.RowCount, 40);
  EXPECT_EQ(work.BitsPerPixel(), 8);
  EXPECT_TRUE(SameBytes(work, *other)) << "another format: formatted like the source";
}

// The second run on the same working picture starts again from the source. The earlier brightness
// of 100 leaves no trace.
TEST(Adjustments, PaletteBrightnessDependsOnlyOnTheLastValue) {
  const auto source = RandomPicture({"", 8, 0, 0, 0}, 9, 4, 3);
  TFastDIB twice, once;
  ApplyAdjustments(*source, twice, Settings([](TAdjustments& s) { s.Lightness = 100; }));
  ApplyAdjustments(*source, twice, Settings([](TAdjustments& s) { s.Lightness = 420; }));
  ApplyAdjustments(*source, once, Settings([](TAdjustments& s) { s.Lightness = 420; }));
  EXPECT_TRUE(SameBytes(twice, once));
}

TEST(Adjustments, RefusesSettingsOutOfRange) {
  const auto source = RandomPicture({"", 24, 0, 0, 0}, 5, 5, 4);
  TFastDIB work;
  work.CloneFrom(*source, true);
  struct Case {
    const char* name;
    TAdjustments settings;
  };
  const Case cases[] = {
      {"brightness 511", Settings([](TAdjustments& s) { s.Lightness = 511; })},
      {"contrast -1", Settings([](TAdjustments& s) { s.Contrast = -1; })},
      {"saturation 600", Settings([](TAdjustments& s) { s.Saturation = 600; })},
      {"cut-off 256", Settings([](TAdjustments& s) { s.CuttingOff = 256; })},
      {"blur 101", Settings([](TAdjustments& s) { s.Blur = 101; })},
      {"rotation not a number", Settings([](TAdjustments& s) { s.Rotate = NAN; })},
  };
  // Passing the same picture as source and working picture is refused.
  EXPECT_THROW(ApplyAdjustments(work, work, TAdjustments{}), std::invalid_argument);
  // Each refused setting must leave the clone of the source unchanged.
  for (const auto& c : cases) {
    EXPECT_THROW(ApplyAdjustments(*source, work, c.settings), std::invalid_argument) << c.name;
    EXPECT_TRUE(SameBytes(work, *source)) << c.name << ": untouched";
  }
}

TEST(Adjustments, EmptySourceEmptiesTheWorkingPicture) {
  TFastDIB source;
  auto work = RandomPicture({"", 24, 0, 0, 0}, 5, 5, 4);
  ApplyAdjustments(source, *work, TAdjustments{});
  EXPECT_TRUE(work->IsEmpty());
}

// A palette picture and its 24-bit twin are the same picture: after any adjustment the
// working pictures show the same colours and trace the same curve.
TEST(Adjustments, PalettePicturesAdjustLikeTheir24BitTwins) {
  TTraceOptions brightest;
  brightest.Extent = {0, 10, -3, 3};
  TTraceOptions nearInk = brightest;
  nearInk.Method = TTraceMethod::ByColor;
  // The colour is packed with red in the low byte, then green, then blue.
  nearInk.LineColor = kInk.Red | kInk.Green << 8 | kInk.Blue << 16;
  nearInk.ColorSensitivity = 500;
  struct Case {
    const char* name;
    TAdjustments settings;
    TTraceOptions trace;  // one that finds the curve in the adjusted picture
  };
  const Case cases[] = {
      {"negative", Settings([](TAdjustments& s) { s.Invert = true; }), brightest},
      {"blur 2", Settings([](TAdjustments& s) { s.Blur = 2; }), nearInk},
      {"negative and blur 1", Settings([](TAdjustments& s) { s.Invert = true, s.Blur = 1; }),
       brightest},
      {"rotation 3", Settings([](TAdjustments& s) { s.Rotate = 3; }), nearInk},
      {"rotation -2.5, negative, blur 1",
       Settings([](TAdjustments& s) { s.Rotate = -2.5L, s.Invert = true, s.Blur = 1; }), brightest},
      {"every table and a negative", Settings([](TAdjustments& s) {
         s.Invert = true, s.Contrast = 300, s.Lightness = 230, s.Saturation = 400;
         s.CuttingOff = 30;
       }),
       brightest},
  };
  for (const int depth : {1, 4, 8}) {
    const auto chart = PaletteChart(depth, 240, 120);
    const auto twin = Twin24(*chart);
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + ", " + std::to_string(depth) + " bits";
      TFastDIB work, twinWork;
      ApplyAdjustments(*chart, work, c.settings);
      ApplyAdjustments(*twin, twinWork, c.settings);
      // Any blur of 1 or more turns the result into 24 bits. Otherwise the palette depth stays.
      EXPECT_EQ(work.BitsPerPixel(), c.settings.Blur >= 1 ? 24 : depth)
          << name << ": palette kept unless blurred";
      EXPECT_TRUE(SameColours(work, twinWork)) << name;
      // Both pictures are traced over their whole area. The twin must find the curve, and the
      // palette picture must find the same points.
      const TScanRange range = FullScanRange(240, 120);
      const TTraceResult got = RunTrace(work, range, c.trace);
      const TTraceResult want = RunTrace(twinWork, range, c.trace);
      EXPECT_EQ(want.Outcome, TTraceOutcome::Traced) << name << ": the twin finds the curve";
      EXPECT_EQ(got.Outcome, want.Outcome) << name;
      EXPECT_EQ(got.Points, want.Points) << name;
    }
  }
}

// The pipeline joins the steps and the first blur pass into one walk in bands on the pool's
// threads; on every path and thread count it gives the bytes of the steps one by one.
TEST(Adjustments, PipelineOnThreadsMatchesTheStepsInOrder) {
  struct Case {
    const char* name;
    TAdjustments settings;
    std::vector<int> radii;
  };
  const Case cases[] = {
      {"every effect, blur 2, rotation 2",
       Settings([](TAdjustments& s) {
         s.Lightness = 300, s.Contrast = 320, s.Saturation = 400, s.CuttingOff = 30;
         s.Invert = true, s.Blur = 2, s.Rotate = 2;
       }),
       {2, 1}},
      {"blur 1 alone", Settings([](TAdjustments& s) { s.Blur = 1; }), {1}},
      {"rotation -9 and blur 3",
       Settings([](TAdjustments& s) { s.Rotate = -9, s.Blur = 3, s.Contrast = 100; }),
       {3, 2, 1}},
  };
  const TFormat formats[] = {{"24-bit", 24, 0, 0, 0}, {"32-bit 8-8-8", 32, 8, 8, 8}};
  TPathGuard path;
  TThreadGuard threads;
  for (const auto& format : formats) {
    // Wide enough for several column bands; 24-bit rows end in padding.
    const auto source = RandomPicture(format, 2047, 300, 5);
    for (const auto& c : cases) {
      // The expected bytes come from the step-by-step run on the portable path with one thread.
      // Every other path and thread count is then compared with them.
      SetEffectsPath(TEffectsPath::Portable);
      SetThreadCount(1);
      TFastDIB want;
      StepByStep(*source, want, c.settings, c.radii);
      for (const TEffectsPath p : Paths()) {
        SetEffectsPath(p);
        for (const int n : ThreadCounts()) {
          SetThreadCount(n);
          TFastDIB work;
          ApplyAdjustments(*source, work, c.settings);
          ASSERT_TRUE(SameBytes(work, want))
              << c.name << ", " << format.Name << ", " << PathName(p) << ", " << n << " threads";
        }
      }
    }
  }
}

// Pictures adjusted on plain threads at once (a batch), each pipeline taking the pool's
// threads for its bands and its blur's wavefront: every result has the bytes of one thread.
TEST(Adjustments, PipelinesFromSeveralPlainThreadsAtOnceMatchOneAtATime) {
  const TAdjustments settings = Settings([](TAdjustments& s) {
    s.Contrast = 320, s.Saturation = 400, s.Invert = true, s.Blur = 2, s.Rotate = 2;
  });
  const TFormat format{"24-bit", 24, 0, 0, 0};
  const int pictures = 3, rounds = 4;
  TThreadGuard threads;
  SetThreadCount(1);
  std::vector<std::unique_ptr<TFastDIB>> sources;
  std::vector<TFastDIB> want(pictures);
  for (int k = 0; k < pictures; ++k) {
    sources.push_back(RandomPicture(format, 1500, 400, 11 + k));
    // The expected result for each picture is computed with a single pool thread, before any plain
    // threads start.
    ApplyAdjustments(*sources.back(), want[static_cast<size_t>(k)], settings);
  }
  for (const int n : {2, 3}) {
    SetThreadCount(n);
    std::vector<int> wrong(pictures, 0);
    std::vector<std::thread> workers;
    // Each plain thread adjusts only its own picture, four times, and counts mismatches in its own
    // slot of wrong. No two threads ever write to the same element.
    for (int k = 0; k < pictures; ++k)
      workers.emplace_back([&, k] {
        for (int round = 0; round < rounds; ++round) {
          TFastDIB work;
          ApplyAdjustments(*sources[static_cast<size_t>(k)], work, settings);
          if (!SameBytes(work, want[static_cast<size_t>(k)])) ++wrong[static_cast<size_t>(k)];
        }
      });
    for (std::thread& t : workers) t.join();
    for (int k = 0; k < pictures; ++k)
      EXPECT_EQ(wrong[static_cast<size_t>(k)], 0)
          << "picture " << k << ", " << n << " threads: results that differ";
  }
}
