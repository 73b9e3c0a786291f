#include "filescan/realtime/RealtimeRequest.h"

#include "platform/Log.h"
#include "platform/abi/services/Lfa.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

Flags<LfaMode> BaseLfaModeOf(const FileScan& scan, const RawEvent& access, const ScanOption& option) {
    const ScanFlags requested = scan.param.control->uiScanFlags;
    if (access.deviceType == DeviceType::RemoteDrive) {
        LOG_TRACE << "Remote file detected, switching to LFA_MODE_NO_LFA for file: " << scan.Path();
        return LFA_MODE_NO_LFA;
    }
    if (requested.Has(ScanFlag::PlainOpen)) {
        return LfaMode::Read;
    }
    if (requested.Has(ScanFlag::Deferred)) {
        return LfaMode::FullAccess;
    }
    if (IsEncrypted(scan.data.fileAttributes)) {
        return Flags<LfaMode>::FromBits(option.ui32OpenEncryptedFileLfaType);
    }
    return LfaMode::LockOnCertainErrors;
}

void ApplyScanOption(FileScan& scan, const RawEvent& access, const ScanOption& option) {
    KoraScanFileRequest& request = scan.request;
    request.lfaMode = BaseLfaModeOf(scan, access, option);
    if ((scan.data.fileAttributes & RECALL_ATTRIBUTES) != 0) {
        request.lfaMode.Set(LfaMode::BackupReadOnly);
    }

    const bool mapsFile = option.bConfigFileMappingSize && access.uiIoBufferSize < option.ui32FileMappingSize;
    request.bufferSize = mapsFile ? option.ui32FileMappingSize : access.uiIoBufferSize;
    request.buffer = mapsFile ? nullptr : access.pucIoBuffer;
}

}  // namespace

void SetRemoteFileLfaMode(FileScan& scan, const RawEvent& access, std::uint32_t maxScanSize) {
    ApplyScanOption(scan, access, *ReadRealtimeScanOption());

    KoraScanFileRequest& request = scan.request;
    request.flags.Set(KoraScanFlag::Standard, access.accessType != AccessType::Close);
    request.maxScanSize = maxScanSize;
    request.maxJarSize = g_cSCMGSystemConfig.maxSizeToScanJar;
    if (g_cSCMGSystemConfig.forceScanSelfExtract) {
        request.flags.Set(KoraScanFlag::ForceSelfExtract);
        request.maxSelfExtractSize = g_cSCMGSystemConfig.maxSizeToScanSelfExtract;
    }
    if (const EventReport* report = scan.param.Task().event.report;
        report != nullptr && report->cacheIdentity.id != 0) {
        request.cacheIdentity = &report->cacheIdentity;
    }
}

}  // namespace oxel
