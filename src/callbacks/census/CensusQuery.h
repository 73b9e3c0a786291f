// Asks for a file's census, and for the thresholds that it is held against.
#pragma once

#include "platform/abi/Organizer.h"
#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/services/Census.h"

namespace oxel {

/// `OXEL_INVALID_PARAM` without a path, `OXEL_ERR_INTERFACE_MISSING` without the service. Nothing is logged.
Status QueryCensus(PluginInterfaceOrganizer* organizer, const CensusQueryRequest& request, CensusQueryReply& reply);

/// The thresholds of the engine's patterns for generic detections.
Status GetCensusThreshold(PluginInterfaceOrganizer* organizer, KoraContext context, CensusThresholdProp& threshold);

}  // namespace oxel
