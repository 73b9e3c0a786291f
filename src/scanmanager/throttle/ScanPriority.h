// Lets a manual scan run at the priority that its requester asks for.
#pragma once

#include <cstdint>

#include "platform/abi/Status.h"

namespace oxel {

struct ScanControl;

// Both use the control's thread handle: call them before the scan is registered, or under the tracking lock.

/// Sets the scanning thread's priority and boost, and the scan's sleep time. An unknown level counts as high.
Status ApplyThreadPriority(ScanControl& control, uint16_t level);

/// Gives the thread back at normal priority. Does nothing once the scan has finished.
void RestoreThreadPriority(ScanControl& control);

}  // namespace oxel
