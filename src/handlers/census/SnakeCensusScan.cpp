#include "handlers/census/SnakeCensusScan.h"

#include <iterator>
#include <utility>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/census/CensusQuery.h"
#include "callbacks/record/FileIdentity.h"
#include "callbacks/report/ScanNotices.h"
#include "filescan/PlainPath.h"
#include "handlers/census/SnakeFeedback.h"
#include "handlers/common/ExclusionTest.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopedScanParameter.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/CommonScanCache.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"
#include "utility/kitCommon/Guid.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

enum class CensusVerdict { None, Clean, Detected };

CensusVerdict VerdictOn(const WString& key, CensusRating rating, const scan::CensusFindings& findings) {
    switch (rating) {
        case OXEL_QVREP_FR_UNKNOWN:
            if (findings.prevalence >= findings.threshold) {
                return CensusVerdict::Clean;
            }
            LOG_TRACE << "Virus found, Snake bites " << key;
            LOG_TRACE << "[Prevalence=" << findings.prevalence << "] < [threshold=" << findings.threshold << "]";
            return CensusVerdict::Detected;
        case OXEL_QVREP_FR_NORMAL:
            return CensusVerdict::Clean;
        case OXEL_QVREP_FR_MALICIOUS:
            LOG_TRACE << "OXEL_QVREP_FR_MALICIOUS: found malicious";
            return CensusVerdict::Detected;
        default:
            return CensusVerdict::None;
    }
}

bool CheckSnakeCache(const WString& key) {
    const bool hit = g_pScanManager->SnakeCache().Contains(key);
    if (hit) {
        LOG_TRACE << "Hit SnakeCache: " << key;
    }
    return hit;
}

bool CheckKoraCleanedCache(const WString& key) {
    const bool hit = g_pScanManager->KoraCleanedCache().Contains(key);
    if (hit) {
        LOG_TRACE << "Hit KORA cleaned cache: " << key;
    }
    return hit;
}

}  // namespace

Status SnakeCensusScan::ScanFile(scan::CSnakeBlob& blob) {
    const WString& path = blob.FilePath();
    if (path.empty()) {
        return OXEL_SUCCESS;
    }
    if (!m_param.control->MayContinue()) {
        LOG_TRACE << "Viper is STOPPED by user";
        return OXEL_SNAKE_SCAN_STOPPED;
    }
    const WString key = ToLower(PlainPath(path.c_str()).CStr());
    if (CheckSnakeCache(key) || IsExcluded(key)) {
        return OXEL_SUCCESS;
    }
    const Status status = IsVouchedFor(key, path) ? OXEL_SUCCESS : Judge(key, blob);
    ReportProgress(key);
    return status;
}

bool SnakeCensusScan::IsExcluded(const WString& key) const {
    const bool hasManualOption = m_param.control->IsManual() && m_param.scanOption != nullptr;
    return (hasManualOption && oxel::IsExcluded(m_param.scanOption->exclusions, key, {" hits manual scan "})) ||
           oxel::IsExcluded(*g_cSCMGSystemConfig.SnakeExclusions(), key, {" hits snake scan "});
}

/// Such a file needs no census, but counts as scanned.
bool SnakeCensusScan::IsVouchedFor(const WString& key, const WString& path) const {
    if (CheckKoraCleanedCache(key) || IsWhiteListing(key)) {
        return true;
    }
    const bool cached = HitsCommonScanCache(m_pPluginInterfaceOrganizer, key.c_str());
    if (cached) {
        LOG_TRACE << "hit common scan cache, skip \"" << path << "\"";
    }
    return cached;
}

/// Being rare is too little to act on a file that may be on the list, so one that cannot be looked up counts as listed.
bool SnakeCensusScan::IsWhiteListing(const WString& key) const {
    constexpr std::uint8_t LISTED = 1;
    const ActionInfo info = QueryActionInfo(m_param.actionManager, key.c_str(), ActionQueryKind::CensusWhiteList);
    if (Failed(info.status)) {
        LOG_ERROR << "failed to call IsWhiteListing(), asRet=" << info.status;
    } else if (info.answer != LISTED) {
        return false;
    }
    LOG_TRACE << key << " is in white list";
    return true;
}

