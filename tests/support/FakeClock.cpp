/*
 * Keeps pending calls in a multimap sorted by time and runs them on the caller's thread, moving
 * now_ forward to each one.
 */
#include "FakeClock.h"

#include <algorithm>

Clock::TimerId FakeClock::CallAt(TimePoint deadline, std::function<void()> action) {
    waits_.push_back({now_, deadline});
    const TimerId id = ++lastId_;
    // A deadline already past is filed under now_, behind calls already waiting for that moment,
    // as equal keys keep insertion order.
    calls_.emplace(std::max(deadline, now_), Call{id, std::move(action)});
    return id;
}

void FakeClock::Cancel(TimerId id) {
    const auto found = std::find_if(calls_.begin(), calls_.end(),
                                    [id](const auto& entry) { return entry.second.id == id; });
    if (found != calls_.end())
        calls_.erase(found);
}

void FakeClock::ProcessMessages() {
    // Calls that an action adds for the current time run in this same loop.
    while (RunNext(now_)) {
    }
}

void FakeClock::At(TimePoint at, std::function<void()> action) {
    calls_.emplace(at, Call{++lastId_, std::move(action)});
}

void FakeClock::RunUntilIdle() {
    while (RunNext(TimePoint::max())) {
    }
}

bool FakeClock::RunNext(TimePoint until) {
    if (calls_.empty() || calls_.begin()->first > until)
        return false;
    // At() accepts past times, so max keeps the clock from going back.
    now_ = std::max(now_, calls_.begin()->first);
    // Taken out first: the call may start and cancel others.
    std::function<void()> action = std::move(calls_.begin()->second.action);
    calls_.erase(calls_.begin());
    action();
    return true;
}
