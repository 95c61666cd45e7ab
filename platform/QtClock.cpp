#include "QtClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

Clock::TimePoint QtClock::Now() const { return std::chrono::steady_clock::now(); }

void QtClock::WaitUntil(TimePoint deadline) {
    // A nested event loop keeps the window alive; the precise timer ends it at the
    // deadline, so the wait neither blocks the window nor spins the processor.
    while (Now() < deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
        QEventLoop loop;
        QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // Once the program is ending no event loop runs any more: the wait still
        // lasts its full time, so a tone in progress keeps its length.
        if (loop.exec() == -1) {
            std::this_thread::sleep_until(deadline);
            return;
        }
    }
}

void QtClock::ProcessMessages() { QCoreApplication::processEvents(); }

void QtClock::WaitForMessages() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

namespace {
Clock* installedClock = nullptr;
} // namespace

Clock& AppClock() {
    static QtClock qtClock;
    return installedClock ? *installedClock : qtClock;
}

void SetAppClock(Clock* clock) { installedClock = clock; }
