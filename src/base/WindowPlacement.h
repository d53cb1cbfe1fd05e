#pragma once

#include <QRect>
#include <QSize>

// A stored window rectangle made to fit the screen it will open on: no larger than the available
// area (and no smaller than the window's minimum), and moved wholly onto that area when it lies
// partly or wholly beside it. Sizes such as 2147483647 from a damaged settings file would
// otherwise ask for a window of gigabytes.
QRect FitWindowToScreen(const QRect& stored, const QRect& available, const QSize& minimum);
