#include <mutex>
#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/action/ActionRequest.h"
#include "callbacks/action/ActionSelection.h"
#include "callbacks/action/ChosenAction.h"
#include "callbacks/action/EngineErrors.h"
#include "callbacks/archive/ArchiveLayerTable.h"
#include "callbacks/census/CensusFilter.h"
#include "callbacks/process/FileCallbacks.h"
#include "callbacks/record/Enrichment.h"
#include "callbacks/record/FileIdentity.h"
#include "callbacks/record/RecordTexts.h"
#include "callbacks/report/ResourceReport.h"
#include "callbacks/report/ScanNotices.h"
#include "platform/Log.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

constexpr std::string_view VIRUS_FOUND = "Virus found!";

/// The requester only wants to know what is in the file: the answer goes into its request's message.
std::int32_t AnswerWithoutAction(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    std::ignore = RequestAction(call.data, record, ALL_ACTION_OPTIONS, ActionParameter::None);
    const DetectionProperties properties = GetMoltLevel(call, call.VirusName());
    FillDetectionRecord(call, record);
    std::ignore = RequestAction(call.data, record, {}, ActionParameter::None);

    // The workers of a multi-thread scan share their request.
    static std::mutex answerMutex;
    const std::scoped_lock lock(answerMutex);
    OXEL_DataHandleWrapper& answer = call.Task().message;
    answer.PutWString(ID_DATA_THREAT_NAME, properties.detectionName);
    answer.PutWString(MSG_ID_THREAT_TYPE_NAME, properties.typeName);
    answer.PutWString(MSG_ID_MINOR_TYPES, properties.JoinedMinorTypes());
    answer.PutInt32(MSG_ID_SUGGESTED_ACTION, record.result.nSuggestedAction);

    call.action = KORA_ACTION_PASS;
    return KORA_ERR_ABORT;
}

/// The restore engine decides what becomes of its own backups. It only needs to know whether this one is infected.
std::int32_t PassRestoreBackup(const EngineCall& call) {
    LOG_TRACE << "This is a backup file by KRB engine create.";
    if (call.block.m_iStatus > 0) {
        LogDetection(VIRUS_FOUND, call.Path(), call.VirusName(), call.Record());
        if (!QueryModuleFlag(call.data, call.Path(), ActionQueryKind::Exception)) {
            LOG_WARNING << "This backup file was infected, let be delete or not by the KRB restore callback function";
            call.data.flags.Set(CallbackFlag::ActionDecided);
        }
    }
    call.action = KORA_ACTION_PASS;
    LOG_TRACE << "pass this backup file, and will not do any action";
    return KORA_OK;
}

void ReportUndetectedFile(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    const bool isClean = call.block.m_iStatus == KORA_OK;
    if (!isClean || !call.Control().uiScanFlags.Has(ScanFlag::NoHashOfCleanObjects)) {
        std::ignore = CalcSha1(call.organizer, record);
    }
    if (isClean && call.data.layerTable != nullptr && call.data.layerTable->passwordProtected) {
        record.resource.engineStatus = KORA_ERR_PASSWORD;
        LOG_TRACE << "Change the scan result because of the embedded password-protected objects";
    }
    ReportScannedFile(call);
}

std::int32_t HandleUndetectedFile(const EngineCall& call) {
    if (WantsResourceReports(call.data)) {
        ReportUndetectedFile(call);
    }
    if (call.block.m_iStatus == KORA_OK) {
        if (call.Control().IsRealtime()) {
            std::ignore = SendCleanFileReport(call);
        }
        return KORA_OK;
    }

    FillDetectionRecord(call, call.Record());
    if (const Status status = SelectFileAction(call); status != OXEL_KORA_NOT_SUPPORTED) {
        LOG_ERROR << "ScanCallBackFunc(): Unexpected scan error!, result = " << status;
    }
    return call.block.m_iStatus;
}

