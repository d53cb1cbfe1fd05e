/*
 * Turns a batch request into data files. ReadTracePreferences takes the trace and data-file
 * settings from the Options section, clamping numbers and dropping list indexes out of range.
 * PlanBatchTrace joins the request, the calibration, those preferences and one picture's size into
 * a scan range and trace options. TraceOnePicture loads, adjusts, plans, traces and writes one
 * picture, turning exceptions into a reason text. RunBatch shares the picture list among threads
 * through an atomic counter and keeps reasons by index, so failures come back in the list's order.
 */
#include "batch/BatchTrace.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "base/AppError.h"
#include "base/NumberText.h"
#include "digitize/StepControl.h"
#include "picture/Adjustments.h"
#include "picture/PictureFormats.h"

namespace {
const QString kOptions = QStringLiteral("Options");

// Clamps in 64 bits before narrowing, so a stored value beyond int range lands on the nearest
// limit instead of wrapping; LineSens 900 gives 500.
int Limited(int64_t value, int minimum, int maximum) {
  return static_cast<int>(std::clamp<int64_t>(value, minimum, maximum));
}

// A list of `count` items set to a stored index holds no selection for an index it lacks.
int ListIndex(int64_t stored, int count) {
  // Stored 1 with count 2 gives 1; stored 2 or -5 gives -1.
  return stored >= 0 && stored < count ? static_cast<int>(stored) : -1;
}

// Vector pictures (EMF, WMF) are drawn at the resolution of a common screen.
constexpr int kBatchPixelsPerInch = 96;
}  // namespace

TTracePreferences ReadTracePreferences(const TProfileFile& settings) {
  TTracePreferences p;
  p.LineSensitivity =
      Limited(settings.ReadInteger(kOptions, QStringLiteral("LineSens"), 50), 0, 500);
  p.ColorSensitivity =
      Limited(settings.ReadInteger(kOptions, QStringLiteral("ColorSens"), 50), 0, 500);
  p.SubPixel = settings.ReadBool(kOptions, QStringLiteral("SubPixel"), false);
  // The stored flag is inverted: Sort true yields SortedByX false.
  p.SortedByX = !settings.ReadBool(kOptions, QStringLiteral("Sort"), false);
  TDataFilePreferences& d = p.DataFile;
  const int separator =
      ListIndex(settings.ReadInteger(kOptions, QStringLiteral("DecimalSeparator"), 0), 2);
  // Index 0 gives ".", 1 gives ",", and an index out of range (-1 after ListIndex) gives an empty
  // text.
  d.DecimalSeparator = separator == 0   ? QStringLiteral(".")
                       : separator == 1 ? QStringLiteral(",")
                                        : QString();
  d.Precision = Limited(settings.ReadInteger(kOptions, QStringLiteral("Precision"), 8), 1, 18);
  d.DelimiterIndex = ListIndex(settings.ReadInteger(kOptions, QStringLiteral("Delimiter"), 1), 3);
  // The custom text is read only for the third delimiter entry; for any other index it keeps its
  // default.
  if (d.DelimiterIndex == 2)
    d.CustomDelimiter = settings.ReadString(kOptions, QStringLiteral("CustDelimiter"), QString());
  d.ExponentIndex = ListIndex(settings.ReadInteger(kOptions, QStringLiteral("Exponenta"), 0), 3);
  if (d.ExponentIndex == 2)
    d.CustomExponent = settings.ReadString(kOptions, QStringLiteral("CustExponenta"), QString());
  return p;
}

QString UserSettingsFile(const QString& configFolder) {
  QString folder = configFolder;
  // The slash is added only when missing, so a folder given with or without a trailing slash
  // yields the same path.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("Telvara Vantrel/vantrel.ini");
}

TBatchTracePlan PlanBatchTrace(const TBatchRequest& request, const TCalibration& calibration,
                               const TTracePreferences& preferences, int width, int height) {
  const TExtent& e = calibration.Extent;
  TBatchTracePlan plan;
  // The axes span the calibration's extent over a plot area the picture's size, so the region's
  // data bounds convert straight to picture pixel columns and rows.
  if (request.HasRegion) {
    // The plot as large as the picture: each plot pixel shows one picture pixel.
    const TPlotArea area{0, 0, width, height};
    TChartAxis x, y;
    x.Minimum = static_cast<double>(e.XMin), x.Maximum = static_cast<double>(e.XMax);
    y.Minimum = static_cast<double>(e.YMin), y.Maximum = static_cast<double>(e.YMax);
    x.Log = calibration.LogX, y.Log = calibration.LogY;
    const TRegionShape shape = RegionShapeFromBounds(TRegionBounds{
        request.RegionXMin, request.RegionXMax, request.RegionYMin, request.RegionYMax});
    TPictureView view;
    view.Area = area;
    view.Width = width;
    view.Height = height;
    plan.Range = RegionScanRange(RegionPlotRect(shape, x, y, area), view);
  } else {
    plan.Range = FullScanRange(width, height);
  }

  TTraceOptions& o = plan.Options;
  o.Method = request.ByColor ? TTraceMethod::ByColor : TTraceMethod::ByMaxBrightness;
  o.LineColor = request.LineColor;
  o.LineSensitivity = preferences.LineSensitivity;
  o.ColorSensitivity = preferences.ColorSensitivity;
  o.ScaleWidth = width;
  o.AxisXMin = e.XMin;
  o.AxisXMax = e.XMax;
  // Resampling covers the region's X bounds when a region is given, else the calibration's whole X
  // span.
  o.ResampleStart = request.HasRegion ? request.RegionXMin : e.XMin;
  o.ResampleEnd = request.HasRegion ? request.RegionXMax : e.XMax;
  o.Extent = e;
  o.LogX = calibration.LogX;
  o.LogY = calibration.LogY;
  // Sub-pixel tracing is on if either the command line or the settings file asks for it.
  o.SubPixel = request.SubPixel || preferences.SubPixel;
  // Points of 0 or 1 fall back to the pixel step, so --points 1 behaves as --step StepPixels.
  if (request.Points >= 2) {
    // As the point-count field sets the step field: the step for the count, shown (and read
    // back) with three decimals.
    TStepFrame frame;
    frame.Type = TStepType::ScaleUnits;
    frame.ScaleWidth = width;
    frame.AxisXMin = e.XMin;
    frame.AxisXMax = e.XMax;
    // The column limits come from plan.Range, which must be computed above before this frame is
    // filled.
    frame.ColumnsBegin = plan.Range.X0;
    frame.ColumnsEnd = plan.Range.X1;
    frame.SpanStart = o.ResampleStart;
    frame.SpanEnd = request.HasRegion ? request.RegionXMax : e.XMax;
    frame.LogX = calibration.LogX;
    long double step = 0;
    // The exact step is rounded through three-decimal text, e.g. 0.12345 becomes 0.123; if no step
    // exists for the count or the text fails to read back, the step stays 0.
    if (const auto exact = StepForPointCount(request.Points, frame))
      TryReadNumber(FormatFixed(*exact, 3), step);
    o.StepType = TStepType::ScaleUnits;
    o.Step = step;
    o.NumberPoints = request.Points;
  } else {
    o.StepType = TStepType::Pixels;
    o.Step = request.StepPixels;
  }
  return plan;
}

