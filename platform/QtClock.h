#pragma once

#include "Clock.h"

// Steady time and Qt's event loop.
class QtClock : public Clock {
public:
    TimePoint Now() const override;
    void WaitUntil(TimePoint deadline) override;
    void ProcessMessages() override;
    void WaitForMessages() override;
};
