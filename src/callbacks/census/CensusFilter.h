// Drops a detection whose pattern is meant for rare files of a certain age, when the file is not one of them.
#pragma once

#include "platform/abi/Organizer.h"
#include "platform/abi/engines/KoraCallbacks.h"

namespace oxel {

/// A dropped detection leaves the block with the status of a clean file.
void FilterDetectionByCensusThresholdProp(PluginInterfaceOrganizer* organizer, KoraCallbackId id,
                                          KoraFileControlBlock& block);

}  // namespace oxel
