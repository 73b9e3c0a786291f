#include "callbacks/action/ChosenAction.h"

#include <tuple>

#include "callbacks/action/ActionRequest.h"
#include "callbacks/action/DetectionNames.h"
#include "callbacks/census/CensusQuery.h"
#include "callbacks/record/Enrichment.h"
#include "callbacks/record/FileIdentity.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

/// Below every prevention level, so that the levels never suppress a user-defined detection.
constexpr std::int32_t USER_DEFINED_DETECTION_LEVEL = -1;

void PassSilently(KoraScanParameter& record) {
    record.result.nAction = ActionCode::SilentPass;
    record.result.nSuggestedAction = ActionCode::SilentPass;
}

void MarkForGenericScan(KoraScanParameter& record) {
    record.flag.Set(RecordFlag::GenericScan);
    record.resource.flags.Set(ResourceFlag::SystemClean);
}

bool IsRareAndOfAge(const CensusQueryReply& census, const CensusThresholdProp& threshold) {
    const bool anyAge = threshold.lowerAge == 0 && threshold.upperAge == 0;
    const bool withinAges = threshold.lowerAge < census.ui32Maturity && census.ui32Maturity < threshold.upperAge;
    return (anyAge || withinAges) && census.ui32Prevalence < threshold.prevalence;
}

void ApplyRating(KoraScanParameter& record, const CensusQueryReply& census, const CensusThresholdProp& threshold) {
    switch (census.nFrRating) {
        case OXEL_QVREP_FR_NORMAL:
            LOG_TRACE << "OXEL_QVREP_FR_NORMAL: PASS!";
            PassSilently(record);
            break;
        case OXEL_QVREP_FR_MALICIOUS:
            LOG_TRACE << "OXEL_QVREP_FR_MALICIOUS: set SystemClean";
            record.resource.flags.Set(ResourceFlag::SystemClean);
            break;
        case OXEL_QVREP_FR_UNKNOWN:
            LOG_TRACE << "OXEL_QVREP_FR_UNKNOWN: set SystemClean";
            record.resource.flags.Set(ResourceFlag::SystemClean);
            record.flag.Set(RecordFlag::GenericScan, !IsRareAndOfAge(census, threshold));
            break;
        default:
            LOG_ERROR << "error nFrRating = " << census.nFrRating << ", set GS/GC ";
            MarkForGenericScan(record);
            break;
    }
}

Status JudgeByCensus(const EngineCall& call) {
    DetectionRecord& record = call.Record();

    CensusThresholdProp threshold;
    if (const Status status = GetCensusThreshold(call.organizer, call.context, threshold); Failed(status)) {
        LOG_ERROR << "OXEL failed to get CensusThreshold in KORA pattern.";
        return status;
    }
    LOG_TRACE << "CensusThreshold:: prevalence=" << threshold.prevalence << ", lower_age=" << threshold.lowerAge
              << ", upper_age=" << threshold.upperAge;

    SiFileStat hashes;
    if (const Status status = GetFileHashes(call.organizer, record.resource.pwszLocation, hashes); Failed(status)) {
        LOG_ERROR << "OXEL failed to get SHA1/MD5";
        return status;
    }

    CensusQueryReply census;
    const Status status = QueryCensus(call.organizer, {record.resource.pwszLocation, hashes.md5, hashes.sha1}, census);
    if (Failed(status)) {
        LOG_ERROR << "OXEL failed to Query Census for aggresive GenType Action";
        return status;
    }
    ApplyRating(record, census, threshold);
    return status;
}

/// A failure leaves the record as it was.
Status SetAggresiveGenericTypeAction(const EngineCall& call) {
    LOG_TRACE << "==> OXEL_KoraProcessFileCallback::SetAggresiveGenericTypeAction";
    const Status status = call.Record().threat.type == ThreatType::Generic ? JudgeByCensus(call) : OXEL_ERR_FAIL;
    if (call.Record().flag.Has(RecordFlag::GenericScan)) {
        LOG_TRACE << "set GenericScan for Generic detection";
    }
    LOG_TRACE << "<== OXEL_KoraProcessFileCallback::SetAggresiveGenericTypeAction";
    return status;
}

void RequestGenericAction(const EngineCall& call, Flags<ActionOption> options) {
    DetectionRecord& record = call.Record();

    // The census stands in for the action manager's own check of the rating.
    options.Clear(ActionOption::CheckGfr);
    std::ignore = RequestAction(call.data, record, options, ActionParameter::Chosen);
    if (!ChangesFile(record.result.nSuggestedAction)) {
        LOG_TRACE << "skip SetAggresiveGenericTypeAction() due to nSuggestedAction=" << record.result.nSuggestedAction;
        return;
    }

    if (const Status status = SetAggresiveGenericTypeAction(call); Failed(status)) {
        LOG_ERROR << "SetAggresiveGenericTypeAction() error = " << status;
        if (QueryModuleFlag(call.data, record.resource.pwszLocation, ActionQueryKind::GenericFallback)) {
            PassSilently(record);
        }
    }
}

}  // namespace

void ApplyAggressiveGenericAction(const EngineCall& call) {
    DetectionRecord& record = call.Record();
    HashScannedFile(call.organizer, *call.Param().item, record);
    if (call.data.flags.Has(CallbackFlag::RestorePossible)) {
        record.resource.flags.Set(ResourceFlag::Cleanable);
    }

    const Flags<ActionOption> options = HasFileInfectorPrefix(FieldText(record.threat.wszName));
    if (record.resource.fileType == KORA_FILE_TYPE_PE && record.threat.type == ThreatType::Generic) {
        if (g_cSCMGSystemConfig.censusQueryEnabled) {
            RequestGenericAction(call, options);
            return;
        }
        LOG_TRACE << "OXEL_CFG_SCMGR_CENSUS_QUERY_ENABLE is off, set Generic Scan for Generic type virus";
        MarkForGenericScan(record);
    }
    std::ignore = RequestAction(call.data, record, options, ActionParameter::Chosen);
}

void ApplyUserDefinedSelection(const EngineCall& call, const Selection& selection) {
    DetectionRecord& record = call.Record();
    StampRecord(call, record);
    GetVirusTypeName(record, selection.detectionName, selection.TypeName());
    GetSystemCleanName(call, record, {});
    SetDetectionSource(call, record);
    GetFileTime(call, record, call.Path());
    HashScannedFile(call.organizer, *call.Param().item, record);

    record.result.SetPending(selection.action);
    record.detectionLevel = USER_DEFINED_DETECTION_LEVEL;
    record.szDefListSha1 = selection.defListSha1;
}

}  // namespace oxel
