#include "TButton.h"

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Enter presses the focused button in every window, not only in dialogs.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, &TButton::OnClick);
}
