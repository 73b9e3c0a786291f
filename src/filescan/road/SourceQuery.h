// Prepares the answer to the engine's question of what kind of access led to the scan.
#pragma once

#include "callbacks/KoraCallbackData.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Fills the callback data's source-query record; only real-time scans have one.
void SetSourceQuery(const ParamStartScan& param, const KoraCallbackData& data);

}  // namespace oxel