QString BatchOutputPath(const TBatchRequest& request, const QString& picturePath) {
  // completeBaseName drops only the last extension: "run.2.png" with format csv becomes
  // "run.2.csv" in the output folder.
  return QDir(request.OutputFolder)
      .filePath(QFileInfo(picturePath).completeBaseName() + QLatin1Char('.') + request.Format);
}

QString TraceOnePicture(const TBatchRequest& request, const TCalibration& calibration,
                        const TTracePreferences& preferences, const QString& picturePath) {
  try {
    const std::unique_ptr<TFastDIB> source =
        SourcePictureOf(LoadPictureFile(picturePath, kBatchPixelsPerInch));
    TFastDIB work;
    // Adjustments read the untouched source and write into this clone, so the trace sees the
    // adjusted pixels while the plan uses the source's size.
    work.CloneFrom(*source, true);
    ApplyAdjustments(*source, work, request.Adjustments);
    const TBatchTracePlan plan =
        PlanBatchTrace(request, calibration, preferences, source->Width(), source->RowCount);
    const TTraceResult result = RunTrace(work, plan.Range, plan.Options, nullptr);
    if (result.Outcome == TTraceOutcome::NoHit)
      return QStringLiteral(
          "no curve was found: no scanned column has rows that stand out "
          "within the line sensitivity");
    // Any outcome other than Traced, or a trace with no points, is reported as an empty region;
    // NoHit has its own text above.
    if (result.Outcome != TTraceOutcome::Traced || result.Points.empty())
      return QStringLiteral("nothing to trace: the region covers no picture columns or rows");
    TPointSeries series;
    // Sorting is chosen before any point is added.
    series.SetSortedByX(preferences.SortedByX);
    for (const TTracePoint& p : result.Points)
      series.Add(p.X, p.Y, FormatGeneral(p.X, 15, 0), clBlue);
    WriteDataFile(BatchOutputPath(request, picturePath), series, preferences.DataFile);
    return QString();
  } catch (const EAppError& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("not enough memory for this picture");
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  }
}

std::vector<TBatchFailure> RunBatch(const TBatchRequest& request, const TCalibration& calibration,
                                    const TTracePreferences& preferences, int threads,
                                    const std::function<void(int finished, const QString& picture,
                                                             const QString& failure)>& onDone) {
  const int count = static_cast<int>(request.Pictures.size());
  std::vector<QString> reasons(static_cast<size_t>(count));
  std::atomic<int> next{0};
  std::mutex doneLock;
  int finished = 0;
  const auto work = [&] {
    // Each pass takes the next unclaimed index with an atomic post-increment, so every picture is
    // traced by exactly one thread; indexes at or past count end the loop.
    for (int i = next++; i < count; i = next++) {
      const QString& picture = request.Pictures[i];
      QString reason = TraceOnePicture(request, calibration, preferences, picture);
      // Tracing runs outside the lock; only the counter, the callback and the stored reason are
      // serialised, so onDone may run on any worker thread but never two at once.
      const std::lock_guard<std::mutex> lock(doneLock);
      ++finished;
      if (onDone) onDone(finished, picture, reason);
      // reasons is sized before any thread starts and each slot is written by one thread only, so
      // no reallocation races with the writes.
      reasons[static_cast<size_t>(i)] = std::move(reason);
    }
  };
  // Threads 8 with 3 pictures gives 3 workers; threads 0 or fewer gives 1; an empty list still
  // gives 1 worker, which exits at once.
  const int workers = std::clamp(threads, 1, std::max(count, 1));
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; ++t) pool.emplace_back(work);
  // The calling thread is one of the workers, so only workers - 1 extra threads are started.
  work();
  for (std::thread& t : pool) t.join();

  // Built after every join, in index order, so failures follow the pictures' order whatever order
  // they finished in.
  std::vector<TBatchFailure> failures;
  for (int i = 0; i < count; ++i)
    if (!reasons[static_cast<size_t>(i)].isEmpty())
      failures.push_back({request.Pictures[i], reasons[static_cast<size_t>(i)]});
  return failures;
}
