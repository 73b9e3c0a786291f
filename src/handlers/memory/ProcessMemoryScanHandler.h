// The process-memory scan ("PMS"): the engine's extended interface judges the memory of one process, and fills the
// detection record itself. There are no exclusions, and no process is ended here.
#pragma once

#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class ProcessMemoryScanHandler final : public ScanHandler {
public:
    explicit ProcessMemoryScanHandler(PluginInterfaceOrganizer* organizer)
        : ScanHandler(HandlerId::ProcessMemory, organizer) {}

private:
    Status StartScan(ParamStartScan& param) override;

    /// The item describes the process and the event that made it suspect.
    static Status RealtimeScan(ParamStartScan& param);

    /// The item has only the process id, and is completed here.
    Status ManualScan(ParamStartScan& param) const;
};

}  // namespace oxel
