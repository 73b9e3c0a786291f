// What the siblings are asked about a suspicious file before it is reported.
#pragma once

#include "platform/abi/detection/SuspiciousObject.h"
#include "platform/abi/engines/KoraEngine.h"

namespace oxel {

/// The extended engine's thresholds for a file whose rating is unknown.
Status QueryXCensusThreshold(PluginInterfaceOrganizer* organizer, CensusThresholdProp& threshold);

// Each adds to the record what it can learn. A failure is logged, and leaves the record as it was.
void GetTrueFileType(PluginInterfaceOrganizer* organizer, XdrWorkItem& work);
void GetModificationTime(PluginInterfaceOrganizer* organizer, XdrWorkItem& work);
void GetFileSigner(PluginInterfaceOrganizer* organizer, XdrWorkItem& work);
void GetProcessChain(PluginInterfaceOrganizer* organizer, XdrWorkItem& work);

}  // namespace oxel
