#include "scanmanager/rescan/CloudRescans.h"

#include <optional>

#include "platform/Log.h"
#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/abi/services/TaskManager.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/startup/CreateWorker.h"

namespace oxel {
namespace {

void CountTaskManagerRescan(MetricsTimer& timer, const ParamStartScan& param) {
    if (param.control->IsRealtime()) {
        timer.Count(Metric::RealtimeScanFileRescanTaskCreated);
    } else if (param.control->IsManual() && param.item->type == ScanType::File) {
        timer.Count(Metric::ManualScanFileRescanTaskCreated);
    } else if (param.control->IsManual() && param.item->type == ScanType::Process) {
        timer.Count(Metric::ManualScanProcessRescanTaskCreated);
    }
}

void CountOfflineRescan(MetricsTimer& timer, const ParamStartScan& param) {
    if (param.item->type != ScanType::File) {
        return;
    }
    if (param.control->IsRealtime()) {
        timer.Count(Metric::RealtimeScanFileOfflineRescanTaskCreated);
    } else if (param.control->IsManual()) {
        timer.Count(Metric::ManualScanFileOfflineRescanTaskCreated);
    }
}

}  // namespace

CloudVerdict CloudRescans::JudgeQuery(bool isPlainArchiveScan, const WCHAR* path, bool queryFailed,
                                      SkyqQueryResult& result) {
    if (!g_cSCMGSystemConfig.skyqFeatureEnabled) {
        return CloudVerdict::Final;
    }
    if (isPlainArchiveScan && result.useTaskManager != 0) {
        result.mode = SkyqRescanMode::TaskManager;
    }
    if (queryFailed || result.mode == SkyqRescanMode::QueryFailed) {
        LOG_TRACE << "bskyQQueryFailed =  " << queryFailed << ", file=" << path;
        result.mode = result.useTaskManager != 0 ? SkyqRescanMode::TaskManager : SkyqRescanMode::OfflineQueue;
    }
    switch (result.mode) {
        case SkyqRescanMode::None:
            return CloudVerdict::Final;
        case SkyqRescanMode::OfflineQueue:
        case SkyqRescanMode::TaskManager:
            return CloudVerdict::NeedsRescan;
        default:
            return CloudVerdict::Unknown;
    }
}

void CloudRescans::QueueRescan(ParamStartScan& param, const WCHAR* path, const ScanProgressEvent& event,
                               const SkyqQueryResult& result) {
    std::scoped_lock lock(m_failedQueryMutex);
    std::atomic_ref(param.item->status).store(OXEL_SKYQ_QUERY_ERROR);  // A multi-thread scan shares the item.

    // A scan that keeps no set, such as an asynchronous job, still gets the rescan of this one file.
    PathSet ownPaths;
    PathSet& failedPaths = param.skyqFailedPaths ? *param.skyqFailedPaths : ownPaths;
    if (path) {
        failedPaths.insert(RescanPath(path));
    }

    // The rescan reports the file in its turn, and must find the bound of this item.
    const std::shared_ptr<ManualScanProgress>& progress = param.control->progress;
    if (progress && result.mode == SkyqRescanMode::TaskManager && event.uProgressUpperBound != 0) {
        progress->SetUpperBound(event.uProgressUpperBound);
    }

    CreateRescanTaskIfNeeded({param, failedPaths}, result, event.countedFlag);
    // Such a scan has no later file to take the path along with.
    if (!ownPaths.empty()) {
        LOG_ERROR << "ScanManager::CheckSKYQQueryResult(): no rescan task could be added, the file is not retried: "
                  << path;
    }
    LOG_WARNING << "ScanManager::CheckSKYQQueryResult(): skyQ query error, file path: " << path;
}

void CloudRescans::CreateRescanTaskIfNeeded(const Failure& failure, const SkyqQueryResult& result,
                                            std::uint32_t countedFlag) {
    const TaskRecord* failed = failure.param.control->task;
    if (!failed || failure.paths.empty()) {
        return;
    }

    Status status = OXEL_ERR_INTERFACE_MISSING;
    if (const PluginInterfaceClass taskManager(m_organizer, ID_INTERFACE_TASK_MANAGER); taskManager.IsAcquired()) {
        const bool isOffline = result.mode == SkyqRescanMode::OfflineQueue;
        TaskRecord rescan = isOffline ? MakeOfflineRescan(failed->header)
                                      : MakeTaskManagerRescan(*failed, std::chrono::milliseconds(result.rescanDelayMs));
        WriteRescanMessage(rescan.message, *failed, failure.paths, countedFlag);
        LOG_TRACE << "Add To Rescan Queue = " << *failure.paths.begin() << " , type =" << rescan.command;
        status = isOffline ? AddToOfflineQueue(rescan, failure) : SendToTaskManager(taskManager, rescan, failure);
    }
    if (Succeeded(status)) {
        failure.paths.clear();
    }
    LOG_WARNING << "ScanManager::CreateRescanTaskIfNeeded(): Add an skyQ rescan task. asRet = " << status;
}

Status CloudRescans::SendToTaskManager(const PluginInterfaceClass& taskManager, const TaskRecord& rescan,
                                       const Failure& failure) {
    const std::string_view trackingId = rescan.TrackingId();
    if (!m_counts.IncreaseRescanCount(trackingId)) {
        return OXEL_ERR_FAIL;
    }
    MetricsTimer timer;
    m_tracking.SaveManualScanStatus(trackingId);
    const Status status = taskManager.CallFunc(CMD_ADD_TASK, &rescan);
    if (Succeeded(status)) {
        CountTaskManagerRescan(timer, failure.param);
    } else {
        m_tracking.UnregisterTrackingStatus(trackingId);  // Or the scan would wait for a run that never comes.
    }
    return status;
}

Status CloudRescans::AddToOfflineQueue(const TaskRecord& rescan, const Failure& failure) {
    if (!m_offlineThread || !m_counts.IncreaseRescanCount(OFFLINE_RESCAN_TRACKING_ID)) {
        return OXEL_ERR_FAIL;
    }
    MetricsTimer timer;
    if (!m_offlineThread->AddToQueue(*failure.paths.begin(), rescan, failure.param.Task().HasOfflineRescanId())) {
        // Only a replay lowers the count: one file that keeps failing would use up the room of all others.
        m_counts.DecreaseRescanCount(OFFLINE_RESCAN_TRACKING_ID);
    }
    CountOfflineRescan(timer, failure.param);
    return OXEL_SUCCESS;
}

void CloudRescans::Restore(const OXEL_DataHandleWrapper& savedList) {
    const PluginInterfaceClass taskManager(m_organizer, ID_INTERFACE_TASK_MANAGER);
    if (!taskManager.IsAcquired()) {
        return;
    }
    const std::uint32_t maximum = g_cSCMGSystemConfig.skyqRescanMaxCount;
    const std::uint32_t count = CountSavedTasks(savedList);
    LOG_TRACE << "Rescan task count = " << count;

    for (std::uint32_t index = 0; index < count; ++index) {
        if (m_counts.IncreaseRescanCount(OFFLINE_RESCAN_TRACKING_ID).value_or(maximum) >= maximum) {
            break;  // One short of the maximum, as the platform has always had it.
        }
        m_pendingRequests.push_back(ReadSavedTask(savedList, index));
    }
}

Status CloudRescans::StartOfflineThread() {
    if (!g_cSCMGSystemConfig.skyqFeatureEnabled) {
        return OXEL_SUCCESS;
    }
    const Status status = CreateWorker(m_offlineThread, m_organizer, m_scanMode, GetMaxRescanRetryCount());
    if (Failed(status)) {
        LOG_ERROR << "Failed to create offline rescan thread!";
        return status;
    }
    for (const PendingScanRequest& request : m_pendingRequests) {
        m_offlineThread->AddToQueue(request.path, request.task, false);
    }
    m_pendingRequests.clear();
    return status;
}

std::uint32_t CloudRescans::GetMaxRescanRetryCount() const {
    constexpr std::uint32_t DEFAULT_RETRY_COUNT = 5;
    LOG_TRACE << "==> ScanManager::GetMaxRescanRetryCount,";

    Status status = OXEL_SUCCESS;
    OXEL_ConfigHelper config(m_organizer, status);
    ConfigResult<std::uint32_t> configured;
    config.Query(OXEL_CFG_SCMGR_MAX_RESCAN_RETRY_COUNT, configured);
    const bool delivered = Succeeded(config.Submit()) && configured.Delivered();
    const std::uint32_t count = delivered ? configured.value : DEFAULT_RETRY_COUNT;

    LOG_TRACE << "<== ScanManager::GetMaxRescanRetryCount,nMaxRescanRetryCount= " << count;
    return count;
}

bool CloudRescans::IsWaitingForCloud(WStringView path) const {
    return m_scanMode.IsOffline() && m_offlineThread && m_offlineThread->IsInQueue(path);
}

void CloudRescans::SuspendOfflineRescans(bool suspended) {
    if (m_offlineThread) {
        m_offlineThread->SetSuspended(suspended);
    }
}

void CloudRescans::SaveOfflineQueue() {
    if (m_offlineThread) {
        m_offlineThread->SetSuspended(true);
        std::ignore = m_offlineThread->SaveRescanFile();
    }
}

}  // namespace oxel
