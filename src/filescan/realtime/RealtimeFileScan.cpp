#include "filescan/realtime/RealtimeFileScan.h"

#include <memory>
#include <optional>

#include "callbacks/action/ActionManagerCalls.h"
#include "filescan/FileEngineContext.h"
#include "filescan/Requester.h"
#include "filescan/pools/CAsyncRealtimeHelper.h"
#include "filescan/realtime/DenyLists.h"
#include "filescan/realtime/EtwScanEvent.h"
#include "filescan/realtime/HandleScan.h"
#include "filescan/realtime/KoraxSettings.h"
#include "filescan/realtime/RealtimeRequest.h"
#include "filescan/road/DoFileScan.h"
#include "platform/Log.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

Status ScanBlocking(const RealtimeServices& services, FileScan& scan) {
    CDenyItem deniedPaths(services.eventDenyList);
    return DoFileScan(
        scan, {.inSnaregateFolder = scan.param.inSnaregateFolder, .realtime = true, .denyCollector = &deniedPaths});
}

/// The real-time scan cache takes a success for "clean", so a file that could not be scanned must not end as one.
Status KeepOutOfCacheIfUnscannable(const FileScan& scan, Status status) {
    const RealtimeCacheIdentity* identity = scan.request.cacheIdentity;
    if (Failed(status) || scan.record.threat.type != ThreatType::Unscannable || identity == nullptr) {
        return status;
    }
    LOG_TRACE << "Unscannable resource(Pid: " << identity->processId << "Tid: " << identity->threadId
              << "Seq: " << identity->sequence << "). Will not be added to RTSC.";
    return OXEL_ERR_ACCESS_FAILED;
}

Status ScanByPath(const RealtimeServices& services, FileScan& scan, const RawEvent& access) {
    const auto maxScanSize = static_cast<std::uint32_t>(ReadRealtimeScanOption()->maxFileScanSize);
    scan.data.fileAttributes = access.fileAttributes;
    SetRemoteFileLfaMode(scan, access, maxScanSize);
    scan.AllowRestoreIf(g_cSCMGSystemConfig.realtimeKrbCleanEnabled);

    const std::optional<Requester> requester =
        NeedsRequester(scan, access) ? KnownRequester(access.threadId, access.processId) : std::nullopt;
    const RequesterScope asRequester(requester, SCAN_FILE_REVERT_FAILURE);
    if (requester) {
        scan.MarkImpersonated();
    }

    const Status status = g_cSCMGSystemConfig.asyncScanActionEnabled
                              ? services.asyncRealtime.AsyncRealtimeScanAction(scan, services.callbacks)
                              : ScanBlocking(services, scan);
    return KeepOutOfCacheIfUnscannable(scan, status);
}

/// What the requester learns about the file, besides the verdict.
void DescribeFileToRequester(const FileScan& scan) {
    Flags<ScanItemFlag>& flags = scan.param.item->flags;
    flags.Set(ScanItemFlag::ArchiveMemberReported, scan.data.flags.Has(CallbackFlag::ArchiveMemberReported));
    flags.Set(ScanItemFlag::Encrypted, IsEncrypted(scan.data.fileAttributes));
    flags.Set(ScanItemFlag::FileType7, scan.record.resource.fileType == KORA_FILE_TYPE_PE);
    if (scan.param.passThrough != nullptr) {
        scan.param.passThrough->result = scan.result.passThroughResult;
    }
}

Metric MetricOf(const FileScan& scan, const RawEvent& access, Status status) {
    if (IsRescanPending(scan.result)) {
        return Metric::RealtimeScanFileRescan;
    }
    if (access.IsOnRemoteDevice()) {
        return IsScanSuccess(status) ? Metric::RealtimeScanRemoteFileSuccess : Metric::RealtimeScanRemoteFileOtherFail;
    }
    return IsScanSuccess(status) ? Metric::RealtimeScanFileSuccess : Metric::RealtimeScanFileOtherFail;
}

/// Null when the engine has no use for it, or when it cannot be had. It is too large to keep on every scan's stack.
std::unique_ptr<KoraxParentProcessInfo> ParentProcessOf(const RealtimeServices& services, const RawEvent& access) {
    if (!services.korax.NeedsParentProcess()) {
        return nullptr;
    }
    auto info = std::make_unique<KoraxParentProcessInfo>();
    QueryKoraxProcessInfo(services.organizer, access, *info);
    return info->valid ? std::move(info) : nullptr;
}

Status KoraScanFile(const RealtimeServices& services, ParamStartScan& param, const WString& path) {
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    const EtwScanEvent traceEvent(access);
    MetricsTimer timer;
    if (access == nullptr) {
        return OXEL_INVALID_PARAM;
    }

    const bool byHandle = param.item->file.options.Has(FileScanOption::ScanByHandle);
    const std::unique_ptr<KoraxParentProcessInfo> parentProcess = ParentProcessOf(services, *access);
    KoraxSourceQuery sourceQuery;
    FileScan scan(param, services.callbacks, byHandle ? JobType::Handle : JobType::Path, path.c_str());
    scan.AssignCorrelationId();
    scan.ProvideDeepScanRecord();
    scan.data.parentProcess = parentProcess.get();
    scan.data.m_pKoraxSourceQuery = &sourceQuery;
    scan.record.nSubjectProcessId = access->processId;
    scan.record.nSubjectThreadId = access->threadId;

    const Status status = byHandle ? ScanByHandle(scan, *access) : ScanByPath(services, scan, *access);

    DescribeFileToRequester(scan);
    scan.Report(scan.ProgressEvent());
    timer.Count(MetricOf(scan, *access, status));
    if (Failed(status) && status != OXEL_SCAN_QUIETLY_ENDED) {
        LOG_ERROR << "FileScanHandler::KoraScanFile(): " << SCAN_FAILURE_TEXT << path << ", Error code: " << status;
    }
    return status;
}

}  // namespace

Status RealtimeKoraScanFile(const RealtimeServices& services, ParamStartScan& param, const WString& path) {
    if (!IsAcquired(param.engine)) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    FileEngineContext context(param);
    if (const Status status = context.InitKora(); Failed(status)) {
        if (status == OXEL_ERR_SCAN_LEVEL_ZERO) {
            LOG_ERROR << "Skip scan due to level is 0, file = " << path;
        } else {
            LOG_ERROR << "InitKora error, iRet = " << status;
        }
        return status;
    }
    return context.DeInitKoraAfter(KoraScanFile(services, param, path));
}

}  // namespace oxel