Status SnakeCensusScan::Judge(const WString& key, scan::CSnakeBlob& blob) {
    scan::CensusFindings findings;
    CensusQueryRequest request{.path = key.c_str()};
    if (const Status status = QueryFileStat(request, findings); Failed(status)) {
        LOG_TRACE << "Failed to get SHA1 and MD5 because of " << status;
        return status;
    }
    CensusQueryReply reply;
    Status status = QueryCensus(request, reply, findings);
    if (Failed(status)) {
        LOG_TRACE << "Cobra failed to query Census, error = " << status;
        return status;
    }

    const CensusVerdict verdict = VerdictOn(key, reply.nFrRating, findings);
    if (verdict == CensusVerdict::Detected) {
        status = QueryActionType(key, blob, std::move(findings));
    }
    if (verdict != CensusVerdict::None) {
        g_pScanManager->SnakeCache().Insert(key);
    }
    return status;
}

/// Completes the request with the hashes of its file.
Status SnakeCensusScan::QueryFileStat(CensusQueryRequest& request, scan::CensusFindings& findings) const {
    SiFileStat stat;
    const Status status = GetFileHashes(m_pPluginInterfaceOrganizer, request.path, stat);
    if (Succeeded(status)) {
        request.md5 = stat.md5;
        request.sha1 = stat.sha1;
        findings.sha1 = stat.sha1;
        findings.statValue = static_cast<std::uint32_t>(stat.fileSize);
    }
    return status;
}

Status SnakeCensusScan::QueryCensus(const CensusQueryRequest& request, CensusQueryReply& reply,
                                    scan::CensusFindings& findings) const {
    const Status status = oxel::QueryCensus(m_pPluginInterfaceOrganizer, request, reply);
    if (status == OXEL_ERR_INTERFACE_MISSING) {
        return OXEL_INVALID_PARAM;
    }
    if (Failed(status)) {
        LOG_ERROR << "Failed to query Census, set Prevalence of threshold and file to 0";
        return status;
    }
    findings.prevalence = reply.ui32Prevalence;
    findings.threshold = g_cSCMGSystemConfig.cobraPrevalenceThreshold;
    return status;
}

/// The feedback goes first: the action may take the file away.
Status SnakeCensusScan::QueryActionType(const WString& key, scan::CSnakeBlob& blob, scan::CensusFindings findings) {
    g_pScanManager->GetVersion(&findings.moduleVersion);
    findings.patternVersion = GetKoraPatternVersion(m_param.engine);
    findings.signer = QuerySigner(m_pPluginInterfaceOrganizer, key);
    SendFeedback(m_pPluginInterfaceOrganizer, blob, findings);

    CountDetection(*m_param.control);
    ScopedScanParameter record;
    FillRecord(record, key);
    const Status status = QueryActionManager(record);
    if (Failed(status)) {
        LOG_ERROR << "Cobra QUERY_ACTION_TYPE error: " << status;
    } else {
        DoAction(record);
    }
    return status;
}

void SnakeCensusScan::FillRecord(KoraScanParameter& record, const WString& key) const {
    record.tScanTime = _time64(nullptr);
    record.threat.type = ThreatType::Generic;
    SetFieldText(record.threat.wszName, m_wstrThreatName);
    record.resource.nType = ResourceType::File;
    record.resource.flags.Set(ResourceFlag::SystemClean);
    record.resource.pwszLocation = key.c_str();
    record.resource.request = &m_param.Task();
    record.result = {
        .callbackId = KoraCallbackId::Scan, .nPreviousActionResult = OXEL_SUCCESS, .nActionResult = OXEL_SUCCESS};
    record.raw_result.nType = EngineType::Kora;
}

Status SnakeCensusScan::QueryActionManager(KoraScanParameter& record) const {
    if (!IsAcquired(m_param.actionManager)) {
        LOG_ERROR << "Query action manager failed!!!";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    return SendActionRequest(*m_param.actionManager, record);
}

/// Follows an action request that has succeeded, so the action manager is there.
void SnakeCensusScan::DoAction(KoraScanParameter& record) {
    if (TaskRecord& task = m_param.Task(); task.TrackingId().empty()) {
        CreateGuidStringBuf(task.trackingId, std::size(task.trackingId));
    }
    if (const Status status = SendDoAction(*m_param.actionManager, record); Failed(status)) {
        LOG_ERROR << "Fail to call hubActionManager CallFunc(), ID: NOTIFY_ID_DO_ACTION, Error code: " << status;
    }
}

void SnakeCensusScan::ReportProgress(const WString& key) const {
    ScanManager::ReportScanProgress(*m_param.control, {.currentObject = key.c_str(),
                                                       .uProgressIncrement = 1,
                                                       .uProgressUpperBound = m_param.item->progressUpperBound,
                                                       .task = &m_param.Task(),
                                                       .uiScanState = m_uScanState});
}

}  // namespace oxel
