/*
 * Builds the Options dialog with two tabs, General and .dat file format, fills every field from
 * the profile's Options section once all widgets exist, and writes them all back whenever the
 * dialog closes. The constructor lays the widgets out and then calls FormCreate. Every close,
 * whether by Ok, Cancel or otherwise, passes through done, which runs FormClose before the base
 * class closes the dialog. Toggling the sort box calls back into the owner straight away rather
 * than waiting for the close. Enter and Esc are swallowed, so only the buttons end the dialog.
 */
#include "app/OptionsForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Prompts.h"
#include "base/NumberText.h"
#include "base/ProfileFile.h"
#include "base/SettingsValues.h"

namespace {
// FormCreate and FormClose both read and write under this one section, so a key renamed in one
// must be renamed in the other.
const QString kOptions = QStringLiteral("Options");

// The value given here is only the design default; FormCreate overwrites it with the stored value
// or its own default. For example, spLineWeight starts at 1 here but shows 2 when the profile
// lacks LineWeight. The fixed width keeps every numeric field the same size.
TSpinEdit* WholeNumberField(QWidget* parent, const char* name, int minimum, int maximum,
                            int value) {
  auto* edit = new TSpinEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetDecimals(0);
  edit->SetLimits(minimum, maximum);
  edit->SetValue(value);
  edit->setMaximumWidth(64);  // the labels beside the fields need the room
  return edit;
}

// The buddy lets the label's mnemonic move focus to its field. A tooltip is set only for a
// non-empty hint, so labels without one carry none. The label has no parent until a layout adopts
// it.
QLabel* Label(const QString& text, QWidget* buddy, const QString& hint = QString()) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  if (!hint.isEmpty()) label->setToolTip(hint);
  return label;
}
}  // namespace

