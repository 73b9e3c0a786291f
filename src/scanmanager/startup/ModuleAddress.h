// How the module names itself in a registration for commands, events or tasks.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/module/PluginModule.h"
#include "platform/abi/services/CommandRegistry.h"

namespace oxel {

inline void PutModuleAddress(OXEL_DataHandleWrapper& registration) {
    registration.PutUInt32(MSG_ID_MODULE_ID, SCAN_MANAGER_MODULE_ID);
    registration.PutUInt32(MSG_ID_INTERFACE_ID, SCAN_MANAGER_INTERFACE_ID);
}

}  // namespace oxel
