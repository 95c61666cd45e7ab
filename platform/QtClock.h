#pragma once

#include "Clock.h"

#include <map>
#include <memory>

class QTimer;

// Steady time and Qt's event loop, with precise single-shot timers.
class QtClock : public Clock {
  public:
    QtClock();
    ~QtClock() override;
    TimePoint Now() const override;
    TimerId CallAt(TimePoint deadline, std::function<void()> action) override;
    void Cancel(TimerId id) override;
    void ProcessMessages() override;

  private:
    TimerId lastId_ = 0;
    std::map<TimerId, std::unique_ptr<QTimer>> timers_;
};
