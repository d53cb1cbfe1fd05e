#include "digitize/Tracer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "base/ThreadPool.h"

#include "digitize/SubPixel.h"
#include "digitize/TraceFeedback.h"

namespace {

// Pixels read between two progress calls: a few milliseconds on the slowest (per-pixel) path.
constexpr int64_t kProgressPixels = int64_t{1} << 18;

// Best values before any pixel: every brightness beats 0 only when it is above it; every
// distance (at most 765) beats 1000.
constexpr int16_t kBrightnessStart = 0;
constexpr int16_t kDistanceStart = 1000;

// Marks a brightness whose sum ends in exactly half; the extended formula decides it.
constexpr int16_t kHalfMark = 0x100;
constexpr int kHalfChunk = 128;

struct TReference {
  int Red, Green, Blue;
};

TReference ReferenceOf(TColor color) {
  return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

int Distance(const TPixelBGR& p, const TReference& c) {
  return std::abs(p.Red - c.Red) + std::abs(p.Green - c.Green) + std::abs(p.Blue - c.Blue);
}

// What a trace must not see change between two progress calls.
struct TPictureIdentity {
  const uint8_t* Pixels;
  uint8_t* const* Rows;
  int32_t Width, RowCount, RowBytes;
  int Bits;
  uint32_t Compression;
  explicit TPictureIdentity(const TFastDIB& p)
      : Pixels(p.Pixels),
        Rows(p.Rows),
        Width(p.Width()),
        RowCount(p.RowCount),
        RowBytes(p.RowBytes),
        Bits(p.BitsPerPixel()),
        Compression(p.Compression()) {}
  friend bool operator==(const TPictureIdentity&, const TPictureIdentity&) = default;
};

// Byte layouts read directly; everything else goes through PixelAt.
enum class TLayout { Generic, Bgr24, Bgr32 };

TLayout LayoutOf(const TFastDIB& p) {
  if (p.BitsPerPixel() == 24) return TLayout::Bgr24;
  if (p.BitsPerPixel() != 32) return TLayout::Generic;
  if (p.Compression() == kCompressionRGB) return TLayout::Bgr32;
  if (p.RedMask() == 0xFF0000u && p.GreenMask() == 0xFF00u && p.BlueMask() == 0xFFu)
    return TLayout::Bgr32;
  return TLayout::Generic;
}

// The walk's loops are written for the vectoriser; the build's default cost model at -O2 takes
// only loops without any run-time test, which leaves these scalar, so they ask for the full one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

// Per-column state of the row-order walk. A walk from the bottom row up sees the same rows as
// the paired up/down scan: Lo is where the best value first appears (the upward side's row),
// Hi where it last appears (the downward side's).
struct TColumnState {
  std::vector<int16_t> Values, Best, Lo, Hi;
  std::vector<uint8_t> Gathered;
  TColumnState(size_t n, int16_t start, int16_t hi)
      : Values(n), Best(n, start), Lo(n, 0), Hi(n, hi), Gathered(4 * n) {}
  void Restart(int16_t start, int16_t hi) {
    std::fill(Best.begin(), Best.end(), start);
    std::fill(Lo.begin(), Lo.end(), int16_t{0});
    std::fill(Hi.begin(), Hi.end(), hi);
  }
};

// Takes into s (the rows below) the state b of the rows just above, both walked from the
// starting values: the better best wins with its rows; an equal best that beat the start keeps
// s's lowest row and takes b's highest. This is the state one walk over both gives.
void MergeAbove(TColumnState& s, const TColumnState& b, int n, bool bright) {
  for (int i = 0; i < n; ++i) {
    const int16_t x = b.Best[i], best = s.Best[i];
    const bool better = bright ? x > best : x < best;
    const bool equal = x == best && (!bright || x > kBrightnessStart);
    if (better) {
      s.Best[i] = x;
      s.Lo[i] = b.Lo[i];
      s.Hi[i] = b.Hi[i];
    } else if (equal) {
      s.Hi[i] = b.Hi[i];
    }
  }
}

// The state of a band of columns: pointers into a TColumnState from the band's first column.
struct TStateSpan {
  int16_t *Values, *Best, *Lo, *Hi;
  uint8_t* Gathered;  // room for 4 bytes a column
  TStateSpan(TColumnState& s, size_t first)
      : Values(s.Values.data() + first),
        Best(s.Best.data() + first),
        Lo(s.Lo.data() + first),
        Hi(s.Hi.data() + first),
        Gathered(s.Gathered.data() + 4 * first) {}
};

// Stage 1, brightness of n pixels: the integer quotient, or kHalfMark where the sum ends in
// exactly half. Returns whether any did.
template <int Bpp>
[[gnu::always_inline]] inline bool BrightnessValues(const uint8_t* line, int n, int16_t* out) {
  uint32_t halves = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = line + Bpp * i;
    const uint32_t t = 2290u * p[2] + 5876u * p[1] + 1140u * p[0] + 5000u;
    const uint32_t q = t / 10000u;
    const uint32_t half = t == q * 10000u ? 1u : 0u;
    out[i] = static_cast<int16_t>(half != 0 ? kHalfMark : q);
    halves |= half;
  }
  return halves != 0;
}

template <int Bpp>
[[gnu::always_inline]] inline void FixHalves(const uint8_t* line, int n, int16_t* out) {
  for (int i = 0; i < n; ++i) {
    if (out[i] != kHalfMark) continue;
    const uint8_t* p = line + Bpp * i;
    out[i] = static_cast<int16_t>(Brightness(p[2], p[1], p[0]));
  }
}

template <int Bpp>
[[gnu::always_inline]] inline void DistanceValues(const uint8_t* line, int n, int16_t* out,
                                                  const TReference& c) {
  const uint8_t rc = static_cast<uint8_t>(c.Red), gc = static_cast<uint8_t>(c.Green),
                bc = static_cast<uint8_t>(c.Blue);
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = line + Bpp * i;
    const uint8_t r = p[2], g = p[1], b = p[0];
    const int dr = r > rc ? r - rc : rc - r;
    const int dg = g > gc ? g - gc : gc - g;
    const int db = b > bc ? b - bc : bc - b;
    out[i] = static_cast<int16_t>(dr + dg + db);
  }
}

