// Has the real-time scan flow come back later to a file that the engine could not open.
#pragma once

#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// When a task is handed on, the status of that replaces `status`.
void AddDeferScanTask(const KoraScanResult& result, const ParamStartScan& param, Status& status);

}  // namespace oxel
