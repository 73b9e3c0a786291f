// Scans a buffer that was submitted to the Antimalware Scan Interface. No action is taken: the item gets the verdict.
#pragma once

#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

struct AmsiTarget;

class AMSIFileScanHandler final : public ScanHandler {
public:
    explicit AMSIFileScanHandler(PluginInterfaceOrganizer* organizer) : ScanHandler(HandlerId::AmsiBuffer, organizer) {}

private:
    Status StartScan(ParamStartScan& param) override;

    /// The type serves the log and the metrics only.
    void GetBufferTrueFileType(const AmsiTarget& target) const;
};

}  // namespace oxel