// Stage 2: a pixel strictly better than the column's best moves Lo and Hi to its row; one
// equal to it moves Hi, once something has beaten the start.
[[gnu::always_inline]] inline void UpdateBrighter(const int16_t* v, int16_t* best, int16_t* lo,
                                                  int16_t* hi, int n, int16_t row) {
  // Selections by mask, so that the compiler keeps the loop free of branches.
  for (int i = 0; i < n; ++i) {
    const int16_t x = v[i], b = best[i];
    const int16_t gt = static_cast<int16_t>(-(x > b));
    const int16_t ge = static_cast<int16_t>(-(x >= b && x > kBrightnessStart));
    lo[i] = static_cast<int16_t>((row & gt) | (lo[i] & ~gt));
    hi[i] = static_cast<int16_t>((row & ge) | (hi[i] & ~ge));
    best[i] = std::max(x, b);
  }
}

[[gnu::always_inline]] inline void UpdateNearer(const int16_t* v, int16_t* best, int16_t* lo,
                                                int16_t* hi, int n, int16_t row) {
  for (int i = 0; i < n; ++i) {
    const int16_t x = v[i], b = best[i];
    const int16_t lt = static_cast<int16_t>(-(x < b));
    const int16_t le = static_cast<int16_t>(-(x <= b));
    lo[i] = static_cast<int16_t>((row & lt) | (lo[i] & ~lt));
    hi[i] = static_cast<int16_t>((row & le) | (hi[i] & ~le));
    best[i] = std::min(x, b);
  }
}

struct TBand {
  const TFastDIB* Picture;
  const int* Columns;
  int Count;
  int RowFrom, RowTo;  // inclusive, bottom up
  TReference Reference;
  uint8_t* Gathered;  // room for Count 4-byte pixels
};

