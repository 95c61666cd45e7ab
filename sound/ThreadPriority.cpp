#include "ThreadPriority.h"

#include <SDL.h>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

bool RaiseSoundThreadPriority() {
    sched_param param{};
    param.sched_priority =
        std::min(sched_get_priority_min(SCHED_RR) + 9, sched_get_priority_max(SCHED_RR));
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return true;
    // SDL speaks to rtkit, and keeps within the CPU time limit it sets.
    return SDL_LinuxSetThreadPriorityAndPolicy(gettid(), SDL_THREAD_PRIORITY_TIME_CRITICAL,
                                               SCHED_RR) == 0;
}
