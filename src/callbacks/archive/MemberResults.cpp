/*
 * Turns the outcome for an archive member into a result block in the message of the archive's
 * record. Details of a detected member are first remembered in that record, then copied into a
 * fresh member record when the engine has acted, and erased as soon as the block is written. For a
 * member that the engine failed on, SelectCompressedFileAction decides by class of error whether
 * to stop, pass on silently, try deletion or report and give up.
 */
#include "callbacks/archive/MemberResults.h"

#include <algorithm>
#include <span>

#include "callbacks/action/EngineErrors.h"
#include "callbacks/archive/ResultBlocks.h"
#include "callbacks/record/Enrichment.h"
#include "callbacks/record/RecordTexts.h"

namespace oxel {
namespace {

constexpr std::int32_t TRY_NEW_ACTION = 1;

/// The readers of a result take no longer name.
WString CutToPathLength(const WCHAR* name) {
    // MAX_PATH is 260 and counts the terminator, so a name of 300 characters keeps its first 259.
    return WString(ViewOrEmpty(name).substr(0, MAX_PATH - 1));
}

void RememberPlace(const KoraFileControlBlock& block, ArchiveMember& member) {
    member.path = CutToPathLength(block.m_pwszFileName);
    member.layerNames.clear();
    // The engine's layer number may exceed the names that the block holds, hence the limit. The
    // list was cleared above, so no names of an earlier member remain.
    for (const WCHAR* name : std::span(block.layerNames).first(std::min(block.layer, KORA_MAX_LAYERS))) {
        member.layerNames.push_back(CutToPathLength(name));
    }
}

/// A member has no identity of its own on disk: its result carries the archive's.
void CopyArchiveIdentity(const KoraScanParameter& archive, KoraScanParameter& member) {
    member.resource.hasSha1 = archive.resource.hasSha1;
    member.resource.sha1 = archive.resource.sha1;
    member.resource.hasMd5 = archive.resource.hasMd5;
    member.resource.md5 = archive.resource.md5;
    member.resource.hasSha256 = archive.resource.hasSha256;
    member.resource.sha256 = archive.resource.sha256;
    member.tFileCreationTime = archive.tFileCreationTime;
    member.tFileModificationTime = archive.tFileModificationTime;
    member.ullFileModificationTimeInMS = archive.ullFileModificationTimeInMS;
    std::ranges::copy(archive.correlationId, member.correlationId);
    member.raw_result.detection_info = archive.raw_result.detection_info;
}

/// Reports a member that the engine failed on, and lets the scan go on.
MemberErrorOutcome GiveUpOnMember(const EngineCall& call, Status status) {
    KoraScanParameter member;
    // Must precede the results, as it supplies the layer, the callback id and the archive's
    // location that the report needs.
    FillMemberRecord(call, member);
    member.result.SetPrevious(ActionCode::Scan, status);
    member.result.SetOutcome(ActionCode::Pass, OXEL_SUCCESS, ActionCode::LogOnly);
    ReportDetectionResult(call, member);

    call.action = KORA_ACTION_PASS;
    return {status, KORA_OK};
}

}  // namespace

void FillMemberRecord(const EngineCall& call, KoraScanParameter& member) {
    member.tScanTime = _time64(nullptr);
    member.resource.nType = ResourceType::File;
    member.resource.flags.Set(ResourceFlag::Archive);
    member.resource.flags.Set(ResourceFlag::Cleanable, call.IsCleanable());
    member.resource.pwszLocation = call.MasterFile();
    // Only a pointer to the task is stored, so the member's record must not outlive it.
    member.resource.request = &call.Task();
    member.result.layer = call.block.layer;
    member.result.callbackId = call.id;
}

void RememberMember(const EngineCall& call, const KoraScanParameter& member) {
    ArchiveMember& remembered = call.Record().member;
    // The fields are set one by one, not by replacing the whole entry, so the file type from the
    // extraction and the list's hash from the action's choice survive.
    remembered.threat = member.threat;
    remembered.status = {};
    remembered.suggestedAction = member.result.nSuggestedAction;
    if (call.Path() != nullptr) {
        RememberPlace(call.block, remembered);
        remembered.detectionLevel = member.detectionLevel;
    }
}

void ReportDetectionResult(const EngineCall& call, KoraScanParameter& member) {
    DetectionRecord& archive = call.Record();
    // Takes the archive's hashes and times as they are now, so these must already have been filled
    // in.
    CopyArchiveIdentity(archive, member);

    // The format follows the threat remembered in the archive's record, not the one in `member`. A
    // detection therefore has to pass through RememberMember before it is reported.
    const bool isSpyware = archive.member.threat.type == ThreatType::Spyware;
    const OXEL_DataHandleWrapper block =
        isSpyware ? ConvertResultRecordV15(archive, member) : ConvertResultRecordV16(archive, member);
    RecordMessage(archive).PutData(block);
    // Leaves nothing for the next member to inherit. Whatever a caller still needs of the entry
    // must be read before this call.
    archive.member = {};
}

void ReportDetectionResult(const EngineCall& call) {
    // A reference into the entry that the final call empties, so every value is copied out of it
    // before then.
    const ArchiveMember& remembered = call.Record().member;
    const bool isDuplicate = remembered.suggestedAction == ActionCode::Deduplicate;

    KoraScanParameter member;
    FillMemberRecord(call, member);
    member.resource.fileType = remembered.fileType;
    member.resource.fileSubtype = remembered.fileSubtype;
    member.result.nAction = isDuplicate ? ActionCode::Deduplicate : ReportedAction(call.action);
    member.result.nActionResult = OXEL_SUCCESS;
    member.result.nPreviousActionResult = remembered.status;
    member.szDefListSha1 = remembered.defListSha1;
    ReportDetectionResult(call, member);
}

void FillUnscannedRecord(const EngineCall& call, KoraCallbackId pass) {
    DetectionRecord& record = call.Record();
    record.tScanTime = _time64(nullptr);
    // `pass` has no other use than this choice: Scan gives an unscannable object, a later pass an
    // infected archive. The callback id further down is Scan in both cases.
    MarkUndetected(record, pass == KoraCallbackId::Scan ? ThreatType::Unscannable : ThreatType::InfectedArchive);
    record.resource.flags.Set(ResourceFlag::Archive);
    record.resource.nType = ResourceType::File;
    record.resource.pwszLocation = call.MasterFile();
    GetUserSidByProcessThreadId(call.organizer, record, &call.block);
    record.result.callbackId = KoraCallbackId::Scan;
    record.result.RetireAction();
    SetDetectionSource(call, record);
}

MemberErrorOutcome SelectCompressedFileAction(const EngineCall& call) {
    const std::int32_t code = call.block.m_iStatus;
    const Status status = ConvertKoraReturnCode(code);
    const EngineErrorClass errorClass = ClassifyEngineError(code);
    const bool afterAction = call.id > KoraCallbackId::Scan;
    DetectionRecord& record = call.Record();

    if (errorClass == EngineErrorClass::Unreachable) {
        call.data.flags.Set(CallbackFlag::ActionDecided);
        FillUnscannedRecord(call, call.id);
        // With no engine action under way it was the scan itself that failed. The outcome is set
        // after FillUnscannedRecord, which would otherwise retire it.
        const ActionCode tried = call.action == KORA_ACTION_PASS ? ActionCode::Scan : ReportedAction(call.action);
        record.result.SetOutcome(tried, status, ActionCode::LogOnly);
        return {status, code};
    }
    if (errorClass == EngineErrorClass::CloudQuery) {
        call.data.flags.Set(CallbackFlag::CloudRescanNeeded);
    }
    // Neither case is reported: the member is passed over and the scan goes on. A skipped object
    // gets this treatment only during the scan, since after an action the failure concerns a
    // detected member.
    if (errorClass == EngineErrorClass::CloudQuery || (errorClass == EngineErrorClass::Skipped && !afterAction)) {
        call.action = KORA_ACTION_PASS;
        return {status, KORA_OK};
    }
    // A failed clean changes to delete, and its status is kept to be reported as the previous
    // result. If delete was what failed, the code goes on to give up.
    if (afterAction && call.action != KORA_ACTION_DELETE) {
        call.action = KORA_ACTION_DELETE;
        record.member.status = status;
        return {status, TRY_NEW_ACTION};
    }

    // After an action the entry still describes the detected threat and its place, and both are
    // kept for the report.
    if (!afterAction) {
        // No detection has named this member.
        record.member.threat = {};
        RememberPlace(call.block, record.member);
    }
    // Has to follow the reset above, which would wipe the type. After an action only the type
    // changes, and the rest of the threat stays.
    if (errorClass == EngineErrorClass::Other) {
        record.member.threat.type = ThreatType::Unscannable;
    }
    return GiveUpOnMember(call, status);
}

}  // namespace oxel
