#include "callbacks/suspicious/AsyncXdrWorker.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "callbacks/census/CensusQuery.h"
#include "callbacks/record/FileIdentity.h"
#include "callbacks/suspicious/XdrQueries.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/detection/ActionManager.h"
#include "platform/abi/detection/SuspiciousObject.h"

namespace oxel {
namespace {

constexpr std::string_view LOG_PREFIX = "[Suspicious][TS][XDR][Async] ";

/// The item's context points into `fields`.
void ReadXdrItemFromMsg(const OXEL_DataHandleWrapper& fields, SuspiciousXdrItem& item) {
    item.nested = fields.Int32Or(MSG_ID_SUSPICIOUS_NESTED) != 0;
    item.threadId = static_cast<std::uint32_t>(fields.BlobOr<std::uint64_t>(MSG_ID_SUSPICIOUS_THREAD_ID));

    XdrWorkItem& work = item.work;
    SetFieldText(work.correlationId, fields.StringOrEmpty(MSG_ID_SUSPICIOUS_CORRELATION_ID));
    if (Succeeded(fields.GetConstStrAt(MSG_ID_SUSPICIOUS_CONTEXT, work.context))) {
        // The text has ended at its first zero, which the stated length knows nothing of.
        const auto present = static_cast<std::uint32_t>(ViewOrEmpty(work.context).size() + 1);
        work.contextLength = std::min(fields.UInt32Or(MSG_ID_SUSPICIOUS_CONTEXT_LENGTH), present);
    }
    work.triggerTime = fields.BlobOr<std::int64_t>(MSG_ID_SUSPICIOUS_TIME);
    work.scanKind = RequestKind{fields.UInt32Or(MSG_ID_SUSPICIOUS_SCAN_KIND)};
    work.processId = fields.UInt32Or(MSG_ID_SUSPICIOUS_PROCESS_ID);
    SetFieldText(work.filePath, fields.WStringOrEmpty(MSG_ID_SUSPICIOUS_FILE_PATH));
    work.eventId = static_cast<std::uint32_t>(fields.BlobOr<std::uint64_t>(MSG_ID_SUSPICIOUS_EVENT_ID));
    work.remoteAccess = fields.Int32Or(MSG_ID_SUSPICIOUS_REMOTE_ACCESS) != 0;
}

Status AskCensus(PluginInterfaceOrganizer* organizer, const WCHAR* path, const SiFileStat& hashes,
                 CensusQueryReply& census) {
    const Status status = QueryCensus(organizer, {.path = path, .md5 = hashes.md5, .sha1 = hashes.sha1}, census);
    if (status == OXEL_ERR_INTERFACE_MISSING) {
        LOG_ERROR << "ID_INTERFACE_QVREP_CS is not ready";
    }
    if (Failed(status)) {
        LOG_WARNING << LOG_PREFIX << "failed to query census, asRet = " << status;
        return status;
    }
    LOG_TRACE << LOG_PREFIX << "ui32Prevalence = " << census.ui32Prevalence
              << ", ui32Maturity = " << census.ui32Maturity << ", nFrRating = " << census.nFrRating;
    return status;
}

/// Without thresholds no file is.
bool IsRareOrYoung(PluginInterfaceOrganizer* organizer, const CensusQueryReply& census) {
    CensusThresholdProp threshold{.size = 0};
    if (const Status status = QueryXCensusThreshold(organizer, threshold); Failed(status)) {
        LOG_WARNING << LOG_PREFIX << "QueryXCensusThreshold failed, asRet = " << status;
        return false;
    }
    return census.ui32Prevalence < threshold.prevalence || census.ui32Maturity < threshold.lowerAge;
}

bool IsWorthReporting(PluginInterfaceOrganizer* organizer, const WCHAR* path, const CensusQueryReply& census) {
    switch (census.nFrRating) {
        case OXEL_QVREP_FR_NORMAL:
            return false;
        case OXEL_QVREP_FR_MALICIOUS:
            return true;
        case OXEL_QVREP_FR_UNKNOWN:
            if (IsRareOrYoung(organizer, census)) {
                return true;
            }
            LOG_TRACE << LOG_PREFIX << "Skip XDR due to threshold, file = " << path;
            return false;
        default:
            LOG_ERROR << LOG_PREFIX << "Skip XDR due to query census error = " << census.nFrRating;
            return false;
    }
}

Status Report(PluginInterfaceOrganizer* organizer, XdrWorkItem& work, const SiFileStat& hashes,
              const CensusQueryReply& census) {
    const PluginInterfaceClass actionManager(organizer, ID_INTERFACE_ACTION_MANAGER);
    if (!actionManager.IsAcquired()) {
        LOG_ERROR << LOG_PREFIX << "ActionManager interface is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }
    SetFieldText(work.source, SUSPICIOUS_SOURCE_NAME);
    // The file's details are announced even when none of them can be had.
    work.fields = {XdrField::Event, XdrField::Census, XdrField::Hashes, XdrField::FileDetails};
    work.prevalence = census.ui32Prevalence;
    work.maturity = census.ui32Maturity;
    work.md5 = hashes.md5;
    work.fileSize = hashes.fileSize;
    GetTrueFileType(organizer, work);
    GetModificationTime(organizer, work);
    GetFileSigner(organizer, work);
    GetProcessChain(organizer, work);

    const Status status = actionManager.CallFunc(NOTIFY_ID_DO_SEND_SUSPICIOUS_LOG, &work);
    if (Failed(status)) {
        LOG_WARNING << LOG_PREFIX << "NOTIFY_ID_DO_SEND_SUSPICIOUS_LOG failed, asRet = " << status;
    }
    return status;
}

}  // namespace

Status AsyncXdrWorker(PluginInterfaceOrganizer* organizer, OXEL_DataHandleWrapper& message) {
    auto fields = OXEL_DataHandleWrapper::Null();
    SuspiciousXdrItem item;
    if (Succeeded(message.ReadNextData(MSG_ID_SUSPICIOUS_ITEM, fields))) {
        ReadXdrItemFromMsg(fields, item);
    }
    const WCHAR* path = item.work.filePath;

    SiFileStat hashes;
    if (const Status status = GetFileHashes(organizer, path, hashes); Failed(status)) {
        LOG_WARNING << LOG_PREFIX << "failed to get SHA1/MD5, asRet = " << status;
        return status;
    }
    // The census of an archive says nothing about what is in it.
    CensusQueryReply census;
    if (!item.nested) {
        const Status status = AskCensus(organizer, path, hashes, census);
        if (Failed(status) || !IsWorthReporting(organizer, path, census)) {
            return status;
        }
    }
    return Report(organizer, item.work, hashes, census);
}

}  // namespace oxel
