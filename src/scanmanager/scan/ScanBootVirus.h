// The boot-sector scan that the module asks for when the machine shuts down.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

/// Has the manual-scan flow scan the boot sectors, when real-time scanning is on and its options ask for that.
Status ScanBootVirus(PluginInterfaceOrganizer* organizer);

}  // namespace oxel
