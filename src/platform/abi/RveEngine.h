// The cleanup engine.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

// In: a pointer to the scan's tracking id, which is a `const char*`.
inline constexpr CommandId OXEL_RVE_STOP_SCAN = 4;
inline constexpr CommandId OXEL_RVE_RESUME_SCAN = 5;
inline constexpr CommandId OXEL_RVE_PAUSE_SCAN = 6;

}  // namespace oxel
