/*
 * Translates the raw access event behind a scan into the source type, subtype and deferral that
 * the engine can ask for. The raw values are copied first, and the original kind of request then
 * helps to choose the subtype. Without an event or a record to fill, a warning is logged and the
 * scan goes on.
 */
#include "filescan/road/SourceQuery.h"

#include <cstdint>

#include "platform/Log.h"
#include "utility/kitCommon/FileAccess.h"

namespace oxel {
namespace {

// The engine's names for what led to a scan.
constexpr std::uint16_t SOURCE_TYPE_FILE = 1;

enum SourceSubtype : std::uint16_t {
    SOURCE_OTHER = 0,
    SOURCE_OPEN = 1,
    SOURCE_CLOSE = 2,
    SOURCE_EXECUTE = 3,
    SOURCE_CLOSE_AFTER_WRITE = 6,
};

constexpr std::uint32_t SCANNED_AT_ACCESS = 1;
constexpr std::uint32_t SCANNED_DEFERRED = 2;

// The order of the tests decides. A manual scan gives 0 whatever the access was, a close is judged
// by whether it followed a write, and the execute right outranks a plain open. Opening a file for
// execution thus gives 3, and closing it without a write gives 2.
SourceSubtype SubtypeOf(const RawEvent& access, RequestKind originalKind) {
    if (originalKind == RequestKind::Manual) {
        return SOURCE_OTHER;
    }
    if (access.accessType == AccessType::Close) {
        return access.isWrite ? SOURCE_CLOSE_AFTER_WRITE : SOURCE_CLOSE;
    }
    if (DecodeFileAccessMask(access.ulDesiredAccess, access.ulShareAccess).execute) {
        return SOURCE_EXECUTE;
    }
    return access.accessType == AccessType::Open ? SOURCE_OPEN : SOURCE_OTHER;
}

}  // namespace

void SetSourceQuery(const ParamStartScan& param, const KoraCallbackData& data) {
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    if (data.m_pKoraxSourceQuery == nullptr || access == nullptr) {
        LOG_WARNING << "Set KORA source query failed. Data pointer invalid!";
        return;
    }
    const ScanControl& control = *param.control;
    const bool deferred = control.uiScanFlags.Has(ScanFlag::Deferred);

    KoraxSourceQuery& query = *data.m_pKoraxSourceQuery;
    query.ulDevType = access->deviceType;
    query.ulAccessType = access->accessType;
    query.ulDesiredAccess = access->ulDesiredAccess;
    query.ulShareAccess = access->ulShareAccess;
    // A deferred scan runs under a request of its own, so the kind that first led to it is taken
    // from the task's message.
    query.nOriginalScanFlowType =
        deferred ? static_cast<RequestKind>(param.Task().message.Int32Or(MSG_ID_ORIGINAL_SCAN_FLOW)) : control.kind;
    LOG_TRACE << " [Source Query] nOriginalScanFlowType = " << query.nOriginalScanFlowType
              << ", uiScanFlags =" << control.uiScanFlags << ", ulDevType =" << query.ulDevType
              << ", ulAccessType = " << query.ulAccessType << ", ulDesiredAccess = " << query.ulDesiredAccess
              << ", ulShareAccess = " << query.ulShareAccess;

    query.source_type = SOURCE_TYPE_FILE;
    query.source_subtype = SubtypeOf(*access, query.nOriginalScanFlowType);
    query.defer_scan = deferred ? SCANNED_DEFERRED : SCANNED_AT_ACCESS;
    LOG_TRACE << " [Source Query] callbackData source_type = " << query.source_type
              << ", source_subtype = " << query.source_subtype << ", defer_scan = " << query.defer_scan;
}

}  // namespace oxel
