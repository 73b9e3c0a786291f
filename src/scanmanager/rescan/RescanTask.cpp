#include "scanmanager/rescan/RescanTask.h"

#include "platform/RequestHeaderMessage.h"
#include "platform/abi/services/ConfigKeys.h"

namespace oxel {
namespace {

constexpr MessageId MSG_ID_SAVED_TASK = 0x203E8;
constexpr MessageId MSG_ID_TASK_MESSAGE = 0;

TaskRecord MakeRescan(const ScanRequestHeader& header, CommandId command, std::string_view trackingId,
                      TaskTicks delay) {
    TaskRecord task{.header = header,
                    .command = command,
                    .group = TASK_GROUP_MANUAL_SCAN,
                    .priority = 1,
                    .dueTime = DueIn(delay),
                    .raisedByModule = true};
    SetFieldText(task.trackingId, trackingId);
    return task;
}

}  // namespace

WString RescanPath(WStringView path) {
    constexpr WStringView LONG_UNC_PREFIX = TEXT("\\\\?\\UNC");
    return path.starts_with(LONG_UNC_PREFIX) ? TEXT('\\') + WString(path.substr(LONG_UNC_PREFIX.size()))
                                             : WString(path);
}

TaskRecord MakeTaskManagerRescan(const TaskRecord& failed, std::chrono::milliseconds delay) {
    return MakeRescan(failed.header, CMD_MANUAL_FLOW_RESCAN_FILE, failed.TrackingId(), delay);
}

TaskRecord MakeOfflineRescan(const ScanRequestHeader& header) {
    constexpr std::chrono::minutes DELAY{3};
    return MakeRescan(header, CMD_MANUAL_FLOW_OFFLINE_RESCAN_FILE, OFFLINE_RESCAN_TRACKING_ID, DELAY);
}

void WriteRescanMessage(OXEL_DataHandleWrapper& message, const TaskRecord& failed, const PathSet& paths,
                        std::uint32_t countedFlag) {
    message.PutInt32(ID_DATA_SCAN_TRIGGER, ScanTrigger::CloudRescan);
    message.PutInt32(MSG_ID_SCAN_JOB_TYPE, static_cast<std::int32_t>(countedFlag));
    for (const WString& path : paths) {
        message.PutWString(MSG_ID_SCAN_PATH, path);
    }

    const OXEL_DataHandleWrapper& origin = failed.message;
    if (std::uint32_t processId = 0, threadId = 0; Succeeded(origin.GetUInt32At(MSG_ID_CALLER_PID, processId)) &&
                                                   Succeeded(origin.GetUInt32At(MSG_ID_CALLER_TID, threadId))) {
        message.PutUInt32(MSG_ID_CALLER_PID, processId);
        message.PutUInt32(MSG_ID_CALLER_TID, threadId);
    }
    if (origin.GetSizeOf(MSG_ID_REQUEST_ID) > 0) {
        message.PutString(MSG_ID_REQUEST_ID, origin.StringOrEmpty(MSG_ID_REQUEST_ID));
    }
    if (origin.GetSizeOf(MSG_ID_SCAN_OPTION_WORD) > 0) {
        message.PutUInt32(MSG_ID_SCAN_OPTION_WORD, 0);
    }
}

OXEL_DataHandleWrapper MakeSavedList() {
    return OXEL_DataHandleWrapper(MSG_ID_SAVED_TASK_LIST);
}

void AppendSavedTask(OXEL_DataHandleWrapper& list, const TaskRecord& task) {
    OXEL_DataHandleWrapper header(MSG_ID_REQUEST_HEADER);
    WriteRequestHeader(task.header, header);

    OXEL_DataHandleWrapper saved(MSG_ID_SAVED_TASK);
    saved.PutData(header);
    saved.PutData(task.message);
    list.PutData(saved);
}

std::uint32_t CountSavedTasks(const OXEL_DataHandleWrapper& list) {
    return list.GetSizeOf(MSG_ID_SAVED_TASK);
}

PendingScanRequest ReadSavedTask(const OXEL_DataHandleWrapper& list, std::uint32_t index) {
    const OXEL_DataHandleWrapper saved = list.DataOrNull(MSG_ID_SAVED_TASK, index);
    ScanRequestHeader header;
    ReadRequestHeader(saved.DataOrNull(MSG_ID_REQUEST_HEADER), header);

    PendingScanRequest request{.task = MakeOfflineRescan(header)};
    request.task.priority = 0;
    std::ignore = saved.GetDataAt(MSG_ID_TASK_MESSAGE, request.task.message);
    request.path = request.task.message.WStringOrEmpty(MSG_ID_SCAN_PATH);
    return request;
}

}  // namespace oxel
