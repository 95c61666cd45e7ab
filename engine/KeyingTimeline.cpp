#include "KeyingTimeline.h"

namespace {
// Schedules are numbered across every timeline, so no two ever share a number.
std::uint64_t lastSchedule = 0;
} // namespace

void KeyingTimeline::Start() {
    active_ = true;
    schedule_ = ++lastSchedule;
    scheduled_ = AppClock().Now();
}

std::optional<ScheduledTime> KeyingTimeline::ToneStart() {
    if (!active_)
        return std::nullopt;
    const Clock::TimePoint now = AppClock().Now();
    if (now - scheduled_ > MaxRequestLateness)
        scheduled_ = now;
    return ScheduledTime{scheduled_, schedule_};
}

Clock::TimePoint KeyingTimeline::Advance(Clock::Duration length) {
    scheduled_ = (active_ ? scheduled_ : AppClock().Now()) + length;
    return scheduled_;
}