void MarkDetection(const EngineCall& call) {
    Flags<RecordFlag>& flags = call.Record().flag;
    flags.Set({RecordFlag::Detected, RecordFlag::AwaitsFirstAction});
    if (flags.Has(RecordFlag::AggressiveScanAllowed) && call.block.foundByAggressiveScan != 0) {
        const bool isAggressiveTask = call.Task().TrackingId() == AGGRESSIVE_SCAN_TRACKING_ID;
        flags.Set({RecordFlag::FoundByAggressiveScan,
                   isAggressiveTask ? RecordFlag::AggressiveTask : RecordFlag::AggressiveOrdinary});
        LOG_TRACE << "ScanCallBackFunc(): Aggressive scan flag: " << flags;
    }
}

void DecideAction(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    const std::optional<Selection> selection = SelectActionFromList(call, record);
    if (selection && selection->IsUserDefined()) {
        ApplyUserDefinedSelection(call, *selection);
    } else {
        FillDetectionRecord(call, record);
        ApplyAggressiveGenericAction(call);
    }

    if (g_cSCMGSystemConfig.detectionLogEnrichmentLevel != 0U) {
        std::ignore = SetFileSigner(call.organizer, record);
    }
    LogDetection(VIRUS_FOUND, call.Path(), record.threat.wszName, record);
    std::ignore = SetProcessChainInfo(call.organizer, record);
}

void TellRequester(const EngineCall& call) {
    Flags<CallbackFlag>& flags = call.data.flags;
    switch (call.Control().kind) {
        case RequestKind::Realtime:
            std::ignore = NotifyRealtimeScanFlow(call, SetAccessVerdict(call, call.Record()));
            break;
        case RequestKind::Manual:
            if (flags.Has(CallbackFlag::GenericCleanRescan) || !CountsDetections(call.Task())) {
                break;
            }
            if (flags.Has(CallbackFlag::AlreadyCounted)) {
                flags.Clear(CallbackFlag::AlreadyCounted);
            } else {
                CountDetection(call.Control());
            }
            break;
        case RequestKind::RealtimeMemory:
            LOG_TRACE << "Detected by Ravage";
            break;
        default:
            break;
    }
}

/// The engine does nothing but clean. Every other action is taken after the scan.
KoraAction ChooseEngineAction(const EngineCall& call) {
    Flags<CallbackFlag>& flags = call.data.flags;
    if (call.Record().result.nSuggestedAction != ActionCode::Clean) {
        flags.Clear(CallbackFlag::RestorePossible);
    } else if (flags.Has(CallbackFlag::RestorePossible)) {
        LOG_TRACE << "ScanCallBackFunc(): set the action as KORA_ACTION_PASS, use KRB clean flow to restore this "
                     "infected file";
    } else {
        return KORA_ACTION_CLEAN;
    }
    flags.Set(CallbackFlag::ActionDecided);
    return KORA_ACTION_PASS;
}

}  // namespace

std::int32_t ScanCallBackFunc(const EngineCall& call) {
    if (call.block.m_iStatus > 0) {
        FilterDetectionByCensusThresholdProp(call.organizer, call.id, call.block);
        SetLevels(call, call.Record());
    }
    const bool isDetection = call.block.m_iStatus > 0;

    if (isDetection && call.Control().uiScanFlags.Has(ScanFlag::AssignNoAction)) {
        return AnswerWithoutAction(call);
    }
    if (call.data.flags.Has(CallbackFlag::RestoreBackupFile)) {
        return PassRestoreBackup(call);
    }

    DescribeScannedFile(call);
    if (call.block.m_iStatus != KORA_OK) {
        MoveRecordTo(call.Record(), call.Path());
    }
    if (!isDetection) {
        return HandleUndetectedFile(call);
    }

    MarkDetection(call);
    DecideAction(call);
    TellRequester(call);
    call.action = ChooseEngineAction(call);
    LOG_TRACE << "ScanCallBackFunc(): Kora action: " << call.action;
    return KORA_OK;
}

}  // namespace oxel
