// Switches real-time PeDif off for a day when its restores pile up.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace oxel {

class PeDifThrottle {
public:
    /// The one of the process. It outlives the module's lives: a host that initialises the module again meets the
    /// suspension of the last life, as it would without one.
    static PeDifThrottle& Instance();

    /// Back to the state of a new process. The module never calls it; a test program, whose tests each stand for a
    /// process of their own, does.
    void Reset();

    [[nodiscard]] bool IsSuspended() const { return m_suspended; }

    /// Ends a suspension that has lasted more than a day, or that the clock has gone back behind.
    void ResumeIfDue();

    /// The tenth within a quarter of an hour suspends.
    void CountRestore();

private:
    /// Not suspended, with no restore counted. Under m_lock.
    void Resume();

    std::atomic<bool> m_suspended = false;  ///< Every scanned file reads it, so that takes no lock.
    std::mutex m_lock;
    std::int64_t m_suspendedSince = 0;
    std::deque<std::int64_t> m_restoreTimes;  ///< The latest ones, oldest first.
};

}  // namespace oxel
