// Has the restore engine put an infected file back to its last clean version.
#pragma once

#include "filescan/road/FileScan.h"

namespace oxel {

/// Scans each version that the restore engine offers, at most three in one file scan, and accepts the first clean one.
/// True when the file was restored; its detection has then gone to the action manager. After a failure the scan's
/// flags ask for a rescan, in which the file cannot be left to the restore engine again.
[[nodiscard]] bool DoKrbRestore(FileScan& scan);

/// Has the restore engine catch up with the file events that it has queued. A failure is only logged.
void FlushKrbEvents(const PluginInterfaceClass& restoreEngine);

}  // namespace oxel