// Stage 1 over a line of n contiguous pixels of Bpp bytes.
template <TTraceMethod Method, int Bpp>
[[gnu::always_inline]] inline void RowValuesOfLine(const TBand& band, const uint8_t* line,
                                                   int16_t* values) {
  const int n = band.Count;
  if constexpr (Method == TTraceMethod::ByMaxBrightness) {
    // In chunks small enough that the rare exact halves are put right while still in cache.
    for (int c = 0; c < n; c += kHalfChunk) {
      const int m = std::min(kHalfChunk, n - c);
      if (BrightnessValues<Bpp>(line + Bpp * c, m, values + c))
        FixHalves<Bpp>(line + Bpp * c, m, values + c);
    }
  } else {
    DistanceValues<Bpp>(line, n, values, band.Reference);
  }
}

// Stage 1 for one row: the values of the band's columns. Bpp 0 reads through PixelAt.
template <TTraceMethod Method, int Bpp, bool Contiguous>
[[gnu::always_inline]] inline void RowValuesT(const TBand& band, int row, int16_t* values) {
  const int n = band.Count;
  if constexpr (Bpp == 0) {
    for (int i = 0; i < n; ++i) {
      const TPixelBGR p = band.Picture->PixelAt(row, band.Columns[i]);
      values[i] = static_cast<int16_t>(Method == TTraceMethod::ByMaxBrightness
                                           ? BrightnessFast(p.Red, p.Green, p.Blue)
                                           : Distance(p, band.Reference));
    }
  } else if constexpr (!Contiguous) {
    // Spaced columns: gathered as 4-byte pixels into one contiguous line first, so that the
    // values are computed by the same vector loop as a step of one. The last pixel of a row
    // may read into the next row or the buffer's spare bytes; the fourth byte is ignored.
    const uint8_t* line = band.Picture->Rows[row];
    uint8_t* gathered = band.Gathered;
    for (int i = 0; i < n; ++i) std::memcpy(gathered + 4 * i, line + Bpp * band.Columns[i], 4);
    RowValuesOfLine<Method, 4>(band, gathered, values);
  } else {
    RowValuesOfLine<Method, Bpp>(band, band.Picture->Rows[row] + Bpp * band.Columns[0], values);
  }
}
// Both stages over the band's rows, bottom up.
template <TTraceMethod Method, int Bpp, bool Contiguous>
[[gnu::always_inline]] inline void ScanBandT(const TBand& band, const TStateSpan& s) {
  for (int row = band.RowFrom; row <= band.RowTo; ++row) {
    RowValuesT<Method, Bpp, Contiguous>(band, row, s.Values);
    if constexpr (Method == TTraceMethod::ByMaxBrightness)
      UpdateBrighter(s.Values, s.Best, s.Lo, s.Hi, band.Count, static_cast<int16_t>(row));
    else
      UpdateNearer(s.Values, s.Best, s.Lo, s.Hi, band.Count, static_cast<int16_t>(row));
  }
}

struct TWalk {
  void (*Scan)(const TBand&, const TStateSpan&);
  void (*Values)(const TBand&, int row, int16_t* values);
};

template <TTraceMethod Method, int Bpp, bool Contiguous>
void ScanBandBase(const TBand& band, const TStateSpan& s) {
  ScanBandT<Method, Bpp, Contiguous>(band, s);
}
template <TTraceMethod Method, int Bpp, bool Contiguous>
void RowValuesBase(const TBand& band, int row, int16_t* values) {
  RowValuesT<Method, Bpp, Contiguous>(band, row, values);
}

