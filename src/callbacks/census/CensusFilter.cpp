#include "callbacks/census/CensusFilter.h"

#include <optional>

#include "callbacks/census/CensusQuery.h"
#include "callbacks/record/FileIdentity.h"
#include "platform/Log.h"

namespace oxel {
namespace {

/// Whether the file is within the thresholds; nothing when the census cannot tell.
std::optional<bool> IsWithinThresholds(PluginInterfaceOrganizer* organizer, const KoraFileControlBlock& block) {
    if (block.layer != 0 || block.fileType != KORA_FILE_TYPE_PE) {
        return std::nullopt;
    }
    const WCHAR* path = block.m_pwszFileName;

    SiFileStat hashes;
    if (const Status status = GetFileHashes(organizer, path, hashes); Failed(status)) {
        LOG_WARNING << path << " fail to get sha-1 and md5. error = " << status;
        return std::nullopt;
    }

    CensusQueryReply census;
    const Status status = QueryCensus(organizer, {path, hashes.md5, hashes.sha1}, census);
    if (Failed(status) || census.nFrRating < OXEL_QVREP_FR_UNKNOWN) {
        LOG_WARNING << path << " fail to query census. QueryCensus return error = " << status
                    << ". nFrRating = " << census.nFrRating;
        return std::nullopt;
    }

    const KoraCensusThresholdProp& threshold = block.m_koCensusThresholdProp;
    LOG_TRACE << "m_uiPrevalence = " << threshold.m_uiPrevalence << ". m_uiLowerAge = " << threshold.m_uiLowerAge
              << ". m_uiHigherAge = " << threshold.m_uiHigherAge << ". ui32Prevalence = " << census.ui32Prevalence
              << ". ui32Maturity = " << census.ui32Maturity;
    return census.ui32Prevalence <= threshold.m_uiPrevalence && threshold.m_uiLowerAge <= census.ui32Maturity &&
           census.ui32Maturity <= threshold.m_uiHigherAge;
}

}  // namespace

void FilterDetectionByCensusThresholdProp(PluginInterfaceOrganizer* organizer, KoraCallbackId id,
                                          KoraFileControlBlock& block) {
    LOG_TRACE << "==> OXEL_KoraProcessFileCallback::FilterDetectionByCensusThresholdProp";
    const KoraCensusThreshold& census = block.m_koCensusThreshold;
    if (id != KoraCallbackId::Scan || !census.m_bNeedCensusThresholdProp || block.m_iStatus <= 0) {
        LOG_TRACE << "No need to filter by census threshold. time = " << id << ". pkoFcb == nullptr: false"
                  << ". pkoFcb->m_pwszFileName = " << block.m_pwszFileName
                  << ". m_bNeedCensusThresholdProp = " << census.m_bNeedCensusThresholdProp
                  << ". pkoFcb->m_iStatus = " << block.m_iStatus;
        return;
    }

    const bool standsWhenUndecided = !census.flags.Has(KoraCensusFlag::DropWhenUndecided);
    if (!IsWithinThresholds(organizer, block).value_or(standsWhenUndecided)) {
        block.m_iStatus = KORA_OK;
    }
    LOG_TRACE << "<== OXEL_KoraProcessFileCallback::FilterDetectionByCensusThresholdProp"
              << "pkoFcb->m_pwszFileName = " << block.m_pwszFileName << ". pkoFcb->m_iStatus = " << block.m_iStatus;
}

}  // namespace oxel
