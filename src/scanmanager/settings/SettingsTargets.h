// Who, besides the stores, hears of a setting when it is loaded or changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/abi/Organizer.h"
#include "platform/abi/services/ConfigKeys.h"

namespace oxel {

class CSmartSleepHelper;
class ICommonPluginInterface;
class RClkScanCacheImp;

/// Lent by the scan manager for one call.
struct SettingsTargets {
    PluginInterfaceOrganizer* organizer;
    CSmartSleepHelper& smartSleep;
    ICommonPluginInterface* fileScanHandler;  ///< Null until the handlers have been created.
    RClkScanCacheImp* rightClickCache = nullptr;

    /// Hands the file scan handler, when there is one, a setting that it keeps itself.
    void SendToFileScanHandler(CommandId command, ConfigKey key, const void* value) const;

    /// Posts an event without a message. Without an event processor nothing happens.
    void PostEvent(uint32_t eventId, std::string_view failureText) const;

    /// Tells the platform's caches that what they hold was found clean under other settings.
    void PostPurgeEvent() const;
};

}  // namespace oxel
