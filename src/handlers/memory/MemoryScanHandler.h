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
    Status StartScan(ParamStartScan& param) override;

    /// Scans the process that the item names.
    Status RavageRealtimeScan(ParamStartScan& param);

    /// Scans every process. One that fails does not keep the next from its scan.
    Status RavageManualScan(ParamStartScan& param);
    Status ScanEnumeratedProcesses(ParamStartScan& param);
    static Status EnumProcessCB(EnumRecordType type, const void* record);
    Status RavageDoManualScan(ParamStartScan& param, RunningProcess process);

    Status KoraScanMemory(ParamStartScan& param, RunningProcess process);

    FileScanCallbacks m_callbacks;
    ActionTakers m_actionTakers;
};

}  // namespace oxel
