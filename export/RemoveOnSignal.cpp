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

void RemoveAndEnd(int signal) {
    if (pendingPath[0] != '\0')
        ::unlink(pendingPath);
    // The default action ends the process with the signal's own status.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

RemoveOnSignal::RemoveOnSignal(const QByteArray& path) {
    if (path.isEmpty() || path.size() >= PATH_MAX)
        return;
    std::memcpy(pendingPath, path.constData(), static_cast<size_t>(path.size()) + 1);
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < EndingSignals.size(); ++i) {
        ::sigaction(EndingSignals[i], nullptr, &previous[i]);
        // A signal the process was started ignoring (a background job's SIGINT) stays so.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(EndingSignals[i], &action, nullptr);
    }
    installed_ = true;
}

RemoveOnSignal::~RemoveOnSignal() {
    if (!installed_)
        return;
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &previous[i], nullptr);
    pendingPath[0] = '\0';
}
