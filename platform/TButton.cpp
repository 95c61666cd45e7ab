#include "TButton.h"

#include "DialogService.h"
#include "FrameworkError.h"

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Enter presses the focused button in every window, not only in dialogs.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, &TButton::Click);
}

void TButton::Click() {
    try {
        emit OnClick();
    } catch (const FrameworkError& error) {
        Dialogs().ShowException(error.Message());
    }
}
