// Tells the behaviour-monitoring engine of a real-time detection.
#pragma once

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/KoraScanParameter.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

/// Sends nothing unless the engine is there and OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE asks for it.
void ReportToBehaviourMonitor(PluginInterfaceOrganizer* organizer, const ScanControl& control,
                              const KoraScanParameter& record);

}  // namespace oxel
