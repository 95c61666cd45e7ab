#include "QtClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

Clock::TimePoint QtClock::Now() const {
    return std::chrono::steady_clock::now();
}

void QtClock::WaitUntil(TimePoint deadline) {
    // A nested event loop keeps the window alive; the precise timer ends it at the
    // deadline, so the wait neither blocks the window nor spins the processor.
    while (!ended_ && Now() < deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
        QEventLoop loop;
        QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        waits_.push_back(&loop);
        const int result = loop.exec();
        waits_.pop_back();
        // -1: no event loop may run any more, the application is ending.
        if (result == -1)
            return;
    }
}

void QtClock::ProcessMessages() {
    QCoreApplication::processEvents();
}

void QtClock::WaitForMessages() {
    if (ended_)
        QCoreApplication::processEvents();
    else
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtClock::EndWaits() {
    ended_ = true;
    for (QEventLoop* loop : waits_)
        loop->quit();
}

namespace {
Clock* installedClock = nullptr;
} // namespace

Clock& AppClock() {
    static QtClock qtClock;
    return installedClock ? *installedClock : qtClock;
}

void SetAppClock(Clock* clock) {
    installedClock = clock;
}
