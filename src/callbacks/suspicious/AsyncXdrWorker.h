// The work function of the suspicious-event queue: decides whether an object is worth a report, and makes it.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/Organizer.h"

namespace oxel {

/// Takes a message that `BuildSuspiciousMessage` made. It uses nothing of the scan manager, which a call that the queue
/// has given up on may outlast.
Status AsyncXdrWorker(PluginInterfaceOrganizer* organizer, OXEL_DataHandleWrapper& message);

}  // namespace oxel
