#include "standin/kit/Metrics.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "standin/portable/Clock.h"
#include "standin/portable/SharedMutex.h"

namespace {

std::atomic<bool> g_enabled = false;
// Not a std::mutex: on Windows the runtime gives one an event the first time that a thread waits for it and keeps it
// while the mutex lives, and this one lives with the process, so a test that counts its handles found one more
// whenever two of its threads happened to meet here.
oxel::portable::SharedMutex g_mutex;
std::map<std::string, QVPerformanceCounter> g_accumulated;

std::int64_t NowInMicroseconds() {
    return oxel::portable::Uptime() / std::chrono::microseconds(1);
}

}  // namespace

namespace oxel::standin {

void EnableMetrics(bool enabled) noexcept {
    g_enabled = enabled;
}

std::map<std::string, QVPerformanceCounter> AccumulatedMetrics() {
    const std::lock_guard lock(g_mutex);
    return g_accumulated;
}

void ResetMetrics() {
    g_enabled = false;
    const std::lock_guard lock(g_mutex);
    g_accumulated.clear();
}

}  // namespace oxel::standin

BOOL QVIsMetricsTuningEnabled() noexcept {
    return g_enabled ? TRUE : FALSE;
}

void QVStartPerformanceTuning(QVPerformanceTiming& timing) noexcept {
    timing = {.start = g_enabled ? NowInMicroseconds() : 0};
}

BOOL QVEndPerformanceTuning(QVPerformanceTiming& timing) noexcept {
    if (timing.start == 0) {
        return FALSE;
    }
    timing.end = NowInMicroseconds();
    timing.elapsedMicroseconds = timing.end - timing.start;
    return TRUE;
}

void QVAccumulatePerformanceTuning(const char* name, const QVPerformanceCounter* counter) noexcept {
    const std::lock_guard lock(g_mutex);
    QVPerformanceCounter& sum = g_accumulated[name];
    sum.count += counter->count;
    sum.totalTime += counter->totalTime;
}
