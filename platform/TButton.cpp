#include "TButton.h"

#include "DialogService.h"
#include "FrameworkError.h"

#include <QShortcutEvent>

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Enter presses the focused button in every window, not only in dialogs.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, &TButton::Click);
}

bool TButton::event(QEvent* event) {
    // An ambiguous accelerator is the form's to settle (InstallFormKeys).
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        if (isEnabled())
            click();
        return true;
    }
    return QPushButton::event(event);
}

void TButton::Click() {
    try {
        emit OnClick();
    } catch (const FrameworkError& error) {
        Dialogs().ShowException(error.Message());
    }
}
