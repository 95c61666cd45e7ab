/*
 * Shows a QFocusFrame around a control by watching the control's events. A filter object puts the
 * frame on when focus arrives by keyboard and takes it off when focus leaves or the control hides.
 * The events themselves still reach the control.
 */
#include "FocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QWidget>

namespace {

// Follows the control's focus and moves the ring onto it or off it.
class FocusRing : public QObject {
  public:
    explicit FocusRing(QWidget& control) : QObject(&control), control_(control) {
        ring_ = new QFocusFrame(control.parentWidget());
        ring_->hide();
        control.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_) {
            if (event->type() == QEvent::FocusIn && ByKeyboard(*static_cast<QFocusEvent*>(event)))
                ring_->setWidget(&control_);
            else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
                ring_->setWidget(nullptr);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool ByKeyboard(const QFocusEvent& event) const {
        const Qt::FocusReason reason = event.reason();
        // The window attribute, which Qt sets when the keyboard moves the focus, lets other focus
        // reasons count too.
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
               reason == Qt::ShortcutFocusReason ||
               control_.window()->testAttribute(Qt::WA_KeyboardFocusChange);
    }

    QWidget& control_;
    QFocusFrame* ring_;
};

} // namespace

void ShowFocusRing(QWidget& control) {
    // `control` is the filter's QObject parent and deletes it.
    new FocusRing(control);
}
