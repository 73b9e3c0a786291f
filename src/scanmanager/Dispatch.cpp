// The scan manager's commands and events: each is unpacked here and passed to whoever does the work.
#include "platform/Log.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "platform/abi/services/EventProcessor.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/RealtimeFilters.h"
#include "scanmanager/manual/ManualScan.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/rescuedisk/RescueDiskLog.h"
#include "scanmanager/settings/ScanOptionConfig.h"
#include "scanmanager/settings/SystemConfig.h"

namespace oxel {
namespace {

template <class Block>
Block& As(void* block) {
    return *static_cast<Block*>(block);
}

}  // namespace

Status ScanManager::CallFunc(CommandId command, void* in, void* out) {
    const CommandGate::Pass pass(m_gate);
    if (pass && in) {
        return Dispatch(command, in, out);
    }
    if (command == NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE) {
        m_rightClick.PurgeRefused();  // so that the next right-click scan asks for purges again
    }
    return OXEL_INVALID_PARAM;
}

Status ScanManager::Dispatch(CommandId command, void* in, void* out) {
    switch (command) {
        case CMD_SCAN_MANAGER_START_SCAN:
            return OnStartScan(As<ParamScanManagerStartScan>(in));
        case CMD_SCAN_MANAGER_STOP:
        case NOTIFY_ID_SCAN_MANAGER_STOP:
            return m_tracking.StopTrackedScan(As<TrackingCommand>(in).TrackingId());
        case CMD_SCAN_MANAGER_PAUSE:
        case NOTIFY_ID_SCAN_MANAGER_PAUSE:
            return m_tracking.PauseTrackedScan(As<TrackingCommand>(in).TrackingId());
        case CMD_SCAN_MANAGER_RESUME:
        case NOTIFY_ID_SCAN_MANAGER_RESUME:
            return m_tracking.ResumeTrackedScan(As<TrackingCommand>(in).TrackingId());
        case CMD_SCAN_MANAGER_SET_PRIORITY:
            return OnSetPriority(As<TrackingCommand>(in));
        case CMD_SCAN_MANAGER_ADD_PROGRESS: {
            const auto& increment = As<ProgressIncrement>(in);
            return m_tracking.AddManualScanProgress(increment.trackingId, increment.value);
        }

        case CMD_SCAN_MANAGER_CHECK_EXCLUSION:
            return IsRealtimeScanExcluded(static_cast<const WCHAR*>(in), static_cast<ExclusionKind*>(out));
        case CMD_SCAN_MANAGER_CHECK_REMOTE_DRIVE:
            return CheckRemoteDriveScan(static_cast<const RemoteDriveQuery*>(in));
        case CMD_SCAN_MANAGER_CHECK_FOLDER_ATTRIBUTE:
            return CheckFolderAttribute(static_cast<const RawEvent*>(in));
        case CMD_SCAN_MANAGER_CHECK_SNAREGATE:
            return CheckSnaregateFolder(static_cast<const WCHAR*>(in));
        case CMD_SCAN_MANAGER_IS_IN_OFFLINE_QUEUE:
            if (!out) {
                return OXEL_INVALID_PARAM;
            }
            As<bool>(out) = m_rescans.IsWaitingForCloud(static_cast<const WCHAR*>(in));
            return OXEL_SUCCESS;

        case NOTIFY_ID_ON_ACCESS_EVENT:
            return OnFileAccess(As<TaskRecord>(in), static_cast<Status*>(out));
        case NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE:
            return OnPurgeRightClickCache();

        case CMD_POST_EVENT:
        case CMD_SEND_EVENT:
        case CMD_BROADCAST_EVENT:
            return OnEvent(As<PlatformEvent>(in));
        case CMD_SCAN_MANAGER_SUSPICIOUS_XDR:
            return m_suspiciousQueue.Put(As<SuspiciousXdrItem>(in));
        case CMD_SCAN_MANAGER_METRICS_REPORT:
            return QvMetricsScanManager::Report(static_cast<CommandReply*>(out));
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

Status ScanManager::OnStartScan(ParamScanManagerStartScan& request) {
    if (!request.task) {
        return OXEL_INVALID_PARAM;
    }
    if (request.kind == RequestKind::Realtime || request.kind == RequestKind::RealtimeMemory) {
        ScanControl control(request);
        return StartScan(control, request);
    }
    return _StartManualScan(request);
}

Status ScanManager::_StartManualScan(ParamScanManagerStartScan& request) {
    return ManualScan(*this, m_tracking, m_rescanCounts, request).Run();
}

Status ScanManager::OnSetPriority(const TrackingCommand& command) {
    const auto level = OXEL_DataHandleWrapper(command.message).BlobOr(MSG_ID_PRIORITY_LEVEL, SCAN_PRIORITY_UNCHANGED);
    return m_tracking.SetScanPriority(command.TrackingId(), level);
}

Status ScanManager::OnFileAccess(const TaskRecord& task, Status* result) {
    if (!result) {
        LOG_ERROR << "[RCLKSCAN] NOTIFY_ID_ON_ACCESS_EVENT return OXEL_INVALID_PARAM";
        return OXEL_INVALID_PARAM;
    }
    *result = m_rightClick._OnAccessEvent(&task);
    return OXEL_ERR_FAIL;  // Always: the event processor reads the result from the out block.
}

Status ScanManager::OnPurgeRightClickCache() {
    LOG_TRACE << "[RCLKSCAN] Received NOTIFY_ID_SCAN_MANAGER_PURGE_RCLK_SCAN_CACHE";
    return m_rightClick._PurgeRClkScanCache();
}

Status ScanManager::OnEvent(const PlatformEvent& event) {
    const OXEL_DataHandleWrapper message(event.message);
    switch (event.eventId) {
        case EVENT_ID_SCAN_CONFIG_CHANGE:
            return ReloadScanOption(Targets(), message);
        case EVENT_ID_SYSTEM_CONFIG_CHANGE:
            return SystemConfigChange(Targets(), message);
        case OXEL_EVENT_ID_POWER_STATE_CHANGE:
            OnPowerStateChange(message);
            return OXEL_SUCCESS;
        case OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL:
            return m_rightClick.Cache() ? m_rightClick.Cache()->ClearScanCache() : OXEL_SUCCESS;
        case OXEL_EVENT_ID_PRODUCT_READY:
            return RescueDiskLog::GetInstance().ParseRescueDiskLog(m_organizer);
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

void ScanManager::OnPowerStateChange(const OXEL_DataHandleWrapper& message) {
    const OXEL_DataHandleWrapper record = message.DataOrNull(MSG_ID_POWER_STATE);
    const auto state = Flags<PowerStateFlag>::FromBits(record.UInt32Or(MSG_ID_POWER_STATE_BITS));
    if (record.UInt32Or(MSG_ID_POWER_STATE_COUNT) == 0 || !state.Has(PowerStateFlag::AffectsOnAccessScan)) {
        return;
    }
    if (state.Has(PowerStateFlag::Suspend)) {
        LOG_WARNING << "[ADK] SUSPEND + DISABLE_ONACCESS --> Suspend Offline Scan...";
        m_rescans.SuspendOfflineRescans(true);
    } else if (state.Has(PowerStateFlag::ResumeEnd)) {
        LOG_WARNING << "[ADK] RESUME_SUSPEND_END + EVENT_BUFFERING) --> Resume Offline Scan...";
        m_rescans.SuspendOfflineRescans(false);
    }
}

}  // namespace oxel
