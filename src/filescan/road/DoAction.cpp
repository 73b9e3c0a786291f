#include "filescan/road/DoAction.h"

#include <atomic>
#include <iterator>

#include "callbacks/action/ActionManagerCalls.h"
#include "filescan/road/BehaviourMonitorReport.h"
#include "filescan/road/FileScan.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "utility/kitCommon/Guid.h"

namespace oxel {
namespace {

bool PassesCloudGate(const KoraScanParameter& record, KoraScanResult& result, const KoraCallbackData& data) {
    if (!IsRescanPending(result)) {
        return true;
    }
    if (!ChangesFile(record.result.nSuggestedAction)) {
        LOG_TRACE << "Skip Action!!! iSkyqQueryResult = " << result.skyq.mode
                  << " and nSuggestedAction = " << record.result.nSuggestedAction;
        return false;
    }
    if (!data.flags.Has(CallbackFlag::CloudRescanNeeded)) {
        LOG_WARNING << "No KORA_CTRL_SKYQ_RESCAN flag(bskyQQueryFailed not true) but pOxelPara->iSkyqQueryResult is "
                    << result.skyq.mode;
        result.skyq.mode = SkyqRescanMode::None;
    }
    return true;
}

/// The action manager deletes the backup of a detection that it only logs.
void ProtectEarlierBackup(KoraScanParameter& record, const KoraCallbackData& data) {
    const ActionCode action = record.result.nSuggestedAction;
    if (data.flags.Has(CallbackFlag::BackupMade) && (action == ActionCode::LogOnly || action == ActionCode::Pass)) {
        record.pwszBackupPath = nullptr;
        LOG_TRACE << "Previous actions have backup. Set the backup path of this log/pass action to NULL to prevent "
                     "deleting the backup file.";
    }
}

void NoteActionTaken(ScanData& item, const KoraScanParameter& record, KoraCallbackData& data) {
    const ActionCode taken = record.result.nAction;
    if (record.pwszBackupPath != nullptr) {
        if (ChangesFile(taken) || taken == ActionCode::Deduplicate) {
            data.flags.Set(CallbackFlag::BackupMade);
        }
    } else if (taken == ActionCode::Deduplicate) {
        // The workers of a multi-thread scan share the item.
        Status deduplicated = OXEL_DETECTION_DEDUPLICATED;
        std::atomic_ref(item.status).compare_exchange_strong(deduplicated, OXEL_ACCESS_BLOCKED);
    }
}

}  // namespace

void DoAction(ParamStartScan& param, KoraScanParameter& record, KoraScanResult* result, KoraCallbackData& data) {
    SetKoraScanParameterStrings(record);
    if (result != nullptr && !PassesCloudGate(record, *result, data)) {
        return;
    }
    if (TaskRecord* task = record.resource.request; task != nullptr && task->TrackingId().empty()) {
        CreateGuidStringBuf(task->trackingId, std::size(task->trackingId));
    }
    ProtectEarlierBackup(record, data);
    ReportToBehaviourMonitor(g_pScanManager->Organizer(), *param.control, record);
    if (IsAcquired(param.actionManager)) {
        if (const Status status = SendDoAction(*param.actionManager, record); Failed(status)) {
            LOG_ERROR << "Fail to call hubActionManager CallFunc(), ID: NOTIFY_ID_DO_ACTION, Error code: " << status;
        }
    }
    NoteActionTaken(*param.item, record, data);
}

PassAction ActionAfterPass(const KoraScanParameter& record, Flags<CallbackFlag> flags, bool decided, bool isLastPass) {
    const bool isArchive =
        record.threat.type == ThreatType::InfectedArchive || record.threat.type == ThreatType::HandledArchive;
    if (!flags.Has(CallbackFlag::RescanAfterClean)) {
        return decided || isArchive ? PassAction::Take : PassAction::None;
    }
    if (decided && isLastPass) {
        return PassAction::GiveUpCleaning;
    }
    return decided && !isArchive ? PassAction::Take : PassAction::None;
}

void GiveUpCleaning(ActionResult& result) {
    result.nPreviousAction = ActionCode::Scan;
    result.nPreviousActionResult = OXEL_ERR_NOT_CLEANED_IN_PLACE;
    result.nAction = ActionCode::Delete;
    result.nActionResult = OXEL_ERR_FAIL;
    result.nSuggestedAction = ActionCode::Delete;
}

}  // namespace oxel
