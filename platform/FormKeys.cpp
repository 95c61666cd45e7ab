#include "FormKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcutEvent>

namespace {

class FormKeys : public QObject {
  public:
    explicit FormKeys(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Escape reaches the window only when no control used it; a dialog would close.
            if (watched == &window_ && key->key() == Qt::Key_Escape)
                return true;
            return (key->modifiers() & Qt::AltModifier) && !key->text().isEmpty();
        }
        if (event->type() == QEvent::Shortcut) {
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            return shortcut->isAmbiguous() && ActOnFirstOwner(shortcut->key());
        }
        return false;
    }

  private:
    static bool Usable(const QWidget& widget) { return widget.isVisible() && widget.isEnabled(); }

    // Presses the first button, or focuses the box of the first label, that `key` is the
    // accelerator of, in tab order. False when there is none.
    bool ActOnFirstOwner(const QKeySequence& key) const {
        const QList<QLabel*> labels = window_.findChildren<QLabel*>();
        for (QWidget* widget = window_.nextInFocusChain(); widget != &window_;
             widget = widget->nextInFocusChain()) {
            if (!Usable(*widget))
                continue;
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                if (QKeySequence::mnemonic(button->text()) == key) {
                    // At once, as a button's own accelerator presses it.
                    button->click();
                    return true;
                }
            }
            for (const QLabel* label : labels) {
                if (label->buddy() == widget && Usable(*label) &&
                    QKeySequence::mnemonic(label->text()) == key) {
                    widget->setFocus(Qt::ShortcutFocusReason);
                    return true;
                }
            }
        }
        return false;
    }

    QWidget& window_;
};

} // namespace

void InstallFormKeys(QWidget& window) {
    auto* keys = new FormKeys(window);
    window.installEventFilter(keys);
    for (QWidget* control : window.findChildren<QWidget*>())
        control->installEventFilter(keys);
}
