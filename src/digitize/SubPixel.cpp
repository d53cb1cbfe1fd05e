#include "digitize/SubPixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Columns read together: each row's pixels for the band are contiguous in memory.
constexpr int kBandColumns = 64;
// Columns read to find the curve's typical strength.
constexpr int kTypicalColumns = 512;
// Pixels read between two progress calls.
constexpr int64_t kProgressPixels = int64_t{1} << 18;
// Rows a run's fading edge may reach beyond its core on either side.
constexpr int kMaxEdgeRows = 6;
// Candidates kept per column, strongest first: more are noise.
constexpr size_t kMaxRunsPerColumn = 8;

// Path costs, in pixels of jump. A column left out costs half a pixel; a break between
// neighbouring columns that do not touch costs 4 plus its height, at most 40; a candidate
// costs up to half a pixel as its strength falls below the curve's typical strength. So an
// isolated feature a few pixels off the curve is left out rather than joined twice.
constexpr long double kSkipCost = 0.5L;
constexpr long double kBreakCost = 4;
constexpr long double kMostBreakCost = 40;
constexpr long double kWeakCost = 0.5L;
// Between touching runs a bend costs a tenth of a pixel per pixel away from where the curve was
// heading (at most 2 through a tall run), so that of two touching runs the one continuing the
// curve wins; across a gap, the miss costs half a pixel per pixel within the bend allowance.
constexpr long double kBendCost = 0.1L;
constexpr long double kMostBend = 2;
constexpr long double kMissCost = 0.5L;
// Rows per column squared a curve may bend away from its direction across a gap.
constexpr long double kBridgeBend = 0.01L;
// Columns a gap may span and still be bridged; past it a path restarts at the cost of a break.
constexpr int kBridgeColumns = 128;

struct TIdentity {
  const uint8_t* Pixels;
  uint8_t* const* Rows;
  int32_t Width, RowCount;
  int Bits;
  explicit TIdentity(const TFastDIB& p)
      : Pixels(p.Pixels),
        Rows(p.Rows),
        Width(p.Width()),
        RowCount(p.RowCount),
        Bits(p.BitsPerPixel()) {}
  friend bool operator==(const TIdentity&, const TIdentity&) = default;
};

bool PlainLayout(const TFastDIB& p, int& bytes) {
  bytes = p.BitsPerPixel() / 8;
  if (p.BitsPerPixel() == 24) return true;
  if (p.BitsPerPixel() != 32) return false;
  return p.Compression() == kCompressionRGB ||
         (p.RedMask() == 0xFF0000u && p.GreenMask() == 0xFF00u && p.BlueMask() == 0xFFu);
}

// The values of one method: brightness (higher is nearer the line) or colour distance (lower
// is nearer).
struct TValueRule {
  bool Bright;
  int Red, Green, Blue;
  int operator()(int r, int g, int b) const {
    if (Bright) {
      // BrightnessFast, inline: only sums ending in exactly half take the extended formula.
      const int t = 2290 * r + 5876 * g + 1140 * b + 5000;
      const int q = t / 10000;
      return t == q * 10000 ? Brightness(r, g, b) : q;
    }
    return std::abs(r - Red) + std::abs(g - Green) + std::abs(b - Blue);
  }
};

// The values of a band of columns, column-major: values[k * rows + (row - y0)].
void ReadBand(const TFastDIB& picture, const TScanRange& range, int firstColumn, int count,
              int stride, const TValueRule& rule, std::vector<int16_t>& values) {
  const int rows = range.Y1 - range.Y0 + 1;
  values.resize(static_cast<size_t>(count) * static_cast<size_t>(rows));
  int bytes = 0;
  const bool plain = PlainLayout(picture, bytes);
  for (int row = range.Y0; row <= range.Y1; ++row) {
    const size_t at = static_cast<size_t>(row - range.Y0);
    if (plain) {
      const uint8_t* p = picture.Rows[row] + static_cast<size_t>(bytes) * firstColumn;
      for (int k = 0; k < count; ++k, p += bytes * stride)
        values[static_cast<size_t>(k) * rows + at] = static_cast<int16_t>(rule(p[2], p[1], p[0]));
    } else {
      for (int k = 0; k < count; ++k) {
        const TPixelBGR c = picture.PixelAt(row, firstColumn + k * stride);
        values[static_cast<size_t>(k) * rows + at] =
            static_cast<int16_t>(rule(c.Red, c.Green, c.Blue));
      }
    }
  }
}

