// Reads a progress report as the report sink receives it.
#pragma once

#include <optional>

#include "platform/abi/DataHandle.h"
#include "platform/abi/module/ScanProgress.h"

namespace oxel::standin {

/// None when the report's message holds no progress.
std::optional<ScanProgress> ReadScanProgress(const DataHandle& root);

}  // namespace oxel::standin