// Each direct layout also compiled for AVX2 and for AVX-512, whose wider lanes the two stages
// vectorise onto; the processor is checked before they are chosen.
#if defined(__x86_64__) && defined(__GNUC__)
#define VANTREL_HAVE_VECTOR_SCAN 1
#define VANTREL_TRACE_AVX2 __attribute__((target("avx2")))
#define VANTREL_TRACE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2")))
template <TTraceMethod Method, int Bpp, bool Contiguous>
VANTREL_TRACE_AVX2 void ScanBandAvx2(const TBand& band, const TStateSpan& s) {
  ScanBandT<Method, Bpp, Contiguous>(band, s);
}
template <TTraceMethod Method, int Bpp, bool Contiguous>
VANTREL_TRACE_AVX2 void RowValuesAvx2(const TBand& band, int row, int16_t* values) {
  RowValuesT<Method, Bpp, Contiguous>(band, row, values);
}
template <TTraceMethod Method, int Bpp, bool Contiguous>
VANTREL_TRACE_AVX512 void ScanBandAvx512(const TBand& band, const TStateSpan& s) {
  ScanBandT<Method, Bpp, Contiguous>(band, s);
}
template <TTraceMethod Method, int Bpp, bool Contiguous>
VANTREL_TRACE_AVX512 void RowValuesAvx512(const TBand& band, int row, int16_t* values) {
  RowValuesT<Method, Bpp, Contiguous>(band, row, values);
}
#endif

bool CpuSupports(TTracePath path) {
#ifdef VANTREL_HAVE_VECTOR_SCAN
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") && avx2;
  if (path == TTracePath::Avx2) return avx2;
  if (path == TTracePath::Avx512) return avx512;
#else
  if (path == TTracePath::Avx2 || path == TTracePath::Avx512) return false;
#endif
  return true;
}

std::atomic<TTracePath> gTracePath{TTracePath::Auto};

template <TTraceMethod Method, int Bpp, bool Contiguous>
TWalk DirectWalk() {
#ifdef VANTREL_HAVE_VECTOR_SCAN
  switch (TracePath()) {
    case TTracePath::Avx512:
      return {ScanBandAvx512<Method, Bpp, Contiguous>, RowValuesAvx512<Method, Bpp, Contiguous>};
    case TTracePath::Avx2:
      return {ScanBandAvx2<Method, Bpp, Contiguous>, RowValuesAvx2<Method, Bpp, Contiguous>};
    default:
      break;
  }
#endif
  return {ScanBandBase<Method, Bpp, Contiguous>, RowValuesBase<Method, Bpp, Contiguous>};
}

template <TTraceMethod Method>
TWalk WalkFor(TLayout layout, bool contiguous) {
  switch (layout) {
    case TLayout::Bgr24:
      return contiguous ? DirectWalk<Method, 3, true>() : DirectWalk<Method, 3, false>();
    case TLayout::Bgr32:
      return contiguous ? DirectWalk<Method, 4, true>() : DirectWalk<Method, 4, false>();
    default:
      return {ScanBandBase<Method, 0, false>, RowValuesBase<Method, 0, false>};
  }
}

TWalk WalkFor(const TFastDIB& picture, const std::vector<int>& columns, TTraceMethod method) {
  const bool contiguous =
      !columns.empty() && columns.back() - columns.front() == static_cast<int>(columns.size()) - 1;
  const TLayout layout = LayoutOf(picture);
  return method == TTraceMethod::ByMaxBrightness
             ? WalkFor<TTraceMethod::ByMaxBrightness>(layout, contiguous)
             : WalkFor<TTraceMethod::ByColor>(layout, contiguous);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// Rows a band of the walk takes at least: its rows' work must outweigh starting and merging
// a state for every column.
constexpr int kMinBandRows = 16;

}  // namespace

int Brightness(int red, int green, int blue) {
  const long double v = 0.229L * red + 0.5876L * green + 0.114L * blue;
  return static_cast<int>(std::nearbyintl(v));
}

int BrightnessFast(int red, int green, int blue) {
  const int t = 2290 * red + 5876 * green + 1140 * blue + 5000;
  const int q = t / 10000;
  return t == q * 10000 ? Brightness(red, green, blue) : q;
}

bool TracePathSupported(TTracePath path) {
  return CpuSupports(path);
}

void SetTracePath(TTracePath path) {
  if (!TracePathSupported(path))
    throw std::invalid_argument("This processor lacks the vector units of that trace path");
  gTracePath.store(path, std::memory_order_relaxed);
}

