// One blocked thread, whose time-out runs on the stand-in's clock. For the stand-in's own sources.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

#include "standin/windows/core/Time.h"

namespace oxel::standin {

/// A wait's length, or INFINITE, and the uptime from which it counts.
struct Timeout {
    explicit Timeout(DWORD length) : milliseconds(length), start(IsTimed() ? Uptime() : std::chrono::nanoseconds{}) {}

    [[nodiscard]] bool IsTimed() const { return milliseconds != 0 && milliseconds != INFINITE; }
    [[nodiscard]] std::chrono::nanoseconds Due() const { return start + std::chrono::milliseconds(milliseconds); }

    DWORD milliseconds;
    std::chrono::nanoseconds start;
};

class Waiter {
public:
    /// Ends the wait with that index, unless it has a result already or `acquire` refuses.
    template <class Acquire>
    bool Offer(std::size_t index, Acquire acquire) {
        const std::scoped_lock lock(m_mutex);
        if (m_result || !acquire()) {
            return false;
        }
        m_result = index;
        m_wake.notify_one();
        return true;
    }

    /// Returns when there is a result or the time has run out.
    void Block(Timeout timeout);

    /// Makes `Block` work out its remaining time again.
    void OnClockChanged();

    [[nodiscard]] std::optional<std::size_t> Result();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::size_t> m_result;
};

}  // namespace oxel::standin
