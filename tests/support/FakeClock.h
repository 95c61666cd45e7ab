#pragma once

#include "platform/Clock.h"

#include <functional>
#include <map>
#include <vector>

// A clock for tests and benchmarks: time stands still until the test moves it on.
// RunUntilIdle jumps from one due call to the next, the program's timers and the
// actions a test scheduled at chosen moments (a click, an edit) alike, in time order,
// so a whole run takes no time at all.
class FakeClock : public Clock {
  public:
    // A timer started: when, and for when.
    struct Wait {
        TimePoint start;
        TimePoint deadline;
    };

    TimePoint Now() const override { return now_; }
    TimerId CallAt(TimePoint deadline, std::function<void()> action) override;
    void Cancel(TimerId id) override;
    // Runs the calls that are due now.
    void ProcessMessages() override;

    // Runs `action` when time reaches `at`.
    void At(TimePoint at, std::function<void()> action);
    // Runs `action` `after` from now.
    void After(Duration after, std::function<void()> action) {
        At(now_ + after, std::move(action));
    }
    // Runs every call in time order, moving time to each, until none is left.
    void RunUntilIdle();
    // The window thread is busy for `length`: time passes and nothing else runs.
    void Stall(Duration length) { now_ += length; }
    // Every timer the program started so far, in order.
    const std::vector<Wait>& Waits() const { return waits_; }
    // Elapsed time since the clock was made.
    Duration Elapsed() const { return now_ - TimePoint(); }
    void ClearWaits() { waits_.clear(); }

  private:
    struct Call {
        TimerId id;
        std::function<void()> action;
    };
    // Takes out and runs the earliest call if it is due by `until`; false when none is.
    bool RunNext(TimePoint until);

    TimePoint now_{};
    TimerId lastId_ = 0;
    std::multimap<TimePoint, Call> calls_;
    std::vector<Wait> waits_;
};
