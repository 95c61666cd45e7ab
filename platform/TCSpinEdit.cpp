/*
 * Holds the number only as the line edit's text: reads parse it and SetValue clamps before
 * writing, so typed text can stay out of range until a step or focus loss.
 */
#include "TCSpinEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <optional>

TCSpinEdit::TCSpinEdit(int value, int maxValue, int increment, QWidget* parent)
    : QAbstractSpinBox(parent), maxValue_(maxValue), increment_(increment) {
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TCSpinEdit::OnChange);
    SetValue(value);
}

QString TCSpinEdit::Text() const {
    return lineEdit()->text();
}

void TCSpinEdit::SetText(const QString& text) {
    lineEdit()->setText(text);
}

namespace {

// Empty text or a number beyond int, such as 3000000000, gives nullopt, so callers read 1, not the
// maximum.
std::optional<int> NumberIn(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Replacing unreadable text raises OnChange from inside this read.
int TCSpinEdit::Value() {
    if (const std::optional<int> value = NumberIn(Text()))
        return *value;
    SetText(QStringLiteral("1"));
    return 1;
}

int TCSpinEdit::ShownValue() const {
    return NumberIn(Text()).value_or(1);
}

// maxValue_ must be at least 1: std::clamp is undefined for reversed bounds.
void TCSpinEdit::SetValue(int value) {
    const QString text = QString::number(std::clamp(value, MinValue(), maxValue_));
    if (Text() != text)
        SetText(text);
}

void TCSpinEdit::stepBy(int steps) {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    // 64-bit arithmetic keeps the sum from overflowing before the clamp: 95 plus 10 with maximum
    // 100 gives 100.
    const long long next =
        static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_;
    SetValue(static_cast<int>(std::clamp<long long>(next, MinValue(), maxValue_)));
}

void TCSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    SetValue(Value());
}

void TCSpinEdit::SetHint(const QString& hint, bool show) {
    hint_ = hint;
    setToolTip(show ? hint : QString());
}
