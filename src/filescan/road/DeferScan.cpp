#include "filescan/road/DeferScan.h"

#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/rescan/DeferScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {

void AddDeferScanTask(const FileScan& scan, Status& status) {
    const ParamStartScan& param = scan.param;
    const RawEvent* access = param.Task().event.pOxel_Raw_Event;
    if (scan.result.status != OXEL_KORA_ACCESS_ERR || !g_cSCMGSystemConfig.deferScanEnabled || access == nullptr) {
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
                  << "): " << scan.Path();
        return;
    }

    LOG_TRACE << "[DeferScan] Add Defer task (AT: " << access->accessType << ", PE: " << executable
              << ", RA: " << remoteAccess << ") for file " << scan.Path();
    status = QueryDeferScanInfo(g_pScanManager->Organizer(), param.Task(), scan.Path(), param.control->kind);
    if (Failed(status) || status == OXEL_DEFER_SCAN_NOT_ADDED) {
        LOG_WARNING << "[DeferScan] OXEL_KORA_ACCESS_ERR on " << scan.Path()
                    << ", Can't add defer-scan task. iResult = " << status;
    } else {
        LOG_TRACE << "[DeferScan] OXEL_KORA_ACCESS_ERR on " << scan.Path() << ", Add a defer scan task for it";
    }
}

}  // namespace oxel
