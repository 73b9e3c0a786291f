// The handler of files, folders and drives. It takes the commands; realtime/ and manual/ do the scanning.
#pragma once

#include <cstdint>

#include "filescan/pools/CAsyncRealtimeHelper.h"
#include "filescan/realtime/DenyLists.h"
#include "filescan/realtime/KoraxSettings.h"
#include "filescan/road/FileScan.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class FileScanHandler final : public ScanHandler {
public:
    explicit FileScanHandler(PluginInterfaceOrganizer* organizer);

    void GetVersion(ModuleVersion* version) const override;

    /// Takes CMD_FILE_SCAN_NOTIFY and CMD_FILE_SCAN_CONFIG_CHANGE besides the start of a scan.
    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    Status StartScan(ParamStartScan& param) override;
    Status SwitchDenyList(const FileScanSettingUpdate& update);

    FileScanCallbacks m_callbacks;
    KoraxSettings m_korax;
    CEventDenyListHelper m_eventDenyList;
    CAsyncRealtimeHelper m_asyncRealtime;  ///< Last, so that its jobs have ended before anything they use goes.
};

}  // namespace oxel
