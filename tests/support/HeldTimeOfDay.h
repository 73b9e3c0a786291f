// Holds the time of day still for a test, which moves it on by hand: for what the module dates in whole seconds.
#pragma once

#include <chrono>
#include <memory>

namespace oxel::test {

/// While it lives, the module's time of day in seconds since 1970 (`_time64`) stands still, and only `Advance` moves
/// it. Over the Linux stand-in that is the stand-in's whole clock, stopped: its ticks, waits and timers stand still
/// with it. On Windows only the module's import of `_time64` is redirected; its ticks, waits and timers keep real time,
/// so a test must not wait there for a timer that this time would bring due. One at a time.
class HeldTimeOfDay {
public:
    HeldTimeOfDay();
    HeldTimeOfDay(const HeldTimeOfDay&) = delete;
    HeldTimeOfDay& operator=(const HeldTimeOfDay&) = delete;
    ~HeldTimeOfDay();

    void Advance(std::chrono::seconds step);

private:
    struct Hold;  ///< What each system changes while the time is held.
    std::unique_ptr<Hold> m_hold;
};

}  // namespace oxel::test
