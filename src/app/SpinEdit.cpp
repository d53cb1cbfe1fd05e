/*
 * Implements the number field on QAbstractSpinBox's line edit, where the text is the stored value.
 * With exact values kept, FExactValue and FExactText remember the last value written, and Value
 * returns it while the text still matches.
 */
#include "app/SpinEdit.h"

#include <QLineEdit>

#include "base/NumberText.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Text that fails Qt's own validation at focus loss reverts to the previous value.
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TSpinEdit::SetDecimals(int decimals) {
  FDecimals = std::max(0, decimals);
  // Rewriting the current value makes the text show the new number of decimals.
  SetValue(Value());
}

void TSpinEdit::SetLimits(long double minValue, long double maxValue) {
  FMinValue = minValue;
  FMaxValue = maxValue;
}

long double TSpinEdit::Value() const {
  if (FKeepsExactValue && !FExactText.isNull() && lineEdit()->text() == FExactText)
    return FExactValue;
  long double value = 0;
  // Text that does not parse reads as FMinValue, which is 0 for a field without limits.
  if (!TryReadNumber(lineEdit()->text(), value)) return FMinValue;
  return HasLimits() ? std::clamp(value, FMinValue, FMaxValue) : value;
}

int64_t TSpinEdit::AsInteger() const {
  return RoundHalfEven(Value());
}

void TSpinEdit::SetValue(long double value) {
  if (HasLimits()) value = std::clamp(value, FMinValue, FMaxValue);
  const QString text = FormatFixed(value, FDecimals);
  // With 2 decimals, writing 1.004 over an exact 1.001 leaves the text "1.00". setText emits
  // nothing then, so OnChange is called directly.
  const bool changed = text != lineEdit()->text() || (FKeepsExactValue && value != Value());
  FExactValue = value;
  FExactText = text;
  if (text != lineEdit()->text())
    lineEdit()->setText(text);
  else if (changed && OnChange)
    OnChange();  // the shown text is the same, the value is not
}

void TSpinEdit::stepBy(int steps) {
  SetValue(Value() + steps * FIncrement);
}

void TSpinEdit::TextChanged() {
  if (OnChange) OnChange();
}
