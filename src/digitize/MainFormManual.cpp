// The hand methods: adding, selecting, moving and deleting points with the mouse, and picking
// the tracing colour.
#include <cmath>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/Platform.h"
#include "digitize/LineCore.h"
#include "output/PointTable.h"

THandView TMainForm::CurrentHandView() const {
  THandView view;
  view.Area = Chart->PlotArea();
  view.XMin = Chart->BottomAxis.Minimum;
  view.XMax = Chart->BottomAxis.Maximum;
  view.YMin = Chart->LeftAxis.Minimum;
  view.YMax = Chart->LeftAxis.Maximum;
  view.LogX = Chart->BottomAxis.Log;
  view.LogY = Chart->LeftAxis.Log;
  view.Sensitivity = static_cast<int>(OptionsForm->spSensitivity->AsInteger());
  view.Colors =
      TPointColors{OptionsForm->cboxPoint->Selected(), OptionsForm->cboxSelectPoint->Selected()};
  return view;
}

void TMainForm::FollowHandOutcome(const THandOutcome& outcome) {
  switch (outcome.Action) {
    case THandAction::Added:
    case THandAction::Deleted:
      FollowPointCount();  // the first point added by hand, the last one deleted
      RefillTable();
      break;
    case THandAction::Moved: {
      // The cells show the stored point, so the row keeps showing its point exactly.
      const TSeriesPoint& p = Chart->srData[static_cast<size_t>(outcome.Index)];
      const long double precision = OptionsForm->spDigits->Value();
      if (outcome.Index < Grid->rowCount()) {
        if (outcome.XMoved && Grid->item(outcome.Index, 1))
          Grid->item(outcome.Index, 1)->setText(TableCellText(p.X, precision));
        if (Grid->item(outcome.Index, 2))
          Grid->item(outcome.Index, 2)->setText(TableCellText(p.Y, precision));
      }
      break;
    }
    case THandAction::Selected: {
      const TSeriesPoint& p = Chart->srData[static_cast<size_t>(outcome.Index)];
      SelectGridRow(p.X, p.Y);
      break;
    }
    default:
      break;
  }
  Chart->update();
}

void TMainForm::PlacePoint(int x, int y, bool manual) {
  FollowHandOutcome(::PlacePoint(Chart->srData, FSelectedIndex, x, y, manual, CurrentHandView()));
}

void TMainForm::ChartDblClick() {
  if (MetodBox->currentIndex() == 1 && Timer->isActive()) PickLineColor();
}

void TMainForm::PickLineColor() {
  WaitForPicture();  // the picture read here is the one the adjustments asked for
  const QPoint pos = Chart->mapFromGlobal(Platform().CursorPos());
  if (!Chart->rect().contains(pos)) return;
  QColor colour;
  // On the picture: the core of the line near the click, from the picture the trace reads (a
  // pixel off an anti-aliased line's core would give a blend of line and background).
  const TPictureView view = CurrentPictureView();
  const std::optional<TAffixPoint> at = PlotClickToPicture(pos.x(), pos.y(), view);
  std::optional<TLineCore> core;
  if (at && HasPicture()) {
    // A few picture pixels, more where one screen pixel shows several.
    const int perScreenPixel =
        view.FitMode && view.Area.PW > 0 ? (view.Width + view.Area.PW - 1) / view.Area.PW : 1;
    core = PickLineCore(*FWorkDIB, static_cast<int>(std::lround(at->Column)),
                        static_cast<int>(std::lround(at->Row)),
                        kLineCoreRadius + std::max(0, perScreenPixel - 1));
  }
  if (core) {
    colour = QColor(core->Colour.Red, core->Colour.Green, core->Colour.Blue);
    const TPlotPixel mark = PicturePixelToPlot(core->Column, core->Row, view);
    FPickMark = QPoint(mark.X, mark.Y);
    FPickPointer = pos;
    FPickAge.start();
  } else {
    // Beside the picture: the colour as shown on the plot.
    colour = Chart->grab(QRect(pos, QSize(1, 1))).toImage().pixelColor(0, 0);
    FPickMark.reset();
  }
  QPalette palette = ColorPanel1->palette();
  palette.setColor(QPalette::Window, colour);
  ColorPanel1->setPalette(palette);
}

TColor TMainForm::LineColor() const {
  return FromQColor(ColorPanel1->palette().color(QPalette::Window));
}
