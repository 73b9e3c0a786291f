#include "callbacks/suspicious/DeepScanTrigger.h"

#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"
#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr std::string_view LOG_PREFIX = "[Suspicious][TS][DeepScan] ";

// What the deep-scan queue expects of a file's record.
constexpr std::uint16_t RECORD_VERSION = 7;
constexpr std::uint32_t FILE_SCAN_TYPE = 4;
constexpr std::uint32_t ALL_SCAN_OPTIONS = 63;

/// Null when memory runs out.
template <typename Element>
std::shared_ptr<Element[]> SharedCopy(const Element* elements, std::size_t count) noexcept {
    try {
        auto copy = std::make_shared<Element[]>(count);
        std::copy_n(elements, count, copy.get());
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Status StoreContext(const KoraTriggerContext& context, OXEL_KoraxDeepScanData& record) {
    if ((context.size == 0) != (context.bytes == nullptr)) {
        LOG_WARNING << LOG_PREFIX << "Skip due to invalid context or size";
        return OXEL_INVALID_PARAM;
    }
    std::shared_ptr<char[]> copy = context.size != 0 ? SharedCopy(context.bytes, context.size) : nullptr;
    if (context.size != 0 && !copy) {
        LOG_WARNING << LOG_PREFIX << "Allocate context buffer failed";
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    record.dScanCtx = std::move(copy);
    record.size_of_dScanCtx = context.size;
    record.flag = record.flag && context.options.Has(KoraTriggerOption::KeepDeepScanFlag);
    return OXEL_SUCCESS;
}

void StoreAccess(const Suspicion& suspicion, OXEL_KoraxDeepScanData& record) {
    record.processId = suspicion.access.processId;
    record.threadId = suspicion.access.threadId;
    record.eventId = suspicion.access.eventId;
    record.remoteAccess = suspicion.IsRemoteAccess();
    record.scanKind = suspicion.ScanKind();
    record.correlationId = SharedCopy(suspicion.data.correlationId, std::size(suspicion.data.correlationId));
    if (!record.correlationId) {
        LOG_ERROR << LOG_PREFIX << "Allocate correlationGuid fail, error = " << ERROR_NOT_ENOUGH_MEMORY;
    }
}

void QueryKernelImagePath(WString& path) {
    WCHAR folder[MAX_PATH] = {};
    if (const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, folder);
        result != S_OK) {
        LOG_WARNING << "SHGetFolderPath(CSIDL_SYSTEM) failed, ret=[" << result << "]";
        return;
    }
    path = WString(FieldText(folder)) + TEXT("\\ntoskrnl.exe");
    LOG_TRACE << "wsNtoskrnlPath=[" << path << "]";
}

/// A failure leaves `path` as it was.
void QueryProcessImagePath(PluginInterfaceOrganizer* organizer, std::uint32_t processId, WString& path) {
    if (processId == SYSTEM_PROCESS_ID) {
        QueryKernelImagePath(path);
        return;
    }
    if (processId < SYSTEM_PROCESS_ID) {
        LOG_WARNING << "QueryProcessImagePath invalid pid = " << processId;
        return;
    }
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        return;
    }
    ProcessDescription process = QueryProcessInfo(systemInfo, processId, SiProcessField::ImagePath);
    if (Failed(process.status)) {
        LOG_WARNING << "QueryProcessImagePath failed to query process info, ret = " << process.status;
        return;
    }
    path = std::move(process.imagePath);
}

void StoreOrigin(const Suspicion& suspicion, OXEL_KoraxDeepScanData& record) {
    const KoraCallbackData& data = suspicion.data;
    record.version = RECORD_VERSION;
    record.scanOptions = ALL_SCAN_OPTIONS;
    record.ScanType = FILE_SCAN_TYPE;
    record.sourceQuery = data.m_pKoraxSourceQuery != nullptr ? *data.m_pKoraxSourceQuery : KoraxSourceQuery{};
    if (data.parentProcess != nullptr) {
        const std::string imagePath(FieldText(data.parentProcess->imagePath));
        std::ignore = MultiByteToWideString(imagePath, record.wstrSubjectImagePath, CP_UTF8);
        return;
    }
    QueryProcessImagePath(suspicion.organizer, record.processId, record.wstrSubjectImagePath);
    LOG_TRACE << "After QueryProcessImagePath pCallbackData.m_pKoraxDeepScan->wstrSubjectImagePath="
              << record.wstrSubjectImagePath;
}

Status AsyncDeepScan(const Suspicion& suspicion, OXEL_KoraxDeepScanData& record) {
    StoreOrigin(suspicion, record);
    DeepScanQueueRequest request;
    request.data = std::make_shared<OXEL_KoraxDeepScanData>(record);
    LOG_TRACE << LOG_PREFIX << "callbackData m_JobType = " << request.m_JobType << ", ScanType = " << record.ScanType
              << ", size_of_dScanCtx = " << record.size_of_dScanCtx
              << ", nOriginalScanFlowType = " << record.sourceQuery.nOriginalScanFlowType
              << ", ulDevType = " << record.sourceQuery.ulDevType << ", defer_scan = " << record.sourceQuery.defer_scan;

    const WStringView path = suspicion.data.subjectPath;
    if (path.empty() || path.size() > MAX_PATH) {
        LOG_WARNING << LOG_PREFIX << "Get invalid scan file path length";
        return OXEL_INVALID_PARAM;
    }
    request.data->feedbackCallback = &EngineFeedbackCallBack;
    request.data->scanFileLength = static_cast<std::uint32_t>(path.size());
    request.data->pScanFile = SharedCopy(suspicion.data.subjectPath, path.size() + 1);
    request.path = SharedCopy(suspicion.data.subjectPath, path.size() + 1);
    if (!request.data->pScanFile || !request.path) {
        LOG_WARNING << LOG_PREFIX << "Allocate pScanFile failed!";
        return OXEL_INVALID_PARAM;
    }

    const PluginInterfaceClass queue(suspicion.organizer, ID_INTERFACE_DEEP_SCAN_QUEUE);
    if (!queue.IsAcquired()) {
        return OXEL_INVALID_PARAM;
    }
    const Status status = queue.CallFunc(CMD_PUSH_DEEP_SCAN_ITEM, &request);
    if (Failed(status)) {
        LOG_WARNING << LOG_PREFIX << "Failed to push item to queue, asRet = " << status;
    }
    return status;
}

}  // namespace

Status HandleSuspiciousDeepScan(const Suspicion& suspicion) {
    OXEL_KoraxDeepScanData* record = suspicion.data.m_pKoraxDeepScan.get();
    if (record == nullptr) {
        LOG_WARNING << LOG_PREFIX << "Skip due to pKoraxDeepScan is NULL";
        return OXEL_INVALID_PARAM;
    }
    if (const Status status = StoreContext(suspicion.coordination.deepScan, *record); Failed(status)) {
        return status;
    }
    StoreAccess(suspicion, *record);
    return AsyncDeepScan(suspicion, *record);
}

}  // namespace oxel
