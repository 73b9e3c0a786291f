#include "callbacks/action/EngineErrors.h"

#include <algorithm>

#include "callbacks/record/Enrichment.h"
#include "platform/Log.h"

namespace oxel {
namespace {

using enum EngineErrorClass;

struct EngineError {
    std::int32_t code;
    Status status;
    EngineErrorClass errorClass;
};

// clang-format off
constexpr EngineError ENGINE_ERRORS[] = {
    {-99, Status{0xE00F0010}, Other},
    {-98, OXEL_KORA_NO_MEMORY, Unreachable},
    {-97, OXEL_KORA_WRITE_ERR, Unreachable},
    {-96, OXEL_KORA_READ_ERR, Unreachable},
    {-95, Status{0xE00F0014}, Unreachable},
    {-94, OXEL_KORA_OPEN_ERR, Unreachable},
    {-93, OXEL_KORA_NOT_SUPPORTED, Skipped},
    {-92, OXEL_KORA_PASSWORD_PROTECTED, Skipped},
    {-91, Status{0xE00F0018}, Skipped},
    {-90, Status{0xE00F0019}, Other},
    {-89, Status{0xE00F001A}, Other},
    {-88, OXEL_KORA_BREAK_ERR, Other},
    {-87, OXEL_KORA_ACCESS_ERR, Unreachable},
    {-86, Status{0xE00F001D}, Other},
    {-85, Status{0xE00F001E}, Other},
    {-84, Status{0xE00F001F}, Other},
    {-83, Status{0xE00F0020}, Other},
    {-82, Status{0xE00F0021}, Skipped},
    {-81, OXEL_KORA_MEMBER_NOT_CLEANABLE, Skipped},
    {-80, Status{0xE00F0023}, Other},
    {-79, Status{0xE00F0024}, Other},
    {-78, Status{0xE00F0025}, Skipped},
    {-77, Status{0xE00F0026}, Unreachable},
    {-76, Status{0xE00F0027}, Skipped},
    {-75, Status{0xE00F0028}, Other},
    {-74, Status{0xE00F0029}, Skipped},
    {-73, Status{0xE00F002A}, Skipped},
    {-72, Status{0xE00F0009}, Other},
    {-71, Status{0xE00F002C}, Skipped},
    {-70, Status{0xE00F002D}, Skipped},
    {-69, Status{0xE00F002E}, Skipped},
    {-68, Status{0xE00F000F}, Other},
    {-67, Status{0xE00F0012}, Other},
    {-66, OXEL_SKYQ_QUERY_ERROR, CloudQuery},
};
// clang-format on

const EngineError* FindEngineError(std::int32_t code) {
    const auto* found = std::ranges::find(ENGINE_ERRORS, code, &EngineError::code);
    return found != std::end(ENGINE_ERRORS) ? found : nullptr;
}

/// A file that the engine cannot write may yet be cleaned once the cleanup engine has stopped what holds it.
bool DeservesGenericClean(const EngineCall& call, Status status) {
    return status == OXEL_KORA_WRITE_ERR &&
           call.Record().resource.flags.HasAll({ResourceFlag::Cleanable, ResourceFlag::SystemClean}) &&
           !call.data.flags.Has(CallbackFlag::GenericCleanRescan);
}

Status RecordUnreachableAction(const EngineCall& call, Status status) {
    DetectionRecord& record = call.Record();
    if (DeservesGenericClean(call, status)) {
        call.data.flags.Set(CallbackFlag::GenericCleanRescan);
        record.result.flags.Set(ResultFlag::GenericClean);
        status = OXEL_RESCAN_AFTER_CLEAN;
        LOG_TRACE << "OXEL_KoraProcessFileCallback::SelectFileAction(): iTime " << call.id
                  << " Rescan again with RVE generic clean";
    }
    const bool hasSystemClean = record.resource.flags.Has(ResourceFlag::SystemClean);
    record.result.SetOutcome(ReportedAction(call.action), status,
                             hasSystemClean ? ActionCode::Delete : ActionCode::LogOnly);
    return status;
}

void RecordFailedScan(DetectionRecord& record, EngineErrorClass errorClass, Status status) {
    MarkUndetected(record, ThreatType::Unscannable);
    if (errorClass == Unreachable) {
        record.result.SetOutcome(ActionCode::Scan, status, ActionCode::LogOnly);
    } else {
        record.result.SetPrevious(ActionCode::Scan, status);
        record.result.SetOutcome(ActionCode::Pass, OXEL_SUCCESS, ActionCode::LogOnly);
    }
}

}  // namespace

Status ConvertKoraReturnCode(std::int32_t code) {
    if (code == KORA_OK) {
        return OXEL_KORA_NO_VIRUS;
    }
    if (const EngineError* error = FindEngineError(code)) {
        return error->status;
    }
    LOG_ERROR << "kora unknown return code = " << code;
    return OXEL_ERR_FAIL;
}

EngineErrorClass ClassifyEngineError(std::int32_t code) {
    const EngineError* error = FindEngineError(code);
    return error != nullptr ? error->errorClass : Other;
}

ActionCode ReportedAction(KoraAction action) {
    switch (action) {
        case KORA_ACTION_PASS:
            return ActionCode::Pass;
        case KORA_ACTION_CLEAN:
            return ActionCode::Clean;
        case KORA_ACTION_DELETE:
            return ActionCode::Delete;
        default:
            return ActionCode::Scan;
    }
}

Status SelectFileAction(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    const Status status = ConvertKoraReturnCode(call.block.m_iStatus);
    const EngineErrorClass errorClass = ClassifyEngineError(call.block.m_iStatus);
    const bool afterAction = call.id > KoraCallbackId::Scan;

    record.result.RetireAction();
    if (afterAction && !record.flag.Has(RecordFlag::AwaitsFirstAction) &&
        record.resource.flags.Has(ResourceFlag::Archive)) {
        MarkUndetected(record, ThreatType::InfectedArchive);
    }

    if (errorClass == CloudQuery) {
        call.data.flags.Set(CallbackFlag::CloudRescanNeeded);
        return status;
    }
    if (errorClass == Skipped && !afterAction) {
        return status;
    }

    call.data.flags.Set(CallbackFlag::ActionDecided);
    if (!afterAction) {
        RecordFailedScan(record, errorClass, status);
        return status;
    }
    if (errorClass == Unreachable) {
        return RecordUnreachableAction(call, status);
    }
    // What cannot be cleaned is deleted.
    record.result.SetPrevious(errorClass == Skipped ? ActionCode::Scan : ReportedAction(call.action), status);
    record.result.SetOutcome(ActionCode::Delete, OXEL_ERR_CLEAN_INCOMPLETE, ActionCode::Delete);
    return status;
}

}  // namespace oxel