// The median of a column's values, through a histogram (values 0 .. 765).
int Median(const int16_t* v, int n, std::vector<int>& histogram) {
  std::fill(histogram.begin(), histogram.end(), 0);
  for (int i = 0; i < n; ++i) ++histogram[static_cast<size_t>(v[i])];
  int seen = 0;
  for (size_t value = 0; value < histogram.size(); ++value) {
    seen += histogram[value];
    if (2 * seen >= n) return static_cast<int>(value);
  }
  return 0;
}

// A column's strengths: how far each pixel stands out from the column's median towards the line.
void Strengths(const int16_t* v, int n, const TValueRule& rule, std::vector<int>& histogram,
               std::vector<int>& strength) {
  const int background = Median(v, n, histogram);
  strength.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    strength[static_cast<size_t>(i)] = rule.Bright ? v[i] - background : background - v[i];
}

// Whether a pixel may carry the line: any pixel by brightness, one within the colour sensitivity
// by colour.
bool Qualifies(int16_t value, const TValueRule& rule, const TTraceOptions& o) {
  return rule.Bright || value <= o.ColorSensitivity;
}

// The runs of one column whose strength reaches the threshold.
void ColumnRuns(const int16_t* v, const std::vector<int>& s, int y0, int threshold,
                const TValueRule& rule, const TTraceOptions& o, std::vector<TLineRun>& out) {
  const int n = static_cast<int>(s.size());
  out.clear();
  if (threshold <= 0) return;
  for (int i = 0; i < n;) {
    if (s[static_cast<size_t>(i)] < threshold) {
      ++i;
      continue;
    }
    int a = i, b = i, peak = 0;
    bool qualifies = false;
    while (b < n && s[static_cast<size_t>(b)] >= threshold) {
      peak = std::max(peak, s[static_cast<size_t>(b)]);
      qualifies = qualifies || Qualifies(v[b], rule, o);
      ++b;
    }
    --b;
    i = b + 1;
    if (!qualifies) continue;
    // The fading edges: outwards while the strength keeps falling and stays above the
    // background.
    int lo = a, hi = b;
    while (lo > 0 && a - lo < kMaxEdgeRows && s[static_cast<size_t>(lo - 1)] > 0 &&
           s[static_cast<size_t>(lo - 1)] <= s[static_cast<size_t>(lo)])
      --lo;
    while (hi < n - 1 && hi - b < kMaxEdgeRows && s[static_cast<size_t>(hi + 1)] > 0 &&
           s[static_cast<size_t>(hi + 1)] <= s[static_cast<size_t>(hi)])
      ++hi;
    long double weight = 0, moment = 0;
    for (int r = lo; r <= hi; ++r) {
      const long double w = s[static_cast<size_t>(r)];
      weight += w;
      moment += w * (r + 0.5L);
    }
    out.push_back({y0 + lo, y0 + hi, y0 + a, y0 + b, y0 + moment / weight, peak, weight,
                   b - a > o.LineSensitivity});
  }
  if (out.size() > kMaxRunsPerColumn) {
    std::partial_sort(out.begin(), out.begin() + kMaxRunsPerColumn, out.end(),
                      [](const TLineRun& x, const TLineRun& y) { return x.Peak > y.Peak; });
    out.resize(kMaxRunsPerColumn);
    std::sort(out.begin(), out.end(),
              [](const TLineRun& x, const TLineRun& y) { return x.Lo < y.Lo; });
  }
}

