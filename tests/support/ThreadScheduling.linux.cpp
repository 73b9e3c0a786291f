/*
 * Turns the calling thread's policy into the answer; a failed query yields nothing too.
 */
#include "support/ThreadScheduling.h"

#include <sched.h>

std::optional<bool> oxel::test::ScheduledBelowNormal() {
    const int policy = sched_getscheduler(0);
    if (policy != SCHED_OTHER && policy != SCHED_BATCH) {
        return std::nullopt;
    }
    return policy == SCHED_BATCH;
}
