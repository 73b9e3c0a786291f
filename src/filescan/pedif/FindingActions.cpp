/*
 * Gets a decision on a PeDif finding from the action manager, and raises a second detection for
 * the program behind it. DoInfectorClean builds a task and a record for that program, puts the
 * record through QueryActionType and, if that succeeds, hands it to DoAction. Where the manager is
 * missing or gives no decision, the suggestion becomes SilentPass, so that an unanswered question
 * changes no file. GetProcessImagePath stands apart and turns a process ID into a path.
 */
#include "filescan/pedif/FindingActions.h"

#include <iterator>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/sysinfo/ProcessQueries.h"
#include "filescan/road/DoAction.h"
#include "platform/Log.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "scanmanager/ScanManager.h"
#include "utility/kitCommon/Format.h"
#include "utility/kitCommon/Guid.h"

namespace oxel {
namespace {

/// In doubt a file is one, and so is left alone.
bool IsSystemFile(const ParamStartScan& param, const WCHAR* path) {
    const ActionInfo info = QueryActionInfo(param.actionManager, path, ActionQueryKind::SystemFile);
    if (Failed(info.status)) {
        LOG_ERROR << "Failed to call _IsSystemFile, asStatus=" << info.status;
        return true;
    }
    return info.IsListed();
}

/// The infector is reported under a task of its own, whose command tells that it is no scan to be tracked.
TaskRecord InfectorTask(const TaskRecord& origin) {
    TaskRecord task;
    task.header = origin.header;
    task.command = NOTIFY_ID_ON_ACCESS_EVENT;
    task.group = TASK_GROUP_MANUAL_SCAN;
    task.priority = SCAN_PRIORITY_LOW;
    CreateGuidStringBuf(task.trackingId, std::size(task.trackingId));
    return task;
}

// The record borrows the text of `imagePath`, so that string must outlive it. The variant becomes
// part of the name: 3 gives HEU_PEDIF3.
void DescribeInfector(KoraScanParameter& infector, const KoraScanParameter& victim, const WString& imagePath,
                      std::uint32_t variant) {
    infector.tScanTime = _time64(nullptr);
    // The process that touched the victim is the infector itself, so its IDs are taken over from
    // the victim's record.
    infector.nSubjectProcessId = victim.nSubjectProcessId;
    infector.nSubjectThreadId = victim.nSubjectThreadId;

    WString name;
    Format(name, TEXT("HEU_PEDIF%d"), variant);
    infector.threat.type = ThreatType::Trojan;
    SetFieldText(infector.threat.wszName, name);

    infector.resource.nType = ResourceType::File;
    infector.resource.flags = ResourceFlag::SystemClean;
    infector.resource.pwszLocation = imagePath.c_str();
    RecordMessage(infector).PutWString(MSG_ID_RECORD_LOCATION, imagePath);
    SetKoraScanParameterStrings(infector);

    infector.result.callbackId = KoraCallbackId::Scan;
    infector.result.flags = ResultFlag::Infector;
    infector.raw_result.nType = EngineType::Kora;
    infector.raw_result.detection_info.nEngineType = EngineType::PeDif;
}

}  // namespace

// Two questions are asked in turn: what to do, and whether the path is on a list that overrides
// the answer. Once the first is answered, the status returned is that of the second, so a failure
// can come with a usable action. DoInfectorClean takes a failure of either as a reason not to act.
Status QueryActionType(const ParamStartScan& param, KoraScanParameter& detection, const PeDifResult& finding) {
    ActionResult& result = detection.result;
    if (!IsAcquired(param.actionManager)) {
        LOG_ERROR << "Query action manager failed!!!";
        result.nSuggestedAction = ActionCode::SilentPass;
        return OXEL_ERR_INTERFACE_MISSING;
    }

    Status status = SendActionRequest(*param.actionManager, detection);
    if (Failed(status)) {
        LOG_ERROR << "Query action type failed!!!";
        result.nSuggestedAction = ActionCode::SilentPass;
    } else {
        const ActionQueryKind list =
            finding.flags.Has(PeDifFlag::CheckExceptions) ? ActionQueryKind::Exception : ActionQueryKind::WhiteList;
        const ActionInfo info = QueryActionInfo(param.actionManager, detection.resource.pwszLocation, list);
        if (info.IsListed()) {
            LOG_TRACE << "Action type is silent pass.";
            result.nSuggestedAction = ActionCode::SilentPass;
        }
        status = info.status;
    }
    // Copied only after the list was consulted, so both fields show the override. If the manager
    // suggests Clean and the path is listed, both end as SilentPass.
    result.nAction = result.nSuggestedAction;
    result.SetPrevious(ActionCode::Pass, Status{});
    return status;
}

void DoInfectorClean(FileScan& scan, const WString& imagePath, const PeDifResult& finding) {
    LOG_TRACE << "==> _DoInfectorClean";
    TaskRecord task = InfectorTask(scan.param.Task());
    DetectionRecord infector;
    // The record only points at the task. Both are locals, with the task declared first, so it is
    // still there when the record is destroyed.
    infector.resource.request = &task;
    DescribeInfector(infector, scan.record, imagePath, finding.variant);

    if (Succeeded(QueryActionType(scan.param, infector, finding))) {
        ActionCode& action = infector.result.nSuggestedAction;
        // The system-file query is skipped when the file is passed anyway. The override changes
        // the suggestion alone; `nAction` keeps what QueryActionType put there.
        if (action != ActionCode::SilentPass && IsSystemFile(scan.param, imagePath.c_str())) {
            action = ActionCode::SilentPass;
        }
        // Reached with SilentPass too, as that is how a passed infector still gets reported.
        DoAction(scan.param, infector, nullptr, scan.data);
    }
    LOG_TRACE << "<== _DoInfectorClean";
}

std::optional<WString> GetProcessImagePath(std::uint32_t processId) {
    const PluginInterfaceClass systemInfo(g_pScanManager->Organizer(), ID_INTERFACE_KIT_SYSINFO);
    if (std::optional<WString> path = QueryProcessImagePath(systemInfo, processId)) {
        LOG_TRACE << "Get target process image path = " << *path << " via KitSysInfo";
        return path;
    }
    if (std::optional<WString> path = ReadProcessImagePath(processId)) {
        LOG_TRACE << "Get target process image path = " << *path << " via WINAPI";
        return path;
    }
    LOG_ERROR << "failed to get process image path, iRet=" << OXEL_ERR_NO_IMAGE_PATH;
    return std::nullopt;
}

}  // namespace oxel