TTracePath TracePath() {
  const TTracePath path = gTracePath.load(std::memory_order_relaxed);
  if (path != TTracePath::Auto) return path;
  // AVX-512 gains nothing on the walk over AVX2 where both exist (the loads, not the lanes,
  // bound it), so the automatic choice stays with the narrower vectors.
  return CpuSupports(TTracePath::Avx2) ? TTracePath::Avx2 : TTracePath::Portable;
}

const char* TracePathName(TTracePath path) {
  switch (path) {
    case TTracePath::Auto:
      return "auto";
    case TTracePath::Portable:
      return "portable";
    case TTracePath::Avx2:
      return "avx2";
    case TTracePath::Avx512:
      return "avx512";
  }
  return "?";
}

std::optional<std::vector<int>> PickRows(const TFastDIB& picture, const TScanRange& range,
                                         const std::vector<int>& columns,
                                         const TTraceOptions& options,
                                         const TTraceProgress& progress) {
  const bool bright = options.Method == TTraceMethod::ByMaxBrightness;
  const int n = static_cast<int>(columns.size());
  const int16_t start = bright ? kBrightnessStart : kDistanceStart;
  const auto hiStart = static_cast<int16_t>(range.Y1 - 1);
  TColumnState s(columns.size(), start, hiStart);
  const TWalk walk = WalkFor(picture, columns, options.Method);
  const TPictureIdentity identity(picture);
  const TReference reference = ReferenceOf(options.LineColor);
  // Between two progress calls the threads read about kProgressPixels pixels together; with
  // nobody to call, all the rows at once.
  const int chunkRows =
      progress ? static_cast<int>(std::max<int64_t>(1, kProgressPixels / std::max(n, 1)))
               : range.Y1 - range.Y0 + 1;
  // A chunk's rows in bands on the pool's threads, each band walking whole rows (so that memory
  // is read as it lies) into a state of its own, merged in row order afterwards.
  const int threads = ThreadCount();
  std::vector<TColumnState> bandStates;
  for (int from = range.Y0; n > 0 && from <= range.Y1; from += chunkRows) {
    const int to = std::min(range.Y1, from + chunkRows - 1);
    const int bands = std::clamp((to - from + 1) / kMinBandRows, 1, threads);
    if (bands == 1) {
      walk.Scan(TBand{&picture, columns.data(), n, from, to, reference, s.Gathered.data()},
                TStateSpan(s, 0));
    } else {
      while (static_cast<int>(bandStates.size()) < bands)
        bandStates.emplace_back(columns.size(), start, hiStart);
      ParallelFor(bands, [&](int j) {
        TColumnState& b = bandStates[static_cast<size_t>(j)];
        b.Restart(start, hiStart);
        const int first = from + static_cast<int>(int64_t{to - from + 1} * j / bands);
        const int last = from + static_cast<int>(int64_t{to - from + 1} * (j + 1) / bands) - 1;
        walk.Scan(TBand{&picture, columns.data(), n, first, last, reference, b.Gathered.data()},
                  TStateSpan(b, 0));
      });
      for (int j = 0; j < bands; ++j) MergeAbove(s, bandStates[static_cast<size_t>(j)], n, bright);
    }
    if (progress) {
      progress();
      if (!(TPictureIdentity(picture) == identity)) return std::nullopt;
    }
  }
  std::vector<int> rows(columns.size());
  for (int i = 0; i < n; ++i) {
    const int lo = s.Lo[i], hi = s.Hi[i];
    const bool gap =
        hi - lo > options.LineSensitivity || (!bright && s.Best[i] > options.ColorSensitivity);
    rows[i] = gap ? -1 : (lo + hi) / 2;
  }
  return rows;
}

std::vector<int> PixelValues(const TFastDIB& picture, int row, const std::vector<int>& columns,
                             const TTraceOptions& options) {
  std::vector<int16_t> values(columns.size());
  std::vector<uint8_t> gathered(4 * columns.size());
  if (!columns.empty()) {
    const TBand band{&picture,
                     columns.data(),
                     static_cast<int>(columns.size()),
                     row,
                     row,
                     ReferenceOf(options.LineColor),
                     gathered.data()};
    WalkFor(picture, columns, options.Method).Values(band, row, values.data());
  }
  return std::vector<int>(values.begin(), values.end());
}

