/*
 * Fills a combo box with twenty named fixed colours, each with a framed swatch and the colour kept
 * as item data; a colour outside that list takes one extra "Custom" slot at index twenty, reused
 * on later calls.
 */
#include "app/ColorBox.h"

#include <QPainter>
#include <QPixmap>

namespace {
struct FixedColor {
  const char* name;
  TColor value;
};
constexpr FixedColor kFixedColors[] = {
    {"Black", clBlack},
    {"Maroon", clMaroon},
    {"Green", clGreen},
    {"Olive green", clOlive},
    {"Navy blue", clNavy},
    {"Purple", clPurple},
    {"Teal", clTeal},
    {"Gray", clGray},
    {"Silver", clSilver},
    {"Red", clRed},
    {"Lime", clLime},
    {"Yellow", clYellow},
    {"Blue", clBlue},
    {"Fuchsia", clFuchsia},
    {"Aqua", clAqua},
    {"White", clWhite},
    {"Money green", clMoneyGreen},
    {"Sky blue", clSkyBlue},
    {"Cream", clCream},
    {"Medium gray", clMedGray},
};
constexpr int kFixedCount = static_cast<int>(std::size(kFixedColors));

// A 16 by 12 swatch; drawRect(0, 0, 15, 11) with a one-pixel pen outlines its outermost pixels.
QIcon Swatch(TColor color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(ToQColor(color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 15, 11);
  return QIcon(pixmap);
}
}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& c : kFixedColors)
    addItem(Swatch(c.value), QString::fromLatin1(c.name), QVariant::fromValue<qint32>(c.value));
}

void TColorBox::SetSelected(TColor color) {
  for (int i = 0; i < kFixedCount; ++i)
    if (kFixedColors[i].value == color) {
      setCurrentIndex(i);
      return;
    }
  // SetSelected adds the custom item only the first time; later custom colours overwrite it, so
  // the list stays at 21 entries at most.
  if (count() == kFixedCount) addItem(QString());
  setItemText(kFixedCount, QStringLiteral("Custom"));
  setItemIcon(kFixedCount, Swatch(color));
  setItemData(kFixedCount, QVariant::fromValue<qint32>(color));
  setCurrentIndex(kFixedCount);
}

TColor TColorBox::Selected() const {
  const QVariant data = currentData();
  // With nothing selected currentData is invalid, and black is returned.
  return data.isValid() ? static_cast<TColor>(data.value<qint32>()) : clBlack;
}
