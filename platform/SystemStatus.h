#pragma once

#include <QString>

// How an operation on a file ended: one of its outcomes, and the errno of the system
// call that failed. Converts to the outcome, so it is compared and switched on as one.
template <class Outcome> class SystemStatus {
  public:
    SystemStatus(Outcome outcome, int error = 0) : outcome_(outcome), error_(error) {}
    operator Outcome() const { return outcome_; }
    // The errno of the call that failed; 0 when there was none.
    int Error() const { return error_; }

  private:
    Outcome outcome_;
    int error_;
};

// The system's text for errno `error` ("No space left on device"); empty for 0.
QString SystemReason(int error);
