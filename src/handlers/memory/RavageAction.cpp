#include "handlers/memory/RavageAction.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "callbacks/action/ActionManagerCalls.h"
#include "platform/Log.h"
#include "utility/kitCommon/Guid.h"
#include "utility/kitCommon/system/ProcessPrivilege.h"

namespace oxel {
namespace {

// The action manager's answers about a list. It may give others.
constexpr std::uint8_t NOT_LISTED = 0;
constexpr std::uint8_t LISTED = 1;

std::uint8_t AskList(const ParamStartScan& param, const WCHAR* imagePath, ActionQueryKind list,
                     std::string_view operation) {
    const ActionInfo info = QueryActionInfo(param.actionManager, imagePath, list);
    if (Failed(info.status)) {
        LOG_ERROR << "failed to call " << operation << ", asStatus=" << info.status;
        return LISTED;  // Ending a process that the system needs would be worse than sparing a threat.
    }
    return info.answer;
}

std::uint8_t _IsWhiteList(const ParamStartScan& param, const WCHAR* imagePath) {
    return AskList(param, imagePath, ActionQueryKind::WhiteList, "_IsWhiteList");
}

std::uint8_t _IsSystemFile(const ParamStartScan& param, const WCHAR* imagePath) {
    return AskList(param, imagePath, ActionQueryKind::SystemFile, "_IsSystemFile");
}

bool EndsProcess(ActionCode action) {
    return ChangesFile(action) || action == ActionCode::DenyAccess;
}

/// The handle of the process, which is now ending; none when it runs on.
ScopedHandle TerminateProcessById(DWORD processId) {
    constexpr DWORD ACCESS = PROCESS_TERMINATE | PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION | SYNCHRONIZE;
    ScopedHandle process(OpenProcess(ACCESS, FALSE, processId));
    if (!process || !DisableProtection(process.Get())) {
        return {};
    }
    if (!TerminateProcess(process.Get(), 0)) {
        const DWORD error = GetLastError();
        LOG_WARNING << "WinAPI TerminateProcess: error=" << error;
        return {};
    }
    return process;
}

void AwaitEnd(const ScopedHandle& process) {
    if (WaitForSingleObject(process.Get(), PROCESS_END_TIMEOUT_MS) == WAIT_OBJECT_0) {
        LOG_TRACE << "ravage manual scan: TerminateProcess SUCCESS";
    } else {
        LOG_ERROR << "ravage manual scan: TerminateProcess failed";
    }
}

Status TerminateAndAct(const ParamStartScan& param, RunningProcess process, KoraScanParameter& record,
                       ActionTakers& takers) {
    ScopedHandle ending;
    if (EndsProcess(record.result.nSuggestedAction)) {
        LOG_WARNING << "Ravage terminates pid ==> " << process.id << " " << process.imagePath;
        ending = TerminateProcessById(process.id);
    } else {
        LOG_TRACE << "No termination.(according to action type)";
    }

    if (ending && param.control->IsManual()) {
        AwaitEnd(ending);
    } else if (ending) {
        const KoraActionRequest action{.request = record.resource.request, .records = &record};
        if (Succeeded(takers.BeginActionTaker(std::move(ending), action))) {
            return OXEL_SUCCESS;
        }
    }

    const Status status = SendDoAction(*param.actionManager, record);
    if (Failed(status)) {
        LOG_ERROR << "Fail to call hubActionManager CallFunc(), ID: NOTIFY_ID_DO_ACTION, Error code: " << status;
    }
    return status;
}

}  // namespace

Status RavageTakeAction(const ParamStartScan& param, RunningProcess process, KoraScanParameter& record,
                        ActionTakers& takers) {
    record.nSubjectProcessId = process.id;
    if (TaskRecord& task = *record.resource.request; task.TrackingId().empty()) {
        CreateGuidStringBuf(task.trackingId, std::size(task.trackingId));
    }

    if (!IsAcquired(param.actionManager)) {
        LOG_WARNING << "No action is taken. err = " << OXEL_ERR_INTERFACE_MISSING;
        return OXEL_ERR_INTERFACE_MISSING;
    }
    if (_IsWhiteList(param, process.imagePath) != NOT_LISTED) {
        LOG_TRACE << "No termination & action. Ravage target is in white list";
        return OXEL_SUCCESS;
    }
    switch (_IsSystemFile(param, process.imagePath)) {
        case NOT_LISTED:
            return TerminateAndAct(param, process, record, takers);
        case LISTED:
            LOG_TRACE << "No termination & action. Ravage target is in system file list";
            return OXEL_SUCCESS;
        default:
            return OXEL_ERR_FAIL;
    }
}

}  // namespace oxel
