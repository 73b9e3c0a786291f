#include "callbacks/action/ActionRequest.h"

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/action/DetectionNames.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

/// Takes out the checks that the state of the scan rules out.
Flags<ActionOption> ApplicableOptions(Flags<CallbackFlag>& flags, const KoraScanParameter& record,
                                      Flags<ActionOption> options) {
    if (flags.Has(CallbackFlag::GfrTablesApply)) {
        LOG_TRACE << "Setup GFR Flag By the defined tables";
        flags.Set(CallbackFlag::SkipGfrCheck, !MatchGfrTable(FieldText(record.threat.wszName)));
    }

    // The detection went through the checks before its restore failed.
    constexpr Flags<CallbackFlag> CHECKED_BEFORE = {CallbackFlag::ActionRequestSent, CallbackFlag::SkipActionChecks};
    if (flags.HasAll(CHECKED_BEFORE)) {
        flags.Clear(CHECKED_BEFORE);
        return {};
    }
    if (flags.Has(CallbackFlag::SkipGfrCheck)) {
        options.Clear(ActionOption::CheckGfr);
    }
    return options;
}

int Strictness(Status verdict) {
    if (verdict == OXEL_ACCESS_BLOCKED) {
        return 2;
    }
    return verdict == OXEL_DETECTION_DEDUPLICATED ? 1 : 0;
}

}  // namespace

Status RequestAction(KoraCallbackData& data, KoraScanParameter& record, Flags<ActionOption> options,
                     ActionParameter parameter) {
    if (record.preventionLevel < record.detectionLevel) {
        LOG_TRACE << "overwrite action to " << ActionCode::Pass << " due to preventionLevel < detectionLevel";
        record.result.SetPrevious(ActionCode::Unset, OXEL_ERR_FAIL);
        record.result.SetOutcome(ActionCode::Pass, OXEL_SUCCESS, ActionCode::Pass);
        return OXEL_SUCCESS;
    }

    const ParamStartScan& param = *data.m_pParamStartScan;
    KoraActionRequest request{.request = &param.Task(),
                              .records = &record,
                              .options = ApplicableOptions(data.flags, record, options),
                              .parameter = parameter};
    request.flags.Set(ActionRequestFlag::Marked, data.flags.Has(CallbackFlag::MarkActionRequests));

    if (!IsAcquired(param.actionManager)) {
        LOG_ERROR << "Query action manager failed!!!";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    const Status status = param.actionManager->CallFunc(NOTIFY_ID_ACTION_REQUEST, &request);
    if (Succeeded(status)) {
        data.flags.Set(CallbackFlag::ActionRequestSent);
    }
    return status;
}

bool QueryModuleFlag(const KoraCallbackData& data, const WCHAR* subject, ActionQueryKind kind) {
    return QueryActionInfo(data.m_pParamStartScan->actionManager, subject, kind).IsListed();
}

Status GetEventResultCode(const KoraScanParameter& record) {
    switch (record.result.nSuggestedAction) {
        case ActionCode::Pass:
        case ActionCode::SilentPass:
            return OXEL_ACCESS_ALLOWED;
        case ActionCode::Deduplicate: {
            const std::uint32_t minLevel = g_cSCMGSystemConfig.moltDedupMinLevel;
            const bool reachesLevel = minLevel != 0 && MoltLevelOf(record.threat.type) >= minLevel;
            return reachesLevel ? OXEL_DETECTION_DEDUPLICATED : OXEL_ACCESS_ALLOWED;
        }
        default:
            return OXEL_ACCESS_BLOCKED;
    }
}

Status SetAccessVerdict(const EngineCall& call, const KoraScanParameter& detection) {
    Status& itemStatus = call.Param().item->status;
    const Status verdict = GetEventResultCode(detection);
    if (!call.data.flags.Has(CallbackFlag::ArchiveMemberReported) || Strictness(verdict) >= Strictness(itemStatus)) {
        itemStatus = verdict;
    }
    return itemStatus;
}

}  // namespace oxel
