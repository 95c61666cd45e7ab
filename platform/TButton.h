#pragma once

#include <QPushButton>

// A push button with a Click() that runs its click handler as a user's click would, even
// while the button is disabled. Space or Enter presses it while it has the focus; its
// accelerator (Alt and the underlined letter) presses it the moment the key goes down,
// without the toolkit's pressed-button animation first. A FrameworkError its handler
// raises ends the handler and is shown in the standard exception box, and the program
// carries on: this is the one place handlers' errors are reported.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TButton(const QString& caption, QWidget* parent = nullptr);

    void Click();

  protected:
    bool event(QEvent* event) override;

  signals:
    // A click by the user or by Click(); connect the handler here.
    void OnClick();
};
