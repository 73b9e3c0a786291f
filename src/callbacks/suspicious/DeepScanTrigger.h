// Queues a suspicious file for a later, deeper scan.
#pragma once

#include "callbacks/suspicious/Suspicion.h"

namespace oxel {

/// Fills the scan's deep-scan record, and pushes a copy of it to the deep-scan queue.
Status HandleSuspiciousDeepScan(const Suspicion& suspicion);

}  // namespace oxel
