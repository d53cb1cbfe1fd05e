#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <functional>

// The number field of every window: a text field with up and down arrows whose value is its
// text. Writing a value stores it rounded to the field's decimals; reading parses the text
// (regional separator) and keeps it within the limits, and text that does not parse reads as
// the minimum (0 when the field has no limits). Every change of the text, each keystroke included,
// runs OnChange; code that writes the field without wanting the handler sets OnChange aside first
// (see TDetachChange).
class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  // 0 decimals makes a whole-number field.
  void SetDecimals(int decimals);
  int Decimals() const { return FDecimals; }
  // Limits apply while MinValue < MaxValue; equal limits mean none.
  void SetLimits(long double minValue, long double maxValue);
  long double MinValue() const { return FMinValue; }
  long double MaxValue() const { return FMaxValue; }
  bool HasLimits() const { return FMinValue < FMaxValue; }
  void SetIncrement(long double increment) { FIncrement = increment; }
  long double Increment() const { return FIncrement; }

  long double Value() const;
  // A field that keeps the exact value code wrote into it while its text still shows that
  // value: the text is rounded for display, the value is not. The axis limit fields use it so
  // that ranges finer than the shown decimals survive being written and read back.
  void SetKeepsExactValue(bool keeps) { FKeepsExactValue = keeps; }
  void SetValue(long double value);
  // The value as a whole number: the text read and rounded half to even.
  int64_t AsInteger() const;

  // The text field itself, as the user types into it.
  QLineEdit* Editor() const { return lineEdit(); }

  std::function<void()> OnChange;

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  void TextChanged();
  int FDecimals = 0;
  long double FMinValue = 0;
  long double FMaxValue = 0;
  long double FIncrement = 1;
  bool FKeepsExactValue = false;
  long double FExactValue = 0;
  QString FExactText;
};

// Detaches a field's change handler for a scope and attaches it again at its end.
class TDetachChange {
 public:
  explicit TDetachChange(TSpinEdit* edit) : FEdit(edit), FHandler(std::move(edit->OnChange)) {
    edit->OnChange = nullptr;
  }
  ~TDetachChange() { FEdit->OnChange = std::move(FHandler); }
  TDetachChange(const TDetachChange&) = delete;
  TDetachChange& operator=(const TDetachChange&) = delete;

 private:
  TSpinEdit* FEdit;
  std::function<void()> FHandler;
};
