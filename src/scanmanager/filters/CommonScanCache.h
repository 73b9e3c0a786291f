// Asks the common scan cache whether a file can be passed over.
#pragma once

#include <windows.h>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/CommonScanCache.h"

namespace oxel {

/// False also when the cache is absent or fails, so that the file is scanned.
[[nodiscard]] inline bool HitsCommonScanCache(PluginInterfaceOrganizer* organizer, const WCHAR* path) {
    const PluginInterfaceClass cache(organizer, ID_INTERFACE_COMMON_SCAN_CACHE);
    return cache.CallFunc(CMD_QUERY_COMMON_SCAN_CACHE, path) == OXEL_COMMON_CACHE_HIT;
}

}  // namespace oxel
