/*
 * Runs an archive member through the engine's scan, first action and second action callbacks. The
 * scan callback sorts the status into clean, error or detection. For a detection it fills a
 * temporary record for the member, decides an action on it and translates that into what the
 * engine can do. What later callbacks need is remembered in the member part of the archive's
 * record, which is emptied once the member's result has been reported. If the member may not be
 * touched, it is reported at once and the action moves to the archive.
 */
#include "callbacks/archive/MemberCallbacks.h"

#include <tuple>
#include <utility>

#include "callbacks/action/ActionRequest.h"
#include "callbacks/action/ActionSelection.h"
#include "callbacks/action/ContextSettings.h"
#include "callbacks/action/DetectionNames.h"
#include "callbacks/action/EngineErrors.h"
#include "callbacks/archive/MemberResults.h"
#include "callbacks/census/CensusFilter.h"
#include "callbacks/record/Enrichment.h"
#include "callbacks/record/FileIdentity.h"
#include "callbacks/record/RecordTexts.h"
#include "callbacks/report/ResourceReport.h"
#include "callbacks/report/ScanNotices.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/services/ConfigKeys.h"

namespace oxel {
namespace {

void MarkArchive(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    record.resource.flags.Set(ResourceFlag::Archive);
    record.resource.request = &call.Task();
    SetDetectionSource(call, record);
}

std::int32_t HandleMemberError(const EngineCall& call) {
    GetResourceReport(call);
    MarkArchive(call);

    const auto [status, answer] = SelectCompressedFileAction(call);
    // These two outcomes are expected in normal use and get a milder log line. The answer to the
    // engine was settled by SelectCompressedFileAction in each case.
    if (status == OXEL_SKYQ_QUERY_ERROR) {
        LOG_WARNING << "CompressedFileScanCallBackFunc(): failed to query SKYQ, file=" << call.Path();
    } else if (status == OXEL_KORA_PASSWORD_PROTECTED) {
        LOG_TRACE << "CompressedFileScanCallBackFunc(): skip password protected compressed file.";
    } else {
        LOG_ERROR << "CompressedFileScanCallBackFunc(): Unexpected action error!, result = " << status
                  << ", file=" << call.Path();
    }
    return answer;
}

void MarkArchiveInfected(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    call.data.flags.Clear(CallbackFlag::RestorePossible);
    MoveRecordTo(record, call.MasterFile());
    record.flag.Set(RecordFlag::Detected);
    SetLevels(call, record);
    MarkArchive(call);

    GetFileTime(call, record, call.MasterFile());
    SetCorrelationId(call.data, record);
    HashScannedFile(call.organizer, *call.Param().item, record);
}

void DescribeDetectedMember(const EngineCall& call, KoraScanParameter& member) {
    const DetectionRecord& record = call.Record();
    FillMemberRecord(call, member);
    // The levels are those of the archive's record, so MarkArchiveInfected, which calls SetLevels,
    // has to run first. The file type below is what NoteMemberType stored when the member was
    // extracted.
    member.detectionLevel = record.detectionLevel;
    member.preventionLevel = record.preventionLevel;
    member.resource.fileType = record.member.fileType;
    member.resource.fileSubtype = record.member.fileSubtype;
    member.resource.engineStatus = record.member.fileTypeStatus;
}

void DecideMemberAction(const EngineCall& call, KoraScanParameter& member) {
    const std::optional<Selection> selection = SelectActionFromList(call, member);
    // A user-defined entry settles name, action and permission by itself, and the early return
    // keeps the pattern's properties from replacing them.
    if (selection && selection->IsUserDefined()) {
        GetVirusTypeName(member, selection->detectionName, selection->TypeName());
        member.result.SetPending(selection->action);
        // A setting that cannot be read counts as no permission, which leads to LeaveMemberAlone.
        member.flag.Set(RecordFlag::MemberActionAllowed,
                        QueryConfigBool(call, OXEL_CFG_SCAN_FLAG_10F1000F).value_or(false));
        // Kept in the archive's record because the temporary member record is gone when the action
        // callbacks report the result.
        call.Record().member.defListSha1 = selection->defListSha1;
        return;
    }

    const DetectionProperties properties = GetMoltLevel(call, call.VirusName());
    SetMinorTypeList(member, properties);
    GetVirusTypeName(member, properties.detectionName, properties.typeName);
    // The options depend on the threat's name, so the calls above that fill in the member's names
    // must come first.
    const Flags<ActionOption> options = HasFileInfectorPrefix(FieldText(member.threat.wszName));
    std::ignore = RequestAction(call.data, member, options, ActionParameter::Chosen);
}

void EnrichArchive(const EngineCall& call, KoraScanParameter& member) {
    DetectionRecord& record = call.Record();
    std::ignore = SetProcessChainInfo(call.organizer, record);
    std::ignore = SetFileSigner(call.organizer, record);
    record.resource.fileType = call.block.fileType;
    record.resource.fileSubtype = call.block.fileSubtype;
    // Two conditions must meet: the archive's record allows the aggressive scan, and the engine
    // says that this scan made the find. The mark goes on the member, not on the archive.
    if (record.flag.Has(RecordFlag::AggressiveScanAllowed) && call.block.foundByAggressiveScan != 0) {
        member.flag.Set(RecordFlag::FoundByAggressiveScan);
    }
}

void TellRequester(const EngineCall& call, KoraScanParameter& member) {
    if (call.Control().IsManual() && CountsDetections(call.Task())) {
        CountDetection(call.Control());
    }
    // What follows concerns a file access that waits for a verdict, which only a real-time scan
    // has.
    if (!call.Control().IsRealtime()) {
        return;
    }

    std::ignore = SetAccessVerdict(call, member);
    DetectionRecord& record = call.Record();
    // Both records get the details, the archive's and the member's own. They must be set before
    // the log line below, which reads remoteAccess and eventId from the archive's record.
    if (const RawEvent* access = call.Access()) {
        SetAccessDetails(*access, record);
        SetAccessDetails(*access, member);
    }
    LOG_WARNING << "Compressed file path: " << record.resource.pwszLocation << "; type: " << record.resource.fileType
                << "; subtype: " << record.resource.fileSubtype << "; filesz: " << record.resource.fileSize
                << "; remote access: " << record.remoteAccess << "; eventID: " << record.eventId;
}

/// The engine can clean or delete a member, and nothing else.
KoraAction ChooseEngineAction(const EngineCall& call, ActionCode suggestion) {
    DetectionRecord& record = call.Record();
    switch (suggestion) {
        case ActionCode::Quarantine:
            // The engine has no quarantine for a member. The flag notes the wish on the archive's
            // record, and the engine is told to delete the member, as it is for DenyAccess and
            // Rename.
            record.result.flags.Set(ResultFlag::QuarantineArchive);
            break;
        case ActionCode::Clean:
        case ActionCode::Delete:
        case ActionCode::DenyAccess:
        case ActionCode::Rename:
            break;
        case ActionCode::Deduplicate:
            record.result.SetPending(ActionCode::Deduplicate);
            return KORA_ACTION_PASS;
        default:
            return KORA_ACTION_PASS;
    }

    // A member that is still detected on a later pass has outlived its clean.
    if (call.data.passCount > 1) {
        // RememberMember has just emptied this status, so it must run before this function. The
        // report later gives it as the result of the previous action.
        record.member.status = OXEL_ERR_NOT_CLEANED_IN_PLACE;
        return KORA_ACTION_DELETE;
    }
    // On the first pass, Clean on a cleanable member gives KORA_ACTION_CLEAN, and Clean on any
    // other member gives KORA_ACTION_DELETE.
    return suggestion == ActionCode::Clean && call.IsCleanable() ? KORA_ACTION_CLEAN : KORA_ACTION_DELETE;
}

/// The engine may not alter the archive. The member is reported, and an action that it calls for falls on the archive.
std::int32_t LeaveMemberAlone(const EngineCall& call, KoraScanParameter& member) {
    DetectionRecord& record = call.Record();
    call.data.flags.Clear(CallbackFlag::RescanAfterClean);
    call.data.flags.Set(CallbackFlag::ActionDecided);

    // Read now, because the suggestion is overwritten a few lines below.
    const bool isDuplicate = member.result.nSuggestedAction == ActionCode::Deduplicate;
    member.result.SetPrevious(ActionCode::Scan, OXEL_KORA_MEMBER_NOT_CLEANABLE);
    member.result.nActionResult = OXEL_SUCCESS;
    member.result.nSuggestedAction = isDuplicate ? ActionCode::Deduplicate : ActionCode::LogOnly;
    // Must precede the report, which empties record.member.
    member.szDefListSha1 = record.member.defListSha1;
    ReportDetectionResult(call, member);

    // Passing FirstAction rather than Scan makes the record an infected archive instead of an
    // unscannable one. It also retires the record's action, so the new result has to be set after
    // it.
    FillUnscannedRecord(call, KoraCallbackId::FirstAction);
    record.backupFlags.Set(BackupFlag::MemberLeftAlone);

    // Tests the chosen action and resets it to pass in one step, so the engine leaves the member
    // as it is. A Clean that became KORA_ACTION_CLEAN thus ends as a pending Delete of the whole
    // archive, and KORA_ERR_BREAK is the answer.
    if (std::exchange(call.action, KORA_ACTION_PASS) != KORA_ACTION_PASS) {
        record.result.SetPending(ActionCode::Delete);
        return KORA_ERR_BREAK;
    }
    if (isDuplicate) {
        record.result.SetPending(ActionCode::Deduplicate);
    } else if (record.result.nAction != ActionCode::Deduplicate) {
        record.result.SetOutcome(ActionCode::Pass, Status{}, ActionCode::Pass);
    }
    return KORA_OK;
}

std::int32_t HandleMemberDetection(const EngineCall& call) {
    // The order of these steps matters. The archive's record comes first, as the member's
    // description copies from it; the action must be decided before RememberMember stores it; and
    // EnrichArchive sets the type that TellRequester logs.
    MarkArchiveInfected(call);

    ScopedScanParameter member;
    DescribeDetectedMember(call, member);
    DecideMemberAction(call, member);
    LogDetection("Compressed Virus found!", call.Path(), member.threat.wszName, member);
    EnrichArchive(call, member);
    RememberMember(call, member);
    TellRequester(call, member);

    call.action = ChooseEngineAction(call, member.result.nSuggestedAction);
    // Without permission, LeaveMemberAlone undoes the engine action chosen just above and may
    // answer with a break.
    const std::int32_t answer =
        member.flag.Has(RecordFlag::MemberActionAllowed) ? KORA_OK : LeaveMemberAlone(call, member);
    LOG_TRACE << "CompressedFileScanCallBackFunc(): Kora action: " << call.action;
    return answer;
}

void LogMemberAction(std::string_view callback, const EngineCall& call) {
    const ActionResult& result = call.Record().result;
    LOG_TRACE << callback << "(): Layer: " << call.block.layer << ", Virus Name: " << call.VirusName()
              << ", Master file: " << call.MasterFile() << ", File path: " << call.Path()
              << ", Kora action: " << call.action << ", Kora status: " << call.block.m_iStatus
              << ", nAction: " << result.nAction << ", nActionResult: " << result.nActionResult;
}

}  // namespace

std::int32_t CompressedFileScanCallBackFunc(const EngineCall& call) {
    if (call.Control().uiScanFlags.Has(ScanFlag::AssignNoAction)) {
        LOG_TRACE << "CompressedFileScanCallBackFunc(): OXEL_SCAN_FLAG_ASSIGN_NO_ACTION " << call.Path();
        return KORA_ERR_ABORT;
    }
    if (call.block.m_iStatus > 0) {
        // A member has no census of its own: the pattern's wish alone decides whether its detection stands.
        FilterDetectionByCensusThresholdProp(call.organizer, call.id, call.block);
    }
    // The status is read afresh, since the filter above works on the same block and may have
    // dropped the detection.
    if (call.block.m_iStatus == KORA_OK) {
        return KORA_OK;
    }
    return call.block.m_iStatus < 0 ? HandleMemberError(call) : HandleMemberDetection(call);
}

std::int32_t CompressedFileFirstActionCallBackFunc(const EngineCall& call) {
    LogMemberAction("CompressedFileFirstActionCallBackFunc", call);

    if (call.block.m_iStatus == KORA_OK) {
        call.data.flags.Set(CallbackFlag::ActionDecided);
        // Only a successful clean calls for another scan; a deleted member leaves nothing to look
        // at again.
        if (call.action == KORA_ACTION_CLEAN) {
            call.data.flags.Set(CallbackFlag::RescanAfterClean);
        }
        ReportDetectionResult(call);
        return KORA_OK;
    }
    // A failed clean is followed by an attempt to delete. The remembered status is emptied, and
    // KORA_OK lets the engine go on to the second action.
    if (call.action != KORA_ACTION_DELETE) {
        call.action = KORA_ACTION_DELETE;
        call.Record().member.status = {};
        return KORA_OK;
    }

    // Deleting has failed as well, so no stronger action remains. The engine gets the status as
    // its answer, not the one that SelectCompressedFileAction proposes.
    const Status status = SelectCompressedFileAction(call).status;
    LOG_ERROR << "CompressedFileFirstActionCallBackFunc(): Unexpected action error!, result = " << status;
    return static_cast<std::int32_t>(status);
}

std::int32_t CompressedFileSecondActionCallBackFunc(const EngineCall& call) {
    LogMemberAction("CompressedFileSecondActionCallBackFunc", call);
    call.data.flags.Set(CallbackFlag::ActionDecided);
    if (call.block.m_iStatus == KORA_OK) {
        ReportDetectionResult(call);
        return KORA_OK;
    }

    // Must come before SetOutcome below, because it retires the action that the record holds.
    FillUnscannedRecord(call, call.id);
    const Status status = ConvertKoraReturnCode(call.block.m_iStatus);
    LOG_ERROR << "CompressedFileSecondActionCallBackFunc(): Unexpected action error!, result = " << status;

    const bool triedToDelete = call.action == KORA_ACTION_DELETE;
    if (!triedToDelete) {
        LOG_ERROR << "CompressedFileSecondActionCallBackFunc(): Unexpected action!, kora action = " << call.action;
    }
    // An engine action other than delete is not expected here and is recorded as Scan. Either way
    // the record ends at LogOnly.
    call.Record().result.SetOutcome(triedToDelete ? ActionCode::Delete : ActionCode::Scan, status, ActionCode::LogOnly);
    return static_cast<std::int32_t>(status);
}

}  // namespace oxel
