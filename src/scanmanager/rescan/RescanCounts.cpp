#include "scanmanager/rescan/RescanCounts.h"

#include <chrono>

#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {

void RescanCounts::Entry::Signal() {
    if (allDone) {
        allDone.Set();
        allDone = {};
    }
}

std::optional<std::uint32_t> RescanCounts::IncreaseRescanCount(std::string_view trackingId) {
    const std::uint32_t offlineMaximum = g_cSCMGSystemConfig.skyqRescanMaxCount;

    std::scoped_lock lock(m_mutex);
    if (const auto found = m_entries.find(trackingId); found != m_entries.end()) {
        std::uint32_t& count = found->second.count;
        if (trackingId == OFFLINE_RESCAN_TRACKING_ID && count >= offlineMaximum) {
            return std::nullopt;
        }
        return ++count;
    }

    std::string name(trackingId);
    Event allDone(Event::Kind::ManualReset, Event::State::Clear, name.c_str());
    if (!allDone) {
        const DWORD error = GetLastError();
        LOG_ERROR << "Can't create event for " << name << " GetLastError = " << error;
        return std::nullopt;
    }
    m_entries.emplace(std::move(name), Entry{.count = 1, .allDone = std::move(allDone)});
    return 1;
}

std::optional<std::uint32_t> RescanCounts::DecreaseRescanCount(std::string_view trackingId) {
    std::scoped_lock lock(m_mutex);
    const auto found = m_entries.find(trackingId);
    if (trackingId.empty() || found == m_entries.end() || found->second.count == 0) {
        return std::nullopt;
    }
    const std::uint32_t count = --found->second.count;
    if (count == 0) {
        found->second.Signal();
        if (trackingId != OFFLINE_RESCAN_TRACKING_ID) {  // Every other scan may bring an id of its own.
            m_entries.erase(found);
        }
    }
    m_changed.notify_all();
    return count;
}

std::uint32_t RescanCounts::Count(std::string_view trackingId) const {
    std::scoped_lock lock(m_mutex);
    return CountLocked(trackingId);
}

std::uint32_t RescanCounts::CountLocked(std::string_view trackingId) const {
    const auto found = m_entries.find(trackingId);
    return found != m_entries.end() ? found->second.count : 0;
}

void RescanCounts::WaitForRescans(const ScanControl& control) {
    constexpr std::chrono::seconds LOG_INTERVAL{3};
    const std::string_view trackingId = control.TrackingId();

    std::unique_lock lock(m_mutex);
    while (CountLocked(trackingId) > 1) {
        LOG_DETAIL << "GetRescanCount TrackingID=" << trackingId << " count=" << CountLocked(trackingId);
        if (control.IsStopped()) {
            return;
        }
        m_changed.wait_for(lock, LOG_INTERVAL);
    }
}

void RescanCounts::WakeWaiters() {
    std::scoped_lock lock(m_mutex);
    m_changed.notify_all();
}

void RescanCounts::SignalAllEvents() {
    std::scoped_lock lock(m_mutex);
    for (auto& [trackingId, entry] : m_entries) {
        entry.Signal();
    }
}

}  // namespace oxel
