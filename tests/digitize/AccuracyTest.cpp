// The accuracy chart set traced as a user would (AccuracyHarness.h): sub-pixel accuracy reaches
// its goals on every chart, and the column rule gives exactly what it always gave.
#include <gtest/gtest.h>

#include "digitize/AccuracyHarness.h"
#include "digitize/TraceReference.h"

namespace {
const QString kFolder = QStringLiteral(VANTREL_FIXTURES_DIR "/accuracy");
}  // namespace

TEST(Accuracy, SubPixelReachesTheGoalsOnEveryChart) {
  // Goals in picture pixels from the true curve: median at most 0.2, 95th percentile at most
  // 0.6, and no point further than 1.5 (no point pulled towards a legend or a label).
  const std::vector<accuracy::TChart> charts = accuracy::ReadCharts(kFolder);
  ASSERT_GE(charts.size(), 16u);
  for (const accuracy::TChart& chart : charts) {
    const accuracy::TLoaded loaded = accuracy::Load(kFolder, chart);
    const accuracy::TFigures f = accuracy::TraceAndMeasure(loaded, chart, true);
    const int columns = chart.Region.X1 - chart.Region.X0;
    EXPECT_EQ(f.Points, columns) << qPrintable(chart.Name);
    EXPECT_LE(f.Median, 0.2) << qPrintable(chart.Name);
    EXPECT_LE(f.P95, 0.6) << qPrintable(chart.Name);
    EXPECT_LE(f.Worst, 1.5) << qPrintable(chart.Name);
  }
}

TEST(Accuracy, TheRuleIsBiasedByHalfAPixelWhereTheOptionIsNot) {
  // The clean line: the rule reports each pixel at its lower-left corner, half a pixel off the
  // line on average; the option at its centre.
  for (const accuracy::TChart& chart : accuracy::ReadCharts(kFolder)) {
    if (chart.Name != "clean-line") continue;
    const accuracy::TLoaded loaded = accuracy::Load(kFolder, chart);
    EXPECT_GT(accuracy::TraceAndMeasure(loaded, chart, false).Median, 0.3);
    EXPECT_LT(accuracy::TraceAndMeasure(loaded, chart, true).Median, 0.1);
    return;
  }
  FAIL() << "no clean-line chart";
}

TEST(Accuracy, TheRuleGivesWhatItAlwaysGaveOnEveryChart) {
  // With the option off, the trace is the plain column rule exactly, with the region and over
  // the whole picture, at steps of 1 and 3 pixels; filled points are those whose column had no
  // hit.
  for (const accuracy::TChart& chart : accuracy::ReadCharts(kFolder)) {
    const accuracy::TLoaded loaded = accuracy::Load(kFolder, chart);
    const TFastDIB& p = *loaded.Picture;
    for (const TScanRange range : {chart.Region, TScanRange{0, p.Width() - 1, 0, p.RowCount - 1}})
      for (const long double step : {1.0L, 3.0L}) {
        TTraceOptions o = accuracy::OptionsFor(chart, loaded.Extent, false);
        o.Step = step;
        const TTraceResult r = RunTrace(p, range, o);
        EXPECT_EQ(r.Points, tracereference::Trace(p, range, o))
            << qPrintable(chart.Name) << ", columns " << range.X0 << ".." << range.X1 << ", step "
            << static_cast<double>(step);
        int noHit = 0;
        for (size_t i = 0; i < r.Columns.size(); ++i) {
          const bool gap = tracereference::Pick(p, range, r.Columns[i], o) == -1;
          EXPECT_EQ(r.ColumnFilled[i] != 0, gap) << qPrintable(chart.Name) << ", column " << i;
          noHit += gap ? 1 : 0;
        }
        EXPECT_EQ(r.FilledCount, noHit) << qPrintable(chart.Name);
      }
  }
}
