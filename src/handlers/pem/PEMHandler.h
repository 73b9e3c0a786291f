// Policy enforcement: scans nothing itself, but has the behaviour-monitoring engine judge the item's task.
#pragma once

#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class PEMHandler final : public ScanHandler {
public:
    explicit PEMHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::PolicyEnforcement, organizer) {}

private:
    Status StartScan(ParamStartScan& param) override;
};

}  // namespace oxel
