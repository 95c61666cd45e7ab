#pragma once

#include <chrono>

// Time and the window event loop as the program sees them. The real clock is steady
// time with Qt's event loop; tests use a fake clock on which a whole run takes no time.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    // The current steady time.
    virtual TimePoint Now() const = 0;
    // Returns at `deadline` (at once if it has passed), handling window events meanwhile,
    // so the window repaints and answers input during every wait.
    virtual void WaitUntil(TimePoint deadline) = 0;
    // Handles every pending window event, then returns.
    virtual void ProcessMessages() = 0;
    // Sleeps until at least one window event arrives and handles it; uses no processor.
    virtual void WaitForMessages() = 0;
};

// The clock every part of the program uses; the Qt clock unless a test set another.
Clock& AppClock();
// Installs `clock` as AppClock() (nullptr restores the Qt clock). The caller keeps ownership.
void SetAppClock(Clock* clock);

// A duration of `ms` milliseconds, negative values counted as 0.
inline Clock::Duration Milliseconds(long long ms) {
    return std::chrono::milliseconds(ms < 0 ? 0 : ms);
}
