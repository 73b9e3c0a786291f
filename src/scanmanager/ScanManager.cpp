// The scan manager's life cycle, and what it offers the handlers. Its commands are in Dispatch.cpp.
#include "scanmanager/ScanManager.h"

#include <exception>

#include "platform/Log.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/progress/ThreadProgressReport.h"
#include "scanmanager/scan/ScanBootVirus.h"
#include "scanmanager/settings/ScanOptionConfig.h"
#include "scanmanager/settings/SystemConfig.h"
#include "scanmanager/startup/CreateWorker.h"
#include "scanmanager/startup/InstallTime.h"
#include "scanmanager/startup/QvdalProvider.h"

namespace oxel {

ScanManager* g_pScanManager = nullptr;
WString g_wstrOxelTempPath;
std::atomic<std::uint64_t> g_ullInstallTime = 0;

ScanManager::ScanManager(PluginInterfaceOrganizer* organizer) : m_organizer(organizer) {}

// Finds nothing to do unless the host skipped a step.
ScanManager::~ScanManager() {
    RefuseCommandsAndWait();
    DestroyHandlersAndWorkers();
}

SettingsTargets ScanManager::Targets() {
    return {m_organizer, m_smartSleep, m_handlers.Find(ScanType::File), m_rightClick.Cache()};
}

Status ScanManager::LoadSystemConfig() {
    return oxel::LoadSystemConfig(Targets(), [this](const OXEL_DataHandleWrapper& list) { m_rescans.Restore(list); });
}

void ScanManager::LoadRealtimeScanOption() {
    oxel::LoadRealtimeScanOption(m_organizer);
}

Status ScanManager::PostLoadSystemConfig() {
    return oxel::PostLoadSystemConfig(Targets());
}

Status ScanManager::PostLoadScanOption() {
    return oxel::PostLoadScanOption(Targets());
}

Status ScanManager::ScanBootVirus() {
    return oxel::ScanBootVirus(m_organizer);
}

Status ScanManager::Initialize() {
    RefuseCommandsAndWait();  // A second start must not take the handlers from under a scan.

    const QvdalProvider qvdal(m_organizer);
    qvdal.InitializeLibrary();

    if (const Status status = CreateHandlersAndWorkers(); Failed(status)) {
        std::ignore = Uninitialize();
        return status;
    }
    g_ullInstallTime = LoadInstallTime();
    m_tracking.AcceptScans();
    m_gate.Open();
    return OXEL_SUCCESS;
}

Status ScanManager::CreateHandlersAndWorkers() {
    try {
        m_handlers.Create(m_organizer);
    } catch (const std::exception&) {
        return OXEL_ERR_SCAN_MANAGER_INIT;
    }
    if (const Status status = m_rightClick.Initialize(); Failed(status)) {
        return status;
    }
    if (const Status status = CreateWorker(m_progressThread, m_organizer); Failed(status)) {
        LOG_TRACE << "Failed to create progress report thread!";
        return status;
    }
    return m_rescans.StartOfflineThread();
}

void ScanManager::Stop() {
    StopRClkScanCache();
    m_rescans.SaveOfflineQueue();
    StopAllTrackedScans();
    m_gate.Close();
}

Status ScanManager::Uninitialize() {
    std::ignore = QvMetricsScanManager::Flush();
    RefuseCommandsAndWait();
    m_journal.WriteJournalTimestamps();
    m_journal.DeleteJournalPurgeTimer();
    DestroyHandlersAndWorkers();
    QvdalProvider(m_organizer).UninitializeLibrary();
    return OXEL_ERR_SCAN_MANAGER_INIT;  // Always; no caller looks at it.
}

/// Also stops the scans, for a host that sent no stop notification: a paused one would never leave.
void ScanManager::RefuseCommandsAndWait() {
    m_gate.Close();
    StopAllTrackedScans();
    m_gate.WaitUntilIdle();
}

/// The handlers go first: as their pools drain, they still report progress and queue rescans.
void ScanManager::DestroyHandlersAndWorkers() {
    m_handlers.Destroy();
    m_progressThread.reset();
    m_rescans.StopOfflineThread();
    m_rescanCounts.SignalAllEvents();
    m_rightClick.Uninitialize();
}

bool ScanManager::ReportScanProgress(const ScanControl& control, const ScanProgressEvent& event,
                                     const Event* delivered) {
    if (!control.progress || !event.task) {
        return false;
    }
    const std::string_view trackingId = event.task->TrackingId();
    if (trackingId.empty() || trackingId == OFFLINE_RESCAN_TRACKING_ID || trackingId == REALTIME_TRACKING_ID) {
        return false;
    }
    // Before Initialize and after Uninitialize the notice is counted, but there is nobody to send it.
    ThreadProgressReport* const sender = g_pScanManager != nullptr ? g_pScanManager->m_progressThread.get() : nullptr;
    control.progress->Record(event, [&](const ScanProgress& progress) {
        if (sender != nullptr) {
            sender->QueueReport(trackingId, progress, delivered);
        }
    });
    return sender != nullptr;
}

void ScanManager::CheckSKYQQueryResult(ParamStartScan& param, bool isPlainArchiveScan, const WCHAR* path,
                                       const ScanProgressEvent& event, bool queryFailed, SkyqQueryResult& result) {
    switch (CloudRescans::JudgeQuery(isPlainArchiveScan, path, queryFailed, result)) {
        case CloudVerdict::Final:
            ReportScanProgress(*param.control, event);
            break;
        case CloudVerdict::NeedsRescan:
            if (g_pScanManager == nullptr) {
                LOG_ERROR << "ScanManager::CheckSKYQQueryResult(): no scan manager, the file is not retried: " << path;
                break;
            }
            g_pScanManager->m_rescans.QueueRescan(param, path, event, result);
            break;
        case CloudVerdict::Unknown:
            break;
    }
}

}  // namespace oxel
