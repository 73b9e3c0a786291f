#include "scanmanager/rescan/DeferScan.h"

#include <algorithm>
#include <array>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/SdkNames.h"
#include "platform/abi/services/ScanFlows.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Path.h"

namespace oxel {
namespace {

/// Somebody else has the file, or an opportunistic lock on it.
constexpr std::array<DWORD, 6> PASSING_OPEN_ERRORS{
    ERROR_INVALID_FUNCTION,         ERROR_SHARING_VIOLATION, ERROR_OPLOCK_NOT_GRANTED,
    ERROR_OPLOCK_BREAK_IN_PROGRESS, ERROR_WAIT_FOR_OPLOCK,   ERROR_CANNOT_BREAK_OPLOCK,
};

void DescribeAccess(OXEL_DataHandleWrapper& message, const RawEvent& access, const WCHAR* file) {
    if (access.path != nullptr) {
        std::ignore = message.PutWString(ID_DATA_FILE_PATH, access.path);
    } else if (file != nullptr) {
        // The flow names files as their accesses do, without the long-path prefix that a manual scan gives them.
        WString path(file);
        message.PutWString(ID_DATA_FILE_PATH, WStringView(StripLongPathPrefix(path.data())));
    }
    message.PutWString(MSG_ID_DEFER_PROCESS_NAME, FieldText(access.processName));
    message.PutUInt32(MSG_ID_DEFER_ACCESS_TYPE, access.accessType);
    message.PutUInt32(MSG_ID_DEFER_DESIRED_ACCESS, access.ulDesiredAccess);
    message.PutUInt32(MSG_ID_DEFER_SHARE_ACCESS, access.ulShareAccess);
    message.PutUInt32(MSG_ID_SCAN_DRIVE_KIND, access.deviceType);
    message.PutUInt32(MSG_ID_CALLER_TID, access.threadId);
    message.PutUInt32(MSG_ID_CALLER_PID, access.processId);
    message.PutUInt32(MSG_ID_DEFER_EVENT_ID, access.eventId);
    message.PutUInt32(MSG_ID_DEFER_EVENT_FLAGS, access.flags.Bits());
}

void DescribeRequester(OXEL_DataHandleWrapper& message, const EventReport& report) {
    const auto putBlob = [&message](MessageId lengthId, MessageId blobId, const void* bytes, std::uint32_t length) {
        const std::uint32_t present = bytes ? length : 0;
        message.PutUInt32(lengthId, present);
        message.PutBinary(blobId, bytes, present);
    };
    putBlob(MSG_ID_DEFER_SID_LENGTH, MSG_ID_DEFER_SID, report.impersonationSid, report.impersonationSidLength);
    message.PutBinary(MSG_ID_DEFER_TIME, &report.time, sizeof report.time);

    if (report.accessType == AccessType::Close ||
        (report.accessType == AccessType::Create && report.fileOptionFlags.Has(FileOptionFlag::RemoteClient))) {
        putBlob(MSG_ID_DEFER_SHARE_NAME_LENGTH, MSG_ID_DEFER_SHARE_NAME, report.shareName, report.shareNameLength);
        putBlob(MSG_ID_DEFER_CLIENT_ADDRESS_LENGTH, MSG_ID_DEFER_CLIENT_ADDRESS, report.clientAddress,
                report.clientAddressLength);
    }
}

}  // namespace

Status AddDeferScanTask(PluginInterfaceOrganizer* organizer, DWORD openError, const TaskRecord& task,
                        const WCHAR* file) {
    if (!g_cSCMGSystemConfig.deferScanEnabled || std::ranges::count(PASSING_OPEN_ERRORS, openError) == 0) {
        return OXEL_SUCCESS;
    }
    const Status status = QueryDeferScanInfo(organizer, task, file);
    if (const RawEvent* access = task.event.pOxel_Raw_Event) {
        const WCHAR* path = access->path != nullptr ? access->path : file;
        if (Succeeded(status)) {
            LOG_TRACE << "Can't open " << path << ". dwError = " << openError << "Add a defer scan task for it";
        } else {
            LOG_WARNING << "Can't open " << path << ". dwError = " << openError
                        << "Failed adding defer scan task. ret =" << status;
        }
    }
    return status;
}

Status QueryDeferScanInfo(PluginInterfaceOrganizer* organizer, const TaskRecord& task, const WCHAR* file,
                          std::optional<RequestKind> originalKind) {
    if (!task.event.pOxel_Raw_Event) {
        return OXEL_INVALID_PARAM;
    }
    const PluginInterfaceClass flow(organizer, ID_INTERFACE_REALTIME_FLOW);
    if (!flow.IsAcquired()) {
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    TaskRecord deferred{.dueTime = g_cSCMGSystemConfig.deferScanSetting};
    SetFieldText(deferred.header.ContextId, REALTIME_TRACKING_ID);
    DescribeAccess(deferred.message, *task.event.pOxel_Raw_Event, file);
    if (task.event.report) {
        DescribeRequester(deferred.message, *task.event.report);
    }
    if (originalKind) {
        deferred.message.PutInt32(MSG_ID_ORIGINAL_SCAN_FLOW, *originalKind);
    }
    return flow.CallFunc(CMD_REALTIME_FLOW_ADD_DEFER_SCAN_TASK, &deferred);
}

}  // namespace oxel
