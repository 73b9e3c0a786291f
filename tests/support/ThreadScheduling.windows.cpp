/*
 * Compares the calling thread's own priority with the normal one.
 */
#include "support/ThreadScheduling.h"

#include <windows.h>

std::optional<bool> oxel::test::ScheduledBelowNormal() {
    return GetThreadPriority(GetCurrentThread()) < THREAD_PRIORITY_NORMAL;
}
