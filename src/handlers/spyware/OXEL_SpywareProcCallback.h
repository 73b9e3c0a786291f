// Follows a scan of the spyware engine: passes its progress on, and collects what it finds, backs up and cleans.
#pragma once

#include <map>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/engines/PeloEngine.h"

namespace oxel {

class SpywareScanHandler;
struct ParamStartScan;

/// Belongs to one scan and its thread. Both maps are by threat name.
struct PeloCallbackContext {
    ParamStartScan& param;
    SpywareScanHandler* handler = nullptr;  ///< Set while the engine's context is open; events are ignored otherwise.
    std::map<WString, std::vector<PeloScanItem>> items;
    std::map<WString, WString> backups;
};

/// Keeps no state, and so serves all scans at once.
class OXEL_SpywareProcCallback final : public SpywareProcCallback {
public:
    std::int32_t Callback(PeloEvent event, PeloScanner scanner, std::uint32_t percent, void* item,
                          PeloCallbackContext* context) override;
};

}  // namespace oxel
