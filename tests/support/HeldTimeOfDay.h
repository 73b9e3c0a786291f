// Holds the time of day still for a test, which moves it on by hand: for what the module dates in whole seconds, and
// for its timer-queue timers.
#pragma once

#include <chrono>
#include <memory>

namespace oxel::test {

/// While it lives, the module's time of day in seconds since 1970 (`_time64`) stands still, and only `Advance` moves
/// it; a one-shot timer-queue timer that the module arms falls due when `Advance` has moved the time past its due time.
/// Over the Linux stand-in that is the stand-in's whole clock, stopped: its ticks, waits and other timers stand still
/// with it. On Windows the module's imports of `_time64`, `CreateTimerQueueTimer` and `DeleteTimerQueueTimer` are
/// redirected, and nothing else: ticks and waits keep real time, a timer also falls due in real time, and one armed
/// before this was made keeps real time alone, so make it before the module starts. One at a time.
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
