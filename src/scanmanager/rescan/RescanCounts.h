// Counts, for each tracking id, the scan runs that are outstanding: the scan itself and each of its rescans.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "scanmanager/scan/ScanControl.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel {

class RescanCounts {
public:
    /// Returns the new count. None when the offline rescans are at their maximum, or the id's event cannot be made.
    std::optional<std::uint32_t> IncreaseRescanCount(std::string_view trackingId);

    /// Returns the new count. None when there was nothing to lower.
    std::optional<std::uint32_t> DecreaseRescanCount(std::string_view trackingId);

    std::uint32_t Count(std::string_view trackingId) const;

    /// Blocks until the scan's own run is the only one left, or the scan is stopped.
    void WaitForRescans(const ScanControl& control);

    /// Lets the waiting scans see a stop.
    void WakeWaiters();

    /// Tells everybody who waits on a named event that nothing more will come.
    void SignalAllEvents();

private:
    struct Entry {
        std::uint32_t count = 0;
        /// Named by the tracking id, for other modules to wait on. Set and closed when the count first returns to 0.
        Event allDone;

        void Signal();
    };

    std::uint32_t CountLocked(std::string_view trackingId) const;

    /// The rescan-count lock: taken inside the tracking lock and inside the lock of failed cloud queries.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Entry, std::less<>> m_entries;
};

}  // namespace oxel
