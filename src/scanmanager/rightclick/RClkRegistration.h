// What the right-click cache asks of the task manager and the event processor. Only the file observer is taken back.
#pragma once

#include <cstdint>

#include "platform/abi/Organizer.h"

namespace oxel {

/// Makes this module the handler of the purge task.
Status _RegisterRClkScanCacheTaskHandler(PluginInterfaceOrganizer* organizer);

/// Asks for one purge.
Status _RegisterRClkScanCacheTask(PluginInterfaceOrganizer* organizer, std::uint32_t delaySeconds);

/// While it is registered the changes to files arrive as NOTIFY_ID_ON_ACCESS_EVENT.
Status _RegisterFileEventObserver(PluginInterfaceOrganizer* organizer, bool bRegister);

}  // namespace oxel
