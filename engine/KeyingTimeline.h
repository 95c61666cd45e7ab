#pragma once

#include "platform/Clock.h"

#include <optional>

// The schedule of a playback run. Every wait ends at a deadline measured from the
// scheduled time of the previous event, not from when painting and event handling
// finished, so they never stretch the code. A program that has fallen more than one
// wait behind restarts the schedule from now instead of rushing to catch up.
class KeyingTimeline {
public:
    // Starts (or restarts, after a pause) the schedule at the current time.
    void Start();
    // Ends the schedule: waits count from now and events carry no time.
    void Stop() { active_ = false; }

    // The scheduled time of the next event (a tone start or stop) while a schedule
    // runs; none outside a run, so such events take effect at once.
    std::optional<Clock::TimePoint> EventTime() const;
    // Waits `ms` milliseconds (negative as 0) after the previous event, keeping the
    // window alive.
    void Wait(int ms);

private:
    bool active_ = false;
    Clock::TimePoint scheduled_{};
};
