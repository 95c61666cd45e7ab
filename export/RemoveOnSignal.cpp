#include "RemoveOnSignal.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The path, copied where the handler can read it without allocating.
char pendingPath[PATH_MAX];
std::array<struct sigaction, EndingSignals.size()> previous{};
sigset_t previousMask;

void RemoveAndEnd(int signal) {
    if (pendingPath[0] != '\0')
        ::unlink(pendingPath);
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
    pendingPath[0] = '\0';
    const sigset_t ending = EndingSet();
    ::sigprocmask(SIG_BLOCK, &ending, &previousMask);
    held_ = true;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    // The handler unlinks and ends the process: no second signal may interrupt it.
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
    pendingPath[0] = '\0';
}

void RemoveOnSignal::Watch(const QByteArray& path) {
    if (path.size() < PATH_MAX)
        std::memcpy(pendingPath, path.constData(), static_cast<size_t>(path.size()) + 1);
    Release();
}

void RemoveOnSignal::Release() {
    if (!held_)
        return;
    held_ = false;
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}
