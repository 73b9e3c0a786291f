// Queues a detection for the Cobra scan, which looks for other files that landed at about the same time.
#pragma once

#include <cstdint>

#include "platform/abi/detection/KoraScanParameter.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Acts when the request wants targets, the threat is to be cleaned or removed, and its file landed after the product
/// was installed. A detection in a process is queued a second time, with the time at which the process started.
void AddCobraTarget(const ParamStartScan& param, const KoraScanParameter& record, std::uint64_t installTime);

}  // namespace oxel