// Runs a band pass over the range's columns, every stride-th one: fn(column index from X0,
// values, row count).
template <typename Fn>
bool ForEachColumn(const TFastDIB& picture, const TScanRange& range, const TValueRule& rule,
                   const TTraceProgress& progress, int stride, Fn&& fn) {
  const TIdentity identity(picture);
  const int rows = range.Y1 - range.Y0 + 1;
  std::vector<int16_t> values;
  int64_t sinceProgress = 0;
  for (int first = range.X0; first < range.X1; first += kBandColumns * stride) {
    const int count = std::min(kBandColumns, (range.X1 - first + stride - 1) / stride);
    ReadBand(picture, range, first, count, stride, rule, values);
    for (int k = 0; k < count; ++k)
      fn(first - range.X0 + k * stride, values.data() + static_cast<size_t>(k) * rows, rows);
    sinceProgress += int64_t{count} * rows;
    if (progress && sinceProgress >= kProgressPixels) {
      sinceProgress = 0;
      progress();
      if (!(TIdentity(picture) == identity)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::vector<TLineRun>>> FindLineRuns(const TFastDIB& picture,
                                                               const TScanRange& range,
                                                               const TTraceOptions& options,
                                                               const TTraceProgress& progress) {
  std::vector<std::vector<TLineRun>> runs;
  if (!range.HasColumns() || !range.HasRows()) return runs;
  const TColor c = options.LineColor;
  const TValueRule rule{options.Method == TTraceMethod::ByMaxBrightness, c & 0xFF, (c >> 8) & 0xFF,
                        (c >> 16) & 0xFF};
  std::vector<int> histogram(rule.Bright ? 256 : 766), strength;

  // First pass: each column's strongest qualifying pixel; their median is the curve's typical
  // strength, which columns crowded with brighter text or fainter grid lines do not move. A few
  // hundred columns spread over the range tell it as well as all of them.
  std::vector<int> strongest;
  const int stride = std::max(1, (range.X1 - range.X0) / kTypicalColumns);
  const bool read =
      ForEachColumn(picture, range, rule, progress, stride, [&](int, const int16_t* v, int n) {
        Strengths(v, n, rule, histogram, strength);
        int best = 0;
        for (int i = 0; i < n; ++i)
          if (Qualifies(v[i], rule, options))
            best = std::max(best, strength[static_cast<size_t>(i)]);
        if (best > 0) strongest.push_back(best);
      });
  if (!read) return std::nullopt;
  runs.resize(static_cast<size_t>(range.X1 - range.X0));
  if (strongest.empty()) return runs;
  std::nth_element(strongest.begin(), strongest.begin() + strongest.size() / 2, strongest.end());
  const int typical = strongest[strongest.size() / 2];
  const int threshold = (typical + 1) / 2;

  const bool again =
      ForEachColumn(picture, range, rule, progress, 1, [&](int i, const int16_t* v, int n) {
        Strengths(v, n, rule, histogram, strength);
        ColumnRuns(v, strength, range.Y0, threshold, rule, options, runs[static_cast<size_t>(i)]);
        for (TLineRun& run : runs[static_cast<size_t>(i)])
          run.Peak = std::min(run.Peak, typical) * 1000 / typical;  // per mille of the typical
      });
  if (!again) return std::nullopt;
  return runs;
}

namespace {
struct TState {
  long double Cost = std::numeric_limits<long double>::infinity();
  int FromColumn = -1, FromRun = -1;  // -1: the path starts here
  // The last position the path took (a tall run gives none) and its slope in rows per column:
  // where the path is expected next.
  long double Anchor = 0, Slope = 0;
  int AnchorColumn = 0;
  long double Expected(int column) const { return Anchor + Slope * (column - AnchorColumn); }
};

bool Touch(const TLineRun& a, const TLineRun& b) {
  return a.Lo <= b.Hi + 1 && b.Lo <= a.Hi + 1;
}

long double BreakCost(long double rise) {
  return std::min(kBreakCost + rise, kMostBreakCost);
}

// How far from the expected position a curve may come back after a gap of that many columns
// from its last position (it bends meanwhile) and cost only kMissCost per pixel.
long double BridgeTolerance(int columns) {
  return 1 + kBridgeBend * columns * columns;
}
}  // namespace

std::vector<int> ChooseLineRuns(const std::vector<std::vector<TLineRun>>& runs) {
  const int n = static_cast<int>(runs.size());
  std::vector<int> chosen(static_cast<size_t>(n), -1);
  std::vector<std::vector<TState>> states(static_cast<size_t>(n));
  // The cheapest path that ended before column i, with the columns since left out.
  long double endedCost = std::numeric_limits<long double>::infinity();
  int endedColumn = -1, endedRun = -1;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      endedCost += kSkipCost;
      for (size_t m = 0; m < states[static_cast<size_t>(i - 1)].size(); ++m)
        if (states[static_cast<size_t>(i - 1)][m].Cost < endedCost) {
          endedCost = states[static_cast<size_t>(i - 1)][m].Cost;
          endedColumn = i - 1;
          endedRun = static_cast<int>(m);
        }
    }
    const std::vector<TLineRun>& here = runs[static_cast<size_t>(i)];
    std::vector<TState>& out = states[static_cast<size_t>(i)];
    out.assign(here.size(), TState{});
    for (size_t k = 0; k < here.size(); ++k) {
      const TLineRun& run = here[k];
      // A path arriving from (column, index) at cost: a run with a position becomes the anchor,
      // with the slope from the previous anchor (across a break the slope before it: a jump
      // says nothing about the curve's direction); a tall run carries the previous anchor on.
      TState best;
      const auto offer = [&](long double cost, int column, int index, const TState* from,
                             bool broken = false) {
        if (!(cost < best.Cost)) return;
        best.Cost = cost;
        best.FromColumn = column;
        best.FromRun = index;
        if (from != nullptr && run.Tall) {
          best.Anchor = from->Anchor;
          best.AnchorColumn = from->AnchorColumn;
          best.Slope = from->Slope;
        } else {
          best.Anchor = run.Centre;
          best.AnchorColumn = i;
          best.Slope = from == nullptr ? 0
                       : broken || from->AnchorColumn >= i
                           ? from->Slope
                           : (run.Centre - from->Anchor) / (i - from->AnchorColumn);
        }
      };
      offer(kSkipCost * i, -1, -1, nullptr);
      if (endedColumn >= 0)
        offer(endedCost + kMostBreakCost, endedColumn, endedRun,
              &states[static_cast<size_t>(endedColumn)][static_cast<size_t>(endedRun)], true);
      for (int j = std::max(0, i - 1 - kBridgeColumns); j < i; ++j) {
        const std::vector<TLineRun>& before = runs[static_cast<size_t>(j)];
        for (size_t m = 0; m < before.size(); ++m) {
          const TState& from = states[static_cast<size_t>(j)][m];
          if (!std::isfinite(from.Cost)) continue;
          const TLineRun& prev = before[m];
          const long double miss = std::fabs(run.Centre - from.Expected(i));
          long double step;
          bool broken = false;
          if (j == i - 1 && Touch(prev, run)) {
            // Touching runs: a bend costs a little, so that of two touching runs the one
            // continuing the curve's direction wins; through a tall run (a marker, a stroke)
            // no more than a few pixels' worth.
            step =
                run.Tall ? 0 : std::min(kBendCost * miss, prev.Tall ? kMostBend : kMostBreakCost);
          } else if (j == i - 1) {
            step = BreakCost(std::fabs(run.Centre - prev.Centre));
            broken = true;
          } else {
            // Across a gap: cheap while the curve comes back about where it was heading, a
            // break otherwise.
            const long double tolerance = BridgeTolerance(i - from.AnchorColumn);
            broken = miss > tolerance;
            step =
                (i - 1 - j) * kSkipCost + (broken ? BreakCost(miss - tolerance) : kMissCost * miss);
          }
          offer(from.Cost + step, j, static_cast<int>(m), &from, broken);
        }
      }
      best.Cost += run.Tall ? kSkipCost : kWeakCost * (1000 - std::min(run.Peak, 1000)) / 1000;
      out[k] = best;
    }
  }
  // The cheapest end, the columns after it left out.
  long double bestEnd = std::numeric_limits<long double>::infinity();
  int column = -1, index = -1;
  for (int i = 0; i < n; ++i)
    for (size_t k = 0; k < states[static_cast<size_t>(i)].size(); ++k) {
      const long double cost = states[static_cast<size_t>(i)][k].Cost + kSkipCost * (n - 1 - i);
      if (cost < bestEnd) {
        bestEnd = cost;
        column = i;
        index = static_cast<int>(k);
      }
    }
  while (column >= 0 && index >= 0) {
    if (!runs[static_cast<size_t>(column)][static_cast<size_t>(index)].Tall)
      chosen[static_cast<size_t>(column)] = index;
    const TState& s = states[static_cast<size_t>(column)][static_cast<size_t>(index)];
    column = s.FromColumn;
    index = s.FromRun;
  }
  return chosen;
}

bool DropSwollenRuns(const std::vector<std::vector<TLineRun>>& runs, std::vector<int>& chosen) {
  const int n = static_cast<int>(chosen.size());
  std::vector<const TLineRun*> run(static_cast<size_t>(n), nullptr);
  for (int i = 0; i < n; ++i)
    if (chosen[static_cast<size_t>(i)] >= 0)
      run[static_cast<size_t>(i)] =
          &runs[static_cast<size_t>(i)][static_cast<size_t>(chosen[static_cast<size_t>(i)])];
  const auto median = [](std::vector<long double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  };
  std::vector<uint8_t> drop(static_cast<size_t>(n), 0);
  std::vector<long double> heights, masses;
  for (int i = 0; i < n; ++i) {
    const TLineRun* r = run[static_cast<size_t>(i)];
    if (r == nullptr) continue;
    heights.clear();
    masses.clear();
    for (int j = std::max(0, i - kSwollenWindow); j <= std::min(n - 1, i + kSwollenWindow); ++j)
      if (const TLineRun* o = run[static_cast<size_t>(j)]) {
        heights.push_back(o->CoreHi - o->CoreLo + 1);
        masses.push_back(o->Mass);
      }
    const long double height = r->CoreHi - r->CoreLo + 1;
    const bool swollen = height > 1.5L * median(heights) + 1;
    const bool besideGap = (i > 0 && run[static_cast<size_t>(i - 1)] == nullptr) ||
                           (i + 1 < n && run[static_cast<size_t>(i + 1)] == nullptr);
    const bool partial = besideGap && r->Mass < kEndMass * median(masses);
    drop[static_cast<size_t>(i)] = swollen || partial ? 1 : 0;
  }
  bool dropped = false;
  for (int i = 0; i < n; ++i)
    if (drop[static_cast<size_t>(i)]) {
      chosen[static_cast<size_t>(i)] = -1;
      dropped = true;
    }
  return dropped;
}

namespace {
// The longest gap filled by a cubic; the longest run of leading or trailing columns continued
// along the slope.
constexpr int kLongestCubic = 48;
constexpr int kLongestContinuation = 12;

// The slope at chosen column p seen from its own side (direction -1: from the columns before
// it, +1: after it), in rows per column; none when that side has no chosen column near.
std::optional<long double> SideSlope(const std::vector<long double>& at, int p, int direction) {
  const int n = static_cast<int>(at.size());
  // Over a few columns near it, where the positions are least disturbed by noise and curvature
  // alike; past a gap (a dashed line) further away.
  for (const int k : {4, 3, 2, 5, 6, 7, 8, 10, 12, 14, 16}) {
    const int j = p + direction * k;
    if (j < 0 || j >= n || std::isnan(at[static_cast<size_t>(j)])) continue;
    return (at[static_cast<size_t>(p)] - at[static_cast<size_t>(j)]) / (p - j);
  }
  return std::nullopt;
}
}  // namespace

void FillSubPixelGaps(std::vector<long double>& at, std::vector<uint8_t>& filled) {
  const int n = static_cast<int>(at.size());
  filled.assign(static_cast<size_t>(n), 0);
  const auto known = [&](int i) { return !std::isnan(at[static_cast<size_t>(i)]); };
  int first = 0;
  while (first < n && !known(first)) ++first;
  if (first == n) return;
  const std::vector<long double> found = at;
  for (int i = 0; i < n;) {
    if (known(i)) {
      ++i;
      continue;
    }
    int q = i;
    while (q < n && !known(q)) ++q;
    const int p = i - 1;
    for (int k = i; k < q; ++k) filled[static_cast<size_t>(k)] = 1;
    if (p < 0 || q == n) {
      // Leading or trailing: along the slope for a few columns, then level.
      const int end = p < 0 ? q : p;
      const auto slope = SideSlope(found, end, p < 0 ? 1 : -1);
      for (int k = i; k < q; ++k) {
        const int reach = std::min(std::abs(k - end), kLongestContinuation);
        const int signedReach = k < end ? -reach : reach;
        at[static_cast<size_t>(k)] =
            found[static_cast<size_t>(end)] + (slope ? *slope * signedReach : 0);
      }
    } else {
      const long double y0 = found[static_cast<size_t>(p)], y1 = found[static_cast<size_t>(q)];
      const long double h = q - p;
      const auto m0 = SideSlope(found, p, -1), m1 = SideSlope(found, q, 1);
      const bool cubic = m0 && m1 && q - p <= kLongestCubic;
      for (int k = i; k < q; ++k) {
        const long double t = (k - p) / h;
        if (!cubic) {
          at[static_cast<size_t>(k)] = y0 + (y1 - y0) * t;
          continue;
        }
        const long double t2 = t * t, t3 = t2 * t;
        at[static_cast<size_t>(k)] = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * *m0 +
                                     (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * *m1;
      }
    }
    i = q;
  }
}

std::optional<TSubPixelRows> PickSubPixelRows(const TFastDIB& picture, const TScanRange& range,
                                              const std::vector<int>& columns,
                                              const TTraceOptions& options,
                                              const TTraceProgress& progress) {
  auto runs = FindLineRuns(picture, range, options, progress);
  if (!runs) return std::nullopt;
  std::vector<int> chosen = ChooseLineRuns(*runs);
  const std::vector<int> first = chosen;
  if (DropSwollenRuns(*runs, chosen)) {
    // The runs left out give no position but still join what they touch (a marker the line
    // runs into and out of, a vertical stroke between two levels); with that, the path may
    // take other runs beside them (the line rather than a marker's edge): choose again.
    for (size_t i = 0; i < chosen.size(); ++i)
      if (first[i] >= 0 && chosen[i] < 0) (*runs)[i][static_cast<size_t>(first[i])].Tall = true;
    chosen = ChooseLineRuns(*runs);
    DropSwollenRuns(*runs, chosen);
  }
  const int n = static_cast<int>(chosen.size());
  std::vector<long double> at(static_cast<size_t>(n),
                              std::numeric_limits<long double>::quiet_NaN());
  bool any = false;
  for (int i = 0; i < n; ++i)
    if (chosen[static_cast<size_t>(i)] >= 0) {
      at[static_cast<size_t>(i)] =
          (*runs)[static_cast<size_t>(i)][static_cast<size_t>(chosen[static_cast<size_t>(i)])]
              .Centre;
      any = true;
    }
  TSubPixelRows out;
  if (!any) return out;
  std::vector<uint8_t> filled;
  FillSubPixelGaps(at, filled);
  out.Rows.reserve(columns.size());
  out.Filled.reserve(columns.size());
  for (int column : columns) {
    const size_t i = static_cast<size_t>(column - range.X0);
    out.Rows.push_back(at[i]);
    out.Filled.push_back(filled[i]);
  }
  return out;
}
