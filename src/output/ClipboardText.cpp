/*
 * Builds clipboard text by appending each point's X and Y, tab-joined, with CR LF after every
 * line.
 */
#include "output/ClipboardText.h"

#include "base/NumberText.h"

QString ClipboardText(const TPointSeries& series) {
  QString text;
  for (const TSeriesPoint& p : series.Points()) {
    text += FormatGeneral(p.X, 15, 0);
    text += QLatin1Char('\t');
    text += FormatGeneral(p.Y, 15, 0);
    text += QLatin1String("\r\n");
  }
  return text;
}
