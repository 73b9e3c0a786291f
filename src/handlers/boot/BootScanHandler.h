// Scans the boot record of one drive, rebuilds an infected one where it can, and tells the action manager.
#pragma once

#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class BootScanHandler final : public ScanHandler {
public:
    explicit BootScanHandler(PluginInterfaceOrganizer* organizer)
        : ScanHandler(HandlerId::Boot, organizer, OXEL_SUCCESS) {}

private:
    Status StartScan(ParamStartScan& param) override;
};

}  // namespace oxel
