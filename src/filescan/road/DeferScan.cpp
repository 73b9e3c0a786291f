#include "filescan/road/DeferScan.h"

#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/rescan/DeferScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {

void AddDeferScanTask(const KoraScanResult& result, const ParamStartScan& param, Status& status) {
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    if (result.status != OXEL_KORA_ACCESS_ERR || !g_cSCMGSystemConfig.deferScanEnabled || access == nullptr) {
        return;
    }
    // A file on a remote drive is deferred only once.
    if (access->deviceType == DeviceType::RemoteDrive && param.control->uiScanFlags.Has(ScanFlag::Deferred)) {
        return;
    }

    const bool remoteAccess = access->flags.Has(RawEventFlag::RemoteAccess);
    const bool executable = access->flags.Has(RawEventFlag::PortableExecutable);
    if (remoteAccess && !executable && g_cSCMGSystemConfig.disableRemoteNonPeFileScan) {
        LOG_TRACE << "[DeferScan] Drop defer task for remote non-PE access (" << access->accessType
                  << "): " << access->path;
        return;
    }

    LOG_TRACE << "[DeferScan] Add Defer task (AT: " << access->accessType << ", PE: " << executable
              << ", RA: " << remoteAccess << ") for file " << access->path;
    status = QueryDeferScanInfo(g_pScanManager->Organizer(), param.Task(), param.control->kind);
    if (Failed(status) || status == OXEL_DEFER_SCAN_NOT_ADDED) {
        LOG_WARNING << "[DeferScan] OXEL_KORA_ACCESS_ERR on " << access->path
                    << ", Can't add defer-scan task. iResult = " << status;
    } else {
        LOG_TRACE << "[DeferScan] OXEL_KORA_ACCESS_ERR on " << access->path << ", Add a defer scan task for it";
    }
}

}  // namespace oxel
