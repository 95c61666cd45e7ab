#pragma once

#include <chrono>
#include <cstdint>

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
    // The program is ending: the waits in progress and every later one return at once.
    virtual void EndWaits() = 0;
};

// When a timed sound request is due: a time on one schedule. Within a schedule the
// sound output keeps every difference between times exact, and a late request moves
// the rest of the schedule with it; a new schedule may be placed afresh.
struct ScheduledTime {
    Clock::TimePoint at;
    std::uint64_t schedule = 0;
};

// How long after its time a timed request may reach the sound output and still sound
// exactly in its place: the output's latency covers at least this much.
inline constexpr Clock::Duration MaxRequestLateness = std::chrono::milliseconds(60);

// The clock every part of the program uses; the Qt clock unless a test set another.
Clock& AppClock();
// Installs `clock` as AppClock() (nullptr restores the Qt clock). The caller keeps ownership.
void SetAppClock(Clock* clock);

// A duration of `ms` milliseconds, negative values counted as 0.
inline Clock::Duration Milliseconds(long long ms) {
    return std::chrono::milliseconds(ms < 0 ? 0 : ms);
}
