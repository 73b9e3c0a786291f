// Has the I/O plug-in compare a scanned program with each version of it that the restore engine keeps.
#pragma once

#include <cstdint>

#include "filescan/pedif/PeDifFeedback.h"
#include "filescan/road/FileScan.h"
#include "platform/abi/engines/PeDif.h"

namespace oxel {

/// What the comparisons of one file have delivered.
struct PeDifContext {
    explicit PeDifContext(const ParamStartScan& param) : feedback(param) {}

    PeDifResult result;  ///< Only the one delivered last counts.
    PeDifFeedback feedback;
};

/// A finding turns the scan's record into its detection. A failure is logged, and what was delivered until then stands.
void CompareWithBackupVersions(FileScan& scan, std::uint32_t processId, PeDifContext& context);

}  // namespace oxel
