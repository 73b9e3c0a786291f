// The "Ravage" scan: the virus-scan engine searches the memory of one process, or of all, and an infected process is
// ended.
#pragma once

#include "filescan/road/FileScan.h"
#include "handlers/memory/ActionTakers.h"
#include "handlers/memory/RavageAction.h"
#include "platform/enumeration/EnumRecords.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class MemoryScanHandler final : public ScanHandler {
public:
    explicit MemoryScanHandler(PluginInterfaceOrganizer* organizer);

private:
    struct ManualSweep;

    Status StartScan(ParamStartScan& param) override;

    /// Scans the process that the item names.
    Status RavageRealtimeScan(ParamStartScan& param);

    /// Scans every process. Some always refuse to be read, so one that fails does not keep the next from its scan.
    Status RavageManualScan(ParamStartScan& param);
    Status ScanEnumeratedProcesses(ManualSweep& sweep);
    static Status EnumProcessCB(EnumRecordType type, const void* record);
    Status RavageDoManualScan(ManualSweep& sweep, RunningProcess process);

    Status KoraScanMemory(ParamStartScan& param, RunningProcess process);

    FileScanCallbacks m_callbacks;
    ActionTakers m_actionTakers;
};

}  // namespace oxel
