#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

class CentreWhenShown : public QObject {
  public:
    explicit CentreWhenShown(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the window's own show handling, so a dialog keeps this
        // place instead of centring itself over its owner.
        if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous())
            CentreOnScreen(window_);
        return false;
    }

  private:
    QWidget& window_;
};

} // namespace

void CentreOnScreen(QWidget& window) {
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : &window;
    const QScreen* screen = owner->screen();
    if (!screen)
        return;
    const QRect frame =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.frameGeometry().size(),
                            screen->availableGeometry());
    window.move(frame.topLeft());
}

void CentreOnScreenWhenShown(QWidget& window) {
    window.installEventFilter(new CentreWhenShown(window));
}
