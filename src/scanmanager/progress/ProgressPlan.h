// Shares a manual scan's progress out among its items before the scan begins.
#pragma once

#include "platform/abi/module/ScanRequest.h"
#include "scanmanager/progress/ManualScanProgress.h"

namespace oxel {

/// Gives each item its upper bound and each file item its locator kind, and sets the count step of `progress` from
/// an estimate of the files on the volumes involved.
void CalculateScanProgress(const ParamScanManagerStartScan& request, ManualScanProgress& progress);

}  // namespace oxel
