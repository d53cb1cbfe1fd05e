#include "plot/Chart.h"

#include <QPainter>

TChart::TChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Chart"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void TChart::SetTitle(const QString& title) {
  FTitle = title;
  update();
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int marginX = width() / 100 + 40, marginY = height() / 100 + 20;
  const QRect area(marginX, marginY, width() - 2 * marginX, height() - 2 * marginY);
  painter.setPen(ToQColor(LeftAxis.GridColor));
  painter.drawRect(area);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, width(), marginY), Qt::AlignCenter, FTitle);
}
