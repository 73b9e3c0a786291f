#include <io.h>
#include <windows.h>

#include <tuple>

#include "callbacks/action/EngineErrors.h"
#include "callbacks/process/FileCallbacks.h"
#include "callbacks/record/Enrichment.h"
#include "callbacks/record/FileIdentity.h"
#include "callbacks/record/RecordTexts.h"
#include "callbacks/report/ResourceReport.h"
#include "callbacks/report/ScanNotices.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

void LogFirstAction(const EngineCall& call) {
    LOG_TRACE << "FirstActionCallBackFunc(): Virus Name: " << call.VirusName();
    LOG_TRACE << "FirstActionCallBackFunc(): File path: " << call.Path();
    LOG_TRACE << "FirstActionCallBackFunc(): Kora action: " << call.action;
    LOG_TRACE << "FirstActionCallBackFunc(): Kora status: " << call.block.m_iStatus;
    LOG_TRACE << "FirstActionCallBackFunc(): LastOpenError: " << call.block.lastOpenError;
}

void AnnounceClean(const EngineCall& call) {
    PostFileCleanedEvent(call);
    // Even when nobody heard it: without this flag a pending cloud query keeps the clean from being reported.
    call.data.flags.Set(CallbackFlag::CleanedEventPosted);
    if (!call.Control().IsRealtime()) {
        return;
    }
    if (g_cSCMGSystemConfig.asyncScanActionEnabled) {
        LOG_WARNING << "[AsyncRealtime] Realtime asynchronous scan/action is enable. KORA clean success but we still "
                       "deny event.";
        return;
    }
    call.Param().item->status = OXEL_KORA_CLEANED;
    std::ignore = NotifyRealtimeScanFlow(call, OXEL_KORA_CLEANED);
}

void RecordSuccessfulAction(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    call.data.flags.Set(CallbackFlag::ActionDecided);

    if (!record.flag.Has(RecordFlag::AwaitsFirstAction)) {
        if (record.resource.flags.Has(ResourceFlag::Archive)) {
            FillDetectionRecord(call, record);
            MarkUndetected(record, ThreatType::HandledArchive);
        }
        return;
    }

    record.flag.Clear(RecordFlag::AwaitsFirstAction);
    ActionResult& result = record.result;
    if (call.action != KORA_ACTION_PASS) {
        result.callbackId = call.id;
        result.nActionResult = OXEL_SUCCESS;
    }
    if (call.action == KORA_ACTION_CLEAN) {
        call.data.flags.Set(CallbackFlag::RescanAfterClean);
    } else if (call.action == KORA_ACTION_DELETE) {
        result.RetireAction();
        result.SetOutcome(ActionCode::Delete, OXEL_SUCCESS, ActionCode::LogOnly);
    }
}

bool FileExists(const WCHAR* path) {
    constexpr int EXISTENCE_ONLY = 0;
    return _waccess_s(path, EXISTENCE_ONLY) == 0;
}

/// Each clean makes a backup. Only the first holds the file as it was found.
void KeepFirstBackup(const EngineCall& call) {
    const WString backup(FieldText(call.block.backupPath));
    DetectionRecord& record = call.Record();
    if (backup.empty()) {
        return;
    }
    if (record.pwszBackupPath != nullptr) {
        if (backup != record.pwszBackupPath) {
            DeleteFileW(backup.c_str());
        }
    } else if (FileExists(backup.c_str())) {
        SetDetectionSource(call, record);
        const ScopeExit dropUnstoredPath([&] {
            if (record.pwszBackupPath == backup.c_str()) {
                record.pwszBackupPath = nullptr;
            }
        });
        record.pwszBackupPath = backup.c_str();
        GetUserSidByProcessThreadId(call.organizer, record, &call.block);
    }
}

}  // namespace

std::int32_t FirstActionCallBackFunc(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    call.data.lastOpenError = call.block.lastOpenError;
    LogFirstAction(call);

    if (WantsResourceReports(call.data) && !IsNullDataHandle(record.message)) {
        DescribeScannedFile(call);
        std::ignore = CalcSha1(call.organizer, record);
        ReportScannedFile(call);
    }

    if (call.block.m_iStatus == KORA_OK) {
        if (call.action == KORA_ACTION_CLEAN) {
            AnnounceClean(call);
        }
        RecordSuccessfulAction(call);
    } else {
        FillDetectionRecord(call, record);
        const Status status = SelectFileAction(call);
        LOG_ERROR << "FirstActionCallBackFunc(): Unexpected action error!, result = " << status;
    }

    KeepFirstBackup(call);
    return call.block.m_iStatus;
}

}  // namespace oxel
