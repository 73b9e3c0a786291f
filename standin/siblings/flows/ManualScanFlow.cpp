#include "standin/siblings/flows/ManualScanFlow.h"

#include <vector>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/module/ScanManagerCommands.h"

namespace oxel::standin {
namespace {

/// Names the user's scans, as their scan context and as their tracking id.
constexpr std::string_view MANUAL_SCAN_ID = "00000002-0002-0000-0000-000000000001";

}  // namespace

Status ManualScanFlow::CallFunc(CommandId command, void* in, void* /*out*/) {
    switch (command) {
        case CMD_MANUAL_FLOW_RESCAN_FILE:
        case CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE:
            return Rescan(*static_cast<TaskRecord*>(in));
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

ScanData ManualScanFlow::FileItem(const WCHAR* path) {
    ScanData item;
    item.type = ScanType::File;
    item.locator = path;
    // The module finds out for itself when it is a folder, except in a rescan, which is always of files.
    item.file = {.options = FileScanOption::Recurse, .locatorKind = LocatorKind::File};
    return item;
}

Status ManualScanFlow::Scan(ScanData& item, ManualScanMode mode) {
    TaskRecord task;
    task.group = TASK_GROUP_MANUAL_SCAN;
    SetFieldText(task.header.ContextId, MANUAL_SCAN_ID);
    SetFieldText(task.trackingId, MANUAL_SCAN_ID);
    return Start(task, {&item, 1}, mode);
}

void ManualScanFlow::Stop() {
    TrackingCommand command;
    SetFieldText(command.trackingId, MANUAL_SCAN_ID);
    // Its statuses only tell a stop that came early, or twice, from one that came in time.
    std::ignore =
        PluginInterfaceClass(&m_organizer, ID_INTERFACE_COMMAND_REGISTRY).CallFunc(CMD_SCAN_MANAGER_STOP, &command);
}

Status ManualScanFlow::Start(TaskRecord& task, std::span<ScanData> items, ManualScanMode mode) {
    ParamScanManagerStartScan start{
        .task = &task,
        .kind = RequestKind::Manual,
        .mode = mode,
        .ppScanData = items.data(),
        .itemCount = static_cast<std::int32_t>(items.size()),
        .priorityLevel = SCAN_PRIORITY_HIGH,
        .uiScanFlags = {ScanFlag::AllowLargeFiles, ScanFlag::NoHashOfCleanObjects},
    };
    // A process scan sends no resource reports by itself, and a file that it could not read would go unnoticed.
    start.uiScanFlags.Set(ScanFlag::ReportAllResources, !items.empty() && items.front().type == ScanType::Process);
    return PluginInterfaceClass(&m_organizer, ID_INTERFACE_SCAN_MANAGER).CallFunc(CMD_SCAN_MANAGER_START_SCAN, &start);
}

Status ManualScanFlow::Rescan(TaskRecord& task) {
    std::vector<ScanData> items;
    for (const WCHAR* path = nullptr;
         Succeeded(task.message.GetConstWstrAt(MSG_ID_SCAN_PATH, path, static_cast<std::uint32_t>(items.size())));) {
        items.push_back(FileItem(path));
    }
    return Start(task, items, ManualScanMode::Plain);
}

}  // namespace oxel::standin
