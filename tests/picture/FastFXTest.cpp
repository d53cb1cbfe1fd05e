/*
 * Checks each FastFX effect against a plain reference loop in the anonymous namespace. The effects
 * covered are channel tables, channel formulas, saturation, cut-off, negative, blur, rotation,
 * mapping from a second picture and widening. The references work directly on TFastDIB memory:
 * palette pictures change their Palette and push it, 16-bit pictures decode and encode each
 * channel through RefChannel, and 24- and 32-bit pictures change their first three bytes. Each
 * comparison starts from RandomPicture and Copy, applies the effect to one copy and the reference
 * to the other, and requires SameBytes. The comparisons run over every effects path, sample format
 * and size, and over the thread counts from the samples helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "picture/FastFX.h"
#include "picture/PictureSamples.h"

using namespace samples;

namespace {

// Plain reference loops, pixel by pixel, written from the effects' definitions.

int Bpp(const TFastDIB& p) {
  // Gives whole bytes per pixel. The callers here use it only for 8 bits and wider, which gives 1
  // to 4.
  return p.BitsPerPixel() / 8;
}

// One 16-bit channel: widened to 8 bits, and an 8-bit value put back in place.
struct RefChannel {
  uint32_t mask;
  int shift, bits, loss;
  int Get(uint32_t w) const { return TFastDIB::ExpandChannel((w & mask) >> shift, bits); }
  uint32_t Put(int v) const { return ((static_cast<uint32_t>(v) >> loss) << shift) & mask; }
};

// Blue is read from shift 0, and the order blue, green, red matches c[0..2] in RefMapColours.
std::vector<RefChannel> Channels(const TFastDIB& p) {
  return {{p.BlueMask(), 0, p.BlueBits, p.BlueLoss},
          {p.GreenMask(), p.GreenShift, p.GreenBits, p.GreenLoss},
          {p.RedMask(), p.RedShift, p.RedBits, p.RedLoss}};
}

// Reads a little-endian 16-bit word.
uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void SetWord(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
}

// Applies f to the blue, green and red of every pixel (every palette entry for palettes).
void RefMapColours(TFastDIB& p, const std::function<void(int*)>& f) {
  // Palette pictures change only their 2^d entries and push them; the indices in pixel memory stay
  // as they are.
  const int d = p.BitsPerPixel();
  if (d <= 8) {
    for (int i = 0; i < (1 << d); ++i) {
      int c[3] = {p.Palette[i].Blue, p.Palette[i].Green, p.Palette[i].Red};
      f(c);
      p.Palette[i] = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                      static_cast<uint8_t>(c[2]), p.Palette[i].Reserved};
    }
    p.PushPalette();
    return;
  }
  const auto ch = Channels(p);
  // Each row covers Width() pixels only, so row padding is never touched.
  for (int y = 0; y < p.RowCount; ++y)
    for (int x = 0; x < p.Width(); ++x) {
      uint8_t* px = p.Rows[y] + x * Bpp(p);
      // A 16-bit pixel goes through decode, f, encode. Low bits that a channel cannot hold are
      // lost on the way back.
      if (d == 16) {
        const uint16_t w = Word(px);
        int c[3] = {ch[0].Get(w), ch[1].Get(w), ch[2].Get(w)};
        f(c);
        SetWord(px, ch[0].Put(c[0]) | ch[1].Put(c[1]) | ch[2].Put(c[2]));
      } else {
        // On 32 bits only the first three bytes are passed to f; the fourth byte stays.
        int c[3] = {px[0], px[1], px[2]};
        f(c);
        for (int i = 0; i < 3; ++i) px[i] = static_cast<uint8_t>(c[i]);
      }
    }
}

void RefTable(TFastDIB& p, const TChannelTable& t) {
  RefMapColours(p, [&](int* c) {
    for (int i = 0; i < 3; ++i) c[i] = t[c[i]];
  });
}

void RefSaturate(TFastDIB& p, int s) {
  // t1 scales by about s/256. Each channel becomes the grey mean plus 1, minus its scaled mean,
  // plus its scaled value. For example, red {0, 0, 255} at s = 0 gives m/3 = 85 and t2 = 86, so
  // every channel is 86. White at s = 0 gives t2 = 256, which is clamped to 255.
  const auto t1 = [s](int x) { return (s * (x + 1)) >> 8; };
  RefMapColours(p, [&](int* c) {
    const int m = c[0] + c[1] + c[2];
    const int t2 = (m / 3 + 1) - t1(m / 3);
    for (int i = 0; i < 3; ++i) c[i] = std::clamp(t2 + t1(c[i]), 0, 255);
  });
}

void RefCutOff(TFastDIB& p, int t) {
  RefMapColours(p, [&](int* c) {
    // Values at or below t become 0. For example, at t = 100, {100, 101, 50} becomes {0, 101, 0}.
    for (int i = 0; i < 3; ++i) c[i] = c[i] <= t ? 0 : c[i];
  });
}

// Palette pictures: their colours; other depths: every byte of pixel memory.
void RefInvert(TFastDIB& p) {
  if (p.BitsPerPixel() <= 8) {
    RefMapColours(p, [](int* c) {
      for (int i = 0; i < 3; ++i) c[i] = 255 - c[i];
    });
    return;
  }
  // Wider depths flip every byte of the buffer, including the fourth byte of 32-bit pixels and row
  // padding.
  for (uint32_t i = 0; i < p.ImageSize(); ++i) p.Pixels[i] ^= 0xFF;
}

// A palette picture replaced by a 24-bit one of the colours PixelAt reads.
void RefWiden(TFastDIB& p) {
  // Pictures of more than 8 bits are left unchanged.
  if (p.BitsPerPixel() > 8) return;
  TFastDIB wide;
  wide.Allocate(p.Width(), p.RowCount, 24);
  for (int y = 0; y < p.RowCount; ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const TPixelBGR c = p.PixelAt(y, x);
      uint8_t* out = wide.Rows[y] + 3 * x;
      out[0] = c.Blue, out[1] = c.Green, out[2] = c.Red;
    }
  // Swap puts the 24-bit buffer into p.
  p.Swap(wide);
}

void RefBlur(TFastDIB& p, int r) {
  // Palette pictures are widened first, so the blur mixes colours, not indices.
  RefWiden(p);
  const int d = p.BitsPerPixel(), w = p.Width(), h = p.RowCount;
  const auto ch = Channels(p);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each output is the truncated mean of the four corners of the (2r+1)-sided square around
      // the pixel, clipped to the picture. On a 1×1 picture all four corners are the pixel itself,
      // so (4v) >> 2 = v.
      const int y1 = std::max(0, y - r), y2 = std::min(h - 1, y + r);
      const int x1 = std::max(0, x - r), x2 = std::min(w - 1, x + r);
      const auto at = [&](int row, int col) { return p.Rows[row] + col * Bpp(p); };
      const uint8_t* s[4] = {at(y1, x1), at(y1, x2), at(y2, x1), at(y2, x2)};
      uint8_t* out = at(y, x);
      if (d == 16) {
        uint32_t word = 0;
        for (const auto& c : ch)
          word |= c.Put(
              (c.Get(Word(s[0])) + c.Get(Word(s[1])) + c.Get(Word(s[2])) + c.Get(Word(s[3]))) >> 2);
        SetWord(out, word);
      } else {
        // min(3, ...) leaves the fourth byte of 32-bit pixels alone.
        for (int i = 0; i < std::min(3, Bpp(p)); ++i)
          out[i] = static_cast<uint8_t>((s[0][i] + s[1][i] + s[2][i] + s[3][i]) >> 2);
      }
    }
}

// The palette index of a pixel, and a new one, for 1, 4 and 8 bits.
int IndexAt(const TFastDIB& p, int y, int x) {
  const uint8_t* row = p.Rows[y];
  switch (p.BitsPerPixel()) {
    case 1:
      // Column 0 is the top bit of byte 0.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      // Even columns are the high nibble and odd columns the low nibble.
      return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default:
      return row[x];
  }
}
void SetIndex(TFastDIB& p, int y, int x, int index) {
  uint8_t* row = p.Rows[y];
  switch (p.BitsPerPixel()) {
    case 1: {
      const int bit = 0x80 >> (x % 8);
      // Any nonzero index sets the bit.
      row[x / 8] = static_cast<uint8_t>(index ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4:
      row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | index
                                              : (row[x / 2] & 0x0F) | index << 4);
      break;
    default:
      row[x] = static_cast<uint8_t>(index);
  }
}

// Exact 64-bit coordinates, accumulated along each row; palette pictures keep their indices.
void RefRotate(const TFastDIB& src, TFastDIB& dst, long double degrees) {
  // The angle is negated before conversion to radians.
  const long double theta = -degrees * 3.1415926535897932385L / 180;
  // C and S are the cosine and sine in 16.16 fixed point.
  const auto C = static_cast<int64_t>(std::nearbyint(std::cos(theta) * 65536));
  const auto S = static_cast<int64_t>(std::nearbyint(std::sin(theta) * 65536));
  // The centre uses integer halves; for example, width 6 gives cx = 3.
  const int64_t w = src.Width(), h = src.RowCount, cx = w / 2, cy = h / 2;
  for (int64_t y = 0; y < h; ++y) {
    // These are the source coordinates of column 0 in row y. Each step to the right then adds C to
    // X and S to Y.
    int64_t X = 65536 * cx + C * (0 - cx) + S * (cy - y);
    int64_t Y = 65536 * cy + S * (0 - cx) + C * (y - cy);
    for (int64_t x = 0; x < w; ++x, X += C, Y += S) {
      // Positions that fall outside the source are skipped, so the destination keeps its old pixel
      // there. The sign test comes before the shift, so no negative value is shifted.
      if (X < 0 || Y < 0 || (X >> 16) >= w || (Y >> 16) >= h) continue;
      const int sx = static_cast<int>(X >> 16), sy = static_cast<int>(Y >> 16);
      // Below 8 bits the palette index is moved. At 8 bits and wider, Bpp(src) whole bytes are
      // copied.
      if (src.BitsPerPixel() < 8)
        SetIndex(dst, static_cast<int>(y), static_cast<int>(x), IndexAt(src, sy, sx));
      else
        std::memcpy(dst.Rows[y] + x * Bpp(src), src.Rows[sy] + sx * Bpp(src),
                    static_cast<size_t>(Bpp(src)));
    }
  }
}

// A second picture of the same format with other content, for the two-picture effects.
std::unique_ptr<TFastDIB> Other(const TFastDIB& p) {
  // The fixed seed matters: the effect and the reference each call Other on identical copies, so
  // both receive the same second picture.
  auto q = Copy(p);
  std::mt19937 rng(4242);
  for (uint32_t i = 0; i < q->ImageSize(); ++i) q->Pixels[i] = static_cast<uint8_t>(rng());
  if (p.BitsPerPixel() <= 8) {
    // Every one of the 256 entries gets a new green, whatever the depth.
    for (int i = 0; i < 256; ++i) q->Palette[i].Green = static_cast<uint8_t>(rng());
    q->PushPalette();
  }
  return q;
}

TChannelTable RandomTable() {
  TChannelTable t;
  // Fixed seed, so every call returns the same table.
  std::mt19937 rng(7);
  for (auto& v : t) v = static_cast<uint8_t>(rng());
  return t;
}

void RefCopy(const TFastDIB& src, TFastDIB& dst) {
  // Copies the whole buffer, padding included, and the 256 four-byte palette entries.
  std::memcpy(dst.Pixels, src.Pixels, src.ImageSize());
  if (src.BitsPerPixel() <= 8) {
    std::memcpy(dst.Palette, src.Palette, 1024);
    dst.PushPalette();
  }
}

}  // namespace

// Spot values at 0, 64, 128, 192 and 255. For example, contrast -255 turns 0 into 255 and 255 into
// 1, and brightness 1 lifts 0 to 1 while leaving 255 at 255.
TEST(FastFX, TableSamples) {
  struct Case {
    const char* name;
    TChannelTable table;
    int at0, at64, at128, at192, at255;
  };
  const Case cases[] = {
      {"contrast -255", MakeContrastTable(-255), 255, 191, 127, 63, 1},
      {"contrast -100", MakeContrastTable(-100), 100, 114, 128, 142, 155},
      {"contrast 50", MakeContrastTable(50), 0, 23, 128, 234, 255},
      {"contrast 100", MakeContrastTable(100), 0, 0, 130, 255, 255},
      {"contrast 200", MakeContrastTable(200), 0, 255, 255, 255, 255},
      {"brightness -100", MakeBrightnessTable(-100), 0, 39, 78, 117, 155},
      {"brightness 100", MakeBrightnessTable(100), 100, 139, 178, 217, 255},
      {"brightness 1 lifts 0 and keeps 255", MakeBrightnessTable(1), 1, 65, 129, 193, 255},
      {"cut-off 100", MakeCutOffTable(100), 0, 0, 128, 192, 255},
  };
  for (const auto& c : cases) {
    const int want[] = {c.at0, c.at64, c.at128, c.at192, c.at255};
    const int at[] = {0, 64, 128, 192, 255};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.table[at[i]], want[i]) << c.name << " at " << at[i];
  }
}

// Checks all 256 entries of tables whose shape is known for the whole range.
TEST(FastFX, TableShapes) {
  struct Case {
    const char* name;
    TChannelTable table;
    std::function<int(int)> want;
  };
  const Case cases[] = {
      {"contrast 0 is the identity", MakeContrastTable(0), [](int v) { return v; }},
      {"contrast 127 thresholds at 128", MakeContrastTable(127),
       [](int v) { return v < 128 ? 0 : 255; }},
      {"contrast -128 is flat grey", MakeContrastTable(-128), [](int) { return 128; }},
      {"brightness 0 is the identity", MakeBrightnessTable(0), [](int v) { return v; }},
      {"cut-off 255 is black", MakeCutOffTable(255), [](int) { return 0; }},
  };
  for (const auto& c : cases)
    for (int v = 0; v < 256; ++v) ASSERT_EQ(c.table[v], c.want(v)) << c.name << " at " << v;
}

TEST(FastFX, FillRampLimits) {
  TChannelTable t;
  t.fill(7);
  FillRamp(t, 10, 0, 10, 255);  // empty: x2 <= x1
  // A ramp with x2 below x1 is also empty.
  FillRamp(t, 20, 0, 5, 255);
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t v) { return v == 7; }));
  FillRamp(t, 250, 200, 255, 255);  // a steep ramp is held to 255
  // Entries before x1 stay as they were.
  EXPECT_EQ(t[249], 7);
  EXPECT_EQ(t[250], 200);
  EXPECT_EQ(t[255], 255);
  // Positions outside 0..255 and amounts beyond ±255 throw std::invalid_argument.
  EXPECT_THROW(FillRamp(t, 0, 0, 256, 255), std::invalid_argument);
  EXPECT_THROW(FillRamp(t, -1, 0, 255, 255), std::invalid_argument);
  EXPECT_THROW(MakeContrastTable(256), std::invalid_argument);
  EXPECT_THROW(MakeBrightnessTable(-256), std::invalid_argument);
}

// Every effect, on every depth and vector path, against its reference loop.
TEST(FastFX, EffectsMatchReferenceOnEveryDepthAndPath) {
  using Fn = std::function<void(TFastDIB&)>;
  struct Case {
    std::string name;
    Fn apply, reference;
  };
  const TChannelTable table = RandomTable();
  // Builds a rotation case. Apply and reference each rotate Other of their own picture into it.
  const auto rotation = [](long double degrees) {
    return Case{"rotation " + std::to_string(static_cast<double>(degrees)),
                [=](TFastDIB& p) { RotatePicture(*Other(p), p, degrees); },
                [=](TFastDIB& p) { RefRotate(*Other(p), p, degrees); }};
  };
  std::vector<Case> cases = {
      {"channel table", [&](TFastDIB& p) { ApplyChannelTable(p, table); },
       [&](TFastDIB& p) { RefTable(p, table); }},
      {"saturation 0", [](TFastDIB& p) { SaturatePicture(p, 0); },
       [](TFastDIB& p) { RefSaturate(p, 0); }},
      {"saturation 137", [](TFastDIB& p) { SaturatePicture(p, 137); },
       [](TFastDIB& p) { RefSaturate(p, 137); }},
      {"saturation 510", [](TFastDIB& p) { SaturatePicture(p, 510); },
       [](TFastDIB& p) { RefSaturate(p, 510); }},
      {"saturation 300 then cut-off 90", [](TFastDIB& p) { SaturateAndCutOff(p, 300, 90); },
       [](TFastDIB& p) {
         RefSaturate(p, 300);
         RefCutOff(p, 90);
       }},
      {"negative", [](TFastDIB& p) { InvertPicture(p); }, [](TFastDIB& p) { RefInvert(p); }},
      {"cut-off 100", [](TFastDIB& p) { CutOffPicture(p, 100); },
       [](TFastDIB& p) { RefCutOff(p, 100); }},
      {"blur 1", [](TFastDIB& p) { BlurPicture(p, 1); }, [](TFastDIB& p) { RefBlur(p, 1); }},
      {"blur 3", [](TFastDIB& p) { BlurPicture(p, 3); }, [](TFastDIB& p) { RefBlur(p, 3); }},
      {"blur 100", [](TFastDIB& p) { BlurPicture(p, 100); }, [](TFastDIB& p) { RefBlur(p, 100); }},
      {"copy, negative and table", [&](TFastDIB& p) { MapPictureFrom(*Other(p), p, true, &table); },
       [&](TFastDIB& p) {
         RefCopy(*Other(p), p);
         RefInvert(p);
         RefTable(p, table);
       }},
      {"copy and negative", [](TFastDIB& p) { MapPictureFrom(*Other(p), p, true, nullptr); },
       [](TFastDIB& p) {
         RefCopy(*Other(p), p);
         RefInvert(p);
       }},
      {"contrast 90 by formula",
       [](TFastDIB& p) { ApplyChannelFormula(p, TChannelFormula::Contrast(90)); },
       [](TFastDIB& p) { RefTable(p, MakeContrastTable(90)); }},
      {"contrast -200, brightness 40, cut-off 70 by formula",
       [](TFastDIB& p) {
         ApplyChannelFormula(p, TChannelFormula::Contrast(-200)
                                    .Then(TChannelFormula::Brightness(40))
                                    .Then(TChannelFormula::CutOff(70)));
       },
       // One table of the three: on 16-bit words that keeps bits that three passes would lose.
       [](TFastDIB& p) {
         TChannelTable t = MakeContrastTable(-200);
         for (uint8_t& v : t) v = MakeCutOffTable(70)[MakeBrightnessTable(40)[v]];
         RefTable(p, t);
       }},
      {"copy, negative, contrast 150 and brightness -30 by formula",
       [](TFastDIB& p) {
         MapPictureFrom(*Other(p), p, true,
                        TChannelFormula::Contrast(150).Then(TChannelFormula::Brightness(-30)));
       },
       [](TFastDIB& p) {
         RefCopy(*Other(p), p);
         RefInvert(p);
         TChannelTable t = MakeContrastTable(150);
         for (uint8_t& v : t) v = MakeBrightnessTable(-30)[v];
         RefTable(p, t);
       }},
      {"palette widened to colour", [](TFastDIB& p) { WidenToColour(p); },
       [](TFastDIB& p) { RefWiden(p); }},
  };
  // 1e6 degrees checks that a very large angle still matches the long double reference.
  for (const long double degrees : {2.0L, -7.5L, 33.0L, 90.0L, 180.0L, 1e6L})
    cases.push_back(rotation(degrees));

  TPathGuard guard;
  for (const TEffectsPath path : Paths()) {
    SetEffectsPath(path);
    for (const auto& format : Formats())
      for (const auto& size : Sizes())
        for (const auto& c : cases) {
          // Seed 1234 gives every case the same starting picture.
          auto got = RandomPicture(format, size.Width, size.Height, 1234);
          auto want = Copy(*got);
          c.apply(*got);
          // The reference runs on an identical copy, so any byte difference is the effect's.
          c.reference(*want);
          ASSERT_TRUE(SameBytes(*got, *want))
              << Describe(format, size, c.name.c_str()) << ", " << PathName(path);
        }
  }
}

// Each case runs on a single pixel at 24 and 32 bits. At s = 400, grey 9 gives t1(9) = 4000 >> 8 =
// 15 and t2 = 10 - 15 = -5, so the result is 10. At s = 100, grey 70 gives 71 - 27 + 27 = 71.
TEST(FastFX, PixelCases) {
  struct Case {
    const char* name;
    std::function<void(TFastDIB&)> apply;
    TPixelBGR in, want;
  };
  const Case cases[] = {
      {"saturation 0 on red",
       [](TFastDIB& p) { SaturatePicture(p, 0); },
       {0, 0, 255},
       {86, 86, 86}},
      {"saturation 510 on red",
       [](TFastDIB& p) { SaturatePicture(p, 510); },
       {0, 0, 255},
       {0, 0, 255}},
      {"grey under saturation 100",
       [](TFastDIB& p) { SaturatePicture(p, 100); },
       {70, 70, 70},
       {71, 71, 71}},
      {"grey under saturation 400",
       [](TFastDIB& p) { SaturatePicture(p, 400); },
       {9, 9, 9},
       {10, 10, 10}},
      {"white under saturation 0 stays white",
       [](TFastDIB& p) { SaturatePicture(p, 0); },
       {255, 255, 255},
       {255, 255, 255}},
      {"cut-off 100", [](TFastDIB& p) { CutOffPicture(p, 100); }, {100, 101, 50}, {0, 101, 0}},
      {"blur 1 on one pixel", [](TFastDIB& p) { BlurPicture(p, 1); }, {1, 2, 3}, {1, 2, 3}},
  };
  TPathGuard guard;
  for (const TEffectsPath path : Paths()) {
    SetEffectsPath(path);
    for (const int depth : {24, 32})
      for (const auto& c : cases) {
        TFastDIB p;
        p.Allocate(1, 1, depth);
        p.Pixels[0] = c.in.Blue;
        p.Pixels[1] = c.in.Green;
        p.Pixels[2] = c.in.Red;
        // Marks the fourth byte, which no effect may change.
        if (depth == 32) p.Pixels[3] = 0xA5;
        c.apply(p);
        EXPECT_EQ(p.PixelAt(0, 0), c.want)
            << c.name << ", " << depth << " bits, " << PathName(path);
        if (depth == 32) {
          EXPECT_EQ(p.Pixels[3], 0xA5) << c.name << ": fourth byte kept";
        }
      }
  }
}

TEST(FastFX, RotationByQuarterTurn) {
  TFastDIB src, dst;
  src.Allocate(6, 6, 24);
  dst.Allocate(6, 6, 24);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t* s = src.Rows[y] + x * 3;
      s[0] = static_cast<uint8_t>(x);
      s[1] = static_cast<uint8_t>(y);
      s[2] = 1;
      std::memset(dst.Rows[y] + x * 3, 0xEE, 3);
    }
  // For 90 degrees, C = 0 and S = -65536 with centre 3. Destination (row 5, column 3) reads X = 5
  // and Y = 6 - 3 = 3, which is source pixel {5, 3, 1}. At column 0, Y >> 16 is 6, which is
  // outside the source, so every row keeps 0xEE there.
  RotatePicture(src, dst, 90);
  // Counter-clockwise: the middle of the right edge comes to the middle of the top edge.
  EXPECT_EQ(dst.PixelAt(5, 3), (TPixelBGR{5, 3, 1}));
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(dst.PixelAt(y, 0), (TPixelBGR{0xEE, 0xEE, 0xEE})) << "left column row " << y;
}

TEST(FastFX, PaletteBlurMixesColoursNotIndices) {
  // Black and white columns, and a colourful entry at the index halfway between theirs, which
  // a mean of indices would pick: blurred, the picture is grey like its 24-bit twin.
  for (const int depth : {1, 4, 8}) {
    TFastDIB p;
    p.Allocate(6, 3, depth);
    // The last index, 2^d - 1, is white.
    const int white = (1 << depth) - 1;
    for (int i = 0; i <= white; ++i) p.Palette[i] = {10, 200, 30, 0};
    p.Palette[0] = {0, 0, 0, 0};
    p.Palette[white] = {255, 255, 255, 0};
    p.PushPalette();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) SetIndex(p, y, x, x % 2 ? white : 0);
    auto twin = Copy(p);
    RefWiden(*twin);
    BlurPicture(p, 1);
    BlurPicture(*twin, 1);
    // On palette depths the blur leaves a 24-bit picture.
    ASSERT_EQ(p.BitsPerPixel(), 24) << depth << " bits";
    EXPECT_TRUE(SameBytes(p, *twin)) << depth << " bits";
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) {
        const TPixelBGR c = p.PixelAt(y, x);
        EXPECT_TRUE(c.Blue == c.Green && c.Green == c.Red) << depth << " bits, " << y << ", " << x;
      }
  }
}

TEST(FastFX, PaletteEffectsReachTheDrawingColours) {
  // An empty format name with depth 8 gives a 256-entry palette picture.
  auto p = RandomPicture({"", 8, 0, 0, 0}, 5, 2, 9);
  ApplyChannelTable(*p, MakeBrightnessTable(-200));
  // The table must reach DrawingColors as well as Palette, so the effect pushes the palette
  // itself.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(p->DrawingColors()[i],
              qRgb(p->Palette[i].Red, p->Palette[i].Green, p->Palette[i].Blue))
        << "entry " << i;
}

TEST(FastFX, NegativeOfPaletteColours) {
  TFastDIB p;
  p.Allocate(2, 1, 4);
  // High nibble 3 is column 0 and low nibble 12 is column 1.
  p.Pixels[0] = 0x3C;  // indices 3 and 12
  p.Palette[3] = {1, 2, 3, 77};
  p.Palette[12] = {250, 0, 128, 0};
  p.PushPalette();
  InvertPicture(p);
  EXPECT_EQ(p.Pixels[0], 0x3C) << "indices stay";
  // Each colour byte becomes 255 minus itself: {1, 2, 3} becomes {254, 253, 252} and {250, 0, 128}
  // becomes {5, 255, 127}.
  EXPECT_EQ(p.PixelAt(0, 0), (TPixelBGR{254, 253, 252}));
  EXPECT_EQ(p.PixelAt(0, 1), (TPixelBGR{5, 255, 127}));
  EXPECT_EQ(p.Palette[3].Reserved, 77);
  EXPECT_EQ(p.DrawingColors()[3], qRgb(252, 253, 254)) << "the drawing side sees it";
}

// Each formula against the table its effect is defined by, for every amount.
TEST(FastFX, FormulasGiveTheTables) {
  for (int k = -255; k <= 255; ++k) {
    ASSERT_EQ(TChannelFormula::Contrast(k).Table(), MakeContrastTable(k)) << "contrast " << k;
    ASSERT_EQ(TChannelFormula::Brightness(k).Table(), MakeBrightnessTable(k)) << "brightness " << k;
  }
  for (int t = 0; t <= 255; ++t)
    ASSERT_EQ(TChannelFormula::CutOff(t).Table(), MakeCutOffTable(t)) << "cut-off " << t;
  // Negative comes first, so the expected value feeds 255 - v through contrast, then brightness,
  // then cut-off.
  const TChannelFormula chain = TChannelFormula::Negative()
                                    .Then(TChannelFormula::Contrast(37))
                                    .Then(TChannelFormula::Brightness(-120))
                                    .Then(TChannelFormula::CutOff(3));
  const TChannelTable c = MakeContrastTable(37), b = MakeBrightnessTable(-120),
                      t = MakeCutOffTable(3);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(chain.Apply(v), t[b[c[255 - v]]]) << "chain at " << v;
  // A default-constructed formula is the identity.
  EXPECT_TRUE(TChannelFormula().IsIdentity());
  // Appending Negative to this chain throws std::invalid_argument.
  EXPECT_THROW(chain.Then(TChannelFormula::Negative()), std::invalid_argument);
}

// Large pictures go through the pool in bands; every thread count gives the bytes of one.
// Only the blur kernels take a band of columns, so only they run on every path here.
TEST(FastFX, ThreadCountsGiveTheBytesOfOneThread) {
  using Fn = std::function<void(TFastDIB&, const TFastDIB& other)>;
  struct Case {
    const char* name;
    bool everyPath;
    Fn apply;
  };
  const TChannelTable table = RandomTable();
  const Case cases[] = {
      {"channel table", false, [&](TFastDIB& p, const TFastDIB&) { ApplyChannelTable(p, table); }},
      {"formula", false,
       [](TFastDIB& p, const TFastDIB&) {
         ApplyChannelFormula(p, TChannelFormula::Contrast(50).Then(TChannelFormula::CutOff(9)));
       }},
      {"saturation and cut-off", false,
       [](TFastDIB& p, const TFastDIB&) { SaturateAndCutOff(p, 333, 20); }},
      {"negative", false, [](TFastDIB& p, const TFastDIB&) { InvertPicture(p); }},
      {"blur 1", true, [](TFastDIB& p, const TFastDIB&) { BlurPicture(p, 1); }},
      {"blur 4", true, [](TFastDIB& p, const TFastDIB&) { BlurPicture(p, 4); }},
      {"blur 100", true, [](TFastDIB& p, const TFastDIB&) { BlurPicture(p, 100); }},
      {"rotation 3", false, [](TFastDIB& p, const TFastDIB& o) { RotatePicture(o, p, 3); }},
      {"rotation -40", false, [](TFastDIB& p, const TFastDIB& o) { RotatePicture(o, p, -40); }},
      {"copy, negative and table", false,
       [&](TFastDIB& p, const TFastDIB& o) { MapPictureFrom(o, p, true, &table); }},
  };
  // Only the 1-bit format has a palette of fewer than 256 entries; the others cover 8-bit, 5-6-5,
  // 24-bit and plain 32-bit.
  const TFormat formats[] = {{"1-bit", 1, 0, 0, 0},
                             {"8-bit", 8, 0, 0, 0},
                             {"16-bit 5-6-5", 16, 5, 6, 5},
                             {"24-bit", 24, 0, 0, 0},
                             {"32-bit plain", 32, 0, 0, 0}};
  TThreadGuard threads;
  TPathGuard path;
  // Wide enough for several column bands of a blur pass; 24-bit rows end in padding.
  const TSize size{2047, 400};
  for (const auto& format : formats) {
    const auto picture = RandomPicture(format, size.Width, size.Height, 99);
    const auto other = Other(*picture);
    for (const auto& c : cases)
      for (const TEffectsPath p : c.everyPath ? Paths() : std::vector{TEffectsPath::Auto}) {
        SetEffectsPath(p);
        // The expected bytes come from a single thread on the same path.
        SetThreadCount(1);
        auto want = Copy(*picture);
        c.apply(*want, *other);
        for (const int n : ThreadCounts()) {
          SetThreadCount(n);
          auto got = Copy(*picture);
          c.apply(*got, *other);
          ASSERT_TRUE(SameBytes(*got, *want))
              << Describe(format, size, c.name) << ", " << n << " threads, " << PathName(p);
        }
      }
  }
}

TEST(FastFX, RefusesBadArguments) {
  TFastDIB a, b, c, d;
  a.Allocate(4, 4, 24);
  d.Allocate(4, 4, 24);
  b.Allocate(4, 5, 24);
  c.Allocate(4, 4, 32);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // Saturation accepts 0..510, cut-off accepts 0..255 and blur needs a radius of at least 1.
  // Rotation needs two distinct pictures of the same size and depth and a finite angle, and
  // mapping needs equal sizes.
  const Case cases[] = {
      {"saturation 511", [&] { SaturatePicture(a, 511); }},
      {"saturation -1", [&] { SaturatePicture(a, -1); }},
      {"cut-off 256", [&] { CutOffPicture(a, 256); }},
      {"blur radius 0", [&] { BlurPicture(a, 0); }},
      {"rotation in place", [&] { RotatePicture(a, a, 5); }},
      {"rotation between sizes", [&] { RotatePicture(a, b, 5); }},
      {"rotation between depths", [&] { RotatePicture(a, c, 5); }},
      {"rotation by infinity", [&] { RotatePicture(a, d, INFINITY); }},
      {"mapping between sizes", [&] { MapPictureFrom(a, b, false, nullptr); }},
  };
  for (const auto& k : cases) EXPECT_THROW(k.call(), std::invalid_argument) << k.name;
}
