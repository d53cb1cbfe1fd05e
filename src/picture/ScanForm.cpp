/*
 * Builds a scrolling form with one control per scanner option and reports, through Settings, only
 * the options the user changed. Each field keeps its option, a closure that reads the control as
 * scanner text, and that text read once right after building, so a change is any difference from
 * it.
 */
#include "picture/ScanForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/SpinEdit.h"
#include "base/NumberText.h"

namespace {
// Scanner values travel with '.'; fields show the regional separator.
QString ToScannerText(long double value, int decimals) {
  // For 1.5 with 2 decimals in a region using ',' the field text 1,50 becomes 1.50.
  QString text = FormatFixed(value, decimals);
  text.replace(DecimalSeparator(), QLatin1Char('.'));
  return text;
}
}  // namespace

TScanForm::TScanForm(QWidget* parent, const QString& sourceTitle,
                     const std::vector<TScanOption>& options)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ScanForm"));
  setWindowTitle(sourceTitle);
  auto* form = new QFormLayout;
  for (const TScanOption& option : options) {
    // Button options get no control and so never appear in Settings.
    if (option.Kind == TScanOptionKind::Button) continue;
    QWidget* control = nullptr;
    std::function<QString()> read;
    if (option.Kind == TScanOptionKind::Bool) {
      auto* box = new QCheckBox;
      box->setChecked(option.Value == QLatin1String("1"));
      read = [box] { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
      control = box;
    } else if (!option.Choices.isEmpty()) {
      auto* list = new QComboBox;
      list->addItems(option.Choices);
      list->setCurrentText(option.Value);
      read = [list] { return list->currentText(); };
      control = list;
    } else if (option.Kind == TScanOptionKind::Int || option.Kind == TScanOptionKind::Fixed) {
      auto* edit = new TSpinEdit;
      const int decimals = option.Kind == TScanOptionKind::Fixed ? 2 : 0;
      edit->SetDecimals(decimals);
      // Limits are set only when Max exceeds Min; equal or reversed bounds leave the edit's own.
      if (option.Max > option.Min) edit->SetLimits(option.Min, option.Max);
      if (option.Step > 0) edit->SetIncrement(option.Step);
      long double value = 0;
      QString text = option.Value;
      text.replace(QLatin1Char('.'), DecimalSeparator());
      // A value that does not read as a number leaves the edit at its default.
      if (TryReadNumber(text, value)) edit->SetValue(value);
      read = [edit, decimals] { return ToScannerText(edit->Value(), decimals); };
      control = edit;
    } else {
      auto* line = new QLineEdit(option.Value);
      read = [line] { return line->text(); };
      control = line;
    }
    control->setObjectName(option.Name);
    control->setToolTip(option.Description);
    form->addRow(option.Title.isEmpty() ? option.Name : option.Title, control);
    // Shown comes from the control, not from option.Value, so a value the control could not show
    // (a choice not in the list, an unreadable number) does not count as a change.
    FFields.push_back({option, read, read()});
  }
  auto* inner = new QWidget;
  inner->setLayout(form);
  auto* scroll = new QScrollArea;
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Scan"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnScan"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addWidget(buttons);
  resize(420, 480);
}

std::vector<TScanSetting> TScanForm::Settings() const {
  std::vector<TScanSetting> settings;
  for (const Field& field : FFields) {
    const QString value = field.Read();
    if (value != field.Shown) settings.push_back({field.Option.Name, value});
  }
  return settings;
}
