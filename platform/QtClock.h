#pragma once

#include "Clock.h"

#include <vector>

class QEventLoop;

// Steady time and Qt's event loop.
class QtClock : public Clock {
  public:
    TimePoint Now() const override;
    void WaitUntil(TimePoint deadline) override;
    void ProcessMessages() override;
    void WaitForMessages() override;
    void EndWaits() override;

  private:
    bool ended_ = false;
    // The event loops of the waits in progress, innermost last.
    std::vector<QEventLoop*> waits_;
};
