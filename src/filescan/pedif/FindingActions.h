// What is asked of the action manager about a PeDif finding, and about the process that caused it.
#pragma once

#include <cstdint>
#include <optional>

#include "filescan/road/FileScan.h"
#include "platform/WString.h"
#include "platform/abi/engines/PeDif.h"

namespace oxel {

/// Writes the action manager's decision into the detection. A file on the list that `finding` names is passed.
/// When only the query of that list fails, the decision stays and the failure is returned.
Status QueryActionType(const ParamStartScan& param, KoraScanParameter& detection, const PeDifResult& finding);

/// Raises a detection of the program that wrote the scanned file. A system file is reported, but passed.
void DoInfectorClean(FileScan& scan, const WString& imagePath, const PeDifResult& finding);

/// Asks the system-information sibling, then Windows. A failure is logged.
[[nodiscard]] std::optional<WString> GetProcessImagePath(std::uint32_t processId);

}  // namespace oxel
