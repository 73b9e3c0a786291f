/*
 * Takes the engine's callbacks during a scan and leads each process-file call to the handler for
 * its stage, with separate handlers for the file itself and for members inside it. The free
 * functions check the engine's pointers and find the callback object through the scan's callback
 * data. That data outlives the single call, and its flags and record gather the outcome, whereas
 * the block's texts do not last. Exceptions become return codes before control goes back to the
 * engine.
 */
#include "callbacks/OXEL_KoraProcessFileCallback.h"

#include "callbacks/CallbackGuard.h"
#include "callbacks/EngineCall.h"
#include "callbacks/archive/ArchiveHooks.h"
#include "callbacks/archive/MemberCallbacks.h"
#include "callbacks/process/FileCallbacks.h"
#include "callbacks/record/RecordTexts.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

std::int32_t Route(const EngineCall& call) {
    const bool isMember = call.block.layer > 0;
    switch (call.id) {
        case KoraCallbackId::Scan:
            return isMember ? CompressedFileScanCallBackFunc(call) : ScanCallBackFunc(call);
        case KoraCallbackId::FirstAction:
            return isMember ? CompressedFileFirstActionCallBackFunc(call) : FirstActionCallBackFunc(call);
        case KoraCallbackId::SecondAction:
            // Layer 0 is the file itself, for which no second action is expected: the call is
            // logged and the action stays as it was.
            if (isMember) {
                return CompressedFileSecondActionCallBackFunc(call);
            }
            LOG_ERROR << "SecondActionCallBackFunc(): Unexpected action error!";
            return KORA_OK;
        default:
            return KORA_ERR_ABORT;
    }
}

/// For a call that ran out of memory before the record had its own copy of the path.
void DropEnginePath(const EngineCall& call) noexcept {
    const WCHAR*& location = call.Record().resource.pwszLocation;
    // Addresses are compared, not characters, so a copy that the record owns is kept even when its
    // text is the same.
    if (location != nullptr && (location == call.Path() || location == call.MasterFile())) {
        location = nullptr;
        SetKoraScanParameterStrings(call.Record());
    }
}

}  // namespace

std::int32_t OXEL_KoraProcessFileCallback::ProcessFileCallBackFunc(KoraContext context, KoraFileControlBlock& block,
                                                                   KoraCallbackId id, KoraAction& action) const {
    if (block.callbackData == nullptr) {
        return KORA_OK;
    }
    KoraCallbackData& data = *block.callbackData;
    // Set up ahead of the early returns, so the member type is forgotten also when the call aborts
    // or throws.
    const ScopeExit forgetMemberType([&data] { data.memberTypeKnown = false; });

    if (block.layer > 0) {
        data.flags.Set(CallbackFlag::ArchiveMemberReported);
    }
    // The status is cleared in the block itself, so the handler that is routed to below no longer
    // sees the error.
    if (block.m_iStatus == KORA_ERR_ZIP_CRC) {
        block.m_iStatus = KORA_OK;
        action = KORA_ACTION_NONE;
        LOG_WARNING << "Get ZIP CRC error encountered. Changing status to no error. File:" << block.m_pwszFileName;
    }
    // Must come before routing, since EngineCall::Record() dereferences this pointer.
    if (data.m_pKoraScanParameter == nullptr) {
        LOG_ERROR << "pCallbackData->m_pKoraScanParameter is null";
        return KORA_ERR_ABORT;
    }

    // The block's texts end with this call; the record is read after the scan.
    const EngineCall call{m_organizer, context, block, data, id, action};
    // Runs on a normal return and on an exception alike. If a handler or the commit below throws,
    // the record would otherwise keep a pointer into the block.
    const ScopeExit dropUnstoredPath([&call] { DropEnginePath(call); });
    const std::int32_t result = Route(call);
    if (call.Record().resource.pwszLocation != nullptr) {
        CommitRecordPaths(call.Record());
    }
    return result;
}

std::int32_t OXEL_KoraProcessFileCallback::PostExtractArchCallBackFunc(KoraContext context, KoraResource* resource,
                                                                       KoraCallbackData* data) noexcept {
    // The engine gets 1 when the member's type was noted, and 0 when it was not or when an
    // exception was caught.
    return GuardCallback("PostExtractArchCallBackFunc", 0,
                         [&] { return NoteMemberType(context, resource, data) ? 1 : 0; });
}

void OXEL_KoraProcessFileCallback::OleEmbedCallBackFunc(KoraContext, KoraOleEmbedInfo* info,
                                                        KoraCallbackData* data) noexcept {
    // The engine expects no result here; the value only satisfies the guard and is dropped.
    GuardCallback("OleEmbedCallBackFunc", false, [&] { return ReportEmbeddedObject(info, data); });
}

std::int32_t EngineProcessFileCallBack(KoraContext context, KoraFileControlBlock* block, KoraCallbackId id,
                                       KoraAction* action) noexcept {
    if (block == nullptr || block->callbackData == nullptr || block->callbackData->processFileCallback == nullptr) {
        return KORA_OK;
    }
    // Tested before the guard, because the pointer is turned into a reference inside it.
    if (action == nullptr) {
        return KORA_ERR_PARAMETER;
    }
    // An error fails the scan, so a detection that was cut short does not pass for a clean file.
    return GuardCallback<std::int32_t>("EngineProcessFileCallBack", KORA_ERR_NO_MEMORY, [&] {
        return block->callbackData->processFileCallback->ProcessFileCallBackFunc(context, *block, id, *action);
    });
}

std::int32_t EnginePreExtractArchCallBack(KoraContext, void*, void*, KoraCallbackData* data) noexcept {
    if (data == nullptr || !g_cSCMGSystemConfig.skyqFeatureEnabled) {
        return KORA_OK;
    }
    // Set before the decision below, so both flags remain even when the archive is refused.
    data->flags.Set({CallbackFlag::ArchiveOpened, CallbackFlag::ArchiveMemberReported});
    // With either flag the archive is opened at once. With neither, the scan is marked as needing
    // a cloud rescan and the abort code is returned.
    if (data->flags.HasAny({CallbackFlag::CloudRescanTask, CallbackFlag::ReportAllResources})) {
        return KORA_OK;
    }
    data->flags.Set(CallbackFlag::CloudRescanNeeded);
    return KORA_ERR_ABORT;
}

}  // namespace oxel
