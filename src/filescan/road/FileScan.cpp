/*
 * Sets up the linked records of one file's scan, adjusts them to the kind of scan and sends the
 * request to the engine. The request points at the callback data, which in turn points at the
 * parameter and the record, so a callback can reach them from that one pointer. Changes to the
 * marks and flags have to be made before the request is sent if that scan is to see them.
 */
#include "filescan/road/FileScan.h"

#include <iterator>
#include <memory>
#include <new>

#include "callbacks/action/ActionManagerCalls.h"
#include "platform/Log.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Guid.h"

namespace oxel {

// The engine context is copied into the request here, so it has to be open by now: a handle put
// into the parameter later does not reach the request. The control is read as well and must not be
// null.
FileScan::FileScan(ParamStartScan& startParam, FileScanCallbacks& callbacks, JobType jobType, const WCHAR* path)
    : param(startParam),
      data{.m_pParamStartScan = &param,
           .m_JobType = jobType,
           .subjectPath = path,
           .processFileCallback = &callbacks.processFile,
           .feedbackCallback = &callbacks.feedback,
           .m_pKoraScanParameter = &record,
           .isFirstScan = true},
      request{.context = param.engineContext, .path = path, .flags = KoraScanFlag::Standard, .callbackData = &data} {
    record.resource.request = param.control->task;
    record.resource.fileType = KORA_FILE_TYPE_UNKNOWN;
    record.resource.fileSubtype = KORA_FILE_TYPE_UNKNOWN;
}

void FileScan::AssignCorrelationId() {
    if (!CreateGuidStringBuf(data.correlationId, std::size(data.correlationId))) {
        LOG_ERROR << "Allocate correlationGuid fail, error = " << GetLastError();
    }
}

void FileScan::ProvideDeepScanRecord() {
    try {
        data.m_pKoraxDeepScan = std::make_shared<OXEL_KoraxDeepScanData>();
    } catch (const std::bad_alloc&) {
        LOG_WARNING << "deepscan_unique_ptr allocate failed!";
    }
}

void FileScan::SetRealtimeScanFlags(bool inSnaregateFolder) {
    const ScanFlags requested = param.control->uiScanFlags;
    record.flag.Set(RecordFlag::AggressiveScanAllowed, requested.Has(ScanFlag::AggressiveScan));
    record.flag.Set(RecordFlag::RecordMarkA, requested.Has(ScanFlag::RecordMarkA));
    record.flag.Set(RecordFlag::RecordMarkB, requested.Has(ScanFlag::RecordMarkB));
    record.resource.flags.Set(ResourceFlag::SnareGate, inSnaregateFolder);

    data.flags.Clear(CallbackFlag::SkipGfrCheck);
    data.flags.Set(CallbackFlag::GfrTablesApply, !g_cSCMGSystemConfig.koraDetectionWithNfcCheck);
}

void FileScan::AllowRestoreIf(bool enabledForThisKindOfScan) {
    // The flag is written either way, so an earlier permission is withdrawn when one of the three
    // conditions fails.
    data.flags.Set(CallbackFlag::RestorePossible,
                   enabledForThisKindOfScan && g_cSCMGSystemConfig.krbEnabled && IsAcquired(param.restoreEngine));
}

void FileScan::MarkImpersonated() {
    record.flag.Set(RecordFlag::Impersonated);
    request.flags.Set(KoraScanFlag::Impersonated);
}

ScanProgressEvent FileScan::ProgressEvent() const {
    return FileProgressEvent(param, Path());
}

void FileScan::Report(const ScanProgressEvent& event) {
    // An opened archive does not count as plain when the scan is a cloud rescan task or has to
    // report its resources.
    const bool isPlainArchiveScan =
        data.flags.Has(CallbackFlag::ArchiveOpened) &&
        !data.flags.HasAny({CallbackFlag::CloudRescanTask, CallbackFlag::ReportAllResources});
    ScanManager::CheckSKYQQueryResult(param, isPlainArchiveScan, Path(), event, skyqRescan, result.skyq);
}

Status SendScanRequest(const ParamStartScan& param, const KoraScanFileRequest& request, KoraScanResult& result) {
    // Without an engine `result` is not touched, so its status says nothing about this request.
    return IsAcquired(param.engine) ? param.engine->CallFunc(CMD_KORA_ENG_SCAN_FILE, &request, &result)
                                    : OXEL_ERR_INTERFACE_NOT_READY;
}

ScanProgressEvent FileProgressEvent(const ParamStartScan& param, const WCHAR* path) {
    return {.currentObject = path,
            .uProgressIncrement = 1,
            .uProgressUpperBound = param.item->progressUpperBound,
            .task = param.control->task,
            .uiScanState = ScanState::File};
}

}  // namespace oxel
