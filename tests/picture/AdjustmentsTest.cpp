#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "picture/Adjustments.h"
#include "picture/FastFX.h"
#include "picture/PictureSamples.h"

using namespace samples;

namespace {

// The pipeline written out step by step with the single effects, on a fresh copy.
void StepByStep(const TFastDIB& source, TFastDIB& work, const TAdjustments& s,
                const std::vector<int>& blurRadii) {
  work.CloneFrom(source, true);
  if (s.Rotate != 0) RotatePicture(source, work, s.Rotate);
  if (s.Invert) InvertPicture(work);
  if (s.Contrast != 255) ApplyChannelTable(work, MakeContrastTable(s.Contrast - 255));
  if (s.Lightness != 255) ApplyChannelTable(work, MakeBrightnessTable(s.Lightness - 255));
  if (s.Saturation != 255) SaturatePicture(work, s.Saturation);
  if (s.CuttingOff != 0) CutOffPicture(work, s.CuttingOff);
  for (const int r : blurRadii) BlurPicture(work, r);
}

TAdjustments Settings(std::function<void(TAdjustments&)> set) {
  TAdjustments s;
  set(s);
  return s;
}

}  // namespace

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
  EXPECT_THROW(ApplyAdjustments(work, work, TAdjustments{}), std::invalid_argument);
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
