// Hands a detection of the rescue disk to the action manager, as if it had been made here.
#pragma once

#include "platform/abi/Organizer.h"
#include "scanmanager/rescuedisk/QuarantineReport.h"

namespace oxel {

/// Copies the entry's backup into the quarantine folder and reports the detection, also when the copy fails.
Status ReportEntry(PluginInterfaceOrganizer* organizer, RescueDiskEntry& entry);

}  // namespace oxel
