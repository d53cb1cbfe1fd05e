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

std::optional<TChartFrame> FindChartFrame(const TFastDIB& picture) {
  if (picture.IsEmpty()) return std::nullopt;
  const int w = picture.Width(), h = picture.RowCount;
  std::vector<uint8_t> brightness(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<int> histogram(256, 0);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const TPixelBGR p = picture.PixelAt(r, c);
      const int b = BrightnessFast(p.Red, p.Green, p.Blue);
      brightness[static_cast<size_t>(r) * w + c] = static_cast<uint8_t>(b);
      ++histogram[static_cast<size_t>(b)];
    }
  int background = 0;
  for (int seen = 0; background < 256; ++background) {
    seen += histogram[static_cast<size_t>(background)];
    if (2 * static_cast<int64_t>(seen) >= int64_t{w} * h) break;
  }
  const auto stands = [&](int r, int c) {
    return std::abs(brightness[static_cast<size_t>(r) * w + c] - background) >= kFrameContrast;
  };
  // The longest run of standing-out pixels of each row and column.
  struct TRun {
    int At, From, To;
  };
  std::vector<TRun> rows, columns;
  for (int r = 0; r < h; ++r) {
    int best = 0, bestFrom = 0, from = -1;
    for (int c = 0; c <= w; ++c) {
      if (c < w && stands(r, c)) {
        if (from < 0) from = c;
        continue;
      }
      if (from >= 0 && c - from > best) best = c - from, bestFrom = from;
      from = -1;
    }
    if (2 * best >= w) rows.push_back({r, bestFrom, bestFrom + best - 1});
  }
  for (int c = 0; c < w; ++c) {
    int best = 0, bestFrom = 0, from = -1;
    for (int r = 0; r <= h; ++r) {
      if (r < h && stands(r, c)) {
        if (from < 0) from = r;
        continue;
      }
      if (from >= 0 && r - from > best) best = r - from, bestFrom = from;
      from = -1;
    }
    if (2 * best >= h) columns.push_back({c, bestFrom, bestFrom + best - 1});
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
