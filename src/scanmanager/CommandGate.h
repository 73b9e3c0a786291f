// Admits commands while the scan manager runs, and knows when the last one has left.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "utility/kitCommon/thread/ThreadOrdinal.h"

namespace oxel {

class CommandGate {
public:
    /// Counts one command as in flight while it lives. Tests as false when the gate was closed.
    class Pass {
    public:
        explicit Pass(CommandGate& gate);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass() { --m_inFlight; }

        explicit operator bool() const { return m_admitted; }

    private:
        std::atomic<std::int32_t>& m_inFlight;
        bool m_admitted;
    };

    void Open() { m_running = true; }
    void Close() { m_running = false; }

    /// Returns once every admitted command has left. The gate must be closed.
    void WaitUntilIdle() const;

private:
    /// Threads count themselves on cache lines of their own, so that real-time requests do not contend for one.
    struct alignas(CACHE_LINE_SIZE) Lane {
        std::atomic<std::int32_t> inFlight = 0;
    };

    std::atomic<std::int32_t>& LaneOfThisThread() { return m_lanes[ThreadOrdinal() % m_lanes.size()].inFlight; }

    std::array<Lane, 32> m_lanes;
    std::atomic<bool> m_running = false;
};

}  // namespace oxel
