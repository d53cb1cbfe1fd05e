#include "digitize/TraceFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// A frame pixel differs from the picture's typical brightness by at least this much.
constexpr int kFrameContrast = 64;
// Lines meet when an end lies within this many pixels of the other line.
constexpr int kCornerSlack = 3;
// Rows found within this many rows of a frame line count as on it.
constexpr int kOnLineRows = 2;
}  // namespace

std::vector<uint8_t> NearestFilled(const std::vector<TTracePoint>& traced,
                                   const std::vector<uint8_t>& filled,
                                   const std::vector<TTracePoint>& resampled) {
  std::vector<uint8_t> out(resampled.size(), 0);
  if (traced.empty() || filled.size() != traced.size()) return out;
  size_t k = 0;
  for (size_t i = 0; i < resampled.size(); ++i) {
    const double x = resampled[i].X;
    while (k + 1 < traced.size() && traced[k + 1].X <= x) ++k;
    size_t nearest = k;
    if (k + 1 < traced.size() && std::fabs(traced[k + 1].X - x) < std::fabs(traced[k].X - x))
      nearest = k + 1;
    out[i] = filled[nearest];
  }
  return out;
}

QString TraceSummary(const TTraceResult& result) {
  return QStringLiteral("%1 points, %2 filled").arg(result.Points.size()).arg(result.FilledCount);
}

namespace {
// One row's brightness values (the trace's weights, rounded down: a frame needs no exact
// halves), read directly from the plain layouts.
void RowBrightness(const TFastDIB& picture, int row, std::vector<uint8_t>& out) {
  const int w = picture.Width();
  const int bits = picture.BitsPerPixel();
  const bool plain =
      bits == 24 ||
      (bits == 32 && (picture.Compression() == kCompressionRGB ||
                      (picture.RedMask() == 0xFF0000u && picture.GreenMask() == 0xFF00u &&
                       picture.BlueMask() == 0xFFu)));
  if (plain) {
    const int bytes = bits / 8;
    const uint8_t* p = picture.Rows[row];
    for (int c = 0; c < w; ++c, p += bytes)
      out[static_cast<size_t>(c)] =
          static_cast<uint8_t>((2290u * p[2] + 5876u * p[1] + 1140u * p[0]) / 10000u);
  } else {
    for (int c = 0; c < w; ++c) {
      const TPixelBGR q = picture.PixelAt(row, c);
      out[static_cast<size_t>(c)] =
          static_cast<uint8_t>((2290u * q.Red + 5876u * q.Green + 1140u * q.Blue) / 10000u);
    }
  }
}

struct TRun {
  int At, From, To;
};

// The longest run so far of a line being scanned, with the run under way.
struct TRunState {
  int From = -1, Best = 0, BestFrom = 0;
  void Step(bool stands, int at) {
    if (stands) {
      if (From < 0) From = at;
    } else {
      End(at);
    }
  }
  void End(int at) {
    if (From >= 0 && at - From > Best) Best = at - From, BestFrom = From;
    From = -1;
  }
};
}  // namespace

