// The scan of the one file that a real-time request holds up.
#pragma once

#include "filescan/road/FileScan.h"
#include "platform/WString.h"

namespace oxel {

class CAsyncRealtimeHelper;
class CEventDenyListHelper;
class KoraxSettings;

/// The parts of the handler that all real-time scans share.
struct RealtimeServices {
    PluginInterfaceOrganizer* organizer;
    FileScanCallbacks& callbacks;
    const KoraxSettings& korax;
    const CEventDenyListHelper& eventDenyList;
    CAsyncRealtimeHelper& asyncRealtime;
};

/// Scans the item, by its path or by its handle, in an engine context of its own. The verdict goes into the item.
Status RealtimeKoraScanFile(const RealtimeServices& services, ParamStartScan& param, const WString& path);

}  // namespace oxel
