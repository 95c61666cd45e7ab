#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Time and the window event loop as the program sees them. The real clock is steady
// time with Qt's event loop; tests use a fake clock that jumps from one timer to the
// next, on which a whole run takes no time. Nothing waits: whatever has to happen
// later is a timer, and the event loop runs in between.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // The current steady time.
    virtual TimePoint Now() const = 0;
    // Calls `action` once from the event loop when `deadline` has come (on the loop's
    // next turn if it has passed). The id is never 0.
    virtual TimerId CallAt(TimePoint deadline, std::function<void()> action) = 0;
    // Cancels a call not yet made; an id already called or cancelled is ignored.
    virtual void Cancel(TimerId id) = 0;
    // Handles every pending window event, then returns.
    virtual void ProcessMessages() = 0;
};

// One pending call on AppClock() at a time, cancelled when restarted, stopped or
// destroyed: the owner's callback never runs after the owner is gone.
class ClockTimer {
  public:
    using TimePoint = Clock::TimePoint;

    ClockTimer() = default;
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;
    ~ClockTimer() { Stop(); }

    void StartAt(TimePoint deadline, std::function<void()> action);
    void Stop();
    bool Active() const { return id_ != 0; }
    // When the pending call is due; meaningful only while Active().
    TimePoint Deadline() const { return deadline_; }

  private:
    Clock::TimerId id_ = 0;
    TimePoint deadline_{};
};

// When a timed sound request is due: a time on one schedule. Within a schedule the
// sound output keeps every difference between times exact, and a late request moves
// the rest of the schedule with it; a new schedule may be placed afresh.
struct ScheduledTime {
    Clock::TimePoint at;
    std::uint64_t schedule = 0;
};

// How long after its time a timed request may reach the sound output and still sound
// exactly in its place: the output's latency covers at least this much. Only the
// first tone of a schedule is sent at its time; the rest go ahead of theirs.
inline constexpr Clock::Duration MaxRequestLateness = std::chrono::milliseconds(5);

// The clock every part of the program uses; the Qt clock unless a test set another.
Clock& AppClock();
// Installs `clock` as AppClock() (nullptr restores the Qt clock). The caller keeps ownership.
void SetAppClock(Clock* clock);

// A duration of `ms` milliseconds, negative values counted as 0.
inline Clock::Duration Milliseconds(long long ms) {
    return std::chrono::milliseconds(ms < 0 ? 0 : ms);
}