std::optional<TChartFrame> FindChartFrame(const TFastDIB& picture) {
  if (picture.IsEmpty()) return std::nullopt;
  const int w = picture.Width(), h = picture.RowCount;
  std::vector<uint8_t> line(static_cast<size_t>(w));
  // The typical brightness from every few rows.
  std::vector<int64_t> histogram(256, 0);
  int64_t sampled = 0;
  for (int r = 0; r < h; r += 4) {
    RowBrightness(picture, r, line);
    for (const uint8_t b : line) ++histogram[b];
    sampled += w;
  }
  int background = 0;
  for (int64_t seen = 0; background < 256; ++background) {
    seen += histogram[static_cast<size_t>(background)];
    if (2 * seen >= sampled) break;
  }
  // The longest run of standing-out pixels of each row and column, in one pass over the rows.
  std::vector<TRun> rows, columns;
  std::vector<TRunState> down(static_cast<size_t>(w));
  for (int r = 0; r < h; ++r) {
    RowBrightness(picture, r, line);
    TRunState across;
    for (int c = 0; c < w; ++c) {
      const bool stands = std::abs(line[static_cast<size_t>(c)] - background) >= kFrameContrast;
      across.Step(stands, c);
      down[static_cast<size_t>(c)].Step(stands, r);
    }
    across.End(w);
    if (2 * across.Best >= w)
      rows.push_back({r, across.BestFrom, across.BestFrom + across.Best - 1});
  }
  for (int c = 0; c < w; ++c) {
    TRunState& s = down[static_cast<size_t>(c)];
    s.End(h);
    if (2 * s.Best >= h) columns.push_back({c, s.BestFrom, s.BestFrom + s.Best - 1});
  }
  // Keep the lines that meet a line of the other direction at one of their ends.
  const auto meets = [](const TRun& line, const TRun& across) {
    const bool crosses =
        across.From - kCornerSlack <= line.At && line.At <= across.To + kCornerSlack;
    const bool atEnd = std::abs(line.From - across.At) <= kCornerSlack ||
                       std::abs(line.To - across.At) <= kCornerSlack;
    return crosses && atEnd;
  };
  TChartFrame frame;
  bool first = true;
  for (const TRun& row : rows) {
    if (!std::any_of(columns.begin(), columns.end(),
                     [&](const TRun& column) { return meets(row, column); }))
      continue;
    frame.Horizontal.push_back({row.At, row.From, row.To});
    frame.Bottom = first ? row.At : std::min(frame.Bottom, row.At);
    frame.Top = first ? row.At : std::max(frame.Top, row.At);
    first = false;
  }
  if (first) return std::nullopt;
  bool anyColumn = false;
  for (const TRun& column : columns) {
    if (!std::any_of(rows.begin(), rows.end(), [&](const TRun& row) { return meets(column, row); }))
      continue;
    frame.Left = anyColumn ? std::min(frame.Left, column.At) : column.At;
    frame.Right = anyColumn ? std::max(frame.Right, column.At) : column.At;
    anyColumn = true;
  }
  if (!anyColumn) return std::nullopt;
  return frame;
}

bool TraceRanAlongFrame(const TChartFrame& frame, const TTraceResult& result) {
  int found = 0, astray = 0;
  for (size_t i = 0; i < result.Columns.size() && i < result.Rows.size(); ++i) {
    if (i < result.ColumnFilled.size() && result.ColumnFilled[i]) continue;
    ++found;
    const int c = result.Columns[i];
    const int r = static_cast<int>(std::floor(result.Rows[i]));
    const bool outside = c < frame.Left || c > frame.Right || r < frame.Bottom - kOnLineRows ||
                         r > frame.Top + kOnLineRows;
    const bool onLine = std::any_of(
        frame.Horizontal.begin(), frame.Horizontal.end(), [&](const TChartFrame::TLine& line) {
          return std::abs(r - line.At) <= kOnLineRows && line.From <= c && c <= line.To;
        });
    if (outside || onLine) ++astray;
  }
  // A few stray rows (a tick mark) are no reason; a run along a frame edge or a column of
  // labels is.
  return astray >= 3 && 50 * astray >= found;
}

QString TraceAdvice(const TTraceResult& result, bool regionSet, bool ranAlongFrame) {
  const int total = static_cast<int>(result.Points.size());
  if (!regionSet && ranAlongFrame)
    return QStringLiteral(
        "The trace ran along the chart's frame or its tick labels, so some points are not on "
        "the curve. Drag a digitization region just inside the frame around the curve, switch "
        "the region on and digitize again.");
  if (total > 0 && 4 * result.FilledCount > total)
    return QStringLiteral(
               "%1 of the %2 points were filled in across gaps where the line was not found "
               "(shown as hollow markers). Set a digitization region around the curve, pick the "
               "line colour again or try another method or colour sensitivity.")
        .arg(result.FilledCount)
        .arg(total);
  return {};
}
