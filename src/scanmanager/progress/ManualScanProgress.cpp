#include "scanmanager/progress/ManualScanProgress.h"

#include <algorithm>

#include "platform/Log.h"
#include "utility/kitCommon/Path.h"

namespace oxel {

void ManualScanProgress::Apply(const ScanProgressEvent& event) {
    const std::string_view trackingId = event.task->TrackingId();
    LOG_DETAIL << "TrackingID=" << trackingId << "; rCountData:nRetCode=" << event.nRetCode
               << "; uiScanState=" << event.uiScanState << "; uProgressIncrement=" << event.uProgressIncrement
               << "; uProgressUpperBound=" << event.uProgressUpperBound;

    const std::uint16_t increment = event.uiScanState == ScanState::File ? CountFile(event) : event.uProgressIncrement;

    if (event.currentObject) {
        WStringView object = event.currentObject;
        LOG_TRACE << "TrackingID=" << trackingId << "; ReportScanProgress File =  " << object;
        if (object.starts_with(LONG_PATH_PREFIX)) {
            object.remove_prefix(LONG_PATH_PREFIX.size());
        }
        m_values.currentObject = object;
    }
    CountObject(KindOf(event.uiScanState));

    if (event.uProgressUpperBound != 0) {
        m_values.upperBound = event.uProgressUpperBound;
    }
    m_values.previousProgress = m_values.progress;
    m_values.progress = std::min(static_cast<std::uint16_t>(m_values.progress + increment), m_values.upperBound);
    m_values.scanState = event.uiScanState;
    m_values.returnCode = event.nRetCode;
}

/// Returns the file's increment: only the first file of each count step moves the progress.
std::uint16_t ManualScanProgress::CountFile(const ScanProgressEvent& event) {
    const bool beginsStep = m_values.countStep == 0 || m_values.countedFiles % m_values.countStep == 0;
    const bool isRescan = event.task->command == CMD_MANUAL_FLOW_RESCAN_FILE;
    if (event.countedFlag == 1 && (!isRescan || event.itemFlag == 1)) {
        ++m_values.countedFiles;
    }
    return beginsStep ? event.uProgressIncrement : 0;
}

void ManualScanProgress::CountObject(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::ObjectScanned:
            ++m_values.scannedCount;
            [[fallthrough]];
        case NoticeKind::CleanupItem:
        case NoticeKind::SpywareItem:
        case NoticeKind::CobraObject:
            ++m_values.objectCount;
            break;
    }
}

}  // namespace oxel
