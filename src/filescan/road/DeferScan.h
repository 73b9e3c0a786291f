// Has the real-time scan flow come back later to a file that the engine could not open.
#pragma once

#include "filescan/road/FileScan.h"

namespace oxel {

/// When a task is handed on, the status of that replaces `status`.
void AddDeferScanTask(const FileScan& scan, Status& status);

}  // namespace oxel
