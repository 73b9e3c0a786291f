// The running processes, as the system-information sibling lists them for a manual memory scan.
#pragma once

#include <functional>

#include "handlers/memory/RavageAction.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// Calls `scan` for each process whose image can be named. False when that was none: every failure is logged.
bool ScanProcessListFromSysInfo(PluginInterfaceOrganizer* organizer, const std::function<void(RunningProcess)>& scan);

}  // namespace oxel
