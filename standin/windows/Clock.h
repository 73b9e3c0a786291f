// Lets a test steer time. Tick counts, the performance counter, the time of day, sleeps, waits and timers all follow.
#pragma once

#include <chrono>
#include <cstddef>

namespace oxel::standin {

/// Moves the clock forward at once; waits and timers that fall due end.
void AdvanceClock(std::chrono::nanoseconds step);

/// While it lives the clock runs so many times as fast. With 0 it stands still, and only `AdvanceClock` moves it.
class ScopedClockSpeed {
public:
    explicit ScopedClockSpeed(unsigned factor);
    ScopedClockSpeed(const ScopedClockSpeed&) = delete;
    ScopedClockSpeed& operator=(const ScopedClockSpeed&) = delete;
    ~ScopedClockSpeed();

private:
    unsigned m_previous;
};

/// Blocks until so many threads are in a sleep, wait or timer of that length which is not yet due: the moment from
/// which `AdvanceClock` is sure to reach them. False when that does not happen within ten real seconds.
[[nodiscard]] bool AwaitTimedWait(std::chrono::milliseconds length, std::size_t threads = 1);

}  // namespace oxel::standin
