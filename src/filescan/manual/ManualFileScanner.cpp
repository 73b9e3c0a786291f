/*
 * Scans single files for a manual scan and settles, for each, the open mode, the buffer and the
 * identity to act under. The constructor takes what it needs from the task's message, and the
 * scanning methods are const, so workers can call them side by side. ManualKoraScanFile fills a
 * request, acts as the file's reader during DoFileScan, then returns to the former identity to
 * report and count the file. The ids for App-V files come from the parameter, so PrepareDrive must
 * have run before.
 */
#include "filescan/manual/ManualFileScanner.h"

#include <kitInstallation.h>

#include "filescan/road/DoFileScan.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

// The first match wins: a file still awaiting a rescan is counted as such whatever its status, and
// an offline rescan on a network drive counts as an offline rescan.
Metric MetricOf(const FileScan& scan, Status status) {
    const bool success = IsScanSuccess(status);
    if (IsRescanPending(scan.result)) {
        return Metric::ManualScanFileRescan;
    }
    if (scan.param.Task().HasOfflineRescanId()) {
        return success ? Metric::ManualScanFileOfflineRescanSuccess : Metric::ManualScanFileOfflineRescanFail;
    }
    if (scan.param.item->flags.Has(ScanItemFlag::NetworkDrive)) {
        return success ? Metric::ManualScanRemoteFileSuccess : Metric::ManualScanRemoteFileOtherFail;
    }
    return success ? Metric::ManualScanFileSuccess : Metric::ManualScanFileOtherFail;
}

}  // namespace

// A task without an open mode gets LockOnAnyError. The drive's findings are copied, so the scanner
// does not depend on the caller's object.
ManualFileScanner::ManualFileScanner(ParamStartScan& param, FileScanCallbacks& callbacks, const DrivePreparation& drive)
    : m_param(param),
      m_callbacks(callbacks),
      m_lfaMode(Flags<LfaMode>::FromBits(
          param.Task().message.UInt32Or(MSG_ID_LFA_MODE, ToUnderlying(LfaMode::LockOnAnyError)))),
      m_caller(CallerOf(param.Task())),
      m_drive(drive) {}

Status ManualFileScanner::ManualKoraScanFile(const FileItem& file, KoraContext context, ScanBuffer buffer) const {
    MetricsTimer timer;
    FileScan scan(m_param, m_callbacks, file.scanKind, file.path.c_str());
    PrepareScan(scan, file, context, buffer);

    // Says that the file has a reader of its own, even when a walker is set and ActAsReaderOf
    // therefore changes nothing.
    scan.record.flag.Set(RecordFlag::Impersonated, ReaderOf(file).has_value());
    RequesterScope asReader = ActAsReaderOf(file, SCAN_FILE_REVERT_FAILURE);
    const Status status = DoFileScan(scan, {.inSnaregateFolder = file.inSnaregateFolder});
    // Ended by hand rather than at the closing brace, so that the report and the metric no longer
    // run as the reader.
    asReader.Revert();

    scan.Report(ManualProgressEvent(m_param, file));
    timer.Count(MetricOf(scan, status));
    return status;
}

void ManualFileScanner::PrepareScan(FileScan& scan, const FileItem& file, KoraContext context,
                                    ScanBuffer buffer) const {
    scan.AssignCorrelationId();
    scan.ProvideDeepScanRecord();
    scan.AllowRestoreIf(g_cSCMGSystemConfig.manualKrbCleanEnabled);
    scan.data.fileAttributes = file.attributes;
    scan.data.flags.Set(CallbackFlag::CloudRescanTask, m_param.Task().IsRescan());
    scan.data.flags.Set(CallbackFlag::ReportAllResources,
                        m_param.control->uiScanFlags.Has(ScanFlag::ReportAllResources));

    KoraScanFileRequest& request = scan.request;
    request.context = context;
    request.lfaMode = LfaModeFor(file);
    // Follows encryption alone, so an App-V file that is not encrypted has the record's flag but
    // not this one.
    request.flags.Set(KoraScanFlag::Impersonated, IsEncrypted(file.attributes));
    // With an empty buffer the request's buffer fields and the flag keep their initial values.
    if (!buffer.bytes.empty()) {
        request.bufferSize = buffer.bytes.size();
        request.buffer = buffer.bytes.data();
        request.flags.Set(KoraScanFlag::BufferHoldsFile, buffer.holdsFile);
    }
}

// The option's mode for encrypted files replaces the task's mode; without an option, encrypted
// files are opened like the others.
Flags<LfaMode> ManualFileScanner::LfaModeFor(const FileItem& file) const {
    return IsEncrypted(file.attributes) && m_param.scanOption != nullptr
               ? Flags<LfaMode>::FromBits(m_param.scanOption->ui32OpenEncryptedFileLfaType)
               : m_lfaMode;
}

RequesterScope ManualFileScanner::ActAsReaderOf(const FileItem& file, const char* revertFailure) const {
    // A walker is the reader of all its files. Impersonations do not nest: ending a second would end the walk's too.
    return {m_drive.walker ? std::nullopt : ReaderOf(file), revertFailure};
}

std::optional<Requester> ManualFileScanner::ReaderOf(const FileItem& file) const {
    // Tested first, so an encrypted file on the App-V drive is read with the ids in the parameter,
    // not as the caller.
    if (IsAppV_Drive(file.path.c_str())) {
        return Requester{.threadId = m_param.requesterThreadId, .processId = m_param.requesterProcessId};
    }
    // The caller is empty if the task did not name both ids; an encrypted file is then opened
    // without impersonation.
    return IsEncrypted(file.attributes) ? m_caller : std::nullopt;
}

ScanProgressEvent ManualProgressEvent(const ParamStartScan& param, const FileItem& file) {
    ScanProgressEvent event = FileProgressEvent(param, file.path.c_str());
    event.countedFlag = ToUnderlying(file.scanKind);
    event.itemFlag = param.item->file.itemFlag;
    return event;
}

}  // namespace oxel