// The profile is held by reference, so it must outlive the dialog. setSortedByX may be empty, and
// chboxSortClick checks for that before calling it.
TOptionsForm::TOptionsForm(QWidget* parent, TProfileFile& ini,
                           std::function<void(bool)> setSortedByX)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FIni(ini),
      FSetSortedByX(std::move(setSortedByX)) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  // The dialog cannot be resized, so the 11-pixel font set next is what keeps both tabs within 511
  // by 308.
  setFixedSize(511, 308);
  QFont dialogFont = font();
  dialogFont.setPixelSize(11);
  setFont(dialogFont);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));

  // "General": check boxes on top, the curve's look on the left, point selection on the right.
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("tabGeneral"));
  chboxScaling = new QCheckBox(QStringLiteral("Scale coordinate grid relative zero"));
  chboxScaling->setObjectName(QStringLiteral("chboxScaling"));
  chboxScaling->setToolTip(QStringLiteral("Else relative axes center"));
  chboxRotate =
      new QCheckBox(QStringLiteral("Rotate picture at coordinate binding by 3 or 4 points"));
  chboxRotate->setObjectName(QStringLiteral("chboxRotate"));
  // The box is phrased as a negation: checked means not sorted. chboxSortClick inverts it for that
  // reason.
  chboxSort = new QCheckBox(QStringLiteral("Not sorted by X"));
  chboxSort->setObjectName(QStringLiteral("chboxSort"));
  chboxSubPixel = new QCheckBox(QStringLiteral("Sub-pixel accuracy"));
  chboxSubPixel->setObjectName(QStringLiteral("chboxSubPixel"));
  chboxSubPixel->setToolTip(
      QStringLiteral("Digitize at pixel centres, each column at the centre of the line,\nfollowing "
                     "the curve past legends and labels"));

  // Both sensitivities accept 0 to 500 with 50 as default, matching the defaults FormCreate reads
  // with.
  spLineSens = WholeNumberField(general, "spLineSens", 0, 500, 50);
  const QString lineSensHint = QStringLiteral(
      "Determined by digitized line characteristic thickness\nand edge slope. Chosen "
      "experimentally");
  spLineSens->setToolTip(lineSensHint);
  spColorSens = WholeNumberField(general, "spColorSens", 0, 500, 50);
  const QString colorSensHint = QStringLiteral(
      "Determines accountable color range relative chosen color\nin color digitization mode. "
      "Chosen "
      "experimentally.");
  spColorSens->setToolTip(colorSensHint);
  spLineWeight = WholeNumberField(general, "spLineWeight", 0, 10, 1);
  cboxLine = new TColorBox;
  cboxLine->setObjectName(QStringLiteral("cboxLine"));
  cboxLine->SetSelected(clBlue);
  cboxGrid = new TColorBox;
  cboxGrid->setObjectName(QStringLiteral("cboxGrid"));
  cboxGrid->SetSelected(clBlue);
  spSensitivity = WholeNumberField(general, "spSensitivity", 0, 50, 1);
  cboxPoint = new TColorBox;
  cboxPoint->setObjectName(QStringLiteral("cboxPoint"));
  cboxPoint->SetSelected(clBlue);
  cboxSelectPoint = new TColorBox;
  cboxSelectPoint->setObjectName(QStringLiteral("cboxSelectPoint"));
  cboxSelectPoint->SetSelected(clRed);
  for (TColorBox* box : {cboxLine, cboxGrid, cboxPoint, cboxSelectPoint}) box->setMaximumWidth(92);

  auto* sensitivities = new QGridLayout;
  sensitivities->addWidget(
      Label(QStringLiteral("Digitized line characteristic thickness"), spLineSens, lineSensHint), 0,
      0);
  sensitivities->addWidget(spLineSens, 0, 1);
  sensitivities->addWidget(Label(QStringLiteral("Typical Color Range"), spColorSens, colorSensHint),
                           1, 0);
  sensitivities->addWidget(spColorSens, 1, 1);

  auto* left = new QGroupBox;
  auto* leftLayout = new QGridLayout(left);
  leftLayout->addWidget(Label(QStringLiteral("Line Thickness"), spLineWeight), 0, 0);
  leftLayout->addWidget(spLineWeight, 0, 1);
  leftLayout->addWidget(Label(QStringLiteral("Line Color"), cboxLine), 1, 0);
  leftLayout->addWidget(cboxLine, 1, 1);
  leftLayout->addWidget(Label(QStringLiteral("Grid Color"), cboxGrid), 2, 0);
  leftLayout->addWidget(cboxGrid, 2, 1);

  auto* right = new QGroupBox;
  auto* rightLayout = new QGridLayout(right);
  rightLayout->addWidget(Label(QStringLiteral("Point Selection Sensitivity"), spSensitivity), 0, 0);
  rightLayout->addWidget(spSensitivity, 0, 1);
  rightLayout->addWidget(Label(QStringLiteral("Point Color"), cboxPoint), 1, 0);
  rightLayout->addWidget(cboxPoint, 1, 1);
  rightLayout->addWidget(Label(QStringLiteral("Selected Point Color"), cboxSelectPoint), 2, 0);
  rightLayout->addWidget(cboxSelectPoint, 2, 1);

  // Stretching column 0 gives the spare width to the labels, so the width-capped fields stay at
  // the right edge of each group.
  for (QGridLayout* group : {leftLayout, rightLayout}) {
    group->setColumnStretch(0, 1);
    group->setContentsMargins(6, 4, 6, 4);
  }
  auto* groups = new QHBoxLayout;
  groups->addWidget(left);
  groups->addWidget(right);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(chboxScaling);
  generalLayout->addWidget(chboxRotate);
  auto* sortAndAccuracy = new QHBoxLayout;
  sortAndAccuracy->addWidget(chboxSort);
  sortAndAccuracy->addWidget(chboxSubPixel);
  generalLayout->addLayout(sortAndAccuracy);
  generalLayout->addLayout(sensitivities);
  generalLayout->addLayout(groups);
  PageControl->addTab(general, QStringLiteral("General"));

  // ".dat file format".
  auto* format = new QWidget;
  format->setObjectName(QStringLiteral("tabFormat"));
  cbDecSep = new QComboBox;
  cbDecSep->setObjectName(QStringLiteral("cbDecSep"));
  cbDecSep->addItems({QStringLiteral("."), QStringLiteral(",")});
  // No separator is shown until FormCreate selects the stored index. The exponent and delimiter
  // lists below start the same way.
  cbDecSep->setCurrentIndex(-1);
  // The precision is 1 to 18 digits, 8 by default.
  spDigits = WholeNumberField(format, "spDigits", 1, 18, 8);
  cbExponenta = new QComboBox;
  cbExponenta->setObjectName(QStringLiteral("cbExponenta"));
  // Index 2, Other, is the only choice for which the text box beside it is read from or written to
  // the profile.
  cbExponenta->addItems({QStringLiteral("E"), QStringLiteral("*^"), QStringLiteral("Other")});
  cbExponenta->setCurrentIndex(-1);
  edExponenta = new QLineEdit;
  edExponenta->setObjectName(QStringLiteral("edExponenta"));
  cbDelimiter = new QComboBox;
  cbDelimiter->setObjectName(QStringLiteral("cbDelimiter"));
  cbDelimiter->addItems(
      {QStringLiteral("Space"), QStringLiteral("Tabulation"), QStringLiteral("Other")});
  cbDelimiter->setCurrentIndex(-1);
  edDelimiter = new QLineEdit;
  edDelimiter->setObjectName(QStringLiteral("edDelimiter"));
  auto* formatLayout = new QGridLayout(format);
  formatLayout->addWidget(Label(QStringLiteral("Decimal Separator"), cbDecSep), 0, 0);
  formatLayout->addWidget(cbDecSep, 0, 1);
  formatLayout->addWidget(Label(QStringLiteral("Floating-Point Precision"), spDigits), 1, 0);
  formatLayout->addWidget(spDigits, 1, 1);
  formatLayout->addWidget(Label(QStringLiteral("Exponential Operator"), cbExponenta), 2, 0);
  formatLayout->addWidget(cbExponenta, 2, 1);
  formatLayout->addWidget(edExponenta, 2, 2);
  formatLayout->addWidget(Label(QStringLiteral("Field Separator"), cbDelimiter), 3, 0);
  formatLayout->addWidget(cbDelimiter, 3, 1);
  formatLayout->addWidget(edDelimiter, 3, 2);
  formatLayout->setRowStretch(4, 1);
  PageControl->addTab(format, QStringLiteral(".dat file format"));

  btnOk = new QPushButton(QStringLiteral("Ok"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With no default or auto-default button, Enter cannot click Ok. keyPressEvent covers the keys
  // that remain.
  for (QPushButton* button : {btnOk, btnCancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  // Both accept and reject end in done, so Cancel saves the options just as Ok does.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);

  // This is connected before FormCreate runs, so loading Sort=true changes the box from unchecked
  // and already calls back with false. A stored false causes no toggle and no call.
  connect(chboxSort, &QCheckBox::toggled, this, [this] { chboxSortClick(); });
  // FormCreate runs last because it fills every field built above.
  RunGuarded(parent, [this] { FormCreate(); });
}

void TOptionsForm::chboxSortClick() {
  // The checked state is inverted: a checked Not sorted by X box passes false.
  if (FSetSortedByX) FSetSortedByX(!chboxSort->isChecked());
}

void TOptionsForm::FormCreate() {
  // Each read names its own default for when the key is absent. These defaults may differ from the
  // design defaults set above.
  chboxScaling->setChecked(FIni.ReadBool(kOptions, QStringLiteral("Scaling"), false));
  chboxRotate->setChecked(FIni.ReadBool(kOptions, QStringLiteral("Rotate"), true));
  chboxSort->setChecked(FIni.ReadBool(kOptions, QStringLiteral("Sort"), false));
  spLineSens->SetValue(FIni.ReadInteger(kOptions, QStringLiteral("LineSens"), 50));
  spColorSens->SetValue(FIni.ReadInteger(kOptions, QStringLiteral("ColorSens"), 50));
  spLineWeight->SetValue(FIni.ReadInteger(kOptions, QStringLiteral("LineWeight"), 2));
  // A colour that cannot be read leaves its list at the design colour and does not stop the
  // rest; the main window reports it.
  const auto readColor = [this](TColorBox* box, const char* key, const char* defaultName) {
    // ReadColorSetting yields an optional, and only a held colour changes the box.
    if (const auto color =
            ReadColorSetting(FIni, kOptions, QLatin1String(key), QLatin1String(defaultName),
                             ColorToString(box->Selected())))
      box->SetSelected(*color);
  };
  readColor(cboxLine, "LineColor", "clBlue");
  readColor(cboxGrid, "GridColor", "clBlue");
  spSensitivity->SetValue(FIni.ReadInteger(kOptions, QStringLiteral("Sensitivity"), 1));
  readColor(cboxPoint, "PointColor", "clBlue");
  readColor(cboxSelectPoint, "SelectPointColor", "clRed");
  // The stored integer is the list position itself: 0 is the point and 1 the comma. The default 1
  // for Delimiter picks Tabulation.
  cbDecSep->setCurrentIndex(
      static_cast<int>(FIni.ReadInteger(kOptions, QStringLiteral("DecimalSeparator"), 0)));
  spDigits->SetValue(FIni.ReadInteger(kOptions, QStringLiteral("Precision"), 8));
  cbDelimiter->setCurrentIndex(
      static_cast<int>(FIni.ReadInteger(kOptions, QStringLiteral("Delimiter"), 1)));
  // Custom text is loaded only when Other is chosen, so otherwise the text box stays empty.
  if (cbDelimiter->currentIndex() == 2)
    edDelimiter->setText(FIni.ReadString(kOptions, QStringLiteral("CustDelimiter"), QString()));
  cbExponenta->setCurrentIndex(
      static_cast<int>(FIni.ReadInteger(kOptions, QStringLiteral("Exponenta"), 0)));
  if (cbExponenta->currentIndex() == 2)
    edExponenta->setText(FIni.ReadString(kOptions, QStringLiteral("CustExponenta"), QString()));
  // Reading the key as text with this default shows whether it exists: getting the default back
  // means it was not found.
  const QString absent = QStringLiteral("\x01");
  FSubPixelStored = FIni.ReadString(kOptions, QStringLiteral("SubPixel"), absent) != absent;
  chboxSubPixel->setChecked(FIni.ReadBool(kOptions, QStringLiteral("SubPixel"), false));
}

// Truncate turns the spin values into the integers the profile stores.
void TOptionsForm::FormClose() {
  FIni.WriteBool(kOptions, QStringLiteral("Scaling"), chboxScaling->isChecked());
  FIni.WriteBool(kOptions, QStringLiteral("Rotate"), chboxRotate->isChecked());
  FIni.WriteBool(kOptions, QStringLiteral("Sort"), chboxSort->isChecked());
  FIni.WriteInteger(kOptions, QStringLiteral("LineSens"), Truncate(spLineSens->Value()));
  FIni.WriteInteger(kOptions, QStringLiteral("ColorSens"), Truncate(spColorSens->Value()));
  FIni.WriteInteger(kOptions, QStringLiteral("LineWeight"), Truncate(spLineWeight->Value()));
  FIni.WriteString(kOptions, QStringLiteral("LineColor"), ColorToString(cboxLine->Selected()));
  FIni.WriteString(kOptions, QStringLiteral("GridColor"), ColorToString(cboxGrid->Selected()));
  FIni.WriteInteger(kOptions, QStringLiteral("Sensitivity"), Truncate(spSensitivity->Value()));
  FIni.WriteString(kOptions, QStringLiteral("PointColor"), ColorToString(cboxPoint->Selected()));
  FIni.WriteString(kOptions, QStringLiteral("SelectPointColor"),
                   ColorToString(cboxSelectPoint->Selected()));
  FIni.WriteInteger(kOptions, QStringLiteral("DecimalSeparator"), cbDecSep->currentIndex());
  FIni.WriteInteger(kOptions, QStringLiteral("Precision"), Truncate(spDigits->Value()));
  FIni.WriteInteger(kOptions, QStringLiteral("Delimiter"), cbDelimiter->currentIndex());
  // When Other is not chosen, the earlier custom text is left in the profile untouched and returns
  // if Other is chosen again.
  if (cbDelimiter->currentIndex() == 2)
    FIni.WriteString(kOptions, QStringLiteral("CustDelimiter"), edDelimiter->text());
  FIni.WriteInteger(kOptions, QStringLiteral("Exponenta"), cbExponenta->currentIndex());
  if (cbExponenta->currentIndex() == 2)
    FIni.WriteString(kOptions, QStringLiteral("CustExponenta"), edExponenta->text());
  // The SubPixel key is never added while the box stays unchecked. Once it is written or found,
  // each later close keeps updating it. Example: absent and unchecked writes nothing; checking
  // then closing writes true and sets the flag; unchecking later writes false.
  if (chboxSubPixel->isChecked() || FSubPixelStored) {
    FIni.WriteBool(kOptions, QStringLiteral("SubPixel"), chboxSubPixel->isChecked());
    FSubPixelStored = true;
  }
}

void TOptionsForm::done(int result) {
  // Every closing writes the options; a failed write is reported and the dialog still closes.
  RunGuarded(this, [this] { FormClose(); });
  // FormClose runs before the base class closes, while every widget still holds the user's values.
  QDialog::done(result);
}

void TOptionsForm::keyPressEvent(QKeyEvent* event) {
  // Neither button is bound to Enter or Esc.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The key is accepted so it is not passed on and does not close or trigger anything. All
      // other keys take the base-class path.
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}
