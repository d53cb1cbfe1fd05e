/*
 * Builds the dialog for the X and Y minimum and maximum values: four spin fields in a grid under X
 * and Y headers, with Ok accepting and Cancel rejecting. Once the widgets and layout exist, the
 * constructor fills the fields from the "SetAxis" section of the settings file. SaveValues writes
 * the four values back under the same keys, so a later start shows the values last saved.
 */
#include "calibration/SetAxisForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Prompts.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"
#include "base/SettingsValues.h"

namespace {
const QString kSetAxis = QStringLiteral("SetAxis");

// Each field shows three decimals and steps by 0.1; value is only the start value, which the
// settings read may replace.
TSpinEdit* ValueField(QWidget* parent, const char* name, const char* hint, long double value) {
  auto* edit = new TSpinEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setToolTip(QLatin1String(hint));
  edit->SetDecimals(3);
  edit->SetIncrement(0.1L);
  edit->SetValue(value);
  edit->setMinimumWidth(100);  // room for values such as -12345.678
  return edit;
}
}  // namespace

TSetAxisForm::TSetAxisForm(QWidget* parent, TProfileFile& ini)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("SetAxisForm"));
  setWindowTitle(QStringLiteral("Affixment Points"));
  QFont dialogFont = font();
  dialogFont.setPixelSize(11);
  setFont(dialogFont);
  spXMin = ValueField(this, "spXMin", "X-Axis Lower Bound", 0);
  spYMin = ValueField(this, "spYMin", "Y-Axis Lower Bound", 0);
  spXMax = ValueField(this, "spXMax", "X-Axis Upper Bound", 10);
  spYMax = ValueField(this, "spYMax", "Y-axis Upper Bound", 10);
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("X")), 0, 1, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Y")), 0, 2, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Min")), 1, 0);
  grid->addWidget(spXMin, 1, 1);
  grid->addWidget(spYMin, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Max")), 2, 0);
  grid->addWidget(spXMax, 2, 1);
  grid->addWidget(spYMax, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // Focus moves across each row (XMin, YMin, then XMax, YMax), then reaches Cancel before Ok,
  // unlike the buttons' left-to-right order.
  setTabOrder(spXMin, spYMin);
  setTabOrder(spYMin, spXMax);
  setTabOrder(spXMax, spYMax);
  setTabOrder(spYMax, btnCancel);
  setTabOrder(btnCancel, btnOk);
  // Taken only after the layout holds every widget; with the fixed-size hint, the dialog cannot be
  // resized.
  setFixedSize(sizeHint());

  // The settings are read only once every field exists, inside RunGuarded with the parent window.
  RunGuarded(parent, [&] { FormCreate(ini); });
}

void TSetAxisForm::FormCreate(TProfileFile& ini) {
  struct Field {
    TSpinEdit* edit;
    const char* key;
    const char* defaultText;
  };
  for (const Field& f : {Field{spXMin, "XMin", "0"}, Field{spXMax, "XMax", "10"},
                         Field{spYMin, "YMin", "0"}, Field{spYMax, "YMax", "10"}}) {
    // A field keeps its constructor value when the read yields none. The defaults "0" and "10"
    // match those values, and the field's current value is passed in formatted as SaveValues
    // writes it.
    if (const auto value =
            ReadNumberSetting(ini, kSetAxis, QLatin1String(f.key), QLatin1String(f.defaultText),
                              FormatGeneral(f.edit->Value(), 15, 0)))
      f.edit->SetValue(*value);
  }
}

// Keys and formatting match FormCreate's, so the next start reads back the text written here.
void TSetAxisForm::SaveValues(TProfileFile& ini) const {
  ini.WriteString(kSetAxis, QStringLiteral("XMin"), FormatGeneral(spXMin->Value(), 15, 0));
  ini.WriteString(kSetAxis, QStringLiteral("XMax"), FormatGeneral(spXMax->Value(), 15, 0));
  ini.WriteString(kSetAxis, QStringLiteral("YMin"), FormatGeneral(spYMin->Value(), 15, 0));
  ini.WriteString(kSetAxis, QStringLiteral("YMax"), FormatGeneral(spYMax->Value(), 15, 0));
}
