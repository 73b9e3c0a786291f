#include "standin/siblings/flows/RealtimeFlow.h"

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "platform/abi/services/ScanFlows.h"

namespace oxel::standin {

Status RealtimeFlow::CallFunc(CommandId command, void* /*in*/, void* /*out*/) {
    switch (command) {
        case CMD_RTFLOW_SCAN_RESULT:
            return OXEL_SUCCESS;  // an early word of the verdict that the request brings back too
        case CMD_REALTIME_FLOW_ADD_DEFER_SCAN_TASK:
            return OXEL_DEFER_SCAN_NOT_ADDED;  // the host ends with its last request: there is no later
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

RealtimeFlow::Answer RealtimeFlow::Access(const WString& path) {
    const PluginInterfaceClass scanManager(&m_organizer, ID_INTERFACE_SCAN_MANAGER);
    if (scanManager.CallFunc(CMD_SCAN_MANAGER_CHECK_EXCLUSION, path.c_str()) == OXEL_SKIP_EXCLUDED) {
        return {.status = OXEL_SKIP_EXCLUDED};
    }
    ScanData item;
    item.type = ScanType::File;
    item.locator = path.c_str();
    item.file = {.locatorKind = LocatorKind::File};
    return Request(item);
}

Status RealtimeFlow::ScanMemory(DWORD processId, const WString& imagePath) {
    ScanData item;
    item.type = ScanType::Memory;
    item.locator = imagePath.c_str();
    item.process = {.processId = processId};
    return Request(item, RequestKind::RealtimeMemory).status;
}

// The module does not track real-time requests, so the stop goes straight to the engine.
void RealtimeFlow::Stop() {
    const KoraStopScanRequest request{.trackingId = REALTIME_TRACKING_ID.data()};
    std::uint64_t answer = 0;
    std::ignore = PluginInterfaceClass(&m_organizer, ID_INTERFACE_KORA_ENGINE)
                      .CallFunc(CMD_KORA_ENG_STOP_SCAN, &request, &answer);
}

RealtimeFlow::Answer RealtimeFlow::Request(ScanData& item, RequestKind kind) {
    RawEvent event{
        .type = RawEventType::File,
        .threadId = GetCurrentThreadId(),
        .processId = m_processId,
        .path = item.locator,
        .pathLength = static_cast<std::uint32_t>(ViewOrEmpty(item.locator).size()),
        .ulDesiredAccess = FILE_READ_DATA,
        .ulShareAccess = FILE_SHARE_READ,
        .accessType = AccessType::Open,
        .deviceType = DeviceType::LocalDisk,
        .fileAttributes = FILE_ATTRIBUTE_NORMAL,
    };
    TaskRecord task;
    SetFieldText(task.header.ContextId, REALTIME_TRACKING_ID);
    SetFieldText(task.trackingId, REALTIME_TRACKING_ID);
    task.event.pOxel_Raw_Event = &event;
    task.event.rawEventSize = sizeof event;

    ParamScanManagerStartScan start{.task = &task,
                                    .kind = kind,
                                    .ppScanData = &item,
                                    .itemCount = 1,
                                    .uiScanFlags = ScanFlag::NoHashOfCleanObjects};
    // A memory scan sends no resource report by itself, and memory that it could not read would go unnoticed.
    start.uiScanFlags.Set(ScanFlag::ReportAllResources, kind == RequestKind::RealtimeMemory);
    const Status status =
        PluginInterfaceClass(&m_organizer, ID_INTERFACE_SCAN_MANAGER).CallFunc(CMD_SCAN_MANAGER_START_SCAN, &start);
    return {status, item.status == OXEL_ACCESS_BLOCKED};
}

}  // namespace oxel::standin
