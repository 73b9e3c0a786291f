// The Viper scan: the images of the running processes, and if so configured their modules, are judged by their census.
#pragma once

#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class ViperScanHandler final : public ScanHandler {
public:
    explicit ViperScanHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::Viper, organizer) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    /// Serves manual scans only. Unless stopped, the result is the enumeration's, whatever became of the files.
    Status StartScan(ParamStartScan& param) override;

    Status EnumProcess(const ParamStartScan& param, bool scanModules) const;
};

}  // namespace oxel
