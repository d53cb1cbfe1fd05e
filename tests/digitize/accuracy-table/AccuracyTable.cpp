// Prints the accuracy table of the chart set: per chart, for the column rule and for sub-pixel
// accuracy, the points, the filled ones, and the median, 95th percentile and worst distance to
// the true curve in picture pixels.
//   vantrel_accuracy_table [folder of the chart set]
#include <QCoreApplication>
#include <cstdio>

#include "digitize/AccuracyHarness.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VANTREL_FIXTURES_DIR "/accuracy");
  const std::vector<accuracy::TChart> charts = accuracy::ReadCharts(folder);
  if (charts.empty()) {
    std::fprintf(stderr, "no charts in %s\n", qPrintable(folder));
    return 1;
  }
  std::printf(
      "| chart | kind | method | rule: points (filled) | median | p95 | worst | option: points "
      "(filled) | median | p95 | worst |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const accuracy::TChart& chart : charts) {
    const accuracy::TLoaded loaded = accuracy::Load(folder, chart);
    const accuracy::TFigures rule = accuracy::TraceAndMeasure(loaded, chart, false);
    const accuracy::TFigures option = accuracy::TraceAndMeasure(loaded, chart, true);
    std::printf(
        "| %s | %s | %s%s | %d (%d) | %.2f | %.2f | %.2f | %d (%d) | %.2f | %.2f | %.2f |\n",
        qPrintable(chart.Name), qPrintable(chart.Kind),
        chart.Method == TTraceMethod::ByColor ? "By Color" : "By max Brightness",
        chart.Negative ? ", negative" : "", rule.Points, rule.Filled, rule.Median, rule.P95,
        rule.Worst, option.Points, option.Filled, option.Median, option.P95, option.Worst);
  }
  return 0;
}
