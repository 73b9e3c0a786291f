#include "support/ScanTask.h"

#include <cstdint>

namespace oxel::test {

ScanTask ScanTask::Realtime(ScanType type, WStringView locator) {
    ScanTask scan;
    scan.request.kind = RequestKind::Realtime;
    SetFieldText(scan.task.header.ContextId, REALTIME_TRACKING_ID);
    SetFieldText(scan.task.trackingId, REALTIME_TRACKING_ID);

    const WCHAR* path = scan.Add(type, locator).locator;
    scan.hasAccess = true;
    scan.access = {.type = RawEventType::File,
                   .threadId = REQUESTER_THREAD_ID,
                   .processId = REQUESTER_PROCESS_ID,
                   .path = path,
                   .pathLength = static_cast<std::uint32_t>(locator.size()),
                   .accessType = AccessType::Open,
                   .deviceType = DeviceType::LocalDisk};
    scan.report = {.eventClass = EventClass::FileAccess, .path = path, .accessType = AccessType::Open};
    return scan;
}

ScanTask ScanTask::Manual(std::string_view trackingId) {
    ScanTask scan;
    scan.request.kind = RequestKind::Manual;
    scan.request.priorityLevel = SCAN_PRIORITY_HIGH;
    SetFieldText(scan.task.header.ContextId, MANUAL_CONTEXT_ID);
    SetFieldText(scan.task.trackingId, trackingId);
    return scan;
}

ScanTask ScanTask::Manual(ScanType type, std::string_view trackingId) {
    ScanTask scan = Manual(trackingId);
    scan.Add(type);
    return scan;
}

ScanTask ScanTask::ManualPath(WStringView path, std::string_view trackingId) {
    ScanTask scan = Manual(trackingId);
    scan.AddPath(path);
    return scan;
}

ScanTask ScanTask::Rescan(const TaskRecord& rescan) {
    ScanTask scan = Manual();
    scan.task = rescan;
    for (std::uint32_t index = 0; index < rescan.message.GetSizeOf(MSG_ID_SCAN_PATH); ++index) {
        FileTarget& file = scan.Add(ScanType::File, rescan.message.WStringOrEmpty(MSG_ID_SCAN_PATH, index)).file;
        file.locatorKind = LocatorKind::File;
        file.itemFlag = rescan.message.Int32Or(MSG_ID_SCAN_JOB_TYPE);
    }
    return scan;
}

ScanData& ScanTask::Add(ScanType type, WStringView locator) {
    ScanData& item = m_items.emplace_back();
    item.type = type;
    item.locator = locator.empty() ? nullptr : m_locators.emplace_back(locator).c_str();
    return item;
}

ScanData& ScanTask::AddPath(WStringView path) {
    ScanData& item = Add(ScanType::File, path);
    item.file.options = FileScanOption::Recurse;
    return item;
}

ParamScanManagerStartScan& ScanTask::Bind() {
    if (hasAccess) {
        task.event.pOxel_Raw_Event = &access;
        task.event.rawEventSize = sizeof access;
        task.event.report = &report;
    }
    request.task = &task;
    request.ppScanData = m_items.data();
    request.itemCount = static_cast<std::int32_t>(m_items.size());
    return request;
}

}  // namespace oxel::test