bool FillGaps(std::vector<int>& rows) {
  const size_t n = rows.size();
  const auto firstHit = std::find_if(rows.begin(), rows.end(), [](int r) { return r != -1; });
  if (firstHit == rows.end()) return false;
  size_t next = 0;  // the first hit after the current gap; the same for the whole run
  for (size_t i = 0; i < n; ++i) {
    if (rows[i] != -1) continue;
    if (i == 0) {
      rows[0] = *firstHit;
      continue;
    }
    if (next <= i) {
      next = i + 1;
      while (next < n && rows[next] == -1) ++next;
    }
    if (next == n) {
      rows[i] = rows[i - 1];
      continue;
    }
    const long double slope = static_cast<long double>(rows[next] - rows[i - 1]) /
                              static_cast<long double>(next - (i - 1));
    const long double intercept = rows[next] - slope * static_cast<long double>(next);
    rows[i] = static_cast<int>(std::nearbyintl(static_cast<long double>(i) * slope + intercept));
  }
  return true;
}

namespace {
// The segment formula of the last entry k with X <= x.
long double InterpolateAt(const TXYArray& t, size_t k, long double x) {
  if (x == t[k].X) return t[k].Y;
  return t[k].Y + (t[k + 1].Y - t[k].Y) * (x - t[k].X) / (t[k + 1].X - t[k].X);
}
}  // namespace

long double InterpolateY(const TXYArray& table, long double x) {
  if (table.empty()) return 0;
  // Beyond the traced columns the curve is taken as it was at the nearest traced end: an
  // invented 0 there would be a data point the picture never showed.
  if (x < table.front().X) return table.front().Y;
  if (x > table.back().X) return table.back().Y;
  // Inside the table's ends, so some entry has X <= x; the last such one wins. Its successor
  // exists unless x equals its X, and lies above x, so the division is never by zero.
  size_t k = 0;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].X <= x) k = i;
  return InterpolateAt(table, k, x);
}

long double ResampleX(long double start, long double end, int index, int count) {
  if (index >= count - 1) return end;
  return start + (end - start) * index / (count - 1);
}

std::vector<TTracePoint> ResampleTrace(const std::vector<TTracePoint>& trace, long double start,
                                       long double end, int count) {
  std::vector<TTracePoint> out;
  if (count < 2 || trace.empty() || !std::isfinite(start) || !std::isfinite(end)) return out;
  if (end < start) std::swap(start, end);  // a region dragged from its lower right corner
  TXYArray table(trace.size());
  for (size_t i = 0; i < trace.size(); ++i) table[i] = {trace[i].X, trace[i].Y};
  // X rises along a trace: one cursor replaces the whole-table search of each position.
  const bool rising =
      std::is_sorted(table.begin(), table.end(),
                     [](const TXYPoint& a, const TXYPoint& b) { return a.X < b.X; }) &&
      std::all_of(table.begin(), table.end(), [](const TXYPoint& p) { return !std::isnan(p.X); });
  out.reserve(static_cast<size_t>(count));
  size_t k = 0;
  for (int i = 0; i < count; ++i) {
    // Each position from its index: a sum of count steps could drift past the end and lose
    // the last point.
    const long double x = ResampleX(start, end, i, count);
    long double y;
    if (!rising || x < table.front().X || x > table.back().X) {
      y = InterpolateY(table, x);
    } else {
      while (k + 1 < table.size() && table[k + 1].X <= x) ++k;
      y = InterpolateAt(table, k, x);
    }
    out.push_back({static_cast<double>(x), static_cast<double>(y)});
  }
  return out;
}

