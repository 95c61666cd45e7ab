#include "KeyingTimeline.h"

void KeyingTimeline::Start() {
    active_ = true;
    scheduled_ = AppClock().Now();
}

std::optional<Clock::TimePoint> KeyingTimeline::EventTime() const {
    if (!active_)
        return std::nullopt;
    return scheduled_;
}

void KeyingTimeline::Wait(int ms) {
    Clock& clock = AppClock();
    const Clock::Duration length = Milliseconds(ms);
    const Clock::TimePoint now = clock.Now();
    Clock::TimePoint deadline = scheduled_ + length;
    if (!active_ || now - deadline > length)
        deadline = now + length;
    clock.WaitUntil(deadline);
    scheduled_ = deadline;
}
