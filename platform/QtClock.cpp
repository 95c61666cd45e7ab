/*
 * Runs delayed calls as single-shot QTimers and holds the program-wide clock. QtClock keeps
 * pending timers in a map by id until they fire or are cancelled. ClockTimer wraps one such call
 * on AppClock() for its owner.
 */
#include "QtClock.h"

#include <QCoreApplication>
#include <QTimer>

QtClock::QtClock() = default;

QtClock::~QtClock() = default;

Clock::TimePoint QtClock::Now() const {
    return std::chrono::steady_clock::now();
}

Clock::TimerId QtClock::CallAt(TimePoint deadline, std::function<void()> action) {
    // The first id is 1, as ClockTimer takes 0 for none.
    const TimerId id = ++lastId_;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // Rounded up: a call never comes before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(std::max(left, std::chrono::milliseconds(0)));
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, action = std::move(action)] {
        // Taken out before the call, so that the action may start or cancel timers.
        const auto found = timers_.find(id);
        if (found == timers_.end())
            return;
        // This lambda runs inside the timer's own signal, so deletion waits for the event loop.
        found->second.release()->deleteLater();
        timers_.erase(found);
        action();
    });
    timer->start();
    timers_.emplace(id, std::move(timer));
    return id;
}

void QtClock::Cancel(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    found->second->stop();
    found->second.release()->deleteLater();
    timers_.erase(found);
}

void QtClock::ProcessMessages() {
    QCoreApplication::processEvents();
}

void ClockTimer::StartAt(TimePoint deadline, std::function<void()> action) {
    Stop();
    deadline_ = deadline;
    id_ = AppClock().CallAt(deadline, [this, action = std::move(action)] {
        // Cleared first, so that the action may start this ClockTimer again and keep the new id.
        id_ = 0;
        action();
    });
}

void ClockTimer::Stop() {
    if (id_ != 0)
        AppClock().Cancel(id_);
    id_ = 0;
}

namespace {
Clock* installedClock = nullptr;
} // namespace

Clock& AppClock() {
    static QtClock qtClock;
    return installedClock ? *installedClock : qtClock;
}

void SetAppClock(Clock* clock) {
    // Switch only while no ClockTimer is active, since Stop() cancels on the clock then installed.
    installedClock = clock;
}