std::vector<TTracePoint> ResampleTraceOnScales(const std::vector<TTracePoint>& trace,
                                               long double start, long double end, int count,
                                               bool logX, bool logY) {
  if (!logX && !logY) return ResampleTrace(trace, start, end, count);
  if (logX && !(start > 0 && end > 0)) return {};
  // In the plot's own scale values, then back.
  std::vector<TTracePoint> scaled;
  scaled.reserve(trace.size());
  for (const TTracePoint& p : trace) {
    if ((logX && !(p.X > 0)) || (logY && !(p.Y > 0))) continue;  // not on these axes
    scaled.push_back(
        {static_cast<double>(ToScale(p.X, logX)), static_cast<double>(ToScale(p.Y, logY))});
  }
  std::vector<TTracePoint> out =
      ResampleTrace(scaled, ToScale(start, logX), ToScale(end, logX), count);
  for (TTracePoint& p : out)
    p = {static_cast<double>(FromScale(p.X, logX)), static_cast<double>(FromScale(p.Y, logY))};
  return out;
}

TTraceResult RunTrace(const TFastDIB& picture, TScanRange range, TTraceOptions options,
                      const TTraceProgress& progress) {
  TTraceResult result;
  if (picture.IsEmpty()) return result;
  const int w = picture.Width(), h = picture.RowCount;
  range.X0 = std::max(range.X0, 0);
  range.X1 = std::min(range.X1, w);
  range.Y0 = std::max(range.Y0, 0);
  range.Y1 = std::min(range.Y1, h - 1);
  if (!range.HasColumns() || !range.HasRows()) return result;

  const long double px = StepInPixels(options.Step, options.StepType, options.ScaleWidth,
                                      ToScale(options.AxisXMin, options.LogX),
                                      ToScale(options.AxisXMax, options.LogX));
  const std::vector<int> columns = ScanColumns(px, range.X0, range.X1);
  const TExtent& e = options.Extent;
  std::vector<TTracePoint> points(columns.size());
  std::vector<uint8_t> filled(columns.size(), 0);
  std::vector<double> pictureRows(columns.size());
  if (options.SubPixel) {
    std::optional<TSubPixelRows> found =
        PickSubPixelRows(picture, range, columns, options, progress);
    if (!found) {
      result.Outcome = TTraceOutcome::Abandoned;
      return result;
    }
    if (found->Rows.empty()) {
      result.Outcome = TTraceOutcome::NoHit;
      return result;
    }
    // Pixel centres: column c stands for c + 1/2, and the rows are positions already.
    for (size_t i = 0; i < columns.size(); ++i) {
      points[i].X = static_cast<double>(ColumnToX(e, columns[i] + 0.5L, w, options.LogX));
      points[i].Y = static_cast<double>(RowToY(e, found->Rows[i], h, options.LogY));
      pictureRows[i] = static_cast<double>(found->Rows[i]);
    }
    filled = std::move(found->Filled);
  } else {
    std::optional<std::vector<int>> rows = PickRows(picture, range, columns, options, progress);
    if (!rows) {
      result.Outcome = TTraceOutcome::Abandoned;
      return result;
    }
    for (size_t i = 0; i < columns.size(); ++i) filled[i] = (*rows)[i] == -1 ? 1 : 0;
    if (!FillGaps(*rows)) {
      result.Outcome = TTraceOutcome::NoHit;
      return result;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      points[i].X = static_cast<double>(ColumnToX(e, columns[i], w, options.LogX));
      points[i].Y = static_cast<double>(RowToY(e, (*rows)[i], h, options.LogY));
      pictureRows[i] = (*rows)[i];
    }
  }
  if (progress) progress();
  result.Columns = columns;
  result.Rows = std::move(pictureRows);
  result.ColumnFilled = filled;
  if (options.StepType == TStepType::ScaleUnits) {
    std::vector<TTracePoint> resampled =
        ResampleTraceOnScales(points, options.ResampleStart, options.ResampleEnd,
                              options.NumberPoints, options.LogX, options.LogY);
    if (resampled.empty()) return result;
    filled = NearestFilled(points, filled, resampled);
    points = std::move(resampled);
  }
  result.Outcome = TTraceOutcome::Traced;
  result.Points = std::move(points);
  result.FilledCount = static_cast<int>(std::count(filled.begin(), filled.end(), 1));
  result.Filled = std::move(filled);
  return result;
}
