// Stands in for the platform's metrics library.
#pragma once

#include <windows.h>

#include <cstdint>

/// Zeroed by its owner, then started and ended by the library.
struct QVPerformanceTiming {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t elapsedMicroseconds = 0;
};
static_assert(sizeof(QVPerformanceTiming) == 24);

struct QVPerformanceCounter {
    std::int64_t count = 0;
    std::int64_t totalTime = 0;  ///< In microseconds.
};

extern "C" {

BOOL QVIsMetricsTuningEnabled() noexcept;

void QVStartPerformanceTuning(QVPerformanceTiming& timing) noexcept;

/// Measures from the start, as often as it is called. FALSE for a timing that was not started while tuning was on.
BOOL QVEndPerformanceTuning(QVPerformanceTiming& timing) noexcept;

/// Adds a counter to the library's own of that name.
void QVAccumulatePerformanceTuning(const char* name, const QVPerformanceCounter* counter) noexcept;
}
