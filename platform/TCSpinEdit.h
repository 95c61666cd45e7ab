#pragma once

#include <QAbstractSpinBox>

// A whole-number box with arrows, with the program's rules:
// - SetValue clamps into [1, MaxValue] and shows the value; OnChange is raised only
//   when the shown text changes.
// - Value parses the text without clamping; text that is not a 32-bit whole number
//   reads as 1 and is replaced by "1".
// - Losing the focus clamps what the user typed.
// - Arrows and the Up/Down keys add or subtract the increment; when read-only they beep.
class TCSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    TCSpinEdit(int value, int maxValue, int increment, QWidget* parent = nullptr);

    int Value();
    // The number Value() reads, without replacing text that is not one: that reads as 1.
    int ShownValue() const;
    void SetValue(int value);
    int MinValue() const { return 1; }
    int MaxValue() const { return maxValue_; }
    int Increment() const { return increment_; }
    QString Text() const;
    // Replaces the text as typing would (no clamping).
    void SetText(const QString& text);

    void stepBy(int steps) override;

    // The box's hint; shown on hover only when `show` is true.
    void SetHint(const QString& hint, bool show);
    QString Hint() const { return hint_; }

  signals:
    // The text changed, by the program or by the user.
    void OnChange();

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QString hint_;
    int maxValue_;
    int increment_;
};
