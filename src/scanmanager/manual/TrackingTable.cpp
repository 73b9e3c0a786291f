#include "scanmanager/manual/TrackingTable.h"

#include <vector>

#include "platform/Log.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/throttle/ScanPriority.h"

namespace oxel {

TrackingTable::Entry* TrackingTable::Find(std::string_view trackingId) {
    const auto found = m_entries.find(trackingId);
    return found != m_entries.end() ? &found->second : nullptr;
}

Status TrackingTable::RegisterTrackingStatus(const std::shared_ptr<ScanControl>& control) {
    const TaskRecord& task = *control->task;
    const std::string_view trackingId = task.TrackingId();
    if (trackingId.empty() || task.command == NOTIFY_ID_ON_ACCESS_EVENT) {
        return OXEL_ERR_BAD_TRACKING_ID;
    }

    std::scoped_lock lock(m_mutex);
    if (const Entry* entry = Find(trackingId)) {
        JoinScan(*control, *entry);
        return OXEL_ERR_BAD_TRACKING_ID;
    }

    LOG_TRACE << "RegisterTrackingStatus: strTrackingID: '" << trackingId << "'";
    control->runState = std::make_shared<ScanRunState>();
    if (!task.HasOfflineRescanId()) {
        control->progress = std::make_shared<ManualScanProgress>();
        control->runState->scanEvent = Event(Event::Kind::ManualReset, Event::State::Signalled);
    }
    Entry& entry = m_entries.emplace(trackingId, Entry{.control = control, .saved = {}}).first->second;

    if (task.IsRescan()) {
        entry.Save();  // Rescans whose scan was never tracked have none to join but the first of themselves.
    }
    const bool countedWhenQueued = task.IsRescan() && m_counts.Count(trackingId) > 0;
    if (!countedWhenQueued) {
        m_counts.IncreaseRescanCount(trackingId);
    }

    if (m_pendingStopId == trackingId) {
        m_pendingStopId.clear();
        return OXEL_MANUAL_SCAN_STOPPED;
    }
    return m_stoppingAll ? OXEL_MANUAL_SCAN_STOPPED : OXEL_SUCCESS;
}

/// A second scan under the id of a manual scan is left without a run state, and so scans nothing.
void TrackingTable::JoinScan(ScanControl& newcomer, const Entry& entry) {
    const TaskRecord& task = *newcomer.task;
    if (!task.HasOfflineRescanId()) {
        newcomer.uiScanFlags = entry.control->uiScanFlags;
        LOG_TRACE << "RegisterTrackingStatus: uiScanFlags=" << newcomer.uiScanFlags;
    }
    // The runs under the real-time id have nothing but the id in common. The stop of one must not hold for the next.
    if (task.command == CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE || task.TrackingId() == REALTIME_TRACKING_ID) {
        newcomer.runState = std::make_shared<ScanRunState>();
    } else if (task.command == CMD_MANUAL_FLOW_RESCAN_FILE) {
        ManualScanStatus status = GetManualScanStatus(entry);
        newcomer.runState = std::move(status.runState);
        newcomer.progress = std::move(status.progress);
    }
}

void TrackingTable::UnregisterTrackingStatus(std::string_view trackingId) {
    std::scoped_lock lock(m_mutex);
    if (trackingId.empty() || m_counts.DecreaseRescanCount(trackingId).value_or(0) > 0) {
        return;
    }
    LOG_TRACE << "UnregisterTrackingStatus: strTrackingID: '" << trackingId << "'";
    if (const auto found = m_entries.find(trackingId); found != m_entries.end()) {
        m_entries.erase(found);
    }
}

void TrackingTable::ReleaseScanThread(ScanControl& control) {
    std::scoped_lock lock(m_mutex);
    RestoreThreadPriority(control);
    control.threadHandle.Reset();
}

void TrackingTable::EndPauses(const ScanControl& control) {
    if (control.runState) {
        std::scoped_lock lock(m_mutex);
        control.runState->hasEnded = true;
        control.runState->scanEvent.Set();
    }
}

Status TrackingTable::StopTrackedScan(std::string_view trackingId) {
    EngineKind engine = EngineKind::VirusScan;
    {
        std::scoped_lock lock(m_mutex);
        const Entry* entry = Find(trackingId);
        if (!entry) {
            m_pendingStopId = trackingId;
            return OXEL_MANUAL_SCAN_STOPPED;
        }
        if (trackingId != OFFLINE_RESCAN_TRACKING_ID) {
            ScanRunState& state = *entry->control->runState;
            const bool wasRunning = state.keepRunning.exchange(false);
            state.scanEvent.Set();
            m_counts.WakeWaiters();
            if (!wasRunning) {
                return OXEL_ERR_SCAN_ALREADY_STOPPED;
            }
            engine = entry->control->engineKind;
        }
    }
    ForwardScanControl(m_organizer, trackingId, engine, ScanAction::Stop);
    return OXEL_SUCCESS;
}

Status TrackingTable::PauseTrackedScan(std::string_view trackingId) {
    return PauseOrResume(trackingId, ScanAction::Pause);
}

Status TrackingTable::ResumeTrackedScan(std::string_view trackingId) {
    return PauseOrResume(trackingId, ScanAction::Resume);
}

Status TrackingTable::PauseOrResume(std::string_view trackingId, ScanAction action) {
    EngineKind engine = EngineKind::None;
    {
        std::scoped_lock lock(m_mutex);
        const Entry* entry = Find(trackingId);
        if (!entry) {
            return OXEL_ERR_BAD_TRACKING_ID;
        }
        ScanRunState& state = *entry->control->runState;
        // A stopped scan that was paused would never get as far as seeing its stop.
        const bool pausesStoppedScan = action == ScanAction::Pause && (!state.keepRunning || state.hasEnded);
        if (trackingId == OFFLINE_RESCAN_TRACKING_ID || pausesStoppedScan || m_stoppingAll) {
            return OXEL_SUCCESS;
        }
        if (action == ScanAction::Pause) {
            state.scanEvent.Reset();
        } else {
            state.keepRunning = true;
            state.scanEvent.Set();
        }
        engine = entry->control->engineKind;
    }
    ForwardScanControl(m_organizer, trackingId, engine, action);
    return OXEL_SUCCESS;
}

Status TrackingTable::SetScanPriority(std::string_view trackingId, std::uint16_t level) {
    std::scoped_lock lock(m_mutex);
    const Entry* entry = Find(trackingId);
    if (!entry) {
        LOG_ERROR << "Tracking Id not found.";
        return OXEL_ERR_NOT_FOUND;
    }
    LOG_TRACE << "Thread Id = " << entry->control->threadId;
    if (!entry->control->threadHandle) {
        LOG_TRACE << "Task finished.";
        return OXEL_SUCCESS;
    }
    return ApplyThreadPriority(*entry->control, level);
}

Status TrackingTable::AddManualScanProgress(const char* trackingId, std::uint32_t detections) {
    if (!trackingId || trackingId == OFFLINE_RESCAN_TRACKING_ID) {
        return OXEL_ERR_BAD_TRACKING_ID;
    }
    std::unique_lock lock(m_mutex);
    const Entry* entry = Find(trackingId);
    if (!entry) {
        return OXEL_ERR_NOT_FOUND;
    }
    // A scan holds its progress lock while it waits for a slow report sink; a stop must not queue up behind that.
    const std::shared_ptr<ManualScanProgress> progress = entry->control->progress;
    lock.unlock();
    if (!progress) {
        LOG_ERROR << "pManualScanProgress is NULL. pszTrackingId=" << trackingId;
        return OXEL_SUCCESS;
    }
    progress->AddDetections(detections);
    return OXEL_SUCCESS;
}

void TrackingTable::StopAllTrackedScans() {
    std::vector<std::string> trackingIds;
    {
        std::scoped_lock lock(m_mutex);
        m_stoppingAll = true;
        for (const auto& [trackingId, entry] : m_entries) {
            trackingIds.push_back(trackingId);
        }
    }
    for (const std::string& trackingId : trackingIds) {
        std::ignore = StopTrackedScan(trackingId);
    }
}

void TrackingTable::AcceptScans() {
    std::scoped_lock lock(m_mutex);
    m_stoppingAll = false;
    m_pendingStopId.clear();
}

bool TrackingTable::SaveManualScanStatus(std::string_view trackingId) {
    std::scoped_lock lock(m_mutex);
    Entry* entry = Find(trackingId);
    if (entry) {
        entry->Save();
    }
    return entry != nullptr;
}

ManualScanStatus TrackingTable::GetManualScanStatus(const Entry& entry) {
    if (!entry.saved) {
        LOG_ERROR << "Failed: no ManualScanStatus status in the map!!!!";
    }
    return entry.saved.value_or(ManualScanStatus{});
}

}  // namespace oxel
