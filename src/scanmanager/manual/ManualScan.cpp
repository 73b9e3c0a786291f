#include "scanmanager/manual/ManualScan.h"

#include <windows.h>

#include <new>

#include "platform/Log.h"
#include "platform/SdkNames.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/progress/ProgressPlan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"
#include "scanmanager/settings/ScanOptionConfig.h"
#include "scanmanager/throttle/ScanPriority.h"

namespace oxel {
namespace {

std::unique_ptr<std::uint8_t[]> TryAllocate(std::size_t size) {
    try {
        return std::make_unique_for_overwrite<std::uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

/// Lends a task that has no raw event one that offers the scan's I/O buffer.
class IoBufferLoan {
public:
    IoBufferLoan(PlatformEvent& event, std::size_t size) : m_event(event) {
        if (event.pOxel_Raw_Event) {
            return;
        }
        // The workers of a multi-thread scan bring their own buffers. Without one the engine maps the file.
        if (!g_cSCMGSystemConfig.multiThreadEnabled) {
            m_buffer = TryAllocate(size);
        }
        m_rawEvent.offersIoBuffer = true;
        m_rawEvent.pucIoBuffer = m_buffer.get();
        m_rawEvent.uiIoBufferSize = m_buffer ? size : 0;
        event.pOxel_Raw_Event = &m_rawEvent;
        event.rawEventSize = sizeof m_rawEvent;
        LOG_DETAIL << "Manual scan allocate scanning IO buffer pOxel_Raw_Event->uiIoBufferSize="
                   << m_rawEvent.uiIoBufferSize << " pOxel_Raw_Event->pucIoBuffer=" << m_rawEvent.pucIoBuffer;
    }
    IoBufferLoan(const IoBufferLoan&) = delete;
    IoBufferLoan& operator=(const IoBufferLoan&) = delete;

    ~IoBufferLoan() {
        m_event.pOxel_Raw_Event = nullptr;
        m_event.rawEventSize = 0;
    }

private:
    PlatformEvent& m_event;
    RawEvent m_rawEvent;
    std::unique_ptr<std::uint8_t[]> m_buffer;
};

}  // namespace

ManualScan::ManualScan(ScanManager& manager, TrackingTable& tracking, RescanCounts& rescanCounts,
                       ParamScanManagerStartScan& request)
    : m_manager(manager),
      m_tracking(tracking),
      m_rescanCounts(rescanCounts),
      m_request(request),
      m_task(*request.task),
      m_trackingId(m_task.TrackingId()),
      m_control(std::make_shared<ScanControl>(request)) {
    m_control->threadId = GetCurrentThreadId();
    m_control->threadHandle.Reset(
        OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE, m_control->threadId));
}

ManualScan::~ManualScan() {
    m_tracking.ReleaseScanThread(*m_control);
    m_control->task = nullptr;  // The control may outlive the task, in the tracking table.
    if (m_isCounted) {
        m_tracking.UnregisterTrackingStatus(m_trackingId);
    }
}

Status ManualScan::Run() {
    ReplaceContextId();
    std::ignore = ApplyThreadPriority(*m_control, m_request.priorityLevel);
    std::ignore = m_manager.SmartSleep().SetPriorityLevel(m_request.priorityLevel);
    Register();

    Event finalReportDelivered;
    if (m_task.IsScanOfItsOwn()) {
        ChooseSmartSleepMode();
        if (m_control->progress) {
            finalReportDelivered = Event(Event::Kind::AutoReset);
            if (!finalReportDelivered) {
                return OXEL_ERR_CREATE_EVENT_FAILED;
            }
            ReportStart();
            CalculateScanProgress(m_request, *m_control->progress);
        }
    }
    if (m_stopCameFirst) {
        std::ignore = m_tracking.StopTrackedScan(m_trackingId);
    }

    const Status result = ScanItems(finalReportDelivered);
    UpdateFileEstimate();
    m_tracking.ReleaseScanThread(*m_control);

    // The boot scan at shut-down runs under the real-time id, whose rescans are not its own and may never come.
    if (m_task.IsScanOfItsOwn() && m_trackingId != REALTIME_TRACKING_ID) {
        m_rescanCounts.WaitForRescans(*m_control);
        const bool isComplete =
            m_control->KeepsRunning() && !m_control->runState->wasCutShort && result != OXEL_MANUAL_SCAN_STOPPED;
        ReportEnd(isComplete ? OXEL_SUCCESS : OXEL_MANUAL_SCAN_STOPPED, finalReportDelivered);
    }
    return result;
}

void ManualScan::ReplaceContextId() {
    if (const char* contextId = nullptr; Succeeded(m_task.message.GetConstStrAt(MSG_ID_CONTEXT_OVERRIDE, contextId))) {
        LOG_TRACE << "before updating context id = " << m_task.ContextId();
        SetFieldText(m_task.header.ContextId, contextId);
        LOG_TRACE << "updated context id = " << m_task.ContextId();
    }
}

/// A rescan was counted when it was queued. Any other start that is refused never was, and must leave the count, and
/// with it the entry of the scan that has the id, alone.
void ManualScan::Register() {
    const Status status = m_tracking.RegisterTrackingStatus(m_control);
    m_isCounted = Succeeded(status) || m_task.IsRescan();
    m_stopCameFirst = status == OXEL_MANUAL_SCAN_STOPPED;
}

void ManualScan::ChooseSmartSleepMode() const {
    if (m_control->IsManual() && g_cSCMGSystemConfig.smartSleepLevel == ScanManagerSystemCfg::SMART_SLEEP_AUTOMATIC) {
        const std::uint16_t level = m_request.priorityLevel;
        const bool isUrgent = level == SCAN_PRIORITY_MEDIUM || level == SCAN_PRIORITY_HIGH;
        std::ignore = m_manager.SmartSleep().SetMode(isUrgent ? SmartSleepMode::Defensive : SmartSleepMode::Off);
    }
}

ScanOption ManualScan::LoadScanOption() const {
    const std::string_view contextId = m_task.ContextId();
    ScanOption option;
    if (Failed(GetScanOptionFromCtx(contextId, option))) {
        LoadConfiguration(m_manager.Organizer(), m_task.header, option, true);
        CacheScanOption(contextId, option);
    }
    // Scanning a file whose content is not held locally would download it.
    option.skipAttributes |= FILE_ATTRIBUTE_RECALL_ON_OPEN | FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS;
    return option;
}

Status ManualScan::ScanItems(const Event& finalReportDelivered) try {
    const ScanOption option = LoadScanOption();
    const IoBufferLoan ioBuffer(m_task.event, option.bConfigFileMappingSize ? option.ui32FileMappingSize
                                                                            : ScanOption::MANUAL_FILE_MAPPING_SIZE);
    PathSet visitedPaths;
    return m_manager.StartScan(*m_control, m_request, &option,
                               m_request.mode == ManualScanMode::Quick ? &visitedPaths : nullptr);
} catch (...) {
    if (finalReportDelivered) {
        ReportEnd(OXEL_ERR_FAIL, finalReportDelivered);  // Whoever saw the scan start must see it end.
    }
    throw;
}

void ManualScan::UpdateFileEstimate() const {
    if (m_request.updatesFileEstimate && m_control->progress) {
        g_cSCMGSystemConfig.UpdateTotalFileScanCount(m_control->progress->CountedFiles());
    }
}

void ManualScan::ReportStart() const {
    ScanManager::ReportScanProgress(
        *m_control, {.currentObject = TEXT("Start Scanning"), .task = &m_task, .uiScanState = ScanState::StartOrEnd});
}

/// Returns once the report sink has the report.
void ManualScan::ReportEnd(Status status, const Event& delivered) const {
    m_tracking.EndPauses(*m_control);
    const ScanProgressEvent end{.currentObject = TEXT("Scanning accomplished"),
                                .uProgressIncrement = PROGRESS_COMPLETE,
                                .uProgressUpperBound = PROGRESS_COMPLETE,
                                .task = &m_task,
                                .uiScanState = ScanState::StartOrEnd,
                                .nRetCode = status};
    if (ScanManager::ReportScanProgress(*m_control, end, &delivered)) {
        delivered.Wait();
    }
}

}  // namespace oxel
