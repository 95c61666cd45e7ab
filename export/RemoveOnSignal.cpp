#include "RemoveOnSignal.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

// A watched temporary path. The handler walks the list without a lock: entries are only
// ever added at its head, and an entry's path is cleared, never freed, until the
// RemoveOnSignal ends.
struct WatchedPath {
    QByteArray path;
    std::atomic<const char*> active; // path's bytes, or null once the file is gone
    WatchedPath* next = nullptr;
};

namespace {

constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};

std::atomic<WatchedPath*> watchedPaths{nullptr};
static_assert(std::atomic<WatchedPath*>::is_always_lock_free, "read inside a signal handler");
std::mutex adding;
// Threads between making a temporary file and watching it, and whether a signal is
// ending the process. Each side writes its own and then reads the other's, both
// sequentially consistent: either the thread sees the signal and makes no file, or the
// handler waits for the file to be watched.
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

std::array<struct sigaction, EndingSignals.size()> previous{};

void RemoveAndEnd(int signal) {
    ending.store(true);
    while (creating.load() > 0) {
    }
    for (WatchedPath* entry = watchedPaths.load(); entry; entry = entry->next)
        if (const char* path = entry->active.load())
            ::unlink(path);
    // The default action ends the process with the signal's own status.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : EndingSignals)
        sigaddset(&set, signal);
    return set;
}

WatchedPath* Watch(const QByteArray& path) {
    auto* entry = new WatchedPath{path, {nullptr}, nullptr};
    entry->active.store(entry->path.constData());
    const std::lock_guard lock(adding);
    entry->next = watchedPaths.load();
    watchedPaths.store(entry);
    return entry;
}

} // namespace

RemoveOnSignal::RemoveOnSignal() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    // The handler removes the files and ends the process: no second signal interrupts it.
    action.sa_mask = EndingSet();
    for (size_t i = 0; i < EndingSignals.size(); ++i) {
        ::sigaction(EndingSignals[i], nullptr, &previous[i]);
        // A signal the process was started ignoring (a background job's SIGINT) stays so.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(EndingSignals[i], &action, nullptr);
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &previous[i], nullptr);
    // No handler runs any more: the entries may go.
    const std::lock_guard lock(adding);
    for (WatchedPath* entry = watchedPaths.exchange(nullptr); entry;)
        delete std::exchange(entry, entry->next);
}

WatchedReplacement::WatchedReplacement(const QString& path) : path_(path) {
    // On the main thread the handler waits until the file is watched; on the others the
    // handler, running on the main thread, waits for `creating`.
    const HoldEndingSignals hold;
    creating.fetch_add(1);
    if (ending.load()) {
        // The process is ending: no file is made that could be left behind.
        creating.fetch_sub(1);
        for (;;)
            ::pause();
    }
    file_.emplace(path);
    if (!file_->TemporaryPath().isEmpty())
        watched_ = Watch(file_->TemporaryPath());
    creating.fetch_sub(1);
}

WatchedReplacement::~WatchedReplacement() {
    file_.reset();
    if (watched_)
        watched_->active.store(nullptr);
}

void LeaveEndingSignalsToOtherThreads() {
    const sigset_t set = EndingSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

HoldEndingSignals::HoldEndingSignals() {
    const sigset_t set = EndingSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HoldEndingSignals::~HoldEndingSignals() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
