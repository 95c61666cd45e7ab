#include "FakeClock.h"

#include <stdexcept>

void FakeClock::WaitUntil(TimePoint deadline) {
    if (ended_) {
        RunDueActions();
        return;
    }
    waits_.push_back({now_, deadline});
    // Actions due before the deadline run at their own moment, as input arriving mid-wait.
    while (!running_ && !ended_ && !actions_.empty() && actions_.begin()->first <= deadline) {
        if (actions_.begin()->first > now_)
            now_ = actions_.begin()->first;
        RunDueActions();
    }
    if (!ended_ && deadline > now_)
        now_ = deadline;
}

void FakeClock::ProcessMessages() {
    RunDueActions();
}

void FakeClock::WaitForMessages() {
    if (ended_) {
        RunDueActions();
        return;
    }
    if (actions_.empty())
        throw std::logic_error("FakeClock: the program waits for input but nothing is scheduled");
    if (actions_.begin()->first > now_)
        now_ = actions_.begin()->first;
    RunDueActions();
}

void FakeClock::At(TimePoint at, std::function<void()> action) {
    actions_.emplace(at, std::move(action));
}

void FakeClock::RunDueActions() {
    // An action may itself pump events (a click starting a nested handler): it must not
    // run the actions after it from inside.
    if (running_)
        return;
    running_ = true;
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        auto action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        action();
    }
    running_ = false;
}
