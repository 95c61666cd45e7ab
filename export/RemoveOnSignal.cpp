#include "RemoveOnSignal.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The watched path, copied where the handler can read it without allocating. A new path
// is written into the buffer not in use and then published in one atomic step, so the
// handler never reads a half-copied path.
std::array<std::array<char, PATH_MAX>, 2> paths{};
std::atomic<const char*> watched{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read inside a signal handler");
size_t nextPath = 0;

std::array<struct sigaction, EndingSignals.size()> previous{};
sigset_t previousMask;

void RemoveAndEnd(int signal) {
    if (const char* path = watched.load())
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

} // namespace

RemoveOnSignal::RemoveOnSignal() {
    const sigset_t ending = EndingSet();
    ::pthread_sigmask(SIG_BLOCK, &ending, &previousMask);
    held_ = true;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    // The handler removes the file and ends the process: no second signal interrupts it.
    action.sa_mask = ending;
    for (size_t i = 0; i < EndingSignals.size(); ++i) {
        ::sigaction(EndingSignals[i], nullptr, &previous[i]);
        // A signal the process was started ignoring (a background job's SIGINT) stays so.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(EndingSignals[i], &action, nullptr);
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    // Handled while the file may still be there: the owner removes it before this ends.
    Release();
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &previous[i], nullptr);
    watched.store(nullptr);
}

void RemoveOnSignal::Watch(const QByteArray& path) {
    if (path.isEmpty() || path.size() >= PATH_MAX) {
        watched.store(nullptr);
    } else {
        std::array<char, PATH_MAX>& copy = paths[nextPath];
        nextPath = 1 - nextPath;
        std::memcpy(copy.data(), path.constData(), static_cast<size_t>(path.size()) + 1);
        watched.store(copy.data());
    }
    Release();
}

void RemoveOnSignal::Release() {
    if (!held_)
        return;
    held_ = false;
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void LeaveEndingSignalsToOtherThreads() {
    const sigset_t ending = EndingSet();
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}
