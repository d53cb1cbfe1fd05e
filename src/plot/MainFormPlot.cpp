// The display mode: fit the picture to the plot or show it pixel for pixel.
#include "app/MainForm.h"
#include "plot/Chart.h"

void TMainForm::btnStretchClick() {
  FTrackExtents = 0;
  miStretch->setChecked(btnStretch->isChecked());
  FTrackExtents = 1;
  Chart->update();
}
