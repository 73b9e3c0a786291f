#include "filescan/restore/KrbRestore.h"

#include <cstdint>

#include "callbacks/CallbackGuard.h"
#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/record/RecordTexts.h"
#include "filescan/PlainPath.h"
#include "filescan/road/DoAction.h"
#include "platform/Log.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/engines/KrbEngine.h"

namespace oxel {

struct KrbRestoreUserData {
    KoraCallbackData& data;
    const WCHAR* path;  ///< Of the infected file.
    KoraContext context;
};

namespace {

constexpr std::int32_t MAX_VERSIONS_PER_SCAN = 3;

Status BackUp(const KrbRestoreUserData& restore) {
    const PluginInterfaceClass* engine = restore.data.m_pParamStartScan->engine;
    if (!IsAcquired(engine)) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    WString longPath = restore.path;
    if (!longPath.starts_with(TEXT("\\\\"))) {
        longPath.insert(0, LONG_PATH_PREFIX);
    }
    const KoraBackupFileRequest request{.context = restore.context, .path = longPath.c_str()};
    KoraBackupFileReply reply;
    const Status call = engine->CallFunc(CMD_KORA_ENG_BACKUP_FILE, &request, &reply);
    if (Failed(call) || Failed(reply.status)) {
        return Failed(call) ? call : reply.status;
    }

    DetectionRecord& record = *restore.data.m_pKoraScanParameter;
    record.raw_result.nType = EngineType::Kora;
    RecordMessage(record).PutWString(MSG_ID_RECORD_BACKUP_PATH, FieldText(reply.backupPath));
    GetUserSidByProcessThreadId(engine->Organizer(), record, nullptr);
    LOG_TRACE << "Successed to backup the infected file at: " << record.pwszBackupPath;
    return call;
}

/// Has the virus-scan engine keep a copy of the infected file, and names the copy in the detection.
Status DoInfectedFileBackup(const KrbRestoreUserData& restore) {
    LOG_TRACE << "==> DoInfectedFileBackup";
    LOG_TRACE << "The infected file path = " << restore.path;
    const Status status = BackUp(restore);
    if (Failed(status)) {
        LOG_ERROR << "Failed to backup the infected file: " << restore.path << ", iResult = " << status;
    }
    LOG_TRACE << "<== DoInfectedFileBackup iResult = " << status;
    return status;
}

enum class VersionState { Unknown, Infected, Clean };

/// The callbacks run against copies of the scan's data and record, so that its own verdict stays as it is.
VersionState ScanVersion(const KrbRestoreUserData& restore, const WCHAR* backupPath) {
    DetectionRecord record;
    CopyKoraScanParameter(record, *restore.data.m_pKoraScanParameter);
    record.flag.Clear(RecordFlag::Detected);
    KoraCallbackData copy = restore.data;
    copy.m_pKoraScanParameter = &record;
    copy.flags.Clear({CallbackFlag::RescanAfterClean, CallbackFlag::ActionDecided, CallbackFlag::RestorePossible});
    copy.flags.Set(CallbackFlag::RestoreBackupFile);

    LOG_TRACE << "call KORA to scan the backup file: " << backupPath;
    const KoraScanFileRequest request{.context = restore.context, .path = backupPath, .callbackData = &copy};
    KoraScanResult result;
    const Status call = SendScanRequest(*copy.m_pParamStartScan, request, result);
    restore.data.restoreStatus = call;

    if (Failed(call) || !IsScanSuccess(result.status) || copy.flags.Has(CallbackFlag::CloudRescanNeeded)) {
        return VersionState::Unknown;
    }
    // Only the record tells of a detected member that the engine was not asked to act on.
    const bool detected = copy.flags.Has(CallbackFlag::ActionDecided) || record.flag.Has(RecordFlag::Detected);
    return detected ? VersionState::Infected : VersionState::Clean;
}

KrbVerdict JudgeVersion(const KrbRestoreUserData& restore, const WCHAR* backupPath) {
    if (++restore.data.restoreCount > MAX_VERSIONS_PER_SCAN) {
        restore.data.restoreStatus = OXEL_KRB_NO_VALID_BACKUP;
        LOG_ERROR << "out of KRB restore count, give up with use KRB restore.";
        return KrbVerdict::Neither;
    }
    const VersionState state = ScanVersion(restore, backupPath);
    if (state == VersionState::Unknown) {
        LOG_WARNING << "KORA scan backup file failure, give up with use KRB restore.";
        return KrbVerdict::Neither;
    }
    if (state == VersionState::Infected) {
        LOG_WARNING << "This backup file isn't a good version, notify KRB to delete" << backupPath;
        return KrbVerdict::Delete;
    }
    if (restore.data.m_pKoraScanParameter->pwszBackupPath != nullptr || Failed(DoInfectedFileBackup(restore))) {
        LOG_ERROR << "Failed to backup before restoring. Skip KRB restore due to backup failure.";
        return KrbVerdict::Neither;
    }
    LOG_TRACE << "This backup file is a good version, notify KRB to use it for restore, " << backupPath;
    return KrbVerdict::Restore;
}

bool KrbRestoreCallBackFunc(std::uint64_t, const WCHAR* backupPath, KrbRestoreUserData* userData,
                            KrbVerdict* verdict) noexcept {
    LOG_TRACE << "==> KrbRestoreCallBackFunc";
    LOG_TRACE << "Krb backup file path = " << backupPath;
    bool offerNext = false;
    if (verdict != nullptr) {
        *verdict = GuardCallback("KrbRestoreCallBackFunc", KrbVerdict::Neither, [&] {
            const bool isComplete = backupPath != nullptr && userData != nullptr;
            return isComplete ? JudgeVersion(*userData, backupPath) : KrbVerdict::Neither;
        });
        offerNext = *verdict == KrbVerdict::Delete;
    }
    LOG_TRACE << "<== KrbRestoreCallBackFunc bContinueEnumBackups = " << offerNext;
    return offerNext;
}

void LogRestoreFailure(Status status, WStringView path) {
    if (status == OXEL_KRB_NO_VALID_BACKUP) {
        LOG_TRACE << "There is no valid backup file for the infected file: " << path;
    } else if (status == OXEL_KRB_FILE_NOT_SUPPORTED) {
        LOG_TRACE << "File not supported by KRB.  There is no backup file for the infected file: " << path;
    } else {
        LOG_ERROR << "Fail to call extEngineKrb.dll CallFunc(), ID: OXEL_KRB_RESTORE, Error code: " << status;
    }
}

void ReportRestore(FileScan& scan, bool needsRestart) {
    ActionResult& result = scan.record.result;
    if (needsRestart) {
        result.flags.Set(ResultFlag::RebootRequired);
        LOG_TRACE << "system reboot is required to finish the restore.";
    }
    result.SetOutcome(ActionCode::Clean, needsRestart ? OXEL_KRB_REBOOT_REQUIRED : OXEL_SUCCESS, ActionCode::LogOnly);
    scan.result.skyq.mode = SkyqRescanMode::None;  // A pending cloud rescan would hold the report back.
    DoAction(scan.param, scan.record, &scan.result, scan.data);
}

}  // namespace

bool DoKrbRestore(FileScan& scan) {
    const PluginInterfaceClass& restoreEngine = *scan.param.restoreEngine;
    const PlainPath path(scan.Path());
    KrbRestoreUserData userData{scan.data, path.CStr(), scan.request.context};
    const KrbRestoreRequest request{.request = scan.record.resource.request,
                                    .callback = &KrbRestoreCallBackFunc,
                                    .userData = &userData,
                                    .detectionName = scan.record.threat.wszName,
                                    .path = path.CStr(),
                                    .detectionType = scan.record.threat.type,
                                    .fileType = static_cast<std::int16_t>(scan.record.resource.fileType)};

    FlushKrbEvents(restoreEngine);
    std::uint32_t needsRestart = 0;
    scan.data.restoreStatus = restoreEngine.CallFunc(OXEL_KRB_RESTORE, &request, &needsRestart);
    if (Failed(scan.data.restoreStatus)) {
        LogRestoreFailure(scan.data.restoreStatus, path.View());
        scan.data.flags.Clear(CallbackFlag::RestorePossible);
        scan.data.flags.Set(CallbackFlag::RescanAfterClean);
        return false;
    }
    LOG_TRACE << "finish the restore: " << path.View();
    ReportRestore(scan, needsRestart != 0);
    return true;
}

void FlushKrbEvents(const PluginInterfaceClass& restoreEngine) {
    if (const Status status = restoreEngine.CallFunc(OXEL_KRB_FLUSH_EVENT, nullptr); Failed(status)) {
        LOG_ERROR << "OXEL_KRB_FLUSH_EVENT failed, iResult = " << status;
    }
}

}  // namespace oxel
