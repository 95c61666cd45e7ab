#pragma once

#include <QString>
#include <stdexcept>

// An error of the window framework: what a button's handler raises and the standard
// exception box reports.
class FrameworkError : public std::runtime_error {
  public:
    explicit FrameworkError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    // The message as the exception box shows it (before its full-stop rule).
    const QString& Message() const { return message_; }

  private:
    QString message_;
};
