#pragma once

#include "platform/Clock.h"

#include <functional>
#include <map>
#include <vector>

// A clock for tests and benchmarks: time stands still until the program waits, and
// each wait jumps to its deadline. Actions scheduled at chosen moments (a click, an
// edit) run inside the program's waits and event pumps as a user's input would.
class FakeClock : public Clock {
  public:
    struct Wait {
        TimePoint start;
        TimePoint deadline;
    };

    TimePoint Now() const override { return now_; }
    void WaitUntil(TimePoint deadline) override;
    void ProcessMessages() override;
    // Jumps to the next scheduled action and runs it; throws when none is left, since
    // the program would wait for input forever.
    void WaitForMessages() override;
    // From now on waits return at once, without moving time on.
    void EndWaits() override { ended_ = true; }

    // Runs `action` from the first event pump or wait that reaches `at`.
    void At(TimePoint at, std::function<void()> action);
    // Runs `action` from the first event pump or wait `after` from now.
    void After(Duration after, std::function<void()> action) {
        At(now_ + after, std::move(action));
    }
    // Every WaitUntil so far, in order.
    const std::vector<Wait>& Waits() const { return waits_; }
    // Elapsed time since the clock was made.
    Duration Elapsed() const { return now_ - TimePoint(); }
    void ClearWaits() { waits_.clear(); }

  private:
    void RunDueActions();

    TimePoint now_{};
    std::multimap<TimePoint, std::function<void()>> actions_;
    std::vector<Wait> waits_;
    bool running_ = false;
    bool ended_ = false;
};
