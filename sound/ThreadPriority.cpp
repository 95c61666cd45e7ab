/*
 * Gives the calling thread round-robin scheduling at a modest priority: 1 + 9 = 10 on Linux, whose
 * range is 1 to 99.
 */
#include "ThreadPriority.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>

bool RaiseSoundThreadPriority() {
    sched_param param{};
    param.sched_priority =
        std::min(sched_get_priority_min(SCHED_RR) + 9, sched_get_priority_max(SCHED_RR));
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}
