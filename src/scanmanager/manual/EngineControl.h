// Passes a stop, a pause or a resume on to the engine in which a manual scan is busy.
#pragma once

#include <string_view>

#include "platform/abi/Organizer.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

enum class ScanAction { Pause, Resume, Stop };

/// Every engine is told of a stop; only the cleanup engine can be paused. What the engine answers is of no account.
void ForwardScanControl(PluginInterfaceOrganizer* organizer, std::string_view trackingId, EngineKind engine,
                        ScanAction action);

}  // namespace oxel
