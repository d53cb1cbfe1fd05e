/*
 * Paints the status bar's four panels itself. Each paint walks the panels left to right and draws
 * a sunken frame and the text for each one. SetPanelText stores the text and schedules a repaint.
 */
#include "app/StatusBar.h"

#include <QPainter>
#include <QStyleOption>
#include <algorithm>

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent),
      FPanels{{{150, Qt::AlignLeft | Qt::AlignVCenter, {}},
               {75, Qt::AlignHCenter | Qt::AlignVCenter, {}},
               {200, Qt::AlignLeft | Qt::AlignVCenter, {}},
               {50, Qt::AlignLeft | Qt::AlignVCenter, {}}}} {
  setObjectName(QStringLiteral("StatusBar"));
  setSizeGripEnabled(false);
  setFixedHeight(kHeight);
}

int TStatusBar::PanelWidth(int index) const {
  const Panel& panel = FPanels[static_cast<size_t>(index)];
  if (panel.text.isEmpty()) return panel.width;
  // Text widens a panel to its advance plus 8 pixels when that exceeds the base width, e.g.
  // 62-pixel text in the 50-pixel panel gives 70.
  return std::max(panel.width, fontMetrics().horizontalAdvance(panel.text) + 8);
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  FPanels[static_cast<size_t>(index)].text = text;
  update();
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int x = 0;
  for (int i = 0; i < kPanelCount; ++i) {
    const Panel& panel = FPanels[static_cast<size_t>(i)];
    const int width = PanelWidth(i);
    // The cell is 2 pixels narrower than the panel and inset 1 pixel top and bottom, leaving a gap
    // between frames.
    const QRect cell(x, 1, width - 2, height() - 2);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = cell;
    frame.state |= QStyle::State_Sunken;
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, this);
    // The text is inset 2 pixels on each side so it does not touch the frame.
    painter.drawText(cell.adjusted(2, 0, -2, 0), static_cast<int>(panel.alignment), panel.text);
    x += width;
  }
}
